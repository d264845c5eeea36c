/*
 * Builds the details pane from the flow and the start sheet anew on every update, and sends each
 * control straight back to them. FocusNowPicks::of decides which apps show as chips or pills and
 * whether a browser's checklist takes the timeline's place. Every callback holds the shared flow
 * by value, so it still works after the view that made it is gone. Browsers are matched by bundle
 * ID throughout, in rows, pills, pages and picks alike. The flow may have no reservation center,
 * so what needs a clock or calendar checks for one first.
 */
#include "TarnhollowUI/Window/FocusNowDetails.h"

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/CalendarDay.h"
#include "TarnhollowCore/Domain/Time.h"
#include "TarnhollowCore/Flow/ReservationCenter.h"
#include "TarnhollowCore/Flow/TodayModel.h"
#include "TarnhollowUI/Components/AppChip.h"
#include "TarnhollowUI/Components/BrowserScopePill.h"
#include "TarnhollowUI/Components/EscapeDifficultySlider.h"
#include "TarnhollowUI/Components/LevelButton.h"
#include "TarnhollowUI/Components/WindowPanelHeader.h"
#include "TarnhollowUI/Theme/Palette.h"
#include "TarnhollowUI/Window/BrowserScopePicker.h"
#include "TarnhollowUI/Window/FocusNowView.h"
#include "TarnhollowUI/Window/FocusTodayTimeline.h"

