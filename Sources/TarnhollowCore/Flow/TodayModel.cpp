/*
 * Turns the reservation center's week and the flow's session state into finished display text and
 * rows. `make` builds the week first, sorts its upcoming blocks into today's rows and the
 * following days' rows, then picks the main card, which depends on both the live block and today's
 * list. `get` stands in front of it: it compares a fresh key with the stored one and calls `make`
 * only when they differ.
 */
#include "TarnhollowCore/Flow/TodayModel.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "Platform/Foundation/DateFormatter.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowCore/Domain/ReservationText.h"
#include "TarnhollowCore/Domain/Rules.h"

namespace tarnhollow::core {

namespace {

using platform::foundation::Calendar;
using platform::foundation::Date;
using platform::foundation::DateFormatter;

// Rounds up to whole minutes and never goes below zero: a start 61 seconds ahead counts as 2
// minutes, one 30 seconds ago as 0.
std::string inText(Date start, Date now) {
    const double minutes = std::ceil((start - now) / 60.0);
    return "in " + ReservationText::spoken(minutes < 1 ? 0 : static_cast<std::int64_t>(minutes));
}

// One formatter per calendar for the life of the process (main thread).
std::string formatDateLine(Date date, const Calendar& calendar) {
    static std::optional<std::pair<Calendar, DateFormatter>> cached;
    // A formatter is tied to the calendar it was made with, so a changed calendar replaces both
    // together.
    if (!cached || !(cached->first == calendar)) {
        cached.emplace(calendar, DateFormatter::fromTemplate("EEEEdMMMM", calendar));
    }
    return cached->second.string(date);
}

// Gives none without a session, and `make` then falls through to its other cards. `live` may be
// null: the card then shows the plan's own length and title instead of a block's time span.
std::optional<TodayModel::RunningNow> runningNow(const TodayModel::Inputs& inputs, const ReservationText& text,
                                                 const ScheduleBlock* live) {
    if (!inputs.session) return std::nullopt;
    const SessionPlan& plan = *inputs.session;
    const std::string level(label(plan.exitMode));
    TodayModel::RunningNow card;
    if (live) {
        // The length is in minutes and dates add in seconds: a 90-minute block from 14:00 adds
        // 5400 and ends at 15:30.
        card.detail = text.time(live->begins) + " \u2013 " +
                      text.time(live->begins + static_cast<double>(live->occurrenceLength) * 60.0) + " \u00B7 " + level;
        card.title = live->title;
    } else {
        card.detail = ReservationText::duration(plan.minutes) + " \u00B7 " + level;
        card.title = plan.title();
    }
    std::vector<std::string> targets;
    for (const PlanTarget& target : plan.targets) targets.push_back(target.bundleID());
    card.appIDs = Copy::distinct(targets);
    std::int64_t added = 0;
    // Targets come first, then allowed apps not yet listed. Targets A, B with allowed B, C give A,
    // B, C and `added` 1. Searching the growing list also drops repeats within `allowed`.
    for (const std::string& allowed : plan.allowed) {
        if (std::ranges::find(card.appIDs, allowed) != card.appIDs.end()) continue;
        card.appIDs.push_back(allowed);
        ++added;
    }
    if (added > 0) {
        std::string names;
        for (const std::string& name : plan.appNames()) names += (names.empty() ? "" : ", ") + name;
        card.blockedLine = Copy::runningBlocked(names, added);
    } else {
        card.blockedLine = std::string(Copy::everyOtherAppLocked);
    }
    card.endLabel = "End early \u00B7 " + level;
    card.onBreak = inputs.onBreak;
    return card;
}

}  // namespace

std::optional<std::string> TodayModel::Hero::headline() const {
    if (auto* next = std::get_if<Next>(&value)) return next->title + " " + next->inText;
    if (std::holds_alternative<Nothing>(value)) return std::string(Copy::nothingElseToday);
    return std::nullopt;
}

TodayModel TodayModel::make(const Inputs& inputs, Date now) {
    const ReservationCenter& center = inputs.center;
    const Calendar& calendar = center.calendar();
    const ReservationText text(center.wallClock(), now);
    const CalendarDay today = text.today();

    TodayModel model;
    model.week = WeekSchedule::build(center.list(), center.log(), today, now, center.runningID(), calendar);
    const auto found = std::ranges::find(model.week.days, today);
    const std::int64_t todayIndex = found == model.week.days.end() ? 0 : found - model.week.days.begin();
    const std::int64_t nowMinute = minuteOfDay(now, calendar);

    // Holds pointers into `model.week.blocks`, so that vector must not change until the main card
    // is chosen. The blocks' order is kept, and the front one is shown as next.
    std::vector<const ScheduleBlock*> later;
    for (const ScheduleBlock& block : model.week.blocks) {
        if (block.state != ScheduleBlock::State::upcoming || block.isContinuation()) continue;
        // A block starting in the current minute still counts as later today. All of today's are
        // collected, even past the display limit, because `laterMore` needs the total.
        if (block.dayIndex == todayIndex && block.start >= nowMinute) {
            later.push_back(&block);
        } else if (block.dayIndex > todayIndex && model.comingUp.size() < comingUpShown) {
            model.comingUp.push_back({block.id, block.reservation, block.app,
                                      text.dayName(model.week.days[static_cast<std::size_t>(block.dayIndex)]),
                                      text.time(block.begins), block.title,
                                      ReservationText::shortDuration(block.occurrenceLength)});
        }
    }
    for (std::size_t index = 0; index < later.size() && index < laterShown; ++index) {
        const ScheduleBlock& block = *later[index];
        model.laterToday.push_back({block.id, block.reservation, block.app, text.time(block.begins), block.title,
                                    ReservationText::spoken(block.occurrenceLength), inText(block.begins, now)});
    }
    // Five later blocks give three rows and 2 more. The comparison keeps the unsigned subtraction
    // from wrapping.
    model.laterMore = later.size() > laterShown ? later.size() - laterShown : 0;

    const ScheduleBlock* live = nullptr;
    for (const ScheduleBlock& block : model.week.blocks) {
        if (block.state == ScheduleBlock::State::live) {
            live = &block;
            break;
        }
    }
    // The order is the priority: a running session beats the next block, and the first-run card
    // needs no reservations and no finished session.
    if (auto card = runningNow(inputs, text, live)) {
        model.hero.value = std::move(*card);
    } else if (!later.empty()) {
        model.hero.value = Next{later.front()->title, inText(later.front()->begins, now)};
    } else if (!center.list().empty() || inputs.finishedASession) {
        model.hero.value = Nothing{};
    } else {
        model.hero.value = FirstRun{};
    }
    model.dateLine = formatDateLine(now, calendar);
    return model;
}

// An input newly used by `make` needs an entry here too, or `get` would keep returning the old
// model.
TodayModel::Key TodayModel::key(const Inputs& inputs) {
    const ReservationCenter& center = inputs.center;
    return Key{center.list(),  center.log(),   center.minute(),   center.runningID(),
               inputs.session, inputs.onBreak, center.calendar(), inputs.finishedASession};
}

// The returned reference points into the cache, so a later call that rebuilds invalidates what it
// showed.
const TodayModel& TodayModelCache::get(const TodayModel::Inputs& inputs) {
    TodayModel::Key fresh = TodayModel::key(inputs);
    if (!cached_ || !(cached_->first == fresh)) {
        cached_.emplace(std::move(fresh), TodayModel::make(inputs, inputs.center.now()));
    }
    return cached_->second;
}

}  // namespace tarnhollow::core
