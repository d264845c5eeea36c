// The one persisted record of the user's settings: appearance, default
// difficulty, backdrop choices, always-allowed apps, the start sheet's last
// length, tour and first-session flags, and the nested records of updates,
// usage counts and reservations. A plain value: the app flow edits a copy,
// compares it with its saved record and saves only a real change.
//
// The record is stored as one compact JSON object whose keys are the field
// names. Reading is lenient: only a value that is not an object fails; every
// key that is absent, null or unreadable takes its fallback on its own, and
// the lists of always-allowed apps and of reservations keep every element
// that reads, dropping only the ones that do not.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Foundation/JSONError.h"
#include "TarnhollowCore/Domain/AllowedApp.h"
#include "TarnhollowCore/Domain/Backdrop.h"
#include "TarnhollowCore/Domain/OccurrenceLog.h"
#include "TarnhollowCore/Domain/Reservation.h"
#include "TarnhollowCore/Domain/ReservationSettings.h"
#include "TarnhollowCore/Domain/Rules.h"
#include "TarnhollowCore/Domain/SavedPage.h"
#include "TarnhollowCore/Domain/TelemetryPreferences.h"
#include "TarnhollowCore/Domain/UpdateRecords.h"

namespace tarnhollow::core {

// The style of the application's icon. The raw value is the case name.
enum class AppIconStyle { frost, lavender, teal, mint, strawberry, blueberry };

inline constexpr std::array<AppIconStyle, 6> allAppIconStyles{AppIconStyle::frost,      AppIconStyle::lavender,
                                                              AppIconStyle::teal,       AppIconStyle::mint,
                                                              AppIconStyle::strawberry, AppIconStyle::blueberry};

std::string_view rawValue(AppIconStyle style);
// Exactly one of the six names, letter case included; anything else is none.
std::optional<AppIconStyle> appIconStyleFromRawValue(std::string_view raw);

struct Preferences {
    // The most user-perceived characters the app flow keeps of `intent` and
    // `ownText` when the user edits them; decoding does not cut.
    static constexpr std::size_t intentLimit = 60;
    static constexpr std::size_t ownTextLimit = 90;
    static constexpr std::int64_t defaultBackgroundShapes = 35;

    // Clamped into 0...100, then to the nearest multiple of 5 (a remainder of
    // 3 or 4 rounds up).
    static std::int64_t snappedBackgroundShapes(std::int64_t percent);

    AppIconStyle appIcon = AppIconStyle::frost;
    ExitMode exitMode = ExitMode::easy;
    bool openAtLogin = false;
    BackdropKind backdrop = standardBackdropKind;
    std::string intent;
    std::optional<std::string> ownImagePath;
    std::string ownText;
    std::vector<AllowedApp> allowed;
    std::int64_t quoteIndex = 0;     // which of the three quotations
    std::int64_t durationIndex = 1;  // 0, 1, 2 the presets, 3 custom
    std::string customMinutes = "30";
    Scope scope = Scope::section;
    bool realPreviews = false;
    bool tourSeen = false;
    bool hasFinishedASession = false;
    bool tourResume = false;
    UpdatePreferences updates;
    std::vector<Reservation> reservations;
    ReservationSettings reservationSettings;
    OccurrenceLog reservationLog;
    std::int64_t backgroundShapes = defaultBackgroundShapes;  // percent
    TelemetryPreferences telemetry;

    using Error = platform::foundation::json::Error;
    // Hears one line for every stored element the decoding had to drop.
    using Note = std::function<void(const std::string&)>;

    // Fails only when the value is not a JSON object. After decoding,
    // quoteIndex is in 0...2, durationIndex in 0...3, customMinutes at most
    // three ASCII digits and backgroundShapes a multiple of 5 in 0...100.
    static std::expected<Preferences, Error> decode(const nlohmann::json& json, const Note& note = {});
    // The stored text as a record: parsed through the shared JSON reader,
    // so a text that is not JSON or nests deeper than any record of ours
    // fails like one that is not an object, and the caller keeps it aside.
    static std::expected<Preferences, Error> read(std::string_view text, const Note& note = {});
    // One object, every key written but an absent "ownImagePath". Fails only
    // when a nested record cannot be written (a date that is not finite).
    std::expected<nlohmann::json, Error> encode() const;

    // Field by field; the record's own texts compare as Unicode text
    // (canonically equivalent forms are equal).
    friend bool operator==(const Preferences& a, const Preferences& b);
};

// nlohmann forms of decode (without a note) and encode (throwing its failure).
void to_json(nlohmann::json& json, const Preferences& preferences);
void from_json(const nlohmann::json& json, Preferences& preferences);

}  // namespace tarnhollow::core
