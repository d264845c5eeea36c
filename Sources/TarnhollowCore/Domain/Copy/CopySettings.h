#pragma once
// Settings and privacy texts: the backdrop gallery with the user's own image
// and words, always-allowed apps and their picker, the session task list, the
// reservation settings, the background-shapes control, the tour entry, and the
// privacy section that explains and controls the anonymous usage counts.
// The shared words "Settings", "Done" and "Close" are in Copy/CopyShared.h.

#include <array>
#include <string>
#include <string_view>

#include "TarnhollowCore/Domain/Copy/CopyShared.h"
#include "TarnhollowCore/Domain/Reservations.h"

namespace tarnhollow::core::Copy {

// section and page title
inline constexpr std::string_view backdrop = "Backdrop";
// gallery button without an own image
inline constexpr std::string_view chooseImage = "Choose an image…";
// gallery button with an own image
inline constexpr std::string_view changeImage = "Change image…";
// label of the own-text field
inline constexpr std::string_view yourWords = "Your words (optional)";
// placeholder of the intent field
inline constexpr std::string_view intentPlaceholder = "What are you here to do?";
// name of the own-image backdrop
inline constexpr std::string_view yourImageAndWords = "Your image and words";
inline constexpr std::string_view preview = "Preview";
// full-screen preview button
inline constexpr std::string_view useThis = "Use this";
// full-screen preview state
inline constexpr std::string_view inUse = "In use ✓";
inline constexpr std::string_view alwaysAllowed = "Always allowed";
// picker placeholder with no app allowed
inline constexpr std::string_view searchAppsToAllow = "Search apps to allow";
// picker placeholder with apps allowed
inline constexpr std::string_view addAnotherApp = "Add another app";
// picker list when nothing is left to add
inline constexpr std::string_view everyAppAllowed = "Every app is already allowed";
// hint on the picker's first suggestion
inline constexpr std::string_view allowHint = "↩ Allow";
// task list label
inline constexpr std::string_view tasksLabel = "Tasks for this session · optional";
// task field placeholder
inline constexpr std::string_view addTaskPlaceholder = "Add a task and press Return";
// row that starts the tour
inline constexpr std::string_view takeTour = "Take the tour";
inline constexpr std::string_view takeTourDetail = "A 40-second look at how Tarnhollow works";
inline constexpr std::string_view reservationsSection = "Scheduled reservations";
inline constexpr std::string_view allowSkip = "Allow skipping";
inline constexpr std::string_view allowSkipDetail = "Once a week, up to an hour before it starts";
inline constexpr std::string_view allowSnooze = "Allow snooze";
inline constexpr std::string_view allowSnoozeDetail = "5 more minutes, once per reservation";
// choice of the heads-up lead
inline constexpr std::string_view headsUpSetting = "Heads-up";
inline constexpr std::string_view headsUpSettingDetail = "A card counts down before a reservation starts";
// choice for a reservation missed while asleep
inline constexpr std::string_view afterSleepSetting = "If my Mac was asleep";
inline constexpr std::string_view afterSleepSettingDetail = "When a reservation's time came while it slept";
// option of that choice
inline constexpr std::string_view startWhenImBack = "Start when I'm back";
// option of that choice
inline constexpr std::string_view skipIt = "Skip it";
// main window settings page subtitle
inline constexpr std::string_view settingsSubtitle = "Preferences, permissions and your account.";
inline constexpr std::string_view generalSection = "General";
inline constexpr std::string_view backgroundShapes = "Background shapes";
inline constexpr std::string_view backgroundShapesDetail = "How much of the colored shapes shows through the cards";
// slider label at its low end
inline constexpr std::string_view backgroundShapesOff = "Off";
// slider end label
inline constexpr std::string_view backgroundShapesBold = "Bold";
inline constexpr std::string_view privacySection = "Privacy";
inline constexpr std::string_view usageCountsSwitch = "Help improve Tarnhollow";
inline constexpr std::string_view usageCountsDetail =
    "Anonymous usage counts and crash counts. Never titles, addresses, app names or anything you type.";
// note when the build has no collector configured
inline constexpr std::string_view usageCountsNowhere =
    "This copy of Tarnhollow has nowhere to send them, so nothing is sent.";
// disclosure title of `Copy.whatIsSentList`
inline constexpr std::string_view whatIsSent = "What is sent";
// button that asks for deletion
inline constexpr std::string_view deleteMyData = "Delete my data";
// refusing button of the consent card
inline constexpr std::string_view consentNo = "No";

// The support e-mail address. It is a setting of the build
// (TARNHOLLOW_SUPPORT_EMAIL), and the usage-data deletion request is addressed
// to it.
extern const std::string_view supportEmail;

// A kind of usage count and what it holds.
struct HeadedLine {
    std::string_view heading;
    std::string_view detail;
    friend constexpr bool operator==(const HeadedLine&, const HeadedLine&) = default;
};

// What the usage counts send, one pair per kind, shown under `whatIsSent`.
inline constexpr std::array<HeadedLine, 12> whatIsSentList{{
    {"Launching", "Whether Tarnhollow opened at login or by hand, and how long it took to start."},
    {"Crashes and hangs",
     "That Tarnhollow crashed, hung or was stopped by its watcher, and the kind of error. Never the report itself."},
    {"Problems handled",
     "Which part had a problem (starting a session, signing in, updates), a fixed error name, and the browser by "
     "family."},
    {"The start sheet",
     "Where you opened it from, how long its list took, how long it stayed open, and how many things you picked."},
    {"Sessions",
     "Planned and finished minutes, the difficulty, how many apps, windows, tabs and saved pages, the browser family "
     "(Chrome, Safari, Firefox, Arc, Edge, Brave or other), the backdrop style, breaks, and how it ended."},
    {"Session problems", "The kind of problem (a page kept leaving, an app kept closing…). Never the site or app."},
    {"Reservations",
     "Created, changed, removed; their repeat, difficulty and length; whether they started, were skipped or snoozed."},
    {"The tour", "Which step you reached and how long each took."},
    {"Permissions", "Whether you allowed a browser or Screen Recording, and how long it took."},
    {"Pages and settings",
     "Which page or settings section you opened, and which setting you changed (its value only for difficulty, "
     "backdrop, app icon, automatic updates and open at login)."},
    {"Feedback",
     "That you sent some, its kind, your rating, and whether diagnostics went with it. Never what you wrote."},
    {"With every event",
     "Tarnhollow and macOS versions, the Mac's model and chip, your region, language and time zone, screen size, light "
     "or dark appearance and accessibility settings (such as reduced motion), the day and hour, and roughly how long "
     "ago you installed it. A random ID made on this Mac, not tied to your account."},
}};

// "n percent".
std::string backgroundShapesValue(int percent);
// "Off", "1 min", "5 min".
std::string headsUpLead(HeadsUpLead lead);
// The note after a usage-data deletion was asked for, naming the install
// identifier as given.
std::string deletionRequested(std::string_view installID);
// The note when the deletion e-mail could not be opened, naming the install
// identifier to quote.
std::string deletionMailNotOpened(std::string_view installID);
// The line a settings page shows after a change could not be written.
inline constexpr std::string_view preferencesNotSaved =
    "Couldn’t save that change, so the setting stays as it was.";

}  // namespace tarnhollow::core::Copy
