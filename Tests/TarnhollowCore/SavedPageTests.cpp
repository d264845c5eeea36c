/*
 * Checks how a saved address is cut down to a prefix for its scope, how it is shown, how typed
 * text becomes a SavedPage and how that page is written as JSON. Parsing picks the scope from the
 * shape of the text, and the scope then decides both the prefix and the shown form. The tables
 * hold literal addresses and need no network or shared state, so a row can be added without
 * touching the others.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TarnhollowCore/Domain/SavedPage.h"

using namespace tarnhollow::core;

namespace {

TEST(ScopePrefix, WorkedExamplesAndEdges) {
    struct Case {
        const char* address;
        Scope scope;
        const char* prefix;
    };
    // A section is found by splitting the path into pieces, ignoring empty ones, and dropping the
    // last. "//a//b/c" has the pieces a, b and c, so "/a/b/" is left with the doubled slashes
    // gone.
    for (const auto& c : std::vector<Case>{
             // A page with a fragment: each scope's prefix.
             {"https://docs.example.org/docs/guide/setup.html#top", Scope::page,
              "https://docs.example.org/docs/guide/setup.html"},
             {"https://docs.example.org/docs/guide/setup.html#top", Scope::section,
              "https://docs.example.org/docs/guide/"},
             {"https://docs.example.org/docs/guide/setup.html#top", Scope::site, "https://docs.example.org/"},
             // The last piece goes even after a trailing slash; one piece or none gives the site.
             {"https://docs.example.org/docs/guide/", Scope::section, "https://docs.example.org/docs/"},
             {"https://docs.example.org/docs", Scope::section, "https://docs.example.org/"},
             {"https://docs.example.org", Scope::section, "https://docs.example.org/"},
             {"https://docs.example.org//a//b/c", Scope::section, "https://docs.example.org/a/b/"},
             // A port stays; the query of a section is dropped with the last piece.
             {"https://docs.example.org:8080/a/b?x=1", Scope::site, "https://docs.example.org:8080/"},
             {"https://docs.example.org:8080/a/b?x=1", Scope::section, "https://docs.example.org:8080/a/"},
             {"https://docs.example.org/a/b?x=1#f", Scope::page, "https://docs.example.org/a/b?x=1"},
             // Scheme and host keep their letter case; the path stays percent-encoded.
             {"HTTP://Example.COM/A%20B/c", Scope::section, "HTTP://Example.COM/A%20B/"},
             // No web address: unchanged but for the fragment.
             {"about:blank", Scope::site, "about:blank"},
             {"file:///Users/me/notes.txt#x", Scope::section, "file:///Users/me/notes.txt"},
             {"word", Scope::site, "word"},
             {"https://bad host/a#b", Scope::site, "https://bad host/a"},
             {"https:///nohost/a", Scope::site, "https:///nohost/a"},
         }) {
        EXPECT_EQ(prefix(c.scope, c.address), c.prefix) << c.address << " scope " << rawValue(c.scope);
    }
}

TEST(URLText, HostDisplayPathAndIsWeb) {
    struct HostCase {
        const char* address;
        const char* host;
    };
    for (const auto& c : std::vector<HostCase>{
             {"https://www.example.com/a", "example.com"},
             {"https://WWW.example.com/a", "WWW.example.com"},
             {"https://wwwexample.com/", "wwwexample.com"},
             {"https://exa mple.com", ""},
             {"about:blank", ""},
             {"", ""},
         }) {
        EXPECT_EQ(URLText::host(c.address), c.host) << c.address;
    }

    struct DisplayCase {
        const char* address;
        const char* shown;
    };
    for (const auto& c : std::vector<DisplayCase>{
             {"https://example.com/", "example.com"},
             {"https://example.com/a/", "example.com/a/"},
             {"HTTP://www.example.com/", "example.com"},
             {"https://www.example.com/a?q=1#f", "example.com/a?q=1#f"},
             {"https://WWW.example.com/", "WWW.example.com"},
             {"example.com", "example.com"},
         }) {
        // The scheme is dropped in either letter case. The final slash goes only when it is the
        // whole path: "example.com/a/" keeps its slash.
        EXPECT_EQ(URLText::display(c.address), c.shown) << c.address;
    }

    // A missing path reads as "/", while empty text means the address could not be read, so the
    // two cases stay distinct.
    EXPECT_EQ(URLText::path("https://example.com"), "/");
    EXPECT_EQ(URLText::path("https://example.com/a%20b"), "/a b");
    EXPECT_EQ(URLText::path("https://exa mple.com/a"), "");

    EXPECT_TRUE(URLText::isWeb("HtTpS://x"));
    EXPECT_TRUE(URLText::isWeb("http://"));
    EXPECT_FALSE(URLText::isWeb("ftp://x.com"));
    EXPECT_FALSE(URLText::isWeb(" https://x.com"));
}

TEST(SavedPage, ParsesTypedAddresses) {
    struct Case {
        const char* typed;
        std::optional<SavedPage> page;
    };
    // Outer white space is trimmed, https is added when no scheme was typed, and scheme and host
    // become lower case while the path keeps its case. A bare host gets a "/" and the site scope,
    // but no slash is put in before a query. The host needs a dot that is neither its first nor
    // its last character.
    for (const auto& c : std::vector<Case>{
             {"example.com", SavedPage{"https://example.com/", Scope::site}},
             {"  Example.COM/\n", SavedPage{"https://example.com/", Scope::site}},
             {"example.com/a", SavedPage{"https://example.com/a", Scope::page}},
             {"HTTP://Docs.Example.com/Guide", SavedPage{"http://docs.example.com/Guide", Scope::page}},
             {"example.com:8080", SavedPage{"https://example.com:8080/", Scope::site}},
             // A query or a fragment, even an empty one, makes it a page.
             {"example.com?q=1", SavedPage{"https://example.com?q=1", Scope::page}},
             {"example.com/#", SavedPage{"https://example.com/#", Scope::page}},
             {"example.com?", SavedPage{"https://example.com?", Scope::page}},
             {"", std::nullopt},
             {"   ", std::nullopt},
             {"localhost", std::nullopt},
             {".example.com", std::nullopt},
             {"example.com.", std::nullopt},
             {"exa mple.com", std::nullopt},
             {"https://", std::nullopt},
         }) {
        EXPECT_EQ(SavedPage::parse(c.typed), c.page) << "'" << c.typed << "'";
    }
}

TEST(SavedPage, DisplayAndPrefixFollowTheScope) {
    EXPECT_EQ((SavedPage{"https://www.example.com/a%20b/c?q#f", Scope::site}).display(), "example.com");
    // The shown path is decoded and loses its query and fragment, though the saved address keeps
    // them.
    EXPECT_EQ((SavedPage{"https://www.example.com/a%20b/c?q#f", Scope::page}).display(), "example.com/a b/c");
    // A section shows its full path even though its prefix stops at "/a/", so the shown text alone
    // does not tell what is covered.
    EXPECT_EQ((SavedPage{"https://www.example.com/a/c", Scope::section}).display(), "example.com/a/c");
    EXPECT_EQ((SavedPage{"https://www.example.com/a/c", Scope::section}).prefix(), "https://www.example.com/a/");
    EXPECT_EQ((SavedPage{"not a url", Scope::page}).display(), "");
}

TEST(SavedPage, JSONFormAndItsFailures) {
    SavedPage page{"https://example.com/a", Scope::section};
    nlohmann::json json = page;
    // The scope is stored as a number, 1 for a section. Renumbering the scopes would change the
    // meaning of pages already saved.
    EXPECT_EQ(json, nlohmann::json::parse(R"({"url":"https://example.com/a","scope":1})"));
    EXPECT_EQ(json.get<SavedPage>(), page);

    // Both keys are required with the right type. A scope just outside 0 to 2, a scope name and a
    // fraction all throw; 1.5 is not cut down to 1.
    for (const char* bad :
         {R"({"url":"x","scope":3})", R"({"url":"x","scope":-1})", R"({"url":"x","scope":"site"})", R"({"url":"x"})",
          R"({"scope":1})", R"({"url":5,"scope":1})", R"({"url":"x","scope":1.5})", R"([])"}) {
        EXPECT_ANY_THROW(nlohmann::json::parse(bad).get<SavedPage>()) << bad;
    }
    EXPECT_EQ(scopeFromRawValue(2), Scope::site);
    EXPECT_FALSE(scopeFromRawValue(3));
}

}  // namespace