namespace tarnhollow::ui {

using namespace platform::views;
using core::AllowedApp;
using core::BrowserRef;
using Phase = core::AppFlow::Phase;

namespace {

// Spans a session from its start to its end, breaks included. The start button uses it both for
// its title and to disable itself, so a phase added here changes the two together.
bool lockedIn(Phase phase) {
    return phase == Phase::starting || phase == Phase::session || phase == Phase::onBreak || phase == Phase::ending;
}

// The first browser row with this ID is enough, since callers compare only the bundle ID and one
// browser can have several window rows. An empty result means that the app is not a browser among
// the sheet's rows, and chips then treats it as a plain app.
std::optional<BrowserRef> browserOf(const core::AppFlow& flow, const std::string& bundleID) {
    for (const auto& row : flow.sheet().rows()) {
        if (row.isBrowser() && row.bundleID() == bundleID) return row.browser();
    }
    return std::nullopt;
}

}  // namespace

// Needs both the week and the center, and gives an empty list if either is absent. A caller that
// finds a block here may therefore use the center without testing it again, as lengthChoices does.
std::vector<core::ScheduleBlock> FocusNowDetails::todayBlocks(core::AppFlow& flow) {
    std::vector<core::ScheduleBlock> blocks;
    const auto* today = flow.today();
    const auto& center = flow.reservations();
    if (!today || !center) return blocks;
    // Today comes from the center's own clock and calendar, the same ones the pane's titles use,
    // so the blocks and the displayed date agree.
    const auto day = core::CalendarDay::of(center->now(), center->calendar());
    const auto& days = today->week.days;
    auto found = std::ranges::find(days, day);
    // A loaded week that does not contain today has no blocks to offer.
    if (found == days.end()) return blocks;
    // Blocks name their day by position in the week's list: if today is the third entry, the index
    // is 2 and only blocks with dayIndex 2 are kept.
    const auto index = static_cast<std::int64_t>(found - days.begin());
    for (const auto& block : today->week.blocks) {
        if (block.dayIndex == index) blocks.push_back(block);
    }
    return blocks;
}

// The three fixed lengths come first, then at most one "To" pill, then "All day". With no center
// the "To" pill is left out and "All day" is a full 1440 minutes.
std::vector<FocusNowDetails::LengthChoice> FocusNowDetails::lengthChoices(core::AppFlow& flow) {
    std::vector<LengthChoice> choices{{"30m", 30, {}}, {"1h", 60, {}}, {"2h", 120, {}}};
    const auto& center = flow.reservations();
    // One reading of the clock serves the whole list, so the "To" and "All day" lengths are
    // measured from the same instant.
    const auto now = center ? center->now() : platform::foundation::Date{};
    for (const auto& block : todayBlocks(flow)) {
        // A block that has begun, even at this very instant, is passed over, so the difference
        // below is positive.
        if (!(block.begins > now)) continue;
        // Seconds are cut down to whole minutes with a floor of 1: a block 47 minutes 50 seconds
        // away gives 47, and one 30 seconds away gives 1 instead of 0. The exact start travels
        // along as the third field.
        const auto minutes = std::max<std::int64_t>(1, static_cast<std::int64_t>((block.begins - now) / 60));
        choices.push_back({"To " + center->wallClock().string(block.begins), minutes, block.begins});
        // Only the first later block in the week's order gets a pill.
        break;
    }
    std::int64_t minuteOfDay = 0;
    if (center) {
        const auto parts = center->calendar().components(now);
        minuteOfDay = parts.hour * 60 + parts.minute;
    }
    // The minutes left until midnight by the clock: at 14:30 the minute of the day is 870, which
    // leaves 570.
    choices.push_back({"All day", 1440 - minuteOfDay, {}});
    return choices;
}

double FocusNowDetails::chipsHeight(std::size_t browsers, bool plainApps) {
    // Each browser counts with the 8 of stack spacing next to it, so with no strip of plain apps
    // one spacing is taken off again. Three browsers alone give 132 - 8 = 124 and fit under the
    // limit of 132 in chips; three with plain apps give 172 and scroll.
    return 44.0 * static_cast<double>(browsers) + (plainApps ? 40.0 : -8.0);
}

std::string FocusNowDetails::startTitle(bool anySelected, Phase phase) {
    // The missing pick is tested before the phase, so with no app chosen the button asks for one
    // even during a session.
    if (!anySelected) return "Pick an app first";
    return lockedIn(phase) ? "Locked in" : "Start focus";
}

std::string FocusNowDetails::startDetail(bool anySelected, const std::string& endTime) {
    if (!anySelected) return "";
    return "until " + endTime;
}

namespace {

// Fills the checklist from the sheet's rows and ties its actions to the flow. The picker gets
// copies of the windows and pages, so a change shows only when the pane is built again.
View browserPicker(const std::shared_ptr<core::AppFlow>& flow, const BrowserRef& browser) {
    auto& sheet = flow->sheet();
    BrowserScopePicker picker;
    picker.browser = browser;
    for (const auto& row : sheet.rows()) {
        if (auto window = row.window(); window && window->browser.bundleID == browser.bundleID) {
            picker.windows.push_back(*window);
        }
    }
    // Picked rows can belong to other browsers, so they are filtered by bundle ID before their
    // tabs count as selected.
    for (const auto& row : sheet.pickedRows()) {
        auto window = row.window();
        if (!window || window->browser.bundleID != browser.bundleID) continue;
        // The key must have the same form as the picker's own, window ID, slash, tab ID. The
        // window part keeps tabs with equal IDs in two windows apart.
        for (const auto& tab : sheet.pickedTabs(row)) picker.selected.insert(window->id() + "/" + tab.id);
    }
    const auto& pages = flow->focusNowPages();
    if (auto kept = pages.find(browser.bundleID); kept != pages.end()) picker.pages = kept->second;
    // A separate copy for the action below, which outlives the local picker. It resolves a key
    // against the very windows that were shown.
    const auto windows = picker.windows;
    picker.onTab = [flow, windows](const std::string& key) {
        for (const auto& window : windows) {
            for (const auto& tab : window.tabs) {
                // Turns the key back into the tab and window that the flow asks for. A key that
                // matches none of the shown tabs changes nothing.
                if (window.id() + "/" + tab.id == key) {
                    flow->toggleFocusNowTab(tab.id, window);
                    return;
                }
            }
        }
    };
    picker.onAddPage = [flow, browser](const core::SavedPage& page) -> std::optional<std::string> {
        flow->addFocusNowPage(page, browser);
        // The flow's add reports no refusal here, so the picker is told that each parsed page was
        // accepted.
        return std::nullopt;
    };
    picker.onRemovePage = [flow, browser](const core::SavedPage& page) { flow->removeFocusNowPage(page, browser); };
    picker.done = [flow, browser] {
        // Closing comes first because an open panel by itself keeps its browser among the picked
        // apps. A browser that ends up unselected is then removed.
        flow->sheet().closePanel();
        if (!flow->focusNowSelected().contains(browser.bundleID)) flow->removeFocusNowApp(browser.bundleID);
    };
    picker.allowTabs = [flow, browser] { flow->allowFocusNowTabs(browser); };
    // The ID ties the view's identity to the browser, so another browser's checklist counts as a
    // different view.
    return View(picker).id(browser.bundleID);
}

// Lays out one scrolling strip of plain apps above one pill per browser. Browsers come from
// pickedApps, which includes an open browser with nothing chosen yet, while plain apps come from
// the selected ones only.
View chips(const std::shared_ptr<core::AppFlow>& flow, const FocusNowPicks& picks) {
    std::vector<BrowserRef> browsers;
    for (const auto& app : picks.pickedApps) {
        if (auto browser = browserOf(*flow, app.bundleID)) browsers.push_back(*browser);
    }
    std::vector<AllowedApp> plain;
    for (const auto& app : picks.selected) {
        // An app that already has a pill must not appear as a chip too.
        if (std::ranges::none_of(browsers, [&](const BrowserRef& b) { return b.bundleID == app.bundleID; }))
            plain.push_back(app);
    }
    ViewList rows;
    if (!plain.empty()) {
        std::vector<View> chipViews;
        for (const auto& app : plain) {
            const auto id = app.bundleID;
            chipViews.push_back(
                View(AppChip({.app = app, .remove = [flow, id] { flow->removeFocusNowApp(id); }})).id(id));
        }
        // The fixed height of 40 is the figure chipsHeight adds for this strip; change the two
        // together.
        rows.append(ScrollView(HStack(VerticalAlignment::center, 8.0, ViewList(std::move(chipViews))).padding(2),
                               Axis::horizontal, ScrollIndicators::hidden)
                        .frame({.height = 40}));
    }
    for (const auto& browser : browsers) {
        const bool expanded = picks.browser && picks.browser->bundleID == browser.bundleID;
        BrowserScopePillInputs pill;
        pill.browser = browser;
        pill.whole = flow->focusNowWhole(browser.bundleID);
        pill.expanded = expanded;
        // Keeping the whole browser leaves no tabs to choose, so its checklist closes. Switching
        // back to single tabs leaves the panel as the flow sets it.
        pill.onWhole = [flow, browser](bool whole) {
            flow->setFocusNowWhole(whole, browser);
            if (whole) flow->sheet().closePanel();
        };
        // On an expanded pill this does the same as the checklist's "Done", including the removal
        // of a browser with nothing chosen. On a collapsed one it switches the browser from whole
        // to chosen tabs.
        pill.edit = [flow, browser, expanded] {
            if (expanded) {
                flow->sheet().closePanel();
                if (!flow->focusNowSelected().contains(browser.bundleID)) flow->removeFocusNowApp(browser.bundleID);
            } else {
                flow->setFocusNowWhole(false, browser);
            }
        };
        pill.remove = [flow, browser, expanded] {
            // Only the pill whose checklist is open closes the panel; removing another browser
            // leaves the open checklist alone.
            if (expanded) flow->sheet().closePanel();
            flow->removeFocusNowApp(browser.bundleID);
        };
        rows.append(View(BrowserScopePill(std::move(pill))).id(browser.bundleID));
    }
    View stack = VStack(HorizontalAlignment::leading, 8.0, rows);
    if (FocusNowDetails::chipsHeight(browsers.size(), !plain.empty()) > 132) {
        return ScrollView(stack).frame({.height = 132});
    }
    return stack;
}

// The start button. Its detail is the end of a session of the chosen length
// begun now, also while locked in: what the pane's length offers next.
struct FocusNowStartButton final : ComponentOf<FocusNowStartButton> {
    std::shared_ptr<core::AppFlow> flow;
    bool anySelected = false;
    std::string endTime;

