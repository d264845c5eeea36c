// The week model: building and describing the shown week, the selection,
// the week offset and placing a reservation for the reserve-an-app action.
// The block texts are in ScheduleModelTexts.cpp, the drags in
// ScheduleModelDrag.cpp.
#include "TarnhollowCore/Flow/ScheduleModel.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace tarnhollow::core {

namespace {

std::string monthName(const CalendarDay& day, const WallClock::Calendar& calendar) {
    return WallClock::formatted(day.noon(calendar), "MMMM", calendar);
}

// The month and the year are written once when both ends share them: "3 – 9 March 2025", "31 March
// – 6 April 2025", "29 December 2025 – 4 January 2026".
std::string weekTitle(const CalendarDay& first, const CalendarDay& last, const WallClock::Calendar& calendar) {
    const std::string firstMonth = monthName(first, calendar);
    const std::string lastMonth = monthName(last, calendar);
    auto number = [](std::int64_t value) { return std::to_string(value); };
    if (first.year == last.year && first.month == last.month) {
        return number(first.day) + " \u2013 " + number(last.day) + " " + firstMonth + " " + number(first.year);
    }
    if (first.year == last.year) {
        return number(first.day) + " " + firstMonth + " \u2013 " + number(last.day) + " " + lastMonth + " " +
               number(first.year);
    }
    return number(first.day) + " " + firstMonth + " " + number(first.year) + " \u2013 " + number(last.day) + " " +
           lastMonth + " " + number(last.year);
}

// Finds out whether the clock writes twelve-hour times by formatting the day-period marks of a
// morning and an evening hour and looking for them in each label.
std::vector<std::string> hourLabels(const WallClock& clock) {
    const auto& calendar = clock.calendar();
    const CalendarDay day{2001, 1, 1};
    const std::string am = WallClock::formatted(day.at(9 * 60, calendar), "a", calendar);
    const std::string pm = WallClock::formatted(day.at(21 * 60, calendar), "a", calendar);
    std::vector<std::string> labels;
    for (std::int64_t hour = 0; hour < 24; ++hour) {
        std::string label = clock.string(day.at(hour * 60, calendar));
        // The empty checks matter: find("") succeeds at position 0, so an empty mark would make
        // every label count as a twelve-hour one.
        const bool twelveHour = (!am.empty() && label.find(am) != std::string::npos) ||
                                (!pm.empty() && label.find(pm) != std::string::npos);
        if (twelveHour) {
            // "9:00 AM" becomes "9 AM", while a 24-hour label such as "09:00" keeps its minutes.
            for (auto at = label.find(":00"); at != std::string::npos; at = label.find(":00")) label.erase(at, 3);
        }
        labels.push_back(std::move(label));
    }
    return labels;
}

}  // namespace

// built_ is still empty here, so the refresh() below always builds and fills the texts. The watch
// gets only a weak pointer to life_, which this model owns, so the pointer expires with the model.
ScheduleModel::ScheduleModel(ReservationCenter& center)
    : center_(center), draftID_(UUID::random()), life_(std::make_shared<Life>(Life{this})) {
    const Date now = center_.now();
    week_ = WeekSchedule::build({}, {}, CalendarDay::of(now, calendar()), now, std::nullopt, calendar());
    refresh();
    watch_ = ChangeWatch::start(
        std::weak_ptr<const void>(life_),
        [this] {
            // The results are dropped on purpose: reading the three values is what makes a later
            // change of them reach the second function.
            center_.list();
            center_.log();
            center_.minute();
        },
        [this] {
            // isShown is a plain field, so setting it back to true rebuilds nothing; call
            // refresh() to catch up with changes made while the page was hidden.
            if (isShown) refresh();
        });
}

ScheduleModel::~ScheduleModel() = default;

// An offset of 12 becomes 8. When the clamped value is already shown nothing is refreshed, so
// stepping past either end has no effect.
void ScheduleModel::setWeekOffset(int offset) {
    const int clamped = std::clamp(offset, firstWeek, lastWeek);
    if (clamped == offset_) return;
    set(offset_, clamped, "offset");
    refresh();
}

