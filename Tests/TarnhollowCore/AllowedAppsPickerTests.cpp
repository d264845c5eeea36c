/*
 * Wires an AllowedAppsPicker to plain vectors and checks how it filters, highlights and edits the
 * allowed list through its Source callbacks. Each Fixture keeps the installed apps, their version
 * and the taken apps; the picker reads them back through lambdas, so a test changes a field and
 * asks again. Allowing and removing go out through allow and disallow and show up in the allowed
 * vector. The installed list is cached by version, while changes to the taken apps count at once.
 * The last two tests follow the field names that observers are told.
 */
#include "TarnhollowCore/Flow/AllowedAppsPicker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>
#include "ViewWatch.h"

namespace tarnhollow::core {
namespace {

using Match = AllowedAppsPicker::Match;

// An app directory and an allowed list the picker is wired to, counting how
// often the installed list is read.
struct Fixture {
    std::vector<AllowedApp> installed;
    std::int64_t version = 1;
    std::vector<AllowedApp> allowed;
    std::set<std::string> alsoTaken;
    int installedReads = 0;
    AllowedAppsPicker picker;

    // The callbacks capture this, so a Fixture has to stay where it was built; a copy or a moved
    // one would leave the picker reading the old object.
    explicit Fixture(std::vector<AllowedApp> apps) : installed(std::move(apps)) {
        AllowedAppsPicker::Source source;
        source.installed = [this] {
            ++installedReads;
            return installed;
        };
        source.installedVersion = [this] { return version; };
        source.allowed = [this] { return allowed; };
        source.allow = [this](const AllowedApp& app) { allowed.push_back(app); };
        // Removal goes by bundle ID alone, so an app leaves the list whatever name it is passed
        // with.
        source.disallow = [this](const std::string& bundleID) {
            std::erase_if(allowed, [&](const AllowedApp& app) { return app.bundleID == bundleID; });
        };
        source.alsoTaken = [this] { return alsoTaken; };
        picker.setSource(source);
    }

    // Asks the picker for fresh matches on each call, which can itself cause a read of the
    // installed list and so raise installedReads.
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const auto& match : picker.matches()) result.push_back(match.app.name);
        return result;
    }
};

// The bundle ID follows from the name: app("Zoom") has the ID com.example.Zoom. Two calls with one
// name therefore give equal apps.
AllowedApp app(std::string name) { return AllowedApp{"com.example." + name, name}; }

TEST(AllowedAppsPicker, SearchIgnoresCaseAndDiacriticsAndReturnsTheMatchedRange) {
    Fixture f({app("Safari"), app("Café Racer"), app("Notes")});
    struct Case {
        std::string query;
        std::vector<Match> expected;
    };
    // Before, hit and after put together give the app's name in its own spelling. The query loses
    // its outer spaces but keeps inner ones: "é r" finds "é R" and leaves "Caf" and "acer" around
    // it.
    const Case cases[] = {
        {"  saf ", {Match{app("Safari"), "", "Saf", "ari"}}},
        {"cafe", {Match{app("Café Racer"), "", "Café", " Racer"}}},
        {"RACER", {Match{app("Café Racer"), "Café ", "Racer", ""}}},
        {"é r", {Match{app("Café Racer"), "Caf", "é R", "acer"}}},
        {"zz", {}},
    };
    for (const auto& c : cases) {
        f.picker.setQuery(c.query);
        EXPECT_EQ(f.picker.matches(), c.expected) << c.query;
    }
}

TEST(AllowedAppsPicker, ListsAtMostSixInSourceOrderAndSkipsTakenApps) {
    Fixture f({app("Zoom"), app("Notion"), app("Books"), app("Photos"), app("Xcode"), app("Pages"), app("Keynote"),
               app("Podcasts"), app("Clock")});
    f.picker.setQuery("o");
    // Eight of the nine names contain an o, all but Pages. The limit of six cuts off Podcasts and
    // Clock.
    EXPECT_EQ(f.names(), (std::vector<std::string>{"Zoom", "Notion", "Books", "Photos", "Xcode", "Keynote"}));

    // Neither the query nor the version changes here, yet the next matches leave out both apps.
    // They are dropped before the limit is applied, so Podcasts and Clock move up into the six.
    f.allowed = {app("Notion")};
    f.alsoTaken = {app("Zoom").bundleID};
    EXPECT_EQ(f.names(), (std::vector<std::string>{"Books", "Photos", "Xcode", "Keynote", "Podcasts", "Clock"}));

    f.picker.setQuery("");
    const auto& all = f.picker.matches();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front().before, "Books");  // an empty query matches every remaining app whole
    EXPECT_TRUE(all.front().hit.empty());
    EXPECT_TRUE(std::ranges::none_of(all, [](const Match& m) { return m.app.name == "Zoom"; }));
}

