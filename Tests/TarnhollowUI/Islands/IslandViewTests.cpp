// The island's view as the person sees it: the compact face's minutes,
// ring and title, the open face's rows with their highlight, clicks and
// scrolling, the alert face's texts (kept while the island fades back),
// each face measuring itself, and the motions.
#include <gtest/gtest.h>

#include <memory>

#include "Platform/Views/DisplayOptions.h"
#include "TarnhollowCore/Flow/SessionScreen.h"
#include "TarnhollowUI/ComponentFixture.h"
#include "TarnhollowUI/Islands/IslandAlertFace.h"
#include "TarnhollowUI/Islands/IslandCompactFace.h"
#include "TarnhollowUI/Islands/IslandMotion.h"
#include "TarnhollowUI/Islands/IslandOpenFace.h"
#include "TarnhollowUI/Islands/IslandView.h"

namespace tarnhollow::ui::uitest {
namespace {

using Face = core::SessionIsland::Face;
using Date = core::SessionIsland::Date;

std::vector<core::SessionIsland::Tab> islandViewTabs(int count) {
    std::vector<core::SessionIsland::Tab> tabs;
    for (int i = 0; i < count; ++i) {
        tabs.emplace_back("Page " + std::to_string(i), "https://www.site" + std::to_string(i) + ".example/read");
    }
    return tabs;
}

// A mounted island with what it needs: the state that picks the face, the screen that supplies the
// time, and the driver that lays out and draws. The callback holds this, so a scene has to stay
// where it was constructed.
struct IslandScene {
    explicit IslandScene(int tabs = 3, std::int64_t front = 1, bool dark = false) {
        IslandWindow window{.id = "w", .pid = 5, .browser = IslandBrowser::chromium, .windowNumber = 3,
                            .tabs = islandViewTabs(tabs), .front = front};
        state = std::make_shared<IslandState>(window, 45, "Typing");
        state->setOnShow([this](std::int64_t tab) { shown.push_back(tab); });
        core::BackdropProps props;
        // 1500 seconds is 25 minutes, and a fraction of 0.25 leaves 75% on the ring; the compact
        // and open face tests expect these values.
        props.remaining = 1500;
        props.fraction = 0.25;
        screen->setProps(props);
        // At scale 1: the tests read layout and drawing, not pixels.
        driver_ = std::make_unique<v::ViewDriver>(themed(IslandView(state, screen)), v::Size{492, 476},
                                                  environmentOf(dark), 1);
        settle();
    }
    v::ViewDriver& driver() { return *driver_; }
    const v::DisplayList& list() { return driver_->host().displayList(); }
    // The extra second carries motions to their end. Tests that look at the middle of a motion
    // step the driver themselves instead.
    void settle() {
        driver().settle();
        driver().step(1);
    }
    void change(const std::function<void(core::SessionIsland&)>& operation) {
        state->change(operation);
        settle();
    }
    void open() { change([](core::SessionIsland& island) { island.pointer(true, Date{10}); }); }
    // Leaving does not collapse the island at once; advance does, when enough time has passed
    // since the pointer left. The leave is dated far in the past so that a single advance is
    // surely late enough.
    void close() {
        change([](core::SessionIsland& island) {
            island.pointer(false, Date{-1e9});
            island.advance(Date{20});
        });
    }
    std::string label(const std::string& id) { return driver().element(id).label; }
    // Whether the row carries the highlight's fill.
    bool highlighted(const std::string& id) {
        // The fill is compared with the light palette, so the answer holds for scenes made with
        // dark false.
        const auto& p = Palette::light();
        for (const auto& fill : fillsIn(list(), driver().frame(id)))
            if (fill == p.selection) return true;
        return false;
    }