std::string ScheduleModel::weekHeading() const {
    switch (weekOffset()) {
        case 0: return "This week";
        case 1: return "Next week";
        case -1: return "Last week";
        default: return "In " + std::to_string(weekOffset()) + " weeks";
    }
}

std::int64_t ScheduleModel::openingMinute() const {
    for (const ScheduleBlock& block : week().blocks) {
        if (block.state == ScheduleBlock::State::live) return block.start;
    }
    return 440;
}

// Safe to call often: equal inputs end it early. That early return also skips drawNewDraft(), so
// code that changes newDraft_ must redraw the draft itself.
void ScheduleModel::refresh() {
    const Date now = center_.now();
    const CalendarDay today = CalendarDay::of(now, calendar());
    // The time is cut to the whole minute so that calls at 10:07:05 and 10:07:42 compare equal,
    // while the turn of a minute, and with it of a day, forces a rebuild. The build itself gets
    // the uncut time.
    Inputs inputs{center_.list(), center_.log(), today.adding(7 * offset_), center_.runningID(),
                  Date{std::floor(now.timeIntervalSinceReferenceDate / 60.0) * 60.0}};
    if (built_ && *built_ == inputs) return;
    built_ = inputs;
    ++rebuilds;
    set(week_, WeekSchedule::build(inputs.list, inputs.log, inputs.week, now, inputs.running, calendar()), "week");
    // Must follow the new week_, because all the texts and indexes are derived from its days and
    // blocks.
    describe(today, now);
    // During a drag draft_ belongs to the gesture. beginDrag() has cleared newDraft_, so drawing
    // it here would erase the dragged block.
    if (!isDragging_) drawNewDraft();
}

// Needs at least one day in week_, and a dayIndex within its days for every block, since neither
// is checked.
void ScheduleModel::describe(CalendarDay today, Date now) {
    const ReservationText words(center_.wallClock(), center_.now());
    set(hourLabels_, core::hourLabels(center_.wallClock()), "hourLabels");
    std::optional<std::int64_t> index;
    // The index stays empty when another week is shown.
    if (auto found = std::ranges::find(week_.days, today); found != week_.days.end()) {
        index = found - week_.days.begin();
    }
    set(todayIndex_, index, "todayIndex");
    set(nowMinute_, minuteOfDay(now, calendar()), "nowMinute");
    set(title_, weekTitle(week_.days.front(), week_.days.back(), calendar()), "title");

    std::vector<DayHead> heads;
    for (const CalendarDay& day : week_.days) {
        heads.push_back({day.shortName(calendar()), day.day, day == today, day < today});
    }
    set(dayHeads_, std::move(heads), "dayHeads");

    std::map<std::string, BlockText> texts;
    std::set<std::string> begun;
    for (const ScheduleBlock& block : week_.blocks) {
        texts[block.id] = text(block, week_, words);
        const CalendarDay& day = week_.days[static_cast<std::size_t>(block.dayIndex)];
        // Strictly earlier: at 10:30 a block starting at minute 630 has not begun, one at 629 has.
        // nowMinute_ must already be set above. editable() turns away the blocks gathered here.
        if (day < today || (day == today && block.start < nowMinute_)) begun.insert(block.id);
    }
    set(texts_, std::move(texts), "texts");
    set(past_, std::move(begun), "past");
    set(isEmpty_, center_.list().empty() && week_.blocks.empty(), "isEmpty");
}

// A selected block of another reservation is dropped so that the two selections never disagree; a
// block of the same reservation stays.
void ScheduleModel::setSelected(std::optional<UUID> id) {
    if (!set(selected_, id, "selected")) return;
    if (selectedBlock_ && selectedBlock_->reservation != id) set(selectedBlock_, std::nullopt, "selectedBlock");
}

void ScheduleModel::setSelectedBlock(std::optional<ScheduleBlock> block) {
    set(selectedBlock_, std::move(block), "selectedBlock");
}

// A block without a reservation leaves selected_ empty but is still kept as the selected block.
void ScheduleModel::select(const ScheduleBlock& block) {
    setSelected(block.reservation);
    setSelectedBlock(block);
}

void ScheduleModel::deselect() {
    setSelected(std::nullopt);
    // Needed as well: a selected block without a reservation matches the empty id and would
    // survive setSelected().
    setSelectedBlock(std::nullopt);
}