TEST(AllowedAppsPicker, InstalledListIsReadAgainOnlyWhenItsVersionMovesOrTheListOpens) {
    Fixture f({app("Safari"), app("Notes")});
    f.picker.setOpen(true);
    f.picker.setQuery("s");
    (void)f.picker.matches();
    f.picker.setQuery("sa");
    (void)f.picker.matches();
    EXPECT_EQ(f.installedReads, 1);

    f.installed.push_back(app("Slack"));
    f.version = 2;
    // Slack does not contain "sa", so the names stay the same and only the read count shows that
    // the new version was noticed.
    EXPECT_EQ(f.names(), (std::vector<std::string>{"Safari"}));
    EXPECT_EQ(f.installedReads, 2);

    // Reopening drops the caches even when the version stayed.
    f.picker.setOpen(false);
    f.picker.setOpen(true);
    (void)f.picker.matches();
    EXPECT_EQ(f.installedReads, 3);
}

TEST(AllowedAppsPicker, HighlightStaysWithinTheMatchesWithoutWrapping) {
    Fixture f({app("Alpha"), app("Beta"), app("Gamma"), app("Delta"), app("Epsilon"), app("Zeta")});
    f.picker.setOpen(true);
    f.picker.moveHighlight(5);
    EXPECT_EQ(f.picker.highlighted(), 5);
    f.picker.setQuery("ta");  // Beta, Delta, Zeta; the query resets the highlight
    EXPECT_EQ(f.picker.highlighted(), 0);
    // highlight takes an exact index and ignores one outside the matches, while moveHighlight
    // takes a step and stops at either end.
    f.picker.highlight(2);
    f.picker.highlight(7);  // beyond the matches: ignored
    EXPECT_EQ(f.picker.highlighted(), 2);

    f.picker.setQuery("eta");  // Beta, Zeta
    // From 0 a step of 5 would reach 5, but with two matches it stops at 1; the step of -3 then
    // stops at 0.
    f.picker.moveHighlight(5);
    EXPECT_EQ(f.picker.highlighted(), 1);
    f.picker.moveHighlight(-3);
    EXPECT_EQ(f.picker.highlighted(), 0);
}

TEST(AllowedAppsPicker, HighlightIndexIsLimitedWhenMatchesShrink) {
    Fixture f({app("Alpha"), app("Beta"), app("Gamma"), app("Delta"), app("Epsilon"), app("Zeta")});
    f.picker.moveHighlight(5);
    f.allowed = {app("Alpha"), app("Beta"), app("Gamma"), app("Delta")};
    // Only Epsilon and Zeta are left, so the old position 5 is answered as 1, the last match,
    // without any call that moves the highlight.
    EXPECT_EQ(f.picker.highlightedIndex(), 1);
    f.picker.moveHighlight(1);
    EXPECT_EQ(f.picker.highlighted(), 1);
}

TEST(AllowedAppsPicker, AllowingKeepsTheListOpenAndClearsTheQuery) {
    Fixture f({app("Safari"), app("Slack"), app("Notes")});
    f.picker.setOpen(true);
    f.picker.setQuery("s");
    // The query "s" matches all three apps, Notes included, so one step down from Safari lands on
    // Slack.
    f.picker.moveHighlight(1);
    EXPECT_TRUE(f.picker.allowHighlighted());
    EXPECT_EQ(f.allowed, std::vector<AllowedApp>{app("Slack")});
    EXPECT_EQ(f.picker.query(), "");
    EXPECT_EQ(f.picker.highlighted(), 0);
    EXPECT_TRUE(f.picker.isOpen());
    EXPECT_EQ(f.picker.placeholder(), "Add another app");

    // With no match there is nothing to highlight, so allowHighlighted returns false and the
    // allowed list keeps its one app.
    f.picker.setQuery("zz");
    EXPECT_FALSE(f.picker.allowHighlighted());
    EXPECT_EQ(f.allowed.size(), 1u);
}