    View body() const override {
        // The phase is read once, so the title and the enabled state cannot disagree. With no app
        // selected the button also carries no difficulty level.
        const auto phase = flow->phase();
        const auto model = flow;
        return LevelButton({.title = FocusNowDetails::startTitle(anySelected, phase),
                            .detail = FocusNowDetails::startDetail(anySelected, endTime),
                            .level = anySelected ? std::optional(flow->sheet().exitMode()) : std::nullopt,
                            .enabled = anySelected && !lockedIn(phase),
                            .action = [model] { model->startFocusNow(); }})
            .accessibilityIdentifier("focus-now-start");
    }
};

std::string headerSubtitle(const core::ReservationCenter& center) {
    // The date and the time are formatted from one reading, so they cannot fall on either side of
    // midnight.
    const auto now = center.now();
    return core::WallClock::formatted(now, "EEEEMMMMd", center.calendar()) + " · now " +
           center.wallClock().string(now);
}

}  // namespace

View FocusNowDetails::body() const {
    const auto& p = environment().get<PaletteKey>();
    const auto picks = FocusNowPicks::of(*flow);
    auto& sheet = flow->sheet();
    const auto& center = flow->reservations();
    const auto model = flow;

    View stays;
    // Tests pickedApps instead of selected: a browser whose checklist is open needs its pill even
    // before a tab is chosen.
    if (picks.pickedApps.empty()) {
        stays = Text("Pick the apps that stay open")
                    .font(Font::callout())
                    .foreground(p.sub)
                    .padding(EdgeInsets{0, 12, 0, 12})
                    .frame({.height = 36})
                    .overlay(Shape::capsule().stroke(p.hairline, StrokeStyle{.lineWidth = 1, .dash = {4, 3}}));
    } else {
        stays = chips(flow, picks);
    }
    // The checklist and the timeline share one place, and the panel state alone decides between
    // them. The container keeps its children reachable for accessibility under one identifier.
    View slot = picks.browser ? ZStack({browserPicker(flow, *picks.browser)})
                                    .accessibilityElement(ChildrenMode::contain)
                                    .accessibilityIdentifier("focus-now-inline-browser")
                              : View(FocusTodayTimeline(flow));
    slot = slot.frame({.maxWidth = infinity, .minHeight = 140, .maxHeight = infinity});

    const auto minutes = flow->focusNowMinutes();
    std::vector<View> pills;
    for (const auto& choice : lengthChoices(*flow)) {
        const auto until = choice.until;
        const auto length = choice.minutes;
        pills.push_back(ChoicePill({.title = choice.title,
                                    .selected = minutes == choice.minutes,
                                    .action = [model, until, length] {
                                        // A "To" pill passes the exact start, since its minutes
                                        // are rounded down and would drift as time passes. The
                                        // other pills pass a plain length.
                                        if (until) {
                                            model->setFocusNowUntil(*until);
                                        } else {
                                            model->setFocusNowLength(length);
                                        }
                                    }}));
    }
    View length = VStack(HorizontalAlignment::leading, 8.0,
                         {WindowSectionLabel("Length"), HStack(VerticalAlignment::center, 4.0, ViewList(pills))});
    View difficulty = VStack(
        HorizontalAlignment::leading, 8.0,
        {WindowSectionLabel("Escape difficulty"),
         EscapeDifficultySlider(
             {.level = Binding<core::ExitMode>([model] { return model->sheet().exitMode(); },
                                               [model](core::ExitMode mode) { model->chooseExitMode(mode); }),
              .floor = core::ExitMode::easy})});

    FocusNowStartButton start;
    start.flow = flow;
    // Counts only real selections, so an open browser with nothing chosen does not enable the
    // start button.
    start.anySelected = !picks.selected.empty();
    // Minutes become seconds for the date sum: 60 minutes chosen at 14:30 add 3600 seconds and end
    // at 15:30.
    if (center) start.endTime = center->wallClock().string(center->now() + static_cast<double>(minutes) * 60);
    // The text below is built even when there is no error, which is why it falls back to an empty
    // string.
    const auto& error = sheet.error();
    View pane = VStack(HorizontalAlignment::leading, 16.0,
                       {WindowPanelHeader({.title = "Rest of today", .subtitle = center ? headerSubtitle(*center) : ""}), stays, slot,
                        length, difficulty,
                        when(error.has_value(), Text(error.value_or("")).font(Font::callout()).foreground(p.warn)),
                        View(std::move(start))})
                    .padding(16)
                    .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::top()});
    // A browser dropped from the picks closes its checklist. Only one that
    // was among them: this window learns of a change at its next update,
    // which can come after the start sheet opened another browser's panel.
    const auto order = flow->focusNowPickOrder();
    return levelGlow(pane, sheet.exitMode())
        .onChange(order, std::function<void(const std::vector<std::string>&, const std::vector<std::string>&)>(
                             [model](const std::vector<std::string>& before, const std::vector<std::string>& now) {
                                 // Reads the open browser when the change arrives, not when the
                                 // view was built, because the panel may have moved to another
                                 // browser in between.
                                 const auto open = FocusNowPicks::of(*model).browser;
                                 if (!open) return;
                                 // The browser must have been in the old order, be gone from the
                                 // new one and still be unselected now. If the order goes from A,
                                 // B to A while B's panel is open, the panel closes; if C's panel
                                 // is open, it stays.
                                 if (std::ranges::find(before, open->bundleID) != before.end() &&
                                     std::ranges::find(now, open->bundleID) == now.end() &&
                                     !model->focusNowSelected().contains(open->bundleID)) {
                                     model->sheet().closePanel();
                                 }
                             }));
}

}  // namespace tarnhollow::ui