// Does not clamp, so the caller must keep the offset in range.
void ScheduleModel::setOffsetAndRefresh(int offset) {
    if (offset == offset_) return;
    set(offset_, offset, "offset");
    refresh();
}

void ScheduleModel::reserveAnApp() {
    // A draft that already exists is not replaced; its week is brought into view instead.
    if (newDraft_) {
        setSelected(std::nullopt);
        // week_ lies offset_ weeks from the current one, so going back that many weeks gives the
        // first day of the current week.
        const CalendarDay thisMonday = week_.days.front().adding(-7 * offset_);
        const std::int64_t days = thisMonday.days(newDraft_->slot.day);
        // Rounds down also below zero: 10 days give week 1, and -3 days give week -1, where an
        // integer division would give 0.
        setWeekOffset(static_cast<int>(std::floor(static_cast<double>(days) / 7.0)));
        return;
    }
    stopDragging();
    setDraft(std::nullopt);
    setNewDraft(std::nullopt);
    setSelected(std::nullopt);
    // The search starts from the current week, because todayIndex_ is only set when today is among
    // the shown days.
    setWeekOffset(0);
    if (!todayIndex_) return;

    // The first whole hour at least a full hour away.
    const Date wall = center_.currentTime();
    const auto later = calendar().components(wall + 3600);
    const double fraction = wall.timeIntervalSinceReferenceDate - std::floor(wall.timeIntervalSinceReferenceDate);
    // Seconds past the minute count as one more minute, or the start could fall a few seconds
    // short of an hour away.
    const std::int64_t extra = later.second > 0 || (later.second == 0 && fraction > 0) ? 1 : 0;
    const std::int64_t m = minuteOfDay(center_.currentTime(), calendar());
    // At 10:00:00 this is (600 + 0 + 119) / 60 * 60 = 660, so 11:00. At 10:00:20 the extra minute
    // gives 720, so 12:00.
    const std::int64_t firstStart = (m + extra + 60 + 59) / 60 * 60;

    const std::int64_t todayColumn = *todayIndex_;
    // d counts columns from the start of the current week; 62 is the last column of week 8 (8 * 7
    // + 6). For example, d = 9 is week 1, column 2.
    for (std::int64_t i = 0; i <= 62 - todayColumn; ++i) {
        const std::int64_t d = todayColumn + i;
        // Rebuilds week_ when d enters another week, so the loop below sees the blocks of the
        // right week.
        setOffsetAndRefresh(static_cast<int>(d / 7));
        const std::int64_t column = d % 7;
        std::int64_t z = i == 0 ? firstStart : 0;
        // z only moves forward in this single pass, so it relies on the blocks of a column coming
        // in order of start.
        for (const ScheduleBlock& block : week_.blocks) {
            if (block.dayIndex != column) continue;
            // Blocks that only touch the hour are no clash: one ending at 600 leaves z = 600 free.
            if (block.start + block.length > z && block.start < z + 60) {
                // On to the next whole hour after the block: an end at 675 gives 720.
                z = (block.start + block.length + 59) / 60 * 60;
            }
        }
        // The whole hour must fit before midnight, so 1380 is the last start accepted.
        if (z + 60 <= 1440) {
            place(Slot{column, z, reserveLength});
            return;
        }
    }
    // No free hour in any of the weeks: back to the current week, without a draft.
    setWeekOffset(0);
}

void ScheduleModel::moveDraft(const ReservationDraft& slot) {
    if (!newDraft_ || newDraft_->slot == slot) return;
    // Keeps the id, so the interface still sees the same draft at another time.
    setNewDraft(NewDraft{newDraft_->id, slot});
    drawNewDraft();
}

void ScheduleModel::dropDraft() {
    stopDragging();
    setDraft(std::nullopt);
    setNewDraft(std::nullopt);
}

// Returns a copy, which stays valid when a refresh replaces week_.
std::optional<ScheduleBlock> ScheduleModel::firstBlock(const std::optional<std::string>& id) const {
    if (!id) return std::nullopt;
    for (const ScheduleBlock& block : week().blocks) {
        if (block.id == *id) return block;
    }
    return std::nullopt;
}

}  // namespace tarnhollow::core
