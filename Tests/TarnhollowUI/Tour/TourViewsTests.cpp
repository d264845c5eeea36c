// The tour's views over the real flow and its fakes: the scrim's two
// branches and its last step, the ring's geometry, the cards' buttons and
// what they call, the callout's step, and the permissions card's controls.
#include <gtest/gtest.h>

#include "../ComponentFixture.h"
#include "../InterfaceFixture.h"
#include "Platform/Views/DisplayOptions.h"
#include "TarnhollowCore/Domain/Copy/CopyTour.h"
#include "TarnhollowUI/Tour/AutomationArt.h"
#include "TarnhollowUI/Tour/PermissionsCard.h"
#include "TarnhollowUI/Tour/TourButtons.h"
#include "TarnhollowUI/Tour/TourCallout.h"
#include "TarnhollowUI/Tour/TourCardView.h"
#include "TarnhollowUI/Tour/TourScrim.h"

namespace tarnhollow::ui::uitest {
namespace {

using core::TourStep;
using Screen = TourPermissions::Screen;
using Phase = StateButton::Phase;

// The stroke lies 1.5 outside the cut-out on each side and its radius is larger by the same 1.5.
// For the capsule, {100, 2, 30, 24} grows to {95, -3, 40, 34}, the radius is 34 / 2 = 17, and the
// stroke starts at 93.5 with radius 18.5.
TEST(TourRing, GrowsTheHoleAndRoundsItByShape) {
    struct Case {
        std::optional<Rect> hole;
        bool capsule;
        Rect cutout;
        double radius;
        Rect stroke;
        double strokeRadius;
    };
    const Case cases[] = {
        // A status item as a capsule: grown by 5, radius half its height.
        {Rect{100, 2, 30, 24}, true, {95, -3, 40, 34}, 17, {93.5, -4.5, 43, 37}, 18.5},
        // A sheet anchor: grown by 6, radius 16.
        {Rect{10, 20, 300, 40}, false, {4, 14, 312, 52}, 16, {2.5, 12.5, 315, 55}, 17.5},
        // No hole: a small rectangle off screen.
        {std::nullopt, false, {-106, -106, 52, 40}, 16, {-107.5, -107.5, 55, 43}, 17.5},
    };
    for (const auto& c : cases) {
        // A missing hole gives the same result as a hole at {-100, -100, 40, 28} grown by 6, so
        // the ring has a valid shape even when there is nothing to point at.
        const auto g = ringGeometry(c.hole, c.capsule);
        EXPECT_EQ(g.cutout, c.cutout);
        EXPECT_DOUBLE_EQ(g.radius, c.radius);
        EXPECT_EQ(g.stroke, c.stroke);
        EXPECT_DOUBLE_EQ(g.strokeRadius, c.strokeRadius);
    }
}

// The first argument is the current step, the second the one last shown. A step without a callout,
// or no tour at all, falls back to the second, so the callout has text to show in either case.
TEST(TourCalloutStep, FollowsCalloutStepsAndKeepsTheLastOtherwise) {
    EXPECT_EQ(calloutStep(TourStep::targets, TourStep::menuBar), TourStep::targets);
    EXPECT_EQ(calloutStep(TourStep::permissions, TourStep::strictness), TourStep::strictness);
    EXPECT_EQ(calloutStep(TourStep::demo, TourStep::menuBar), TourStep::menuBar);
    EXPECT_EQ(calloutStep(std::nullopt, TourStep::duration), TourStep::duration);
}

TEST(TourButtonRow, ShowsOnlyWhatItIsGivenAndCallsItsActions) {
    int next = 0, other = 0, skip = 0;
    // A label or action left out removes its button altogether; it is not merely disabled.
    Mount bare(TourButtons({.next = "Next", .onNext = [&] { ++next; }}), {340, 60});
    EXPECT_TRUE(bare.driver.exists("tour-next"));
    EXPECT_FALSE(bare.driver.exists("tour-other"));
    EXPECT_FALSE(bare.driver.exists("tour-skip"));
    // The primary button stands at the trailing end.
    EXPECT_NEAR(bare.frame("tour-next").maxX(), 340, 1);

    // The counters are captured by reference, and each must end at exactly 1, so a button wired to
    // a neighbour's action shows up as a 0 and a 2.
    Mount full(TourButtons({.next = "Next",
                            .other = "Back",
                            .onNext = [&] { ++next; },
                            .onOther = [&] { ++other; },
                            .skip = [&] { ++skip; }}),
               {340, 60});
    full.driver.click("tour-next");
    full.driver.click("tour-other");
    full.driver.click("tour-skip");
    EXPECT_EQ(next, 1);
    EXPECT_EQ(other, 1);
    EXPECT_EQ(skip, 1);
    EXPECT_LT(full.frame("tour-other").x, full.frame("tour-skip").x);
}

// Reduce Motion shortens every tour animation to 0.15 s, so a few frames
// settle a step change.
class TourViewTest : public InterfaceTest {
protected:
    TourViewTest() { f.make(); }
    // As a member this is set up before the constructor body, so f.make() already runs with Reduce
    // Motion on, and it stays on until the fixture is destroyed.
    v::ScopedDisplayOptions quick{true, false, false};
    // Restarts the tour on each call, so a test may also go back to an earlier step. The loop has
    // a second exit when the tour ends, which keeps it from running on past the last step.
    void goTo(TourStep step) {
        flow().startTour();
        while (flow().tour() && *flow().tour() != step) {
            // The consent step moves on only with an answer.
            if (*flow().tour() == TourStep::consent)
                flow().answerConsent(false);
            else
                flow().tourNext();
        }
        settle();
    }
};

TEST_F(TourViewTest, TheScrimRingsThePointingStepsAndCentresACardOnTheOthers) {
    // Collects the flag from each call of the consent builder. The view may be built more than
    // once, so the test looks only at the last entry. The vector is declared before the scrim
    // because the builder refers to it.
    std::vector<bool> consentAsked;
    Mount scrim(TourScrim(f.flow,
                          [&](bool inTour) {
                              consentAsked.push_back(inTour);
                              return v::Text("consent").accessibilityIdentifier("consent-card");
                          }),
                {1000, 700});
    goTo(TourStep::welcome);
    scrim.driver.settle();
    EXPECT_TRUE(scrim.driver.exists("tour-welcome"));

    flow().tourNext();  // demo
    flow().tourNext();  // menuBar: a ring, no card
    settle();
    // 0.2 s is longer than the 0.15 s fade, so the leaving card is gone by the time its identifier
    // is looked up.
    scrim.driver.step(0.2);
    EXPECT_FALSE(scrim.driver.exists("tour-welcome"));
    EXPECT_FALSE(scrim.driver.exists("tour-demo"));
    // The scrim itself is still there; only the card has gone.
    EXPECT_TRUE(scrim.driver.exists("tour"));

    goTo(TourStep::permissions);
    scrim.driver.step(0.2);
    EXPECT_TRUE(scrim.driver.exists("tour-permissions"));

    flow().tourNext();  // limits
    flow().tourNext();  // consent
    settle();
    scrim.driver.step(0.2);
    EXPECT_TRUE(scrim.driver.exists("consent-card"));
    // An assert, because back() on an empty vector is undefined.
    ASSERT_FALSE(consentAsked.empty());
    EXPECT_TRUE(consentAsked.back());
}

TEST_F(TourViewTest, TheCutOutIsPublishedWhereTheRingIsAndFollowsTheHolesLaterFrames) {
    auto geometry = std::make_shared<TourGeometry>();
    // The geometry reaches the scrim through the environment, and the test keeps its own pointer
    // to move the hole later. The consent builder can stay empty since the consent step is not
    // visited.
    Mount scrim(v::View(TourScrim(f.flow, {})).environment<TourGeometryKey>(geometry), {1000, 700});
    goTo(TourStep::targets);
    scrim.driver.step(0.5);
    EXPECT_TRUE(scrim.driver.exists("tour"));
    EXPECT_FALSE(scrim.driver.exists("tour-hole")) << "no hole yet: nothing is cut out";
    // The list first reports an empty frame, then its laid-out one.
    geometry->setHole(Rect{600, 100, 300, 0});
    scrim.driver.step(0.5);
    // A hole of height 0 still grows by 6 on each side: y is 100 - 6 = 94 and the height 0 + 12 =
    // 12.
    EXPECT_EQ(scrim.frame("tour-hole"), (Rect{594, 94, 312, 12}));
    geometry->setHole(Rect{600, 100, 300, 200});
    scrim.driver.step(0.5);
    // The height is now 200 + 12 = 212. A scrim that held on to the first frame it was given would
    // still report 12.
    EXPECT_EQ(scrim.frame("tour-hole"), (Rect{594, 94, 312, 212}));
    // Ties the published frame to the function that shapes the ring, so the two cannot drift
    // apart. The capsule flag is false because this test never sets it.
    EXPECT_EQ(scrim.frame("tour-hole"), ringGeometry(geometry->hole(), false).cutout);
}

TEST_F(TourViewTest, AfterTheTourEndsTheScrimKeepsItsLastCard) {
    // Mounted before the tour starts, because the scrim has to see the last step in order to keep
    // it.
    Mount scrim(TourScrim(f.flow, {}), {1000, 700});
    goTo(TourStep::ready);
    scrim.driver.step(0.2);
    ASSERT_TRUE(scrim.driver.exists("tour-ready"));
    flow().tourNext();
    settle();
    // Without this check, a tour still standing at its last step would make the lines below pass
    // for the wrong reason.
    ASSERT_FALSE(flow().tour().has_value());
    scrim.driver.step(0.2);
    EXPECT_TRUE(scrim.driver.exists("tour-ready"));
    // With no current step, falling back to the first card would flash the welcome text as the
    // tour closes.
    EXPECT_FALSE(scrim.driver.exists("tour-welcome"));
}

TEST_F(TourViewTest, TheLimitsCardListsSixLimitsAndItsSecondButtonGoesBack) {
    goTo(TourStep::limits);
    Mount card(TourCardView(f.flow, TourStep::limits), {520, 900});
    // Identifiers count from 1 and the array from 0, so tour-limit-1 is checked against
    // honestLimits[0].
    for (int n = 1; n <= 6; ++n) {
        const auto row = card.driver.element("tour-limit-" + std::to_string(n));
        // The first 12 bytes are enough to tell that the row carries the right limit, without
        // tying the test to the whole label.
        EXPECT_NE(row.label.find(std::string(core::Copy::honestLimits[n - 1]).substr(0, 12)), std::string::npos);
    }
    card.driver.click("tour-other");
    settle();
    EXPECT_EQ(flow().tour(), TourStep::permissions);
}

TEST_F(TourViewTest, TheWelcomeCardsSecondButtonEndsTheTour) {
    goTo(TourStep::welcome);
    // The card is given its step as an argument and does not depend on the scrim to choose it. The
    // click still acts on the shared flow, which is what the test reads back.
    Mount card(TourCardView(f.flow, TourStep::welcome), {520, 700});
    EXPECT_TRUE(card.driver.exists("tour-welcome"));
    card.driver.click("tour-next");
    settle();
    EXPECT_EQ(flow().tour(), TourStep::demo);
    goTo(TourStep::welcome);
    // Ends the tour and starts it afresh, so the second card is tried on a new run.
    flow().endTour();
    goTo(TourStep::welcome);
    Mount again(TourCardView(f.flow, TourStep::welcome), {520, 700});
    // The same identifier has a different effect on each card: here it ends the tour, on the
    // limits card it goes back one step.
    again.driver.click("tour-other");
    settle();
    EXPECT_FALSE(flow().tour().has_value());
}

TEST_F(TourViewTest, TheCalloutKeepsItsStepWhileTheTourMovesOn) {
    // No tour is running yet, so the callout has no earlier step to keep.
    Mount callout(TourCallout(f.flow), {340, 300});
    // Before any callout step, the menu-bar card.
    EXPECT_NE(callout.driver.dump().find(core::Copy::tour(TourStep::menuBar).title), std::string::npos);
    goTo(TourStep::strictness);
    callout.driver.step(0.2);
    EXPECT_NE(callout.driver.dump().find(core::Copy::tour(TourStep::strictness).title), std::string::npos);
    // Permissions has no callout of its own, so the text from strictness has to stay.
    flow().tourNext();  // permissions
    settle();
    callout.driver.step(0.2);
    EXPECT_NE(callout.driver.dump().find(core::Copy::tour(TourStep::strictness).title), std::string::npos);
    // Its skip link ends the tour.
    goTo(TourStep::targets);
    callout.driver.step(0.2);
    callout.driver.click("tour-skip");
    settle();
    EXPECT_FALSE(flow().tour().has_value());
}

// Mid-way through a step change the old card and the new one are both
// drawn, each fading; the old one stays where it was, the new one is laid
// out at its full size and its button takes the click.
TEST_F(TourViewTest, CardsAndTheCalloutCrossFadeBetweenSteps) {
    // Text that is not drawn counts as not fading. The margins of 0.05 keep out text that has only
    // just started or all but finished.
    auto fading = [](const std::optional<TextSeen>& seen) {
        return seen && seen->opacity > 0.05 && seen->opacity < 0.95;
    };
    const auto welcome = core::Copy::tour(TourStep::welcome);
    const auto demo = core::Copy::tour(TourStep::demo);
    Mount scrim(TourScrim(f.flow, {}), {1000, 700});
    goTo(TourStep::welcome);
    scrim.driver.step(0.5);
    const auto before = textDrawn(scrim.list(), welcome.title);
    ASSERT_TRUE(before);
    flow().tourNext();  // demo
    settle();
    // A third of the 0.15 s animation, early enough to catch both cards partly transparent.
    scrim.driver.step(0.05);
    const auto out = textDrawn(scrim.list(), welcome.title);
    EXPECT_TRUE(fading(out));
    EXPECT_TRUE(fading(textDrawn(scrim.list(), demo.body)));
    ASSERT_TRUE(out);
    // The old card must fade in place. If the new card's layout pushed it aside, its title would
    // be drawn at other bounds.
    EXPECT_EQ(out->bounds, before->bounds);
    // The leaving card is still painted but can no longer be found by identifier. That is why the
    // fade is read from the drawing list, while exists() tells which card is live.
    EXPECT_FALSE(scrim.driver.exists("tour-welcome"));
    const Rect arriving = scrim.frame("tour-demo");
    EXPECT_DOUBLE_EQ(arriving.width, 520);
    scrim.driver.step(0.5);
    // The frame taken mid-fade equals the settled one, so the new card does not grow or slide into
    // place.
    EXPECT_EQ(scrim.frame("tour-demo"), arriving);
    EXPECT_FALSE(textDrawn(scrim.list(), welcome.title));

    const auto targets = core::Copy::tour(TourStep::targets);
    const auto duration = core::Copy::tour(TourStep::duration);
    Mount callout(TourCallout(f.flow), {340, 400});
    goTo(TourStep::targets);
    // Long enough to finish the change from the callout's starting card, so the frames taken next
    // are settled ones.
    callout.driver.step(0.5);
    const Rect card = callout.frame("tour-callout");
    const Rect button = callout.frame("tour-next");
    flow().tourNext();  // duration
    settle();
    callout.driver.step(0.05);
    EXPECT_TRUE(fading(textDrawn(callout.list(), targets.title)));
    EXPECT_TRUE(fading(textDrawn(callout.list(), duration.title)));
    // Only the width is compared, because texts of another length may change the height.
    EXPECT_EQ(callout.frame("tour-callout").width, card.width) << "one card, its texts changing inside it";
    // Size only: the button may move when the text above it changes.
    EXPECT_EQ(callout.frame("tour-next").size(), button.size());
    // Clicked while both texts are still fading. One click must advance one step, from duration to
    // strictness.
    callout.driver.click("tour-next");
    settle();
    EXPECT_EQ(flow().tour(), TourStep::strictness);
}

TEST(TourPermissionControls, BrowserPhasesFollowAccessAndAsking) {
    using A = core::BrowserAccess;
    struct Case {
        A access;
        bool asking;
        Phase phase;
        std::string_view text;
    };
    const Case cases[] = {
        {A::granted, false, Phase::done, core::Copy::allowedCheck},
        {A::granted, true, Phase::done, core::Copy::allowedCheck},
        {A::notDetermined, false, Phase::ask, core::Copy::allow},
        {A::denied, false, Phase::ask, core::Copy::openSystemSettings},
        {A::notDetermined, true, Phase::waiting, core::Copy::waitingForYou},
        {A::denied, true, Phase::waiting, core::Copy::waitingForYou},
    };
    // Granted wins over asking, and asking wins over the two other answers. Not determined and
    // denied share the ask phase and differ only in their text, so a change to one of them has to
    // keep the phase the same.
    for (const auto& c : cases) {
        const auto control = browserControl({.browser = {}, .access = c.access, .asking = c.asking});
        EXPECT_EQ(control.phase, c.phase);
        EXPECT_EQ(control.text, c.text);
    }
}

TEST(TourPermissionControls, AStateButtonAsksOnlyInItsAskPhase) {
    for (auto phase : {Phase::ask, Phase::waiting, Phase::done}) {
        // Counted anew for each phase, so a call in one phase cannot hide a missing one in
        // another.
        int asked = 0;
        Mount button(v::View(StateButton({.phase = phase, .action = [&] { ++asked; }})).accessibilityIdentifier("b"),
                     {300, 60});
        button.driver.click("b");
        EXPECT_EQ(asked, phase == Phase::ask ? 1 : 0);
    }
}

TEST(TourPermissionControls, TheAutomationPictureFollowsTheBrowsers) {
    using A = core::BrowserAccess;
    using Show = AutomationArt::Show;
    // Builds a permissions value from pairs of access and asking, leaving the other members at
    // their defaults.
    auto perms = [](std::vector<std::pair<A, bool>> browsers) {
        TourPermissions p;
        for (auto [access, asking] : browsers)
            p.browsers.push_back({.browser = {}, .access = access, .asking = asking});
        return p;
    };
    // An empty list is before, not done: a plain "are they all granted" test would be true for no
    // browsers and needs this case handled apart.
    EXPECT_EQ(AutomationArt(perms({})).show(), Show::before);
    // One granted browser is not enough while another is undecided.
    EXPECT_EQ(AutomationArt(perms({{A::granted, false}, {A::notDetermined, false}})).show(), Show::before);
    EXPECT_EQ(AutomationArt(perms({{A::notDetermined, true}})).show(), Show::asking);
    // Done needs each browser granted, and then an asking flag that is still set no longer counts.
    EXPECT_EQ(AutomationArt(perms({{A::granted, true}, {A::granted, false}})).show(), Show::done);
}

TEST_F(TourViewTest, TheAutomationColumnShowsANoteAButtonOrPills) {
    const core::BrowserRef chrome{"com.google.Chrome", "Chrome", "Google Chrome"};
    const core::BrowserRef safari{"com.apple.Safari", "Safari", "Safari"};
    // Access and asking are left at their defaults, so only the number of browsers differs between
    // the three mounts.
    auto rows = [&](std::vector<core::BrowserRef> browsers) {
        TourPermissions p;
        for (const auto& b : browsers) p.browsers.push_back({.browser = b});
        return BrowserRows(f.flow, p);
    };
    Mount none(rows({}), {400, 200});
    EXPECT_NE(none.driver.dump().find(std::string(core::Copy::noBrowsers)), std::string::npos);
    Mount one(rows({chrome}), {400, 200});
    // The identifier ends in the browser's first field, its bundle identifier, so rows can be told
    // apart whatever name they display.
    EXPECT_TRUE(one.driver.exists("tour-allow-com.google.Chrome"));
    Mount two(rows({chrome, safari}), {400, 200});
    EXPECT_TRUE(two.driver.exists("tour-allow-com.google.Chrome"));
    EXPECT_TRUE(two.driver.exists("tour-allow-com.apple.Safari"));
    // The rows are stacked in the order of the list.
    EXPECT_LT(two.frame("tour-allow-com.google.Chrome").y, two.frame("tour-allow-com.apple.Safari").y);
}

TEST_F(TourViewTest, TheScreenRecordingHintTurnsIntoTheRestartOffer) {
    TourPermissions waiting;
    waiting.screen = Screen::waiting;
    Mount plain(PreviewsAction(f.flow, waiting), {400, 200});
    EXPECT_NE(plain.driver.dump().find(std::string(core::Copy::openSystemSettings)), std::string::npos);
    EXPECT_FALSE(plain.driver.exists("tour-restart"));
    // The restart flag is the only change from the mount above, so the offer must come from it.
    waiting.screenNeedsRestart = true;
    Mount restart(PreviewsAction(f.flow, waiting), {400, 200});
    EXPECT_TRUE(restart.driver.exists("tour-restart"));
    TourPermissions allowed;
    allowed.screen = Screen::allowed;
    // The flag is set here too, to show that an allowed state wins over it and no restart is
    // offered.
    allowed.screenNeedsRestart = true;
    Mount done(PreviewsAction(f.flow, allowed), {400, 200});
    EXPECT_FALSE(done.driver.exists("tour-restart"));
    EXPECT_NE(done.driver.dump().find(std::string(core::Copy::allowedCheck)), std::string::npos);
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
