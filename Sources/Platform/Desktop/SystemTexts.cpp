/*
 * Builds the Screen Recording texts by starting from a complete English set and overwriting single
 * fields with values found in JSON tables. The tables pair pointers to members with keys, so the
 * reading loop names no field itself. The language list made from the environment is passed in by
 * the caller, and each table matches it against its own localizations. A failure at any stage
 * skips just that table or value, leaving the English underneath. The functions share no mutable
 * state.
 */
#include "Platform/Desktop/SystemTexts.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Text.h"

namespace tarnhollow::platform::desktop {

namespace {

using nlohmann::json;
using Text = ScreenRecordingText;

// A table is a few kilobytes; anything far larger is not one.
constexpr std::uintmax_t largestTable = 1 << 20;

// "de_CH", "de-ch" and "DE-CH" name the same localization.
std::string canonical(std::string_view tag) {
    std::string out;
    // The cast matters because tolower is undefined for negative values, which a plain char can
    // hold for non-ASCII bytes.
    for (char c : tag) out += c == '_' ? '-' : char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}
// Expects canonical form, as only a hyphen ends the language: "de-ch" gives "de", and "de" without
// a hyphen comes back whole.
std::string languageOf(const std::string& canonicalTag) { return canonicalTag.substr(0, canonicalTag.find('-')); }

std::optional<json> readTable(const std::filesystem::path& file) {
    std::error_code error;
    // The error_code overloads report file system failures without throwing.
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    const auto size = std::filesystem::file_size(file, error);
    // The size is checked before reading, so an oversized file is never loaded into memory.
    if (error || size > largestTable) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // With exceptions turned off, malformed JSON comes back as a discarded value, tested next.
    json root = json::parse(bytes.str(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) return std::nullopt;
    return root;
}

void replaceAll(std::string& text, std::string_view what, const std::string& with) {
    // The search resumes after the inserted text, so a replacement that contains the pattern
    // cannot loop forever. The pattern must not be empty.
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

// A locale name of the environment as a language tag: "de_CH.UTF-8@euro" is
// "de-CH"; "C" and "POSIX" are none.
std::optional<std::string> tagOfLocale(std::string_view locale) {
    // Cutting the codeset first lets "C.UTF-8" be recognised as "C" below.
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale.empty() || locale == "C" || locale == "POSIX") return std::nullopt;
    std::string tag(locale);
    std::replace(tag.begin(), tag.end(), '_', '-');
    return tag;
}

}  // namespace

// Sets every field, since whatever the tables don't supply stays as it is here.
Text Text::english(const std::string& appName) {
    return {
        .promptTitle = "\u201C" + appName + "\u201D would like to record this computer\u2019s screen and audio.",
        .promptDetail =
            "Grant access to this application in Privacy & Security settings, located in System Settings.",
        .openSettings = "Open System Settings",
        .deny = "Deny",
        .privacy = "Privacy & Security",
        .header = "Screen & System Audio Recording",
        .summary = "Allow the applications below to record the content of your screen and audio, even while using "
                   "other applications.",
        .quitTitle = "\u201C" + appName + "\u201D may not be able to record the contents of your screen until it is quit.",
        .quitReopen = "Quit & Reopen",
        .later = "Later",
    };
}

// Each field appears in one table only, so no table overwrites what another supplied.
std::vector<SystemTextTable> screenRecordingTables(const std::filesystem::path& folder) {
    const auto prompts = folder / "Prompts", settings = folder / "PrivacySettings";
    return {
        {prompts / "Localizable.loctable",
         {{&Text::promptTitle, "message.title.formatter.screencapture"}, {&Text::promptDetail, "message.details.standard"}}},
        {prompts / "SecurityWarning.loctable", {{&Text::openSettings, "933.title"}, {&Text::deny, "940.title"}}},
        {settings / "InfoPlist.loctable", {{&Text::privacy, "CFBundleDisplayName"}}},
        {settings / "Localizable.loctable",
         {{&Text::header, "SCREEN_CAPTURE_HEADER"},
          {&Text::summary, "SCREEN_CAPTURE_SUMMARY"},
          {&Text::quitTitle, "SCREEN_CAPTURE_QUIT_ALLOW_TITLE"},
          {&Text::quitReopen, "QUIT_APP"},
          {&Text::later, "QUIT_LATER"}}},
    };
}

Text readScreenRecordingText(const std::string& appName, const std::vector<SystemTextTable>& tables,
                             const std::vector<std::string>& languages) {
    Text text = Text::english(appName);
    for (const auto& table : tables) {
        const auto root = readTable(table.file);
        if (!root) continue;
        std::vector<std::string> localizations;
        for (const auto& [key, value] : root->items()) {
            if (key != "LocProvenance") localizations.push_back(key);
        }
        const auto chosen = preferredLocalizations(localizations, languages);
        if (chosen.empty()) continue;
        // The chosen name is a key copied unchanged from this root, which the const lookup
        // requires: it must exist.
        const auto& strings = (*root)[chosen.front()];
        if (!strings.is_object()) continue;
        for (const auto& [field, key] : table.keys) {
            const auto value = strings.find(key);
            if (value == strings.end() || !value->is_string()) continue;
            std::string localized = value->get<std::string>();
            // The length is measured before the app's name goes in, so a long name cannot cause a
            // text to be rejected.
            if (localized.empty() || foundation::text::characterCount(localized) > longestSystemText) continue;
            replaceAll(localized, "%1$@", appName);
            replaceAll(localized, "%@", appName);
            text.*field = std::move(localized);
        }
    }
    return text;
}

std::vector<std::string> preferredLanguages(const std::function<std::optional<std::string>(const char*)>& variable) {
    auto read = [&](const char* name) -> std::optional<std::string> {
        if (variable) return variable(name);
        const char* value = std::getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    };
    std::vector<std::string> languages;
    auto add = [&](std::string_view locale) {
        auto tag = tagOfLocale(locale);
        // Keeps the first, best-ranked mention: LANGUAGE "de_CH:en" with LANG "de_CH.UTF-8" gives
        // "de-CH", "en".
        if (tag && std::ranges::find(languages, *tag) == languages.end()) languages.push_back(*tag);
    };
    if (auto list = read("LANGUAGE")) {
        for (auto piece : foundation::text::splitDroppingEmpty(*list, ':')) add(piece);
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // An empty variable counts as unset, but "C" counts as set: LC_ALL=C ends the search
        // without adding a tag, and LANG is not consulted.
        if (auto locale = read(name); locale && !locale->empty()) {
            add(*locale);
            break;
        }
    }
    return languages;
}

std::vector<std::string> preferredLocalizations(const std::vector<std::string>& available,
                                                const std::vector<std::string>& languages) {
    if (available.empty()) return {};
    // A language is settled before the next is tried, so a weak match for the first beats an exact
    // match for the second. Wanting "pt-PT", "en" from "en", "pt_BR" finds neither "pt-pt" nor
    // "pt" and returns "pt_BR".
    for (const auto& wanted : languages) {
        const std::string tag = canonical(wanted), language = languageOf(tag);
        const std::string* exact = nullptr;
        const std::string* bare = nullptr;
        const std::string* region = nullptr;
        for (const auto& each : available) {
            const std::string candidate = canonical(each);
            if (candidate == tag && exact == nullptr) exact = &each;
            if (candidate == language && bare == nullptr) bare = &each;
            if (languageOf(candidate) == language && region == nullptr) region = &each;
        }
        // Returns the entry in its original spelling, not the canonical one, so callers can use it
        // as a key.
        if (const std::string* best = exact ? exact : bare ? bare : region) return {*best};
    }
    for (const auto& each : available) {
        if (canonical(each) == "en") return {each};
    }
    return {available.front()};
}

std::filesystem::path systemTextsBeside(const std::filesystem::path& executable) {
    // Works on the path alone: "/a/bin/NAME" loses its last two parts and becomes
    // "/a/Resources/SystemTexts", whether or not that folder exists.
    return executable.parent_path().parent_path() / "Resources" / "SystemTexts";
}

}  // namespace tarnhollow::platform::desktop
