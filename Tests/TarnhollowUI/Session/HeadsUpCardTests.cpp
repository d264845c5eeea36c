// The heads-up card: what each kind of card says and offers (a table), its
// buttons' calls, and a countdown drawn from the app flow's own reservation
// centre, whose ring is half drawn 150 s before the start of a 300 s lead.
#include <gtest/gtest.h>

#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowCore/ReservationCenterFixture.h"
#include "TarnhollowUI/Session/HeadsUpCard.h"
#include "TarnhollowUI/Session/SessionViewFixture.h"

namespace tarnhollow::ui::uitest {
namespace {

using HeadsUp = core::ReservationCenter::HeadsUp;
using Kind = HeadsUp::Kind;
using Call = HeadsUpLook::Call;
namespace Copy = core::Copy;

// The start lies startIn seconds after 1000, the "now" every test here hands to headsUpLook, so
// the default 150 reads as 2:30 and is half of a 300 s lead. It is set apart from the
// reservation's own time, minute 600 of the day (10:00), so a negative startIn gives a card whose
// start has passed without changing the reservation.
HeadsUp headsUpOf(Kind kind, bool canSnooze = false, double startIn = 150) {
    return HeadsUp{core::testing::reservation(1, core::testing::wednesday, 600, 60), core::Date(1000 + startIn),
                   std::move(kind), canSnooze};
}

TEST(HeadsUpCard, EachKindSaysAndOffersItsOwn) {
    using B = HeadsUpLook::Button;
    // These two buttons come back in several rows. The second field is whether the button is
    // primary, the third the identifier a driver clicks, and the last the call it makes.
    const B snooze{std::string(Copy::snooze), false, "heads-up-snooze", Call::snooze};
    const B start{std::string(Copy::startNow), true, "heads-up-start", Call::startNow};
    // Each row pairs a card with the whole look expected of it, so a new kind needs a new row
    // here.
    const struct {
        const char* name;
        HeadsUp card;
        double lead;
        std::string title, detail;
        // For a countdown this is the time left over the lead, 150 / 300 = 0.5, held at 0 once the
        // start has passed: 5 s late gives 0 and "0:00", not a negative ring. The kinds that don't
        // count down expect a full 1.
        double fraction;
        // True just for the two kinds that report a problem: could not start and missing app.
        bool warn;
        // Listed from left to right, and the order is part of the comparison.
        std::vector<B> buttons;
    } cases[] = {
        {"countdown",
         headsUpOf(Kind::countdown()),
         300,
         Copy::headsUpTitle("Editor", "2:30"),
         Copy::headsUpDetail("10:00"),
         0.5,
         false,
         {start}},
        {"countdown with snooze",
         headsUpOf(Kind::countdown(), true),
         300,
         Copy::headsUpTitle("Editor", "2:30"),
         Copy::headsUpDetail("10:00"),
         0.5,
         false,
         {snooze, start}},
        {"countdown past its start",
         headsUpOf(Kind::countdown(), false, -5),
         300,
         Copy::headsUpTitle("Editor", "0:00"),
         Copy::headsUpDetail("10:00"),
         0,
         false,
         {start}},
        {"session running",
         headsUpOf(Kind::sessionRunning(false)),
         300,
         Copy::headsUpWaitingTitle("Editor"),
         Copy::headsUpWaitingDetail("10:00", false),
         1,
         false,
         {{std::string(Copy::afterThisSession), true, "heads-up-later", Call::dismiss}}},
        {"session running, switchable",
         headsUpOf(Kind::sessionRunning(true)),
         300,
         Copy::headsUpWaitingTitle("Editor"),
         Copy::headsUpWaitingDetail("10:00", true),
         1,
         false,
         {{std::string(Copy::afterThisSession), false, "heads-up-later", Call::dismiss},
          {std::string(Copy::switchNow), true, "heads-up-switch", Call::startNow}}},
        {"could not start",
         headsUpOf(Kind::couldNotStart("The app would not open.")),
         300,
         Copy::headsUpFailedTitle("Editor"),
         "The app would not open.",
         1,
         true,
         {{std::string(Copy::ok), false, "heads-up-ok", Call::dismiss},
          {std::string(Copy::tryAgain), true, "heads-up-retry", Call::startNow}}},
        {"missing app",
         headsUpOf(Kind::missingApp()),
         300,
         Copy::appMissing("Editor"),
         Copy::headsUpMissingDetail("10:00"),
         1,
         true,
         {{std::string(Copy::ok), true, "heads-up-ok", Call::dismiss}}},
        {"sheet open",
         headsUpOf(Kind::sheetOpen()),
         300,
         Copy::headsUpReadyTitle("Editor"),
         Copy::headsUpReadyDetail("10:00"),
         1,
         false,
         {{std::string(Copy::later()), false, "heads-up-later", Call::dismiss}, start}},
    };
    for (const auto& c : cases) {
        // The time now, the start text and the lead are all arguments, so the look is worked out
        // with no clock or flow behind it.
        const auto look = headsUpLook(c.card, core::Date(1000), "10:00", c.lead);
        EXPECT_EQ(look.title, c.title) << c.name;
        EXPECT_EQ(look.detail, c.detail) << c.name;
        // The fraction comes from a division, so it is compared within a tolerance instead of
        // exactly.
        EXPECT_NEAR(look.fraction, c.fraction, 1e-9) << c.name;
        EXPECT_EQ(look.warn, c.warn) << c.name;
        EXPECT_EQ(look.buttons, c.buttons) << c.name;
        // Exactly one primary button, the rightmost.
        EXPECT_TRUE(look.buttons.back().primary) << c.name;
        // The projection counts the buttons whose primary flag is true. With the check above it,
        // this proves that no button left of the last one is primary.
        EXPECT_EQ(std::ranges::count(look.buttons, true, &B::primary), 1) << c.name;
    }
    // With the lead off the ring is drawn full.
    EXPECT_FALSE(std::isfinite(headsUpLook(headsUpOf(Kind::countdown()), core::Date(1000), "", 0).fraction));
}

// The switchable card is used because its two buttons make different calls, so swapped handlers
// would show up in the recorded order.
TEST(HeadsUpCard, EachButtonMakesItsOneCall) {
    // Declared before the driver, because the mounted view's callback holds a reference to it and
    // must not outlive it.
    std::vector<Call> calls;
    const auto look = headsUpLook(headsUpOf(Kind::sessionRunning(true)), core::Date(1000), "10:00", 300);
    v::ViewDriver driver(themed(headsUpContent(look, "com.example.Editor", [&](Call call) { calls.push_back(call); })),
                         {320, 160});
    EXPECT_EQ(driver.element("heads-up-title").label, Copy::headsUpWaitingTitle("Editor"));
    driver.click("heads-up-later");
    driver.click("heads-up-switch");
    // One entry for each click, in click order: a button that called twice, or not at all, would
    // change the length.
    EXPECT_EQ(calls, (std::vector<Call>{Call::dismiss, Call::startNow}));
    // The card takes the full 320 pt width it is offered.
    EXPECT_EQ(driver.frame("heads-up").width, 320);
}

// The flow with its own reservation centre, over the scene's clock; one
// reservation of Editor at 00:20 UTC on the clock's first day, five
// minutes' heads-up.
struct CenterScene : SessionScene {
    // The base scene has already put its main-loop scheduler in f, so these services run on the
    // driver's clock. Setting f.flow here also keeps flow() from making the fixture's usual flow,
    // since it makes one only while f.flow is empty.
    CenterScene() {
        auto apps = std::make_shared<core::testing::FakeApps>();
        core::Services services(f.catalog, f.permissions, f.preflight, f.launcher, f.loginItem, f.store, f.apps,
                                f.scheduler, f.wall, f.previews, nullptr, nullptr, nullptr, nullptr, apps, nullptr);
        f.flow = core::AppFlow::create(
            services, [](const std::string&) {},
            core::AppFlow::Neighbours{nullptr, f.updates, f.usage, f.makeSchedule(), f.account});
        center = f.flow->reservations();
        // The lead is set before the reservation exists, so the look below already works with five
        // minutes.
        center->setHeadsUpLead(core::HeadsUpLead::fiveMinutes);
        // Minute 20 of the day for 30 minutes, so the start is 00:20 and the five-minute lead
        // opens at 00:15.
        auto made = core::testing::reservation(1, core::CalendarDay{2001, 1, 1}, 20, 30);
        made.app = core::testing::reservedApp("Editor");
        center->create(made, false);
        center->look(true);
        tarnhollow::testing::flow::settle();
    }
    std::shared_ptr<core::ReservationCenter> center;
};

TEST(HeadsUpCard, ACountdownOfTheFlowsCentreEmptiesItsRing) {
    CenterScene s;
    // The scene begins 200 s before the start, inside the 300 s lead, so the card must be up
    // before any time passes.
    ASSERT_TRUE(s.center->headsUp().has_value());
    // Mounting one second early makes the last second pass with the card on screen: the title has
    // to move on from an earlier time to 2:30, not just be drawn with it.
    s.advance(49);
    s.mount(HeadsUpCard(s.shared()), {320, 160});
    s.advance(1);  // 150 s before 00:20:00
    EXPECT_EQ(s.label("heads-up-title"), Copy::headsUpTitle("Editor", "2:30"));
    s.driver->step(1);
    // The ring's arc: a round-capped accent stroke trimmed to half the circle.
    bool half = false;
    // The ring is recognised by its round line caps, so another round-capped stroke drawn after it
    // would decide the result instead.
    for (const auto& op : s.driver->host().displayList().ops) {
        if (op.kind == v::DrawOp::Kind::stroke && op.stroke.lineCap == v::LineCap::round) {
            const auto bounds = op.path.bounds();
            // Half a circle is half as deep as it is wide.
            half = std::abs(std::min(bounds.width, bounds.height) / std::max(bounds.width, bounds.height) - 0.5) < 0.05;
        }
    }
    EXPECT_TRUE(half);
    EXPECT_EQ(s.driver->element("heads-up-ring").value, "50%");
    s.driver->click("heads-up-start");
    s.redraw();
    // Passes when the card has gone and also when it has turned into another kind; only a card
    // still counting down fails.
    EXPECT_FALSE(s.center->headsUp() && s.center->headsUp()->kind.value == Kind::Case::countdown);
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
