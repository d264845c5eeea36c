// What a reservation will do in plain words (the summary sentence and the
// heads-up line), its difficulty with the offer to use it everywhere, and
// skipping its next occurrence.
#include <algorithm>

#include "Platform/Foundation/ListFormat.h"
#include "TarnhollowCore/Domain/Copy/CopyReservationEditor.h"
#include "TarnhollowCore/Domain/ReservationRules.h"
#include "TarnhollowCore/Flow/ReservationEditorModel.h"

namespace tarnhollow::core {

// Two cases return early, because a full sentence would promise something not chosen yet: no app
// at all, or a browser set to chosen tabs with none picked.
std::string ReservationEditorModel::sentence() const {
    const Reservation& r = current();
    if (r.app.bundleID.empty()) return std::string(Copy::sentenceNoApp);
    const ReservedApp browser = editingBrowser();
    if (browser.isBrowser && wantsTabs() && browserChosenPages().empty()) {
        return "Pick the tabs to keep open in " + browser.name + ".";
    }
    std::vector<std::string> opened;
    std::vector<std::string> staying;
    for (const ReservedApp& app : r.apps()) {
        const auto pages = r.pagesFor(app);
        std::string part = app.name;
        // A browser without chosen pages is named alone, one page adds "with this tab", and three
        // pages add "with 3 chosen tabs". The list of what stays open uses the plain name.
        if (app.isBrowser && pages.size() == 1) part += " with this tab";
        if (app.isBrowser && pages.size() > 1) part += " with " + std::to_string(pages.size()) + " chosen tabs";
        opened.push_back(std::move(part));
        staying.push_back(app.name);
    }
    for (const AllowedApp& app : source_.alwaysAllowed()) staying.push_back(app.name);
    for (const AllowedApp& app : r.allowedApps) staying.push_back(app.name);
    const std::string locale = calendar().locale();
    // A repeating reservation is introduced by its rule, a single one by its day.
    const std::string when = r.repeats.repeats() ? repeatSummary() : text().dayButton(r.day);
    const WallClock& clock = center().wallClock();
    const std::string from = clock.string(r.day.at(r.start, calendar()));
    // Start and length are minutes, so a start of 540 and a length of 60 read as nine until ten
    // o'clock.
    const std::string until = clock.string(r.day.at(r.start + r.length, calendar()));
    return when + " at " + from + ", Tarnhollow opens " + platform::foundation::formatList(opened, locale) +
           ". Until " + until + " only " + platform::foundation::formatList(staying, locale) +
           " stay open, and everything else locks.";
}

std::string ReservationEditorModel::headsUpLine() const {
    const Reservation& r = current();
    if (r.app.bundleID.empty()) return {};
    const HeadsUpLead lead = center().settings().headsUpLead;
    if (lead == HeadsUpLead::off) return "Heads-up is off.";
    const Date start = r.day.at(r.start, calendar());
    // The lead is taken off the full date, not the minute of the day, so a midnight start with a
    // five-minute lead gives 23:55 the evening before.
    const std::string time = center().wallClock().string(start - seconds(lead));
    return "Heads-up at " + time + ", " + (lead == HeadsUpLead::oneMinute ? "a minute" : "5 minutes") +
           " before it starts.";
}

// Running disables every choice, frozen sets a floor, and open leaves all of them enabled.
std::vector<ReservationEditorModel::DifficultyChoice> ReservationEditorModel::difficultyChoices() const {
    const Access now = access();
    std::optional<ExitMode> floor;
    if (now == Access::frozen) {
        // The floor comes from the stored copy, not the one shown, so a refused attempt on screen
        // cannot shift it. With a stored strictness of 2, level 1 is disabled while 2 and anything
        // stricter stay enabled.
        if (const Reservation* stored = storedCopy()) floor = stored->difficulty;
    }
    std::vector<DifficultyChoice> choices;
    for (ExitMode mode : allExitModes) {
        const bool enabled = now != Access::running && (!floor || strictness(mode) >= strictness(*floor));
        choices.push_back({mode, strictness(mode), mode == current().difficulty, enabled});
    }
    return choices;
}

std::string ReservationEditorModel::difficultyDetail() const { return std::string(detail(current().difficulty)); }

void ReservationEditorModel::setDifficulty(ExitMode mode) {
    if (auto held = deleted()) {
        // Deleted: only the copy an undo brings back changes.
        held->difficulty = mode;
        set(deleted_, std::move(held), "deleted");
        return;
    }
    if (current().difficulty == mode) return;
    edit([mode](Reservation& r) { r.difficulty = mode; });
}

// The offer appears only when some listed reservation differs from the difficulty shown. The
// number in it is the size of the whole list, not of the ones that would change.
std::optional<std::string> ReservationEditorModel::difficultyForAllLabel() const {
    if (!isCreated()) return std::nullopt;
    const ExitMode mode = current().difficulty;
    const auto& list = center().list();
    const bool differs = std::ranges::any_of(list, [&](const Reservation& r) { return r.difficulty != mode; });
    if (!differs) return std::nullopt;
    return Copy::useForAll(label(mode), static_cast<std::int64_t>(list.size()));
}

void ReservationEditorModel::useDifficultyForAll() {
    if (!isCreated() || !difficultyForAllLabel()) return;
    const ExitMode mode = current().difficulty;
    // The ids are gathered first, so the list is not being walked while the updates change its
    // reservations.
    std::vector<UUID> targets;
    for (const Reservation& r : center().list()) {
        if (r.id != id_ && r.difficulty != mode) targets.push_back(r.id);
    }
    std::int64_t failures = 0;
    for (const UUID& target : targets) {
        // Overlaps are not allowed here, but a change of difficulty alone
        // is never refused for one, so only a real cause fails.
        const EditOutcome outcome =
            center().update(target, false, false, [mode](Reservation& r) { r.difficulty = mode; });
        if (outcome.value != EditOutcome::Case::saved) ++failures;
    }
    // Counts the whole list again, to match the offer: with five reservations, three to change and
    // one refused, the toast reports 1 of 5.
    const auto total = static_cast<std::int64_t>(center().list().size());
    setToast(
        Toast{failures > 0 ? Copy::someCouldNotChange(failures, total) : Copy::allNowUse(total, label(mode)), false});
}

// Judged on the stored copy, since a draft or a refused attempt has no occurrence in the center to
// skip.
bool ReservationEditorModel::canSkipNext() const {
    const Reservation* stored = storedCopy();
    return stored && center().canSkip(*stored);
}

std::string ReservationEditorModel::skipLabel() const { return std::string(Copy::skipNextOne); }

std::string ReservationEditorModel::skipDetail() const {
    const auto& used = center().settings().skipUsed;
    const CalendarDay today = CalendarDay::of(center().now(), calendar());
    // One skip is given per calendar week. Comparing week starts means a skip used earlier this
    // week leaves 0, and one from a past week leaves 1.
    const bool thisWeek = used && used->weekStart(calendar()) == today.weekStart(calendar());
    return Copy::skipsLeftThisWeek(thisWeek ? 0 : 1);
}

void ReservationEditorModel::skipNext() {
    const auto before = saved();
    if (!before || !canSkipNext()) return;
    // A snoozed reservation begins later than its planned start, so the snooze is added to name
    // the time really skipped. This is worked out before the skip, which may move the stored day.
    const std::int64_t snooze = before->snoozed ? ReservationRules::snoozeMinutes : 0;
    const Date skipped = before->day.at(before->start + snooze, calendar());
    center().skip(id_);
    const auto after = saved();
    // An unchanged stored copy means the center skipped nothing, so no success is shown. A
    // reservation that is no longer stored counts as skipped.
    if (after && *after == *before) return;
    accept();
    setToast(Toast{Copy::nextOneSkipped(text().when(skipped)), false});
}

}  // namespace tarnhollow::core
