// The update records the core keeps and passes on: an offered version, a
// snoozed offer, a version on its way in or just arrived with its notes, the
// update settings and state kept in the preferences record, the engine's
// progress reports, the answer to a found version and the settings card.
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Foundation/Date.h"
#include "TarnhollowCore/Domain/Updates.h"

namespace tarnhollow::core {

struct UpdateOffer {
    std::string version;
    std::vector<std::string> notes;
    bool important = false;
    std::optional<std::string> consequence;

    // The offer of a feed item: its points and first paragraph read from the
    // item's description (none read as the empty text).
    static UpdateOffer reading(std::string version, const std::optional<std::string>& releaseNotes, bool important);

    friend bool operator==(const UpdateOffer&, const UpdateOffer&) = default;
};

struct UpdateReminder {
    // When a snoozed offer comes back: after the next session, or at a
    // wall-clock moment. The makers keep `moment` zero for afterNextSession.
    struct When {
        enum class Kind { afterNextSession, at };
        Kind kind = Kind::afterNextSession;
        platform::foundation::Date moment;

        static When afterNextSession() { return {}; }
        static When at(platform::foundation::Date moment) { return {Kind::at, moment}; }

        friend bool operator==(const When&, const When&) = default;
    };

    std::string version;
    When when;

    friend bool operator==(const UpdateReminder&, const UpdateReminder&) = default;
};

struct WhatsNew {
    std::string version;
    std::vector<std::string> notes;
    bool asked = false;
    std::optional<platform::foundation::Date> installedAt;

    friend bool operator==(const WhatsNew&, const WhatsNew&) = default;
};

struct UpdatePreferences {
    bool notify = true;
    std::optional<std::string> skipped;
    std::optional<UpdateReminder> reminder;
    std::optional<UpdateOffer> offer;
    std::optional<WhatsNew> incoming;
    std::optional<WhatsNew> whatsNew;
    std::optional<platform::foundation::Date> lastUpdated;

    friend bool operator==(const UpdatePreferences&, const UpdatePreferences&) = default;
};

// JSON forms: keys equal the field names, absent optionals left out, dates
// as seconds since 2001. UpdateOffer, UpdateReminder and WhatsNew fail on a
// missing or unreadable required key; When is {"afterNextSession": {}} or
// {"at": {"_0": date}} and fails unless exactly one case key is present
// ("Invalid number of keys found, expected one."). UpdatePreferences fails
// only when not an object; each key falls back to its default on its own.
void to_json(nlohmann::json& json, const UpdateOffer& offer);
void from_json(const nlohmann::json& json, UpdateOffer& offer);
void to_json(nlohmann::json& json, const UpdateReminder::When& when);
void from_json(const nlohmann::json& json, UpdateReminder::When& when);
void to_json(nlohmann::json& json, const UpdateReminder& reminder);
void from_json(const nlohmann::json& json, UpdateReminder& reminder);
void to_json(nlohmann::json& json, const WhatsNew& whatsNew);
void from_json(const nlohmann::json& json, WhatsNew& whatsNew);
void to_json(nlohmann::json& json, const UpdatePreferences& preferences);
void from_json(const nlohmann::json& json, UpdatePreferences& preferences);

// The update centre's answer to a found version.
enum class UpdateAnswer { install, later };

// One report of the update engine to the update centre.
class UpdateEvent {
public:
    struct CheckFailed {
        UpdateFailure failure = UpdateFailure::other;
        friend bool operator==(const CheckFailed&, const CheckFailed&) = default;
    };
    struct Downloading {
        UpdateOffer offer;
        std::optional<double> fraction;  // 0...1, none while unknown
        friend bool operator==(const Downloading&, const Downloading&) = default;
    };
    struct DownloadingByItself {
        UpdateOffer offer;
        friend bool operator==(const DownloadingByItself&, const DownloadingByItself&) = default;
    };
    struct Ready {
        UpdateOffer offer;
        friend bool operator==(const Ready&, const Ready&) = default;
    };
    struct Failed {
        UpdateFailure failure = UpdateFailure::other;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    struct OnWebsite {
        UpdateOffer offer;
        friend bool operator==(const OnWebsite&, const OnWebsite&) = default;
    };
    struct Checking {
        friend bool operator==(const Checking&, const Checking&) = default;
    };
    struct UpToDate {
        friend bool operator==(const UpToDate&, const UpToDate&) = default;
    };
    struct Cancelled {
        friend bool operator==(const Cancelled&, const Cancelled&) = default;
    };
    struct NothingNewer {
        friend bool operator==(const NothingNewer&, const NothingNewer&) = default;
    };
    using Value = std::variant<CheckFailed, Downloading, DownloadingByItself, Ready, Failed, OnWebsite, Checking,
                               UpToDate, Cancelled, NothingNewer>;

    // Any case converts to an event.
    template <class Case>
    requires(!std::is_same_v<std::remove_cvref_t<Case>, UpdateEvent> && std::is_constructible_v<Value, Case>)
        UpdateEvent(Case value)
        : value_(std::move(value)) {}

    const Value& value() const { return value_; }
    template <class Case>
    const Case* as() const {
        return std::get_if<Case>(&value_);
    }

    friend bool operator==(const UpdateEvent&, const UpdateEvent&) = default;

private:
    Value value_;
};

// The version card of the settings page: a heading, a line of detail, the
// tone it shows its state in, its one control and an optional progress.
struct UpdateCard {
    enum class Tone { plain, ok, accent, warn };
    enum class Control { checkNow, spinner, update, relaunch, retry, website, none };

    std::string title;
    std::string line;
    Tone tone = Tone::plain;
    Control control = Control::none;
    std::optional<double> progress;

    friend bool operator==(const UpdateCard&, const UpdateCard&) = default;
};

}  // namespace tarnhollow::core