TEST(AllowedAppsPicker, BackspaceRemovesTheLastChipOnlyFromAnEmptyField) {
    Fixture f({app("Safari")});
    // None of these three is installed. Chips are removed from the allowed list itself, so an app
    // that is no longer installed can still be taken off.
    f.allowed = {app("A"), app("B"), app("C")};
    f.picker.setQuery("x");
    EXPECT_FALSE(f.picker.removeLast());
    EXPECT_EQ(f.allowed.size(), 3u);
    f.picker.setQuery("");
    EXPECT_TRUE(f.picker.removeLast());
    EXPECT_EQ(f.allowed, (std::vector<AllowedApp>{app("A"), app("B")}));
    f.picker.remove(app("A"));
    EXPECT_EQ(f.allowed, std::vector<AllowedApp>{app("B")});
    f.allowed.clear();
    EXPECT_FALSE(f.picker.removeLast());
    EXPECT_EQ(f.picker.placeholder(), "Search apps to allow");
}

TEST(AllowedAppsPicker, EscapeClosesAnOpenListOnly) {
    Fixture f({app("Safari")});
    f.picker.setQuery("sa");
    // False tells the caller that the key was not used; the typed text stays. On an open list the
    // same call returns true, closes it and clears the query.
    EXPECT_FALSE(f.picker.escape());
    EXPECT_EQ(f.picker.query(), "sa");
    f.picker.setOpen(true);
    EXPECT_TRUE(f.picker.escape());
    EXPECT_FALSE(f.picker.isOpen());
    EXPECT_EQ(f.picker.query(), "");
}

TEST(AllowedAppsPicker, EmptyTextNamesWhyTheOpenListIsEmpty) {
    Fixture f({app("Safari")});
    EXPECT_FALSE(f.picker.emptyText());  // closed
    f.picker.setOpen(true);
    EXPECT_FALSE(f.picker.emptyText());  // Safari is offered
    f.allowed = {app("Safari")};
    EXPECT_EQ(f.picker.emptyText(), "Every app is already allowed");
    // The query decides the text: Safari is still taken, but with something typed the message
    // names the trimmed query and not the full list.
    f.picker.setQuery(" zz ");
    EXPECT_EQ(f.picker.emptyText(), "No apps match “zz”");
}

TEST(AllowedAppsPicker, QueryKeepsThirtyCharactersAndObserversHearRealChangesOnly) {
    AllowedAppsPicker picker;
    std::vector<std::string> told;
    auto watch = picker.observe([&](std::string_view field) { told.emplace_back(field); });
    picker.setQuery(std::string(40, 'a'));
    EXPECT_EQ(picker.query(), std::string(30, 'a'));
    // The text is cut to 30 characters before it is compared with the current query, so this call
    // changes nothing and tells nobody. Closing a closed list is silent too, while each focus
    // request counts as a change.
    picker.setQuery(std::string(35, 'a'));  // the same 30 characters
    picker.setOpen(false);
    picker.requestFocus();
    picker.requestFocus();
    EXPECT_EQ(told, (std::vector<std::string>{"query", "focusRequests", "focusRequests"}));
    EXPECT_EQ(picker.focusRequests(), 2);
    // Without a source nothing is offered and nothing fails.
    EXPECT_TRUE(picker.matches().empty());
    EXPECT_TRUE(picker.chips().empty());
    EXPECT_FALSE(picker.removeLast());
}

TEST(AllowedAppsPicker, AViewReadingThePickerSeesEveryChangeItTells) {
    Fixture f({app("Safari"), app("Notes"), app("Numbers")});
    testing::ViewWatch watch(f.picker, [&] {
        (void)f.picker.query();
        (void)f.picker.highlightedIndex();
        (void)f.picker.isOpen();
        (void)f.picker.focusRequests();
    });
    f.picker.setOpen(true);
    f.picker.setQuery("n");
    f.picker.moveHighlight(1);
    f.picker.requestFocus();
    f.picker.escape();
    // The last three names come from escape alone: it clears the query, takes the highlight from 1
    // back to 0 and then closes the list. Typing "n" tells only the query, because the highlight
    // was already at 0.
    EXPECT_EQ(watch.told, (std::vector<std::string>{"isOpen", "query", "highlighted", "focusRequests", "query",
                                                    "highlighted", "isOpen"}));
    EXPECT_TRUE(watch.unread.empty()) << ::testing::PrintToString(watch.unread);
}

}  // namespace
}  // namespace tarnhollow::core
