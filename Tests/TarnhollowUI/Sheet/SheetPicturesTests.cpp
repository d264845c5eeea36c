// Pictures of the start sheet, light and dark: empty, with picks (an app, a
// whole window and a window's chosen tabs), and on the Scheduled tab with a
// few reservations, checked against the committed ones
// (docs/pictures/sheet-*.png).
#include <gtest/gtest.h>

#include <algorithm>

#include "TarnhollowCore/Flow/ReservationCenter.h"
#include "TarnhollowUI/DriverPicture.h"
#include "TarnhollowUI/Sheet/SheetViewFixture.h"
#include "TarnhollowUI/Sheet/HoverPreviewView.h"
#include "TarnhollowUI/Sheet/PermissionViews.h"
#include "TarnhollowUI/Sheet/TabPanelView.h"

namespace tarnhollow::ui::uitest {
namespace {

// Compares a table of sheet states with committed pictures, each in both palettes and in a scene
// of its own. For each case the loop runs prepare, mounts the view, measures the element named by
// frameOf, shrinks the window round it, runs act and compares. State that must exist before the
// view is built therefore belongs in prepare, and menus, which are opened on the laid-out sheet,
// belong in act.
struct SheetPictureCase {
    std::string name;
    bool calendar = false;
    std::function<void(SheetScene&)> prepare;
    // The view pictured; the sheet when absent.
    std::function<v::View(SheetScene&)> view = nullptr;
    // What the person does once the view shows.
    std::function<void(SheetScene&)> act = nullptr;
    std::string frameOf = "start-sheet";
};

// Adds one reservation of length 45. The start counts minutes from midnight, so 10 * 60 + 30 is
// 630, half past ten.
void reserveForPicture(SheetScene& s, const std::string& bundleID, const std::string& name, int daysAhead,
                       std::int64_t start) {
    // The center is dereferenced unchecked; the one case that calls this has calendar set.
    auto& center = *s.flow().reservations();
    core::Reservation r;
    r.id = platform::foundation::UUID::random();
    r.app = core::ReservedApp{bundleID, name, false};
    // Days are counted from the center's own clock and calendar, so a reservation stays the same
    // number of days ahead whatever that clock says.
    r.day = core::CalendarDay::of(center.now(), center.calendar()).adding(daysAhead);
    r.firstDay = r.day;
    r.start = start;
    r.length = 45;
    center.create(r, true);
}

TEST(SheetPictures, TheSheetLightAndDark) {
    const std::vector<SheetPictureCase> cases{
        {"sheet-empty", false, [](SheetScene&) {}},
        {"sheet-picks", false,
         [](SheetScene& s) {
             s.sheet().togglePick(SheetScene::notes);
             s.sheet().togglePick(SheetScene::safari9);
             // The two tabs are toggled while Chrome's panel is open, as toggleTab names a tab but
             // no window. Closing the panel leaves the picks showing on the sheet itself.
             s.sheet().openPanel(SheetScene::chrome7);
             s.flow().toggleTab("t1");
             s.flow().toggleTab("t2");
             s.sheet().closePanel();
         }},
        {"sheet-scheduled", true,
         [](SheetScene& s) {
             reserveForPicture(s, "com.example.Notes", "Notes", 1, 9 * 60);
             reserveForPicture(s, "com.google.Chrome", "Chrome", 2, 14 * 60);
             reserveForPicture(s, "com.example.Mail", "Mail", 3, 10 * 60 + 30);
             reserveForPicture(s, "com.example.Notes", "Notes", 5, 8 * 60);
             // The tab is changed after the reservations exist, so they are there when the sheet
             // is first mounted.
             s.flow().setSheetTab(core::StartSheetModel::Tab::scheduled);
         }},
        {"sheet-tab-panel", false,
         [](SheetScene& s) {
             s.sheet().togglePanel(SheetScene::chrome7);
             s.flow().toggleTab("t2");
         },
         [](SheetScene& s) -> v::View { return TabPanelView(s.shared(), s.geometry); }, nullptr, "tab-panel"},
        {"sheet-permission", false,
         [](SheetScene& s) {
             // Set before start, so that the flow stops at the permission card instead of going
             // on.
             s.f.permissions->states["com.google.Chrome"] = core::BrowserAccess::notDetermined;
             s.sheet().togglePick(SheetScene::chrome7);
             s.flow().start();
             s.redraw();
         },
         [](SheetScene& s) -> v::View { return PermissionView(s.shared()); }, nullptr, "permission"},
        {"sheet-preflight", false,
         [](SheetScene& s) {
             // Seeded before start for the same reason: the check has to find it for the card to
             // appear.
             s.f.preflight->found = {
                 core::PreflightIssue::runningTwice({"com.google.Chrome", "Chrome", "Google Chrome"}, 4242)};
             s.sheet().togglePick(SheetScene::chrome7);
             s.flow().start();
             s.redraw();
         },
         [](SheetScene& s) -> v::View { return PreflightView(s.shared()); }, nullptr, "preflight"},
        {"sheet-hover", false, [](SheetScene&) {},
         [](SheetScene& s) -> v::View {
             const auto rows = s.sheet().rows();
             // The result is dereferenced directly, so the fixture's sheet must contain this
             // Chrome window.
             const auto row = *std::find_if(rows.begin(), rows.end(),
                                            [](const core::TargetRow& r) { return r.id() == SheetScene::chrome7; });
             // The card names nothing but its hint: the picture is framed by a
             // wrapper of its own.
             return v::View(HoverPreviewView(hoverPreview(row, row.window()->tabs[1], true, true, nullptr)))
                 .accessibilityElement(v::ChildrenMode::contain)
                 .accessibilityIdentifier("pictured-hover-card");
         },
         nullptr, "pictured-hover-card"},
        {"sheet-menu-duration", false, [](SheetScene& s) { s.sheet().togglePick(SheetScene::notes); }, nullptr,
         [](SheetScene& s) {
             s.sheet().toggleMenu(core::StartSheetModel::Menu::duration);
             s.sheet().highlightMenuItem(2);
         }},
        {"sheet-wheel", false, [](SheetScene& s) { s.sheet().togglePick(SheetScene::notes); }, nullptr,
         [](SheetScene& s) {
             s.sheet().toggleMenu(core::StartSheetModel::Menu::duration);
             // The menu is drawn open before its row 3 is chosen. That row brings up the wheel,
             // whose values can then be set.
             s.redraw();
             s.flow().chooseMenuItem(3);
             s.sheet().setWheel(1, 15);
         }},
        {"sheet-menu-difficulty", false, [](SheetScene& s) { s.sheet().togglePick(SheetScene::notes); }, nullptr,
         [](SheetScene& s) {
             s.sheet().toggleMenu(core::StartSheetModel::Menu::difficulty);
             s.redraw();
             s.sheet().highlightMenuItem(2);
             s.redraw();
             // The explanation card appears 0.12 s after a row is highlighted; 0.3 s gets it into
             // the picture.
             s.advance(0.3);
         }},
    };
    for (const auto& c : cases) {
        for (const bool dark : {false, true}) {
            // A new scene for each palette, since prepare and act change the flow and would
            // otherwise act twice on the same state.
            SheetScene s(0, c.calendar);
            c.prepare(s);
            const v::Color back = v::Color::hex(dark ? 0x20263A : 0xD9DFEA);
            s.geometry->setAvailableHeight(900);
            // The padding of 30 leaves the backdrop visible on every side. The first mount is 1400
            // tall, to give the view room before its real height is known.
            s.mount(v::ZStack({v::Shape::rectangle().fill(back),
                               (c.view ? c.view(s) : v::View(StartSheetView(s.shared(), s.geometry))).padding(30)}),
                    {StartSheetView::width + 60, 1400}, dark);
            s.finish();
            // As tall as the sheet wants, with room round it.
            const auto sheet = s.driver->frame(c.frameOf);
            // Twice the padding of 30 is added back: a sheet of 420 by 600 gets a window of 480 by
            // 660.
            s.driver->host().setSize({sheet.width + 60, sheet.height + 60});
            s.finish();
            // Run after the measuring, so an open menu or wheel does not change the size of the
            // picture.
            if (c.act) {
                c.act(s);
                s.finish();
            }
            s.driver->step(1);
            // A mismatch is recorded and the loop goes on, so one run reports all the pictures
            // that differ.
            EXPECT_TRUE(matchesCommittedPicture(*s.driver, {.name = c.name + (dark ? "-dark" : "-light")}));
        }
    }
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
