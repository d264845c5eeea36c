/*
 * Splits URL texts into components, checks which texts are refused, and puts edited components
 * back together. Components are stored as written, still percent-encoded and in their original
 * letter case; host(), path() and fragment() give the readable form. Parsing and string() both
 * report failure with an empty result, because fields can be set one by one to a combination that
 * no URL text could express.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/URLComponents.h"

using tarnhollow::platform::foundation::percentDecoded;
using tarnhollow::platform::foundation::URLComponents;

namespace {

TEST(URLComponents, ReadsEveryComponentAsWritten) {
    auto url = URLComponents::parse("HTTPS://user:pw@Www.Example.COM:8080/a%20b/c?q=1&r#Top");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme, "HTTPS");
    EXPECT_EQ(url->percentEncodedUser, "user");
    EXPECT_EQ(url->percentEncodedPassword, "pw");
    EXPECT_EQ(url->host(), "Www.Example.COM");
    EXPECT_EQ(url->port, 8080);
    EXPECT_EQ(url->percentEncodedPath, "/a%20b/c");
    // Decoded for reading only. An escaped slash would look like a separator here, so splitting a
    // path into segments needs the encoded form.
    EXPECT_EQ(url->path(), "/a b/c");
    EXPECT_EQ(url->percentEncodedQuery, "q=1&r");
    EXPECT_EQ(url->fragment(), "Top");
}

TEST(URLComponents, TellsEmptyQueryAndFragmentFromAbsent) {
    // A bare "?" or "#" gives an empty string and a missing one gives no value, so a test for
    // emptiness must not stand in for a test for presence.
    auto empty = URLComponents::parse("https://a.com?#");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->percentEncodedQuery, "");
    EXPECT_EQ(empty->percentEncodedFragment, "");
    EXPECT_EQ(empty->percentEncodedPath, "");

    auto absent = URLComponents::parse("https://a.com");
    ASSERT_TRUE(absent);
    EXPECT_FALSE(absent->percentEncodedQuery);
    EXPECT_FALSE(absent->percentEncodedFragment);
}

TEST(URLComponents, ShapesWithoutAuthority) {
    struct Case {
        const char* text;
        std::optional<std::string> scheme;
        std::optional<std::string> host;
        std::string path;
    };
    for (const auto& c : std::vector<Case>{
             {"about:blank", "about", std::nullopt, "blank"},
             {"file:///Users/me/a.txt", "file", "", "/Users/me/a.txt"},
             {"mailto:someone@example.com", "mailto", std::nullopt, "someone@example.com"},
             {"example.com", std::nullopt, std::nullopt, "example.com"},
             {"example.com:8080/x", "example.com", std::nullopt, "8080/x"},
             {"a/b:c", std::nullopt, std::nullopt, "a/b:c"},
             {"", std::nullopt, std::nullopt, ""},
             {"http://[::1]:80/", "http", "[::1]", "/"},
         }) {
        auto url = URLComponents::parse(c.text);
        ASSERT_TRUE(url) << c.text;
        EXPECT_EQ(url->scheme, c.scheme) << c.text;
        EXPECT_EQ(url->host(), c.host) << c.text;
        EXPECT_EQ(url->percentEncodedPath, c.path) << c.text;
    }
}

TEST(URLComponents, RefusesTextThatIsNoURL) {
    // Nothing is repaired: spaces are not trimmed, and characters outside the grammar are not
    // escaped on the caller's behalf.
    for (const char* text : {
             "https://exa mple.com",                 // space
             " https://a.com",                       // leading space
             "https://a.com/\xC3\xA9",               // non-ASCII
             "https://a.com/%zz",                    // broken escape
             "https://a.com/%4",                     // short escape
             "https://a.com/<b>",                    // outside the grammar
             "https://a.com:80a/",                   // port with a letter
             "https://a.com:99999999999999999999/",  // port beyond any integer
             "https://a@b@c.com/",                   // two user parts
             "https://[::1/",                        // unclosed IP literal
             "1http://a.com",                        // scheme must start with a letter, so ":" is in a first segment
             "https://a.com/\t",
             "https://a.com#a#b",  // "#" inside a fragment
         }) {
        EXPECT_FALSE(URLComponents::parse(text)) << text;
    }
}

TEST(URLComponents, EmptyPortIsNoPort) {
    auto url = URLComponents::parse("http://a.com:/x");
    ASSERT_TRUE(url);
    // The colon is accepted but leaves no port, and it does not end up in the host.
    EXPECT_FALSE(url->port);
    EXPECT_EQ(url->host(), "a.com");
}

TEST(URLComponents, RecomposesAndRefusesImpossibleShapes) {
    auto url = URLComponents::parse("HTTPS://Ex.COM:8443/p%2Fq?x#y");
    ASSERT_TRUE(url);
    url->scheme = "https";
    url->percentEncodedHost = "ex.com";
    // Only the two edited fields change. "%2F" stays escaped; decoded, it would split the segment
    // in two.
    EXPECT_EQ(url->string(), "https://ex.com:8443/p%2Fq?x#y");

    URLComponents hostWithRelativePath;
    hostWithRelativePath.scheme = "https";
    hostWithRelativePath.percentEncodedHost = "a.com";
    hostWithRelativePath.percentEncodedPath = "relative";
    EXPECT_FALSE(hostWithRelativePath.string());

    URLComponents doubleSlashWithoutHost;
    // Written without a host, this would be read back as the host "x" with no path.
    doubleSlashWithoutHost.percentEncodedPath = "//x";
    EXPECT_FALSE(doubleSlashWithoutHost.string());

    URLComponents badScheme;
    badScheme.scheme = "1x";
    EXPECT_FALSE(badScheme.string());

    URLComponents spaceInHost;
    spaceInHost.scheme = "https";
    spaceInHost.percentEncodedHost = "a b";
    EXPECT_FALSE(spaceInHost.string());
}

TEST(URLComponents, PercentDecoding) {
    // Hex digits may be lower case, and the bytes c3 and a9 together form one letter, so escapes
    // are decoded to bytes and not to characters one at a time.
    EXPECT_EQ(percentDecoded("a%20b%2F%c3%a9"), "a b/\u00e9");
    // A percent sign needs two hex digits after it. A broken escape fails the whole text and is
    // not passed through as it stands.
    EXPECT_FALSE(percentDecoded("100%"));
    EXPECT_FALSE(percentDecoded("%g0"));
}

}  // namespace
