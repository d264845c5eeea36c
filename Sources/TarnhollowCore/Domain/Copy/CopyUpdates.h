#pragma once
// Texts of software updates and of the diagnostics export: the updates block
// of the settings page, the one-line update status, the update window in each
// of its states, the snooze choices, the version line, and the diagnostics
// export button with its results. Versions, times and dates arrive formatted.
// Conventions in Copy/CopyShared.h.

#include <string>
#include <string_view>

#include "TarnhollowCore/Domain/Copy/CopyShared.h"
#include "TarnhollowCore/Domain/Updates.h"

namespace tarnhollow::core::Copy {

// settings block title
inline constexpr std::string_view updates = "Updates";
inline constexpr std::string_view installAutomatically = "Install updates automatically";
inline constexpr std::string_view installAutomaticallyDetail = "Never during a session.";
inline constexpr std::string_view tellMeWhenOut = "Tell me when an update is out";
inline constexpr std::string_view tellMeWhenOutDetail = "Only when no session is running.";
// note when update notices are off
inline constexpr std::string_view updatesOnlyWhenYouCheck =
    "You’ll get updates only when you check. Important fixes are still shown, never during a session.";
// version card button
inline constexpr std::string_view website = "Website";
// version card button
inline constexpr std::string_view checkNow = "Check now";
// version card button
inline constexpr std::string_view update = "Update";
// version card button
inline constexpr std::string_view relaunch = "Relaunch";
// version card button
inline constexpr std::string_view retry = "Retry";
// update window option
inline constexpr std::string_view installAutomaticallyFromNowOn = "Install updates automatically from now on";
// update window button
inline constexpr std::string_view skipThisVersion = "Skip this version";
// update window button
inline constexpr std::string_view installAndRelaunch = "Install and relaunch";
// badge of an important update
inline constexpr std::string_view important = "IMPORTANT";
// important update title
inline constexpr std::string_view updateBeforeNextSession = "Update before your next session";
inline constexpr std::string_view relaunching = "Relaunching…";
inline constexpr std::string_view settingsStay = "Your settings stay as they are.";
inline constexpr std::string_view relaunchNowOrAtQuit =
    "Relaunch now, or when you quit. Your settings stay as they are.";
inline constexpr std::string_view relaunchWhenIQuit = "Relaunch when I quit";
inline constexpr std::string_view relaunchNow = "Relaunch now";
// failed state title
inline constexpr std::string_view updateCouldntFinish = "The update couldn’t finish";
// failed state button
inline constexpr std::string_view getItFromTheWebsite = "Get it from the website";
inline constexpr std::string_view updatedAutomatically = "Updated automatically";
inline constexpr std::string_view updatedJustNow = "Updated just now";
inline constexpr std::string_view gotIt = "Got it";
// summary update line button
inline constexpr std::string_view updateNowShort = "Update now";
inline constexpr std::string_view notCheckedYet = "Not checked for updates yet";
inline constexpr std::string_view checkingForUpdates = "Checking for updates…";
inline constexpr std::string_view upToDateJustNow = "Up to date · checked just now";
inline constexpr std::string_view reminderTonight = "tonight";
inline constexpr std::string_view reminderTomorrow = "tomorrow";
inline constexpr std::string_view reminderAfterSession = "after your next session";
inline constexpr std::string_view today = "today";
inline constexpr std::string_view yesterday = "yesterday";
inline constexpr std::string_view exportDiagnostics = "Export diagnostics…";
// button while exporting
inline constexpr std::string_view exportingDiagnostics = "Exporting…";
// result on failure
inline constexpr std::string_view diagnosticsFailed = "Couldn’t export diagnostics. Try again.";

// The fixed status line "Updates install automatically";
// `updatesAutomatic(last)` adds when the last check was.
constexpr std::string_view updatesAutomatic() { return "Updates install automatically"; }

// The product website's domain name. It is a setting of the build
// (TARNHOLLOW_WEBSITE_DOMAIN).
extern const std::string_view websiteDomain;

std::string appVersion(std::string_view version);
std::string updateIsHere(std::string_view version);
std::string stillWorking(std::string_view version);
std::string youHave(std::string_view version);
std::string updateAvailable(std::string_view version);
std::string updateSkipped(std::string_view version);
std::string updateReminder(std::string_view version, std::string_view reminder);
std::string onTheWebsite(std::string_view version);
std::string importantFallback(std::string_view version);
std::string installing(std::string_view version);
std::string updateReady(std::string_view version);
std::string installsWhenIdle(std::string_view version);
std::string installsWhenYouQuit(std::string_view version);
// "Downloading 2.1 · installs when idle", or "Downloading 2.1…".
std::string downloading(std::string_view version, bool whenIdle);
std::string whatsNewIn(std::string_view version);
std::string updatesAutomatic(std::string_view last);
std::string upToDate(std::string_view checked);
std::string checkedToday(std::string_view time);
std::string checkedYesterday(std::string_view time);
std::string reminderOn(std::string_view date);
std::string diagnosticsSaved(std::string_view place);
// The label of a snooze choice.
std::string later(UpdateLater choice);
// The status line after a failed check (`updating` false) or update. A
// failure only an update can have always reads "Couldn’t update".
std::string couldnt(UpdateFailure failure, bool updating);

// The failed state of the update window: a one-word label and what to do.
struct FailureCause {
    std::string label;
    std::string text;
    friend bool operator==(const FailureCause&, const FailureCause&) = default;
};

FailureCause failureCause(UpdateFailure failure);

}  // namespace tarnhollow::core::Copy
