#include "TarnhollowCore/Domain/Preferences.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "Platform/Foundation/Text.h"
#include "TarnhollowCore/Domain/RecordJSON.h"

namespace tarnhollow::core {

namespace {

constexpr std::array<std::pair<AppIconStyle, std::string_view>, 6> iconNames{{
    {AppIconStyle::frost, "frost"},
    {AppIconStyle::lavender, "lavender"},
    {AppIconStyle::teal, "teal"},
    {AppIconStyle::mint, "mint"},
    {AppIconStyle::strawberry, "strawberry"},
    {AppIconStyle::blueberry, "blueberry"},
}};

using nlohmann::json;

// An enumeration stored as its raw text: none unless the key holds a string
// that names a case.
template <class Enum, class FromRaw>
std::optional<Enum> namedCase(const json& object, std::string_view key, FromRaw fromRaw) {
    auto raw = record::lenient<std::string>(object, key);
    if (!raw) return std::nullopt;
    return fromRaw(*raw);
}

// A list read element by element; what could not be read is dropped and
// noted, so one bad element never costs the others.
template <class T>
std::vector<T> readableElements(const json& object, std::string_view key, std::string_view what,
                                const Preferences::Note& note) {
    const json* array = record::present(object, key);
    if (!array) return {};
    return record::eachReadable<T>(*array, [&](std::size_t index) {
        if (note) note(fmt::format("preferences: dropped unreadable {} {} of {}", what, index + 1, array->size()));
    });
}

bool sameText(std::string_view a, std::string_view b) {
    return a == b || platform::foundation::text::canonicallyEqual(a, b);
}

bool sameOptionalText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (!a || !b) return !a && !b;
    return sameText(*a, *b);
}

}  // namespace

std::string_view rawValue(AppIconStyle style) {
    for (const auto& [value, name] : iconNames) {
        if (value == style) return name;
    }
    return "frost";
}

std::optional<AppIconStyle> appIconStyleFromRawValue(std::string_view raw) {
    for (const auto& [value, name] : iconNames) {
        if (name == raw) return value;
    }
    return std::nullopt;
}

std::int64_t Preferences::snappedBackgroundShapes(std::int64_t percent) {
    std::int64_t clamped = std::clamp<std::int64_t>(percent, 0, 100);
    return (clamped + 2) / 5 * 5;
}

std::expected<Preferences, Preferences::Error> Preferences::read(std::string_view text, const Note& note) {
    auto document = platform::foundation::json::parse(text);
    if (!document) return std::unexpected(document.error());
    return decode(*document, note);
}

std::expected<Preferences, Preferences::Error> Preferences::decode(const json& value, const Note& note) {
    if (!value.is_object()) return std::unexpected(Error{"the preferences record is not a JSON object"});
    Preferences p;
    p.appIcon = namedCase<AppIconStyle>(value, "appIcon", appIconStyleFromRawValue).value_or(p.appIcon);
    p.exitMode = namedCase<ExitMode>(value, "exitMode", exitModeFromRawValue).value_or(p.exitMode);
    p.openAtLogin = record::lenient<bool>(value, "openAtLogin").value_or(p.openAtLogin);
    p.backdrop = namedCase<BackdropKind>(value, "backdrop", backdropKindFromRawValue).value_or(p.backdrop);
    p.intent = record::lenient<std::string>(value, "intent").value_or(p.intent);
    p.ownImagePath = record::lenient<std::string>(value, "ownImagePath");
    p.ownText = record::lenient<std::string>(value, "ownText").value_or(p.ownText);
    p.allowed = readableElements<AllowedApp>(value, "allowed", "always-allowed app", note);
    p.quoteIndex = Quote::normalized(record::lenient<std::int64_t>(value, "quoteIndex").value_or(p.quoteIndex));
    p.durationIndex = std::clamp<std::int64_t>(record::lenient<std::int64_t>(value, "durationIndex").value_or(1), 0, 3);
    p.customMinutes =
        Duration::sanitize(record::lenient<std::string>(value, "customMinutes").value_or(p.customMinutes));
    if (auto raw = record::lenient<std::int64_t>(value, "scope")) p.scope = scopeFromRawValue(*raw).value_or(p.scope);
    p.realPreviews = record::lenient<bool>(value, "realPreviews").value_or(p.realPreviews);
    // A record without the tour flags predates the tour: its user is no
    // newcomer.
    p.tourSeen = record::lenient<bool>(value, "tourSeen").value_or(true);
    p.hasFinishedASession = record::lenient<bool>(value, "hasFinishedASession").value_or(p.tourSeen);
    p.tourResume = record::lenient<bool>(value, "tourResume").value_or(p.tourResume);
    p.updates = record::lenient<UpdatePreferences>(value, "updates").value_or(p.updates);
    p.reservations = readableElements<Reservation>(value, "reservations", "reservation", note);
    p.reservationSettings =
        record::lenient<ReservationSettings>(value, "reservationSettings").value_or(p.reservationSettings);
    p.reservationLog = record::lenient<OccurrenceLog>(value, "reservationLog").value_or(p.reservationLog);
    p.backgroundShapes = snappedBackgroundShapes(
        record::lenient<std::int64_t>(value, "backgroundShapes").value_or(defaultBackgroundShapes));
    p.telemetry = record::lenient<TelemetryPreferences>(value, "telemetry").value_or(p.telemetry);
    return p;
}

