// Pictures of every session card, light and dark, over a plain desktop
// colour, checked against the committed ones (docs/pictures/session-*.png).
#include <gtest/gtest.h>

#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowCore/ReservationFixtures.h"
#include "TarnhollowUI/DriverPicture.h"
#include "TarnhollowUI/Session/BreakCard.h"
#include "TarnhollowUI/Session/ConfirmCard.h"
#include "TarnhollowUI/Session/HeadsUpCard.h"
#include "TarnhollowUI/Session/SessionMenuView.h"
#include "TarnhollowUI/Session/SessionViewFixture.h"
#include "TarnhollowUI/Session/SummaryCard.h"

namespace tarnhollow::ui::uitest {
namespace {

using core::ExitMode;
using Kind = core::ReservationCenter::HeadsUp::Kind;

// The card centred on a desktop-like backdrop with room for its shadow.
v::View onSessionBackdrop(v::View card, bool dark) {
    // The backdrop is listed first so that it lies beneath the card.
    const v::Color back = v::Color::hex(dark ? 0x20263A : 0xD9DFEA);
    return v::ZStack({v::Shape::rectangle().fill(back), std::move(card)});
}

void checkSessionPicture(SessionScene& s, const std::string& name, bool dark) {
    // Gives a second for movement, such as a highlight sliding in, to come to rest, so the picture
    // doesn't depend on a moment halfway through.
    s.driver->step(1);
    EXPECT_TRUE(matchesCommittedPicture(*s.driver, {.name = name + (dark ? "-dark" : "-light")}));
}

// prepare brings the flow to the wanted state and returns the card; it runs before anything is
// mounted. Clicks, hovers and typing belong in act, which runs once the card is there to receive
// them and may be left out.
struct SessionPictureCase {
    std::string name;
    v::Size size;
    std::function<v::View(SessionScene&)> prepare;
    // What the person does once the card shows.
    std::function<void(SessionScene&)> act = nullptr;
};

TEST(SessionPictures, EveryCardLightAndDark) {
    const auto confirm = [](ExitMode mode, bool safety) {
        // The returned function runs long after confirm has returned, so it holds mode and safety
        // by value.
        return [mode, safety](SessionScene& s) -> v::View {
            s.confirmOver(mode, 45);
            // Twelve minutes into a 45-minute session leaves 33:00. The safety case goes 61 s
            // further, as openSafetyExit() lets its problem last that long.
            s.advance(12 * 60);
            if (safety) s.openSafetyExit();
            return ConfirmCard(s.shared());
        };
    };
    const std::vector<SessionPictureCase> cases{
        {"session-menu",
         {340, 230},
         [](SessionScene& s) -> v::View {
             // Must come before run(), which makes the flow, for the menu to have its feedback
             // row.
             s.f.feedback = std::make_shared<tarnhollow::testing::flow::FakeFeedback>();
             s.run(ExitMode::breaks);
             // 432 s of the 1500 s session have gone, so the menu shows 17:48 left.
             s.advance(7 * 60 + 12);
             return SessionMenuView(s.shared());
         },
         [](SessionScene& s) { s.driver->hover("menu-end"); }},
        {"session-confirm-easy", {400, 340}, confirm(ExitMode::easy, false)},
        {"session-confirm-breaks", {400, 360}, confirm(ExitMode::breaks, false)},
        {"session-confirm-typing",
         {520, 560},
         [](SessionScene& s) -> v::View {
             s.confirmOver(ExitMode::typing, 45);
             return ConfirmCard(s.shared());
         },
         [](SessionScene& s) {
             // Typed one character at a time, as a person would, stopping after 24 so that the
             // card shows a partly typed passage.
             for (char c : core::ExitRules::passage.substr(0, 24)) s.driver->type(std::string(1, c));
         }},
        {"session-confirm-typing-wrong",
         {520, 560},
         [](SessionScene& s) -> v::View {
             s.confirmOver(ExitMode::typing, 45);
             return ConfirmCard(s.shared());
         },
         [](SessionScene& s) { s.driver->type("I x"); }},
        {"session-confirm-impossible", {400, 320}, confirm(ExitMode::impossible, false)},
        {"session-confirm-safety", {400, 380}, confirm(ExitMode::impossible, true)},
        {"session-break",
         {360, 300},
         [](SessionScene& s) -> v::View {
             s.confirmOver(ExitMode::breaks);
             // The break is taken from the open confirmation, and 48 s of it then pass before the
             // card is drawn.
             s.flow().takeBreak();
             s.advance(48);
             return BreakCard(s.shared());
         }},
        {"session-summary",
         {400, 480},
         [](SessionScene& s) -> v::View {
             s.confirmOver(ExitMode::easy, 45);
             s.advance(12 * 60);
             s.flow().confirmEnd();
             // The end of the session has to work its way through the flow before the summary's
             // details can be opened.
             tarnhollow::testing::flow::settle();
             s.flow().toggleSummaryDetails();
             return SummaryCard(s.shared());
         }},
        {"session-heads-up",
         {380, 780},
         [](SessionScene&) -> v::View {
             // These cards are built straight from values and ignore the scene's flow, since one
             // reservation centre would not show all the kinds at once.
             const auto reservation = core::testing::reservation(1, core::testing::wednesday, 600, 60);
             const Kind kinds[] = {Kind::countdown(), Kind::sessionRunning(true), Kind::sheetOpen(),
                                   Kind::couldNotStart("Editor didn’t open in time."), Kind::missingApp()};
             v::ViewList cards;
             for (const auto& kind : kinds) {
                 // The start at 1150 is 150 s after the "now" of 1000 below, so the countdown
                 // reads 2:30 with half its ring.
                 const core::ReservationCenter::HeadsUp card{reservation, core::Date(1150), kind, true};
                 cards.append(headsUpContent(headsUpLook(card, core::Date(1000), "10:00", 300), "com.example.Editor",
                                             [](HeadsUpLook::Call) {}));
             }
             return v::VStack({.spacing = 16}, cards);
         }},
    };
    for (const auto& c : cases) {
        for (bool dark : {false, true}) {
            // Every picture gets its own scene, because prepare and act change the flow and move
            // the clock; a shared one would carry the light run's state into the dark one.
            SessionScene s;
            auto card = c.prepare(s);
            // The dark flag goes to both the backdrop and the mounted environment, which have to
            // agree.
            s.mount(onSessionBackdrop(card, dark), c.size, dark);
            if (c.act) c.act(s);
            checkSessionPicture(s, c.name, dark);
        }
    }
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
