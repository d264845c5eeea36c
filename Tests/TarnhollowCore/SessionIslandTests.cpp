/*
 * Walks the session island through its compact, open and alert faces with times passed in by hand.
 * The pointer opens it, a leave plans a collapse, and a bounce shows an alert for a while; advance
 * applies what has come due by the given time. No timer runs here: nextChange tells when the next
 * advance matters. The island is a value, so a copy taken before a call can be compared with the
 * result.
 */
#include "TarnhollowCore/Flow/SessionIsland.h"

#include <gtest/gtest.h>

namespace tarnhollow::core {
namespace {

using Face = SessionIsland::Face;
using IslandTab = SessionIsland::Tab;
using IslandDate = SessionIsland::Date;

const IslandDate islandTime{1000};

SessionIsland twoTabs(std::int64_t front = 0) {
    return SessionIsland(
        {IslandTab("Lesson", "https://learn.example.com/a"), IslandTab("", "https://www.docs.example.org/b")}, front);
}

TEST(SessionIsland, TabsAreRenumberedAndFrontIsKeptUnchecked) {
    IslandTab seven("A", "https://a.example");
    seven.id = 7;
    IslandTab nine("B", "https://b.example");
    nine.id = 9;
    SessionIsland island({seven, nine}, 5);
    ASSERT_EQ(island.tabs().size(), 2u);
    EXPECT_EQ(island.tabs()[0].id, 0);
    EXPECT_EQ(island.tabs()[1].id, 1);
    EXPECT_EQ(island.front(), 5);
    EXPECT_EQ(island.current()->title, "A");  // out of range: the first tab
    EXPECT_EQ(twoTabs(1).current()->url, "https://www.docs.example.org/b");
    // With no tabs there is nothing to fall back to, so current is empty.
    EXPECT_FALSE(SessionIsland({}, 0).current());
}

TEST(SessionIsland, TabTextsFallBackFromTitleToHostToAddress) {
    EXPECT_EQ(IslandTab("Lesson", "https://x.example/a").displayTitle(), "Lesson");
    EXPECT_EQ(IslandTab("", "https://www.docs.example.org/b").displayTitle(), "docs.example.org");
    EXPECT_EQ(IslandTab("", "https://www.docs.example.org/b").host(), "docs.example.org");
    EXPECT_EQ(IslandTab("", "about:blank").host(), "");
    EXPECT_EQ(IslandTab("", "about:blank").displayTitle(), "about:blank");
}

TEST(SessionIsland, PointerOpensAndCollapsesAfterTheDelay) {
    auto island = twoTabs();
    island.pointer(true, islandTime);
    EXPECT_EQ(island.face(), Face::open);
    island.pointer(false, islandTime + 1);
    EXPECT_EQ(island.nextChange(), IslandDate{islandTime + 1 + SessionIsland::collapseDelay});
    // The two steps bracket the delay: 0.25 after the leave it is still open, at 0.26 it has
    // collapsed.
    island.advance(islandTime + 1.25);
    EXPECT_EQ(island.face(), Face::open);
    island.advance(islandTime + 1.26);
    EXPECT_EQ(island.face(), Face::compact);
    EXPECT_FALSE(island.nextChange());
}

TEST(SessionIsland, ComingBackBeforeTheCollapseKeepsItOpen) {
    auto island = twoTabs();
    island.pointer(true, islandTime);
    island.pointer(false, islandTime + 1);
    island.pointer(true, islandTime + 1.1);
    // The leave at +1 would have collapsed it by +1.26; the return at +1.1 withdrew that.
    island.advance(islandTime + 1.3);
    EXPECT_EQ(island.face(), Face::open);
    // A repeated report changes nothing.
    const auto before = island;
    island.pointer(true, islandTime + 2);
    EXPECT_EQ(island, before);
}

TEST(SessionIsland, BounceShowsTheBlockedSiteAndTheTabLandedOn) {
    auto island = twoTabs(1);
    island.bounce("https://www.video.example.com/watch?v=1", islandTime);
    EXPECT_EQ(island.face(), Face::alert);
    ASSERT_TRUE(island.alert());
    EXPECT_EQ(island.alert()->site, "video.example.com");
    EXPECT_EQ(island.alert()->back, "docs.example.org");

    // Text without a host gets a general name in place of the site.
    island.bounce("not a web address", islandTime + 0.5);
    EXPECT_EQ(island.alert()->site, "That page");
    EXPECT_EQ(island.alertUntil(), IslandDate{islandTime + 2.5});  // a second bounce restarts the hold

    SessionIsland empty({}, 0);
    empty.bounce("https://a.example", islandTime);
    EXPECT_EQ(empty.alert()->back, "");
}

TEST(SessionIsland, AlertEndsOpenWhileHoveringAndCompactOtherwise) {
    for (bool hovering : {true, false}) {
        auto island = twoTabs();
        if (hovering) island.pointer(true, islandTime - 1);
        island.bounce("https://a.example", islandTime);
        // Leaving and returning during the alert moves the hover state but plans no collapse; that
        // state picks the face once the alert ends.
        island.pointer(false, islandTime + 0.5);
        if (hovering) island.pointer(true, islandTime + 0.6);
        EXPECT_EQ(island.face(), Face::alert);  // the pointer does not end an alert
        EXPECT_FALSE(island.collapseAt());
        island.advance(islandTime + 1.99);
        EXPECT_EQ(island.face(), Face::alert);
        // The hold is 2 and its end counts as over: 1.99 still shows the alert, 2 does not.
        island.advance(islandTime + 2);
        EXPECT_EQ(island.face(), hovering ? Face::open : Face::compact) << hovering;
        EXPECT_FALSE(island.alert());
    }
}

TEST(SessionIsland, BounceClearsAPendingCollapse) {
    auto island = twoTabs();
    island.pointer(true, islandTime - 1);
    island.pointer(false, islandTime);
    island.bounce("https://a.example", islandTime + 0.1);
    // The collapse from the leave would have come first, near +0.26. The bounce drops it, leaving
    // the alert's end at 0.1 + 2.
    EXPECT_EQ(island.nextChange(), IslandDate{islandTime + 2.1});
}

TEST(SessionIsland, OwnerCollapsesAtOnceWithALeaveInThePast) {
    auto island = twoTabs();
    island.pointer(true, islandTime);
    // A leave dated far back puts the collapse time in the past too, so an advance at the present
    // time is enough.
    island.pointer(false, IslandDate{-1e12});
    island.advance(islandTime);
    EXPECT_EQ(island.face(), Face::compact);
}

TEST(SessionIsland, EqualityCountsEveryField) {
    auto a = twoTabs();
    auto b = twoTabs();
    a.bounce("https://a.example", islandTime);
    b.bounce("https://a.example", islandTime);
    EXPECT_EQ(a, b);
    b.pointer(true, islandTime);  // during an alert only `hovering` changes
    EXPECT_EQ(b.face(), a.face());
    EXPECT_NE(a, b);
    a = twoTabs();
    auto c = twoTabs();
    // Updating with the same tabs and front must leave no trace, or equality with a fresh island
    // would fail.
    c.update(c.tabs(), 0);
    EXPECT_EQ(a, c);
    c.update({IslandTab("Lesson", "https://learn.example.com/a")}, 0);
    EXPECT_NE(a, c);
}

}  // namespace
}  // namespace tarnhollow::core