std::expected<nlohmann::json, Preferences::Error> Preferences::encode() const {
    try {
        json out = json::object();
        out["appIcon"] = rawValue(appIcon);
        out["exitMode"] = rawValue(exitMode);
        out["openAtLogin"] = openAtLogin;
        out["backdrop"] = rawValue(backdrop);
        out["intent"] = intent;
        if (ownImagePath) out["ownImagePath"] = *ownImagePath;
        out["ownText"] = ownText;
        out["allowed"] = allowed;
        out["quoteIndex"] = quoteIndex;
        out["durationIndex"] = durationIndex;
        out["customMinutes"] = customMinutes;
        out["scope"] = rawValue(scope);
        out["realPreviews"] = realPreviews;
        out["tourSeen"] = tourSeen;
        out["hasFinishedASession"] = hasFinishedASession;
        out["tourResume"] = tourResume;
        out["updates"] = updates;
        out["reservations"] = reservations;
        out["reservationSettings"] = reservationSettings;
        out["reservationLog"] = reservationLog;
        out["backgroundShapes"] = backgroundShapes;
        out["telemetry"] = telemetry;
        return out;
    } catch (const json::exception& failure) {
        return std::unexpected(Error{failure.what()});
    }
}

bool operator==(const Preferences& a, const Preferences& b) {
    return a.appIcon == b.appIcon && a.exitMode == b.exitMode && a.openAtLogin == b.openAtLogin &&
           a.backdrop == b.backdrop && sameText(a.intent, b.intent) &&
           sameOptionalText(a.ownImagePath, b.ownImagePath) && sameText(a.ownText, b.ownText) &&
           a.allowed == b.allowed && a.quoteIndex == b.quoteIndex && a.durationIndex == b.durationIndex &&
           sameText(a.customMinutes, b.customMinutes) && a.scope == b.scope && a.realPreviews == b.realPreviews &&
           a.tourSeen == b.tourSeen && a.hasFinishedASession == b.hasFinishedASession && a.tourResume == b.tourResume &&
           a.updates == b.updates && a.reservations == b.reservations &&
           a.reservationSettings == b.reservationSettings && a.reservationLog == b.reservationLog &&
           a.backgroundShapes == b.backgroundShapes && a.telemetry == b.telemetry;
}

void to_json(nlohmann::json& json, const Preferences& preferences) {
    auto encoded = preferences.encode();
    if (!encoded) record::fail(encoded.error().message);
    json = std::move(*encoded);
}

void from_json(const nlohmann::json& json, Preferences& preferences) {
    auto decoded = Preferences::decode(json);
    if (!decoded) record::fail(decoded.error().message);
    preferences = std::move(*decoded);
}

}  // namespace tarnhollow::core
