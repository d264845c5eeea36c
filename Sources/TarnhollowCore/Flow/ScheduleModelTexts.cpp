// The texts of a calendar block: its title with a state prefix, its time
// range with the repeat mark, its start, and the sentence read aloud.
#include "TarnhollowCore/Flow/ScheduleModel.h"

namespace tarnhollow::core {

namespace {

// Takes off one zero at most: "09:05" becomes "9:05" and "00:30" becomes "0:30".
std::string withoutLeadingZero(std::string time) {
    if (!time.empty() && time.front() == '0') time.erase(0, 1);
    return time;
}

std::string nameOf(const ScheduleBlock& block) { return block.fullTitle.empty() ? block.title : block.fullTitle; }

}  // namespace

// Shared by the blocks of the week and the drag's draft, which may have an empty title.
ScheduleModel::BlockText ScheduleModel::basic(const std::string& title, std::int64_t start, std::int64_t length,
                                              CalendarDay day, bool repeats, const ReservationText& text) {
    const auto& calendar = text.calendar();
    const std::string from = text.clock().string(day.at(start, calendar));
    const std::string to = text.clock().string(day.at(start + length, calendar));
    BlockText result;
    result.title = title;
    result.time = std::string(repeats ? "\u21BB " : "") + from + "\u2013" + to;
    result.start = withoutLeadingZero(from);
    const std::string when =
        weekdayName(day.weekday(), calendar) + " " + result.start + " to " + withoutLeadingZero(to);
    // Empty parts are skipped, so no stray comma is spoken: "Planning, Monday 9:00 to 9:30,
    // repeats", or without a title "Monday 9:00 to 9:30".
    for (const std::string& part : {title, when, std::string(repeats ? "repeats" : "")}) {
        if (part.empty()) continue;
        if (!result.spoken.empty()) result.spoken += ", ";
        result.spoken += part;
    }
    return result;
}

ScheduleModel::BlockText ScheduleModel::text(const ScheduleBlock& block, const WeekSchedule& week,
                                             const ReservationText& text) {
    using State = ScheduleBlock::State;
    // dayIndex must lie within week.days; it is not checked.
    const CalendarDay day = week.days[static_cast<std::size_t>(block.dayIndex)];
    const std::string shownPrefix = block.state == State::live     ? "Live \u00B7 "
                                    : block.state == State::missed ? "Missed \u00B7 "
                                                                   : "";
    BlockText result = basic(shownPrefix + block.title, block.start, block.length, day, block.repeats, text);

    const std::string spokenPrefix = block.state == State::missed ? "Missed: "
                                     : block.state == State::live ? "Live \u00B7 "
                                                                  : "";
    // Built a second time for the spoken sentence alone, which uses the full title where there is
    // one, while the grid keeps the shorter block title.
    result.spoken = basic(spokenPrefix + nameOf(block), block.start, block.length, day, block.repeats, text).spoken;
    if (block.state == State::kept) result.spoken += ", kept";

    std::string overlaps;
    for (const ScheduleBlock& other : week.blocks) {
        // Only blocks in the same column are compared, so for a reservation running past midnight
        // each part names its own overlaps.
        if (other.id == block.id || other.dayIndex != block.dayIndex) continue;
        // Ends are exclusive: 9:00–10:00 and 10:00–11:00 do not overlap, while 9:00–10:00 and
        // 9:45–10:30 do.
        if (other.start >= block.start + block.length || other.start + other.length <= block.start) continue;
        overlaps += (overlaps.empty() ? "" : ", ") + nameOf(other);
    }
    if (!overlaps.empty()) result.spoken += ", overlaps " + overlaps;
    return result;
}

}  // namespace tarnhollow::core
