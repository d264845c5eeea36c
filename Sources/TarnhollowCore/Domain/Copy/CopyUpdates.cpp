/*
 * Words the state of updates: versions on offer, download and install progress, reminders, the
 * last check and failures. Most functions set an already formatted version or time into a fixed
 * sentence, and some return fragments that fit inside another function's sentence. The failure
 * texts come in two forms chosen by the same `UpdateFailure`, a one-line status from `couldnt` and
 * a label with advice from `failureCause`, so a new kind of failure needs wording in both.
 */
#include "TarnhollowCore/Domain/Copy/CopyUpdates.h"

#include <fmt/format.h>

#ifndef TARNHOLLOW_WEBSITE_DOMAIN
#error "TARNHOLLOW_WEBSITE_DOMAIN is set by the build (Sources/TarnhollowCore/CMakeLists.txt)"
#endif

namespace tarnhollow::core::Copy {

// `constinit` makes the build fail unless the value can be set at compile time, so the macro has
// to expand to a constant such as a string literal. It also means the domain is already in place
// if `onTheWebsite` is called while other globals are being initialized.
constinit const std::string_view websiteDomain = TARNHOLLOW_WEBSITE_DOMAIN;

std::string appVersion(std::string_view version) { return fmt::format("Tarnhollow {}", version); }

std::string updateIsHere(std::string_view version) { return fmt::format("Tarnhollow {} is here", version); }

std::string stillWorking(std::string_view version) {
    return fmt::format("Tarnhollow {} is still installed and working.", version);
}

std::string youHave(std::string_view version) { return fmt::format("You have {}", version); }

std::string updateAvailable(std::string_view version) { return fmt::format("Version {} is available", version); }

std::string updateSkipped(std::string_view version) { return fmt::format("Version {} skipped", version); }

// `reminder` follows the word "reminder" directly, so it must read on from there; the result of
// `reminderOn` fits, giving "reminder on" and then the date.
std::string updateReminder(std::string_view version, std::string_view reminder) {
    return fmt::format("Version {} is available · reminder {}", version, reminder);
}

std::string onTheWebsite(std::string_view version) {
    return fmt::format("Version {} is on {}", version, websiteDomain);
}

std::string importantFallback(std::string_view version) {
    return fmt::format("Version {} fixes a problem that can affect your sessions.", version);
}

std::string installing(std::string_view version) { return fmt::format("Installing {}", version); }

std::string updateReady(std::string_view version) { return fmt::format("{} is ready", version); }

std::string installsWhenIdle(std::string_view version) { return fmt::format("{} installs when idle", version); }

std::string installsWhenYouQuit(std::string_view version) { return fmt::format("{} installs when you quit", version); }

std::string downloading(std::string_view version, bool whenIdle) {
    // The flag chooses the whole ending, the ellipsis included: for version 2.1 it gives
    // "Downloading 2.1 · installs when idle" when true and "Downloading 2.1…" when false.
    return fmt::format("Downloading {}{}", version, whenIdle ? " · installs when idle" : "…");
}

std::string whatsNewIn(std::string_view version) { return fmt::format("What’s new in {}", version); }

std::string updatesAutomatic(std::string_view last) {
    return fmt::format("Updates install automatically · last {}", last);
}

std::string upToDate(std::string_view checked) { return fmt::format("Up to date · checked {}", checked); }

// Starts in lower case because it is a fragment: passed to `upToDate`, a time of 9:41 gives "Up to
// date · checked today at 9:41".
std::string checkedToday(std::string_view time) { return fmt::format("today at {}", time); }

std::string checkedYesterday(std::string_view time) { return fmt::format("yesterday at {}", time); }

std::string reminderOn(std::string_view date) { return fmt::format("on {}", date); }

std::string diagnosticsSaved(std::string_view place) { return fmt::format("Saved in {}. Nothing was sent.", place); }

std::string later(UpdateLater choice) {
    switch (choice) {
        case UpdateLater::afterNextSession: return "After my next session";
        case UpdateLater::tomorrowMorning: return "Tomorrow morning";
        case UpdateLater::inAWeek: return "In a week";
        // Shares the return after the switch, so a value outside the enumerators also reads as
        // tonight.
        case UpdateLater::tonight: break;
    }
    return "Remind me tonight";
}

std::string couldnt(UpdateFailure failure, bool updating) {
    // Only the offline and the general text use this opening. With `updating` false, offline reads
    // "Couldn’t check · you’re offline"; the location and security check texts are fixed and say
    // "Couldn’t update" whatever the flag is. The view points at string literals, so it stays
    // valid throughout.
    const std::string_view opening = updating ? "Couldn’t update" : "Couldn’t check";
    switch (failure) {
        case UpdateFailure::offline: return fmt::format("{} · you’re offline", opening);
        case UpdateFailure::location: return "Couldn’t update · move Tarnhollow to Applications";
        case UpdateFailure::securityCheck: return "Couldn’t update · the download failed its security check";
        case UpdateFailure::other: break;
    }
    return fmt::format("{} · try again later", opening);
}

// Pairs a short label with a full sentence of advice. Unlike `couldnt`, it takes no flag for
// checking or updating, so each failure has a single wording.
FailureCause failureCause(UpdateFailure failure) {
    switch (failure) {
        case UpdateFailure::offline: return {"Offline", "Try again when you’re back online."};
        case UpdateFailure::location: return {"Location", "Move Tarnhollow to Applications, then try again."};
        case UpdateFailure::securityCheck: return {"Check", "The download failed its security check and was deleted."};
        case UpdateFailure::other: break;
    }
    // Reached for `other` and for a value outside the enumerators, so the wording names no
    // particular cause and offers the website as a second way.
    return {"Problem", "Something went wrong while installing. Try again, or get it from the website."};
}

}  // namespace tarnhollow::core::Copy
