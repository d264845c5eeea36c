/*
 * Moves the settings record between its stored JSON and the struct, and compares two records.
 * Stored text passes through read, which parses it, to decode, which fetches each key through the
 * helpers below: they answer none for what they can't use, tell the optional note, and leave
 * decode to fill in the fallback. The helpers keep no state between calls. Keys are matched by
 * their literal text, so decode and encode must spell each one alike or a saved setting falls back
 * at the next load.
 */
#include "TarnhollowCore/Domain/Preferences.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "Platform/Foundation/Text.h"
#include "TarnhollowCore/Domain/RecordJSON.h"

namespace tarnhollow::core {

namespace {

// Serves both directions of the conversion, and its names are what saved records hold: after a
// rename, a record with the old name falls back to the default style. A new style needs a row
// here, or rawValue writes it as "frost".
constexpr std::array<std::pair<AppIconStyle, std::string_view>, 6> iconNames{{
    {AppIconStyle::frost, "frost"},
    {AppIconStyle::lavender, "lavender"},
    {AppIconStyle::teal, "teal"},
    {AppIconStyle::mint, "mint"},
    {AppIconStyle::strawberry, "strawberry"},
    {AppIconStyle::blueberry, "blueberry"},
}};

using nlohmann::json;

// A key read leniently; a value that is there but can't be read takes the
// default as an absent one does, and is noted, since the next save writes
// the default over it.
template <class T>
std::optional<T> noted(const json& object, std::string_view key, const Preferences::Note& note) {
    // Null for an absent key and for a JSON null alike, so neither is noted; only a value that is
    // there and fails to read is.
    const json* value = record::present(object, key);
    if (!value) return std::nullopt;
    auto read = record::read<T>(*value);
    if (!read && note) note(fmt::format("preferences: {} can't be read; it takes its default", key));
    return read;
}

// An enumeration stored as its raw text: none unless the key holds a string
// that names a case (noted otherwise).
template <class Enum, class FromRaw>
std::optional<Enum> namedCase(const json& object, std::string_view key, FromRaw fromRaw,
                              const Preferences::Note& note) {
    // A value that is not a string is noted inside this call and ends here, so a key gets at most
    // one note: 7 under "appIcon" can't be read, while "Teal" reads as a string but names no
    // choice.
    auto raw = noted<std::string>(object, key, note);
    if (!raw) return std::nullopt;
    auto named = fromRaw(*raw);
    if (!named && note) note(fmt::format("preferences: {} names no choice the app has; it takes its default", key));
    return named;
}

// A list read element by element; what could not be read is dropped and
// noted, so one bad element never costs the others.
template <class T>
std::vector<T> readableElements(const json& object, std::string_view key, std::string_view what,
                                const Preferences::Note& note) {
    const json* array = record::present(object, key);
    if (!array) return {};
    // The index counts from zero and the note from one: a bad second element of three is reported
    // as "2 of 3".
    return record::eachReadable<T>(*array, [&](std::size_t index) {
        if (note) note(fmt::format("preferences: dropped unreadable {} {} of {}", what, index + 1, array->size()));
    });
}

// Equal bytes settle the common case; otherwise an "é" stored as one code point still equals an
// "e" followed by a combining accent.
bool sameText(std::string_view a, std::string_view b) {
    return a == b || platform::foundation::text::canonicallyEqual(a, b);
}

// Two absent texts are equal, but an absent one differs from an empty one.
bool sameOptionalText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (!a || !b) return !a && !b;
    return sameText(*a, *b);
}

}  // namespace

std::string_view rawValue(AppIconStyle style) {
    for (const auto& [value, name] : iconNames) {
        if (value == style) return name;
    }
    // Reached only by a value that has no row in the table.
    return "frost";
}

std::optional<AppIconStyle> appIconStyleFromRawValue(std::string_view raw) {
    for (const auto& [value, name] : iconNames) {
        if (name == raw) return value;
    }
    return std::nullopt;
}

