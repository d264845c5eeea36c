#pragma once
// The desktop's own words for Screen Recording, in the person's language:
// its request prompt, its settings pane and its quit-and-reopen alert say
// them, and an app that pictures those windows (the previews guide) reads
// the same tables, so that what it shows is what the person meets.
//
// The tables are files of the desktop, kept in its bundle
// (`Resources/SystemTexts`, `systemTextsFolder`): JSON objects keyed by
// localization ("en", "de", "pt_BR" …), each an object from key to text; a
// root entry "LocProvenance" describes the file and is no localization.
// Values that are not strings are not used. A table is read whole, its
// localization chosen for the preferred languages as the platform chooses
// (`preferredLocalizations`), separately for each table; a missing,
// unreadable or unexpected file, a missing localization or key, an empty or
// over-long value each leave the texts concerned English. "%1$@" and "%@"
// in a value stand for the app's name. Nothing here writes or logs.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarnhollow::platform::desktop {

struct ScreenRecordingText {
    std::string promptTitle, promptDetail, openSettings, deny, privacy, header, summary, quitTitle, quitReopen, later;
    // The built-in English texts, the app's name in the two titles.
    static ScreenRecordingText english(const std::string& appName);
    friend bool operator==(const ScreenRecordingText&, const ScreenRecordingText&) = default;
};

// One table: its file, and which key fills which text.
struct SystemTextTable {
    std::filesystem::path file;
    std::vector<std::pair<std::string ScreenRecordingText::*, std::string>> keys;
};

// The four tables of the desktop's folder of system texts, in the order read.
std::vector<SystemTextTable> screenRecordingTables(const std::filesystem::path& folder);

// The texts for `appName` from `tables`, for the preferred `languages` (best
// first, such as "de-CH", "en"). Never fails.
ScreenRecordingText readScreenRecordingText(const std::string& appName, const std::vector<SystemTextTable>& tables,
                                            const std::vector<std::string>& languages);

// The longest value taken, in user-perceived characters.
inline constexpr std::size_t longestSystemText = 399;

// The person's preferred languages, best first, as language tags ("de-CH"):
// the list in LANGUAGE (colon-separated), then the locale of LC_ALL,
// LC_MESSAGES or LANG (the first set), less codeset and modifier; "C" and
// "POSIX" name none. `variable` reads the environment (getenv when empty).
std::vector<std::string> preferredLanguages(
    const std::function<std::optional<std::string>(const char*)>& variable = {});

// The localizations of `available` to use for the preferred `languages`,
// best first, as the platform matches them: for the first preferred language
// that any localization serves, the one of the same language and region,
// else the language alone, else another region of it. When none is served,
// English, else the first available. Empty only when nothing is available.
std::vector<std::string> preferredLocalizations(const std::vector<std::string>& available,
                                                const std::vector<std::string>& languages);

// The desktop's folder of system texts beside an executable of its bundle
// (`bin/NAME` → `Resources/SystemTexts`).
std::filesystem::path systemTextsBeside(const std::filesystem::path& executable);

}  // namespace tarnhollow::platform::desktop
