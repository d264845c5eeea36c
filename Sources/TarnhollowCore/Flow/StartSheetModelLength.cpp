// Opening the sheet, the session length with its custom-length wheel, the
// difficulty, the two drop-down menus and the task list.
#include <algorithm>
#include <string>

#include "Platform/Foundation/Text.h"
#include "TarnhollowCore/Flow/StartSheetModel.h"

namespace tarnhollow::core {

namespace text = platform::foundation::text;

namespace {

// Indices 0 to 2 pick an entry of Duration::presets and 3 means the typed custom length, so this
// is also the highest index accepted.
constexpr std::int64_t customIndex = 3;

// The remainder of a negative number is negative in C++, so menuCount is added and the remainder
// taken again. Item -1 becomes menuCount - 1, and menuCount becomes 0.
int wrappedMenuItem(int item) {
    return ((item % StartSheetModel::menuCount) + StartSheetModel::menuCount) % StartSheetModel::menuCount;
}

}  // namespace

void StartSheetModel::prepare(const Preferences& preferences) {
    set(tab_, Tab::now, "tab");
    setPanelOpen(false);
    // The timer is stopped before the preview is cleared; one still waiting could otherwise show a
    // preview again on the fresh sheet.
    cancelHoverTimer();
    setHover(std::nullopt);
    clearError();
    setTabFilter({});
    // If this changes the filter, appFilterChanged runs and may move the cursor to the first row.
    setAppFilter({});
    set(menu_, std::nullopt, "menu");
    set(menuHighlight_, std::nullopt, "menuHighlight");
    set(tasks_, SessionTaskList(), "tasks");
    set(taskDraft_, std::string(), "taskDraft");
    setExitMode(preferences.exitMode);
    // The record keeps the index in 0...3; one built elsewhere is held to it.
    set(durationIndex_, std::clamp<std::int64_t>(preferences.durationIndex, 0, customIndex), "durationIndex");
    set(customText_, preferences.customMinutes, "customText");
}

// ---- Length -------------------------------------------------------------------

std::optional<std::int64_t> StartSheetModel::minutes() const {
    // The text is parsed at each call, so an invalid custom length gives no value here; canStart
    // then refuses and startLabel leaves the length out.
    if (durationIndex() == customIndex) return Duration::minutes(customText());
    return Duration::presets[static_cast<std::size_t>(durationIndex())];
}

void StartSheetModel::setDurationIndex(std::int64_t index) {
    // Other indices are ignored, because minutes() uses the index on the presets without a check
    // of its own.
    if (index < 0 || index > customIndex) return;
    set(durationIndex_, index, "durationIndex");
}

// The wheel opens on the multiple of 5 nearest the custom length, or on 25
// minutes when a preset is chosen or the custom text is no valid length.
void StartSheetModel::toggleCustomWheel() {
    // The wheel is part of the duration menu and can't open without it.
    if (menu_ != Menu::duration) return;
    const bool open = !customWheelOpen_;
    set(customWheelOpen_, open, "customWheelOpen");
    if (!open) return;
    // The added 2 makes the whole-number division round to the nearest step: 42 gives 44 and then
    // 40, while 43 gives 45 and stays 45. The default 27 gives 25 the same way.
    std::int64_t centre = 27;
    if (durationIndex_ == customIndex) {
        if (const auto custom = Duration::minutes(customText_)) centre = *custom + 2;
    }
    set(wheelMinutes_, Duration::wheelClamped(centre / Duration::step * Duration::step), "wheelMinutes");
}

void StartSheetModel::setWheel(std::int64_t hours, std::int64_t minutes) {
    // Held far inside the integer range first; the wheel ends at 8 hours.
    constexpr std::int64_t bound = 1'000'000;
    // With both parts held to a million, the sum stays within 61 million either way and can't
    // overflow. Minutes may exceed 59: 1 hour and 90 minutes make 150.
    const auto total = std::clamp(hours, -bound, bound) * 60 + std::clamp(minutes, -bound, bound);
    set(wheelMinutes_, Duration::wheelClamped(total), "wheelMinutes");
}

void StartSheetModel::stepWheel(bool up) {
    set(wheelMinutes_, Duration::wheelClamped(wheelMinutes_ + (up ? Duration::step : -Duration::step)), "wheelMinutes");
}

void StartSheetModel::confirmWheel() {
    // Without an open wheel there is no choice to take over. Otherwise the minutes are written as
    // plain digits into the custom text, which minutes() reads back, and the whole menu closes
    // with the wheel.
    if (!customWheelOpen_) return;
    set(customText_, std::to_string(wheelMinutes_), "customText");
    set(durationIndex_, customIndex, "durationIndex");
    closeMenu();
}

// ---- Menus ----------------------------------------------------------------------

void StartSheetModel::toggleMenu(Menu menu) {
    set(menuHighlight_, std::nullopt, "menuHighlight");
    set(customWheelOpen_, false, "customWheelOpen");
    set(menu_, menu_ == menu ? std::nullopt : std::optional<Menu>(menu), "menu");
    // No menu here means that the open one was toggled shut. Only an opening menu closes the tab
    // panel and lets the preview go.
    if (!menu_) return;
    setPanelOpen(false);
    hoverLeft();
}

void StartSheetModel::closeMenu() {
    set(menu_, std::nullopt, "menu");
    set(menuHighlight_, std::nullopt, "menuHighlight");
    set(customWheelOpen_, false, "customWheelOpen");
}

void StartSheetModel::highlightMenuItem(std::optional<int> item) {
    if (!menu_) return;
    // An item outside the menu counts as no highlight, since explainedMode uses the stored number
    // as an index.
    if (item && (*item < 0 || *item >= menuCount)) item.reset();
    set(menuHighlight_, item, "menuHighlight");
}

// The first key press starts from the chosen item, not from the top. The step is reduced by
// menuCount before it is added, so a huge step can't overflow the sum.
void StartSheetModel::moveMenuHighlight(int step) {
    if (!menu_) return;
    const int base = menuHighlight_.value_or(chosenMenuItem(*menu_));
    set(menuHighlight_, std::optional<int>(wrappedMenuItem(base + step % menuCount)), "menuHighlight");
}

// Duration items stand in the order of the duration index, difficulty items in the order of
// allExitModes; explainedMode relies on the latter.
int StartSheetModel::chosenMenuItem(Menu menu) const {
    if (menu == Menu::duration) return static_cast<int>(durationIndex());
    const auto position = std::ranges::find(allExitModes, exitMode()) - allExitModes.begin();
    return static_cast<int>(position);
}

std::optional<ExitMode> StartSheetModel::explainedMode() const {
    if (menu() != Menu::difficulty || !menuHighlight()) return std::nullopt;
    return allExitModes[static_cast<std::size_t>(*menuHighlight())];
}

// ---- Tasks ------------------------------------------------------------------------

void StartSheetModel::setTaskDraft(std::string_view typed) {
    set(taskDraft_, text::prefix(typed, SessionTaskList::titleLimit), "taskDraft");
}

void StartSheetModel::addTask() {
    auto tasks = tasks_;
    // A refused draft stays in the field and the list is untouched. The change is made on a copy
    // so that tasks_ is replaced through set.
    if (!tasks.add(taskDraft_)) return;
    set(tasks_, std::move(tasks), "tasks");
    set(taskDraft_, std::string(), "taskDraft");
}

void StartSheetModel::toggleTask(std::ptrdiff_t index) {
    // The index is signed, so a negative one is caught here too, before it reaches the list.
    if (index < 0 || index >= static_cast<std::ptrdiff_t>(tasks_.items().size())) return;
    auto tasks = tasks_;
    tasks.toggle(index);
    set(tasks_, std::move(tasks), "tasks");
}

void StartSheetModel::removeTask(std::ptrdiff_t index) {
    if (index < 0 || index >= static_cast<std::ptrdiff_t>(tasks_.items().size())) return;
    auto tasks = tasks_;
    tasks.remove(index);
    set(tasks_, std::move(tasks), "tasks");
}

}  // namespace tarnhollow::core