// Clamping comes first, so the addition can't overflow and the division never sees a negative
// number. Adding 2 before the whole-number division rounds to the nearest step: 37 gives 39 / 5 =
// 7, so 35; 38 gives 40 / 5 = 8, so 40; 250 is clamped to 100 and stays there.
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
    // Starts from the member initializers, so passing a field to its own value_or keeps that
    // field's default when the key gives nothing.
    Preferences p;
    p.appIcon = namedCase<AppIconStyle>(value, "appIcon", appIconStyleFromRawValue, note).value_or(p.appIcon);
    p.exitMode = namedCase<ExitMode>(value, "exitMode", exitModeFromRawValue, note).value_or(p.exitMode);
    p.openAtLogin = noted<bool>(value, "openAtLogin", note).value_or(p.openAtLogin);
    p.backdrop = namedCase<BackdropKind>(value, "backdrop", backdropKindFromRawValue, note).value_or(p.backdrop);
    p.intent = noted<std::string>(value, "intent", note).value_or(p.intent);
    // Has no fallback, since having no path is a valid state of this field.
    p.ownImagePath = noted<std::string>(value, "ownImagePath", note);
    p.ownText = noted<std::string>(value, "ownText", note).value_or(p.ownText);
    p.allowed = readableElements<AllowedApp>(value, "allowed", "always-allowed app", note);
    p.quoteIndex = Quote::normalized(noted<std::int64_t>(value, "quoteIndex", note).value_or(p.quoteIndex));
    // A number out of range is pulled to the nearest end without a note: 9 becomes 3, the custom
    // length, and -4 becomes 0. The fallback 1 repeats the member initializer in the header, so
    // the two must change together.
    p.durationIndex = std::clamp<std::int64_t>(noted<std::int64_t>(value, "durationIndex", note).value_or(1), 0, 3);
    p.customMinutes = Duration::sanitize(noted<std::string>(value, "customMinutes", note).value_or(p.customMinutes));
    // The scope is stored as a number, so namedCase, which reads strings, can't serve; the two
    // kinds of note are the same as there.
    if (auto raw = noted<std::int64_t>(value, "scope", note)) {
        auto scope = scopeFromRawValue(*raw);
        if (!scope && note) note("preferences: scope names no choice the app has; it takes its default");
        p.scope = scope.value_or(p.scope);
    }
    p.realPreviews = noted<bool>(value, "realPreviews", note).value_or(p.realPreviews);
    // A record without the tour flags predates the tour: its user is no
    // newcomer.
    p.tourSeen = noted<bool>(value, "tourSeen", note).value_or(true);
    // Must follow the line that sets tourSeen, whose decoded value is the fallback here. A record
    // with neither flag gets true for both, though a newly made Preferences has false for both;
    // one holding only a false tourSeen gets false for both.
    p.hasFinishedASession = noted<bool>(value, "hasFinishedASession", note).value_or(p.tourSeen);
    p.tourResume = noted<bool>(value, "tourResume", note).value_or(p.tourResume);
    p.updates = noted<UpdatePreferences>(value, "updates", note).value_or(p.updates);
    p.reservations = readableElements<Reservation>(value, "reservations", "reservation", note);
    p.reservationSettings =
        noted<ReservationSettings>(value, "reservationSettings", note).value_or(p.reservationSettings);
    p.reservationLog = noted<OccurrenceLog>(value, "reservationLog", note).value_or(p.reservationLog);
    p.backgroundShapes =
        snappedBackgroundShapes(noted<std::int64_t>(value, "backgroundShapes", note).value_or(defaultBackgroundShapes));
    p.telemetry = noted<TelemetryPreferences>(value, "telemetry", note).value_or(p.telemetry);
    return p;
}

// Nested records are converted by assignment and report failure by throwing; the catch turns that
// into an Error, so the caller gets a whole object or none.
std::expected<nlohmann::json, Preferences::Error> Preferences::encode() const {
    try {
        json out = json::object();
        out["appIcon"] = rawValue(appIcon);
        out["exitMode"] = rawValue(exitMode);
        out["openAtLogin"] = openAtLogin;
        out["backdrop"] = rawValue(backdrop);
        out["intent"] = intent;
        // Without a path the key is left out, which decode reads back as no path.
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

// Written by hand because a defaulted comparison would compare the texts byte by byte. A new field
// must be added here as well as to decode and encode: left out, a change to it alone makes two
// records look equal, and the app flow then sees nothing to save.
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
    // The call to fail throws and never returns, so the result is dereferenced only when it holds
    // a value.
    if (!encoded) record::fail(encoded.error().message);
    json = std::move(*encoded);
}

void from_json(const nlohmann::json& json, Preferences& preferences) {
    auto decoded = Preferences::decode(json);
    if (!decoded) record::fail(decoded.error().message);
    // Assigned only after decoding succeeded, so a failure leaves the caller's record as it was.
    preferences = std::move(*decoded);
}

}  // namespace tarnhollow::core