    std::shared_ptr<IslandState> state;
    std::shared_ptr<core::SessionScreen> screen = std::make_shared<core::SessionScreen>();
    std::unique_ptr<v::ViewDriver> driver_;
    // Tab indices in the order the island asked for them, one entry per call of the callback.
    std::vector<std::int64_t> shown;
};

TEST(IslandViewTest, CompactFaceShowsMinutesLeftAndTheFrontTab) {
    IslandScene s;
    EXPECT_EQ(s.label("island-minutes"), "25 min");
    EXPECT_EQ(s.label("island-title"), "Page 1");
    EXPECT_EQ(s.driver().element("island-ring").value, "75%");
    EXPECT_FALSE(s.driver().exists("island-tab-0")) << "the open face is hidden while compact";

    struct Case {
        double remaining, fraction;
        const char* minutes;
        const char* ring;
    };
    // Minutes round up and never read below 1: 60 seconds is 1 min and 60.5 is 2 min. The ring
    // shows one minus the fraction, held between 0 and 1, so -0.5 reads 100% and 1.5 reads 0%.
    for (const auto& c : std::vector<Case>{{0, -0.5, "1 min", "100%"},
                                           {60, 1.5, "1 min", "0%"},
                                           {60.5, 0, "2 min", "100%"},
                                           // 29:18 left reads as the minute it is in
                                           {29 * 60 + 18, 0.02, "30 min", "98%"},
                                           {3600, 0.5, "60 min", "50%"}}) {
        core::BackdropProps props;
        props.remaining = c.remaining;
        props.fraction = c.fraction;
        // The view stays mounted and picks the new values up from the shared screen.
        s.screen->setProps(props);
        s.settle();
        EXPECT_EQ(s.label("island-minutes"), c.minutes) << c.remaining;
        EXPECT_EQ(s.driver().element("island-ring").value, c.ring) << c.fraction;
    }
}

TEST(IslandViewTest, CompactFaceWithoutTabsHasAnEmptyTitleAndNoTile) {
    IslandScene s(0, 0);
    EXPECT_EQ(s.label("island-title"), "");
    EXPECT_LT(s.driver().frame("island-compact").width, 130) << "ring, minutes and divider only";
}

TEST(IslandViewTest, FacesMeasureThemselvesAndTheBodyFollowsTheActiveOne) {
    IslandScene s;
    const auto& sizes = s.state->faceSizes();
    // All three faces have a size although only the compact one is active, so the body knows its
    // target size as soon as the face changes.
    ASSERT_TRUE(sizes.contains(Face::compact) && sizes.contains(Face::open) && sizes.contains(Face::alert));
    EXPECT_EQ(sizes.at(Face::compact).height, 34);
    EXPECT_EQ(sizes.at(Face::open).width, 340);
    EXPECT_EQ(sizes.at(Face::alert).height, 52);
    // The outer view keeps the full width of the panel, 492; only the shape within it follows the
    // face.
    EXPECT_EQ(s.driver().frame("island").width, 492);
    s.open();
    EXPECT_EQ(s.state->shapeSize(), sizes.at(Face::open));
    // Header, three rows of 46 and the padding.
    EXPECT_GT(s.state->shapeSize().height, 3 * 46 + 16);
}

TEST(IslandViewTest, HighlightFollowsThePointerAndRestsOnTheFrontTab) {
    IslandScene s(4, 1);
    s.open();
    EXPECT_TRUE(s.highlighted("island-tab-1"));
    EXPECT_EQ(s.label("island-time"), "25:00");
    EXPECT_EQ(s.label("island-left-of"), "left of 45 min \u00B7 Typing");

    s.driver().hover("island-tab-2");
    s.settle();
    EXPECT_TRUE(s.highlighted("island-tab-2"));
    // The highlight moves rather than spreads: the front tab loses it while another row is
    // hovered.
    EXPECT_FALSE(s.highlighted("island-tab-1"));

    // Closing forgets the hovered row: opening again highlights the front tab.
    s.close();
    // No hover is sent between closing and opening, so a highlight on row 2 here could only be
    // left over from before.
    s.open();
    EXPECT_TRUE(s.highlighted("island-tab-1"));
    EXPECT_FALSE(s.highlighted("island-tab-2"));
}

TEST(IslandViewTest, ClickingARowShowsThatTabOnce) {
    IslandScene s(5, 0);
    s.open();
    s.driver().click("island-tab-3");
    s.settle();
    // The whole list is compared, here and after the second click, so a click reported twice fails
    // as well as one that goes to the wrong row.
    EXPECT_EQ(s.shown, (std::vector<std::int64_t>{3}));
    // As the desktop delivers it: the move, the press and the release each
    // on their own turn of the main loop.
    const auto at = s.driver().frame("island-tab-1").center();
    s.driver().hover(at);
    s.driver().settle();
    s.driver().mouseDown(at);
    s.driver().settle();
    s.driver().mouseUp(at);
    s.driver().settle();
    EXPECT_EQ(s.shown, (std::vector<std::int64_t>{3, 1}));
    EXPECT_EQ(s.state->island().face(), Face::open) << "a click does not close the island";
}

TEST(IslandViewTest, NineTabsScrollSoThatTheFrontTabIsCentred) {
    IslandScene eight(8, 7);
    eight.open();
    // Eight rows of 46 make 368 points from the top of the first to the bottom of the last, with
    // no gaps between them.
    EXPECT_NEAR(eight.driver().frame("island-tab-7").maxY() - eight.driver().frame("island-tab-0").minY(), 368, 0.5);

    IslandScene twelve(12, 10);
    // Tab 10 starts 460 points into the rows, beyond the 368 that show at a time, so its row can
    // lie within the face only if opening has scrolled to it.
    twelve.open();
    const auto list = twelve.driver().frame("island-open");
    const auto row = twelve.driver().frame("island-tab-10");
    EXPECT_GE(row.minY(), list.minY());
    EXPECT_LE(row.maxY(), list.maxY());
    // The bound comes to 461 points, while twelve rows alone would take 552.
    EXPECT_LT(list.height, 8 + 70 + 6 + 368 + 8 + 1) << "eight rows show at a time";
}

TEST(IslandViewTest, AlertNamesTheSiteAndTheTabBackOn) {
    IslandScene s(2, 1);
    // The site is the host without its leading www, and the tab named is the current one, index 1.
    s.change([](core::SessionIsland& island) { island.bounce("https://www.news.example/story", Date{50}); });
    EXPECT_EQ(s.label("island-alert-site"), "news.example is not in this session");
    EXPECT_EQ(s.label("island-alert-back"), "Back on Page 1");
    EXPECT_EQ(s.driver().frame("island-alert").height, 52);
    EXPECT_FALSE(s.driver().exists("island-compact"));

    IslandScene empty(0, 0);
    // An address without a host has no site to name, so the text falls back to "That page". With
    // no tabs the title after "Back on" is empty.
    empty.change([](core::SessionIsland& island) { island.bounce("about:blank", Date{50}); });
    EXPECT_EQ(empty.label("island-alert-site"), "That page is not in this session");
    EXPECT_EQ(empty.label("island-alert-back"), "Back on ");
}

// The alert face alone over a value the test changes.
struct AlertHolder final : v::ComponentOf<AlertHolder> {
    explicit AlertHolder(std::shared_ptr<platform::foundation::ObservedValue<std::optional<core::SessionIsland::Alert>>> alert)
        : alert(std::move(alert)) {}
    std::shared_ptr<platform::foundation::ObservedValue<std::optional<core::SessionIsland::Alert>>> alert;
    // Reading the value in body ties the view to it: after a set and a settle, the face is built
    // again with the new alert or with none.
    v::View body() const override { return AlertFace(alert->get()); }
};

TEST(IslandViewTest, AlertFaceKeepsTheLastAlertAfterItIsCleared) {
    auto alert = std::make_shared<platform::foundation::ObservedValue<std::optional<core::SessionIsland::Alert>>>();
    Mount m(AlertHolder(alert), {420, 80});
    m.driver.settle();
    // No alert has been given yet, so there is none to keep and the site is empty, which leaves
    // the label starting with a space.
    EXPECT_EQ(m.driver.element("island-alert-site").label, " is not in this session");
    alert->set(core::SessionIsland::Alert{"first.example", "Docs"});
    m.driver.settle();
    alert->set(core::SessionIsland::Alert{"second.example", "Mail"});
    m.driver.settle();
    EXPECT_EQ(m.driver.element("island-alert-site").label, "second.example is not in this session");
    // Clearing the value must not blank the texts, because the face is still visible while it
    // fades. The last alert wins, not the first.
    alert->set(std::nullopt);
    m.driver.settle();
    EXPECT_EQ(m.driver.element("island-alert-site").label, "second.example is not in this session");
    EXPECT_EQ(m.driver.element("island-alert-back").label, "Back on Mail");

    alert->set(core::SessionIsland::Alert{std::string(200, 'w') + ".example", "Docs"});
    m.driver.settle();
    // The text is held to 300 points, which makes 362 in all. The mount is 420 wide, so the limit
    // comes from the face and not from lack of room.
    EXPECT_LE(m.driver.frame("island-alert").width, 12 + 28 + 10 + 300 + 12 + 0.5);
    EXPECT_EQ(m.driver.frame("island-alert").height, 52);
}

TEST(IslandMotionTest, EntranceDelaysAndTheShakeTrack) {
    // Each row starts 0.034 seconds after the one before, from a base of 0.06: row 9 waits 0.06 +
    // 9 × 0.034 = 0.366.
    EXPECT_DOUBLE_EQ(staggerDelay(0), 0.06);
    EXPECT_DOUBLE_EQ(staggerDelay(1), 0.094);
    EXPECT_NEAR(staggerDelay(9), 0.366, 1e-12);
    EXPECT_TRUE(staggerAnimation(3, false).kind() == v::Animation::Kind::linear);
    const auto track = shakeTrack();
    EXPECT_NEAR(track.duration(), 0.42, 1e-12);
    // The shake goes left first, has turned back by 0.15 seconds and rests at zero once the 0.42
    // seconds are over.
    EXPECT_LT(track.value(0, 0.07), 0);
    EXPECT_GT(track.value(0, 0.15), track.value(0, 0.07)) << "back to the right";
    EXPECT_NEAR(track.value(0, 2), 0, 1e-6);
}

TEST(IslandMotionTest, ASendBackShakesTheIslandUnlessMotionIsReduced) {
    for (bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "full motion");
        // Declared before the scene, so the setting is in force when the view is built and until
        // after it is gone.
        platform::views::ScopedDisplayOptions options(reduce, false, false);
        IslandScene s(2, 0);
        const double rest = s.driver().frame("island-compact").x;
        s.state->shake();
        s.driver().settle();
        // The scene's own settle would step a whole second, past the end of the shake. At 0.07
        // seconds the track is on its way to the left.
        s.driver().step(0.07);
        const double during = s.driver().frame("island-compact").x;
        if (reduce) {
            EXPECT_EQ(during, rest);
        } else {
            EXPECT_LT(during, rest - 1);
        }
        s.driver().step(1);
        // With or without the motion, the face must end where it started, so repeated shakes
        // cannot make it drift.
        EXPECT_NEAR(s.driver().frame("island-compact").x, rest, 0.01);
    }
}

TEST(IslandMotionTest, RowsAppearOnOpeningAndVanishAtOnceOnClosing) {
    IslandScene s(3, 0);
    // This looks at the text drawn in an area rather than at whether an element exists, so it also
    // works after the row has gone.
    auto drawnIn = [&s](const v::Rect& frame) { return !s.driver().items(v::DrawOp::Kind::text, frame).empty(); };
    s.state->change([](core::SessionIsland& island) { island.pointer(true, Date{10}); });
    s.driver().settle();
    // The third row waits 0.06 + 2 × 0.034 = 0.128 seconds, so it has had time to appear by 0.7.
    s.driver().step(0.7);
    // The frame is taken while the face is open, because a hidden face's rows cannot be looked up
    // later.
    const v::Rect row = s.driver().frame("island-tab-2");
    EXPECT_TRUE(drawnIn(row));

    // Closing hides the rows at once, while the face itself still fades.
    s.state->change([](core::SessionIsland& island) {
        island.pointer(false, Date{-1e9});
        island.advance(Date{20});
    });
    s.driver().settle();
    // A single frame at 60 a second: too short for a fade to finish, so rows that faded out with
    // the face would still be drawn here.
    s.driver().step(1.0 / 60);
    EXPECT_FALSE(drawnIn(row));
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
