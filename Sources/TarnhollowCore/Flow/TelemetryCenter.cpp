/*
 * Sends usage events while the user has agreed to it, and turns saved crash and hang reports into
 * such events. The preferences hold the shared state: consent, install id, first launch and the
 * date up to which reports were counted. Each change is made on a copy and goes through update,
 * which saves it before it takes effect. Reports pass from the reader through the date filter to
 * CrashReport::event, which sorts them by file name, and then to record, which drops everything
 * without consent, an id or a configured service.
 */
#include "TarnhollowCore/Flow/TelemetryCenter.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/JSON.h"

namespace tarnhollow::core {

using platform::foundation::Date;
using platform::foundation::UUID;

namespace {

constexpr double secondsPerDay = 86400;

// The name without its last extension.
std::string_view stem(std::string_view name) {
    // Only the last dot counts: "a.b.json" gives "a.b", and a name without a dot is returned
    // whole.
    std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

}  // namespace

// Each missing or wrongly typed step on the way to the number ends in no value, so a damaged
// report can still be counted as a crash of unknown type.
std::optional<std::int64_t> CrashReport::machException() const {
    if (contents.empty()) return std::nullopt;
    std::string_view text(reinterpret_cast<const char*>(contents.data()), contents.size());
    auto parsed = platform::foundation::json::parse(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    auto diagnostics = parsed->find("crashDiagnostics");
    if (diagnostics == parsed->end() || !diagnostics->is_array() || diagnostics->empty()) return std::nullopt;
    // Only the first entry is read, but one entry that isn't an object rejects the whole list.
    if (!std::ranges::all_of(*diagnostics, [](const nlohmann::json& element) { return element.is_object(); })) {
        return std::nullopt;
    }
    const nlohmann::json& first = diagnostics->front();
    auto meta = first.find("diagnosticMetaData");
    if (meta == first.end() || !meta->is_object()) return std::nullopt;
    auto type = meta->find("exceptionType");
    if (type == meta->end() || !type->is_number()) return std::nullopt;
    if (type->is_number_integer()) return platform::foundation::json::wholeNumber<std::int64_t>(*type);
    // A fraction is cut off, so 6.9 gives 6. The limit lies below the largest 64-bit integer,
    // about 9.22e18, which keeps the cast below defined.
    double value = std::trunc(type->get<double>());
    if (!std::isfinite(value) || std::fabs(value) > 9.0e18) return std::nullopt;
    return static_cast<std::int64_t>(value);
}

std::optional<TelemetryEvent> CrashReport::event() const {
    std::string_view kind = stem(name);
    // Only a name that ends in the watcher's kind is its sample: a second
    // sample saved within the same second carries "-2" after the kind and
    // is counted by the next rule that fits it, as a hang.
    if (kind.ends_with("hang-sample")) {
        return TelemetryEvent{
            TelemetryEvent::AppCrashed{CrashKind::watchdogKill, CrashPhase::session, ExceptionType::none}};
    }
    // Tested before "hang", so a name with both words counts as a crash. Only this kind looks into
    // the contents of the report.
    if (kind.find("crash") != std::string_view::npos) {
        return TelemetryEvent{
            TelemetryEvent::AppCrashed{CrashKind::crash, std::nullopt, exceptionType(machException())}};
    }
    if (kind.find("hang") != std::string_view::npos) {
        return TelemetryEvent{TelemetryEvent::AppCrashed{CrashKind::hang, std::nullopt, ExceptionType::none}};
    }
    // Reports of other kinds send nothing, yet count still moves its date past them.
    return std::nullopt;
}

TelemetryCenter::TelemetryCenter(TelemetryPreferences preferences, std::shared_ptr<TelemetryService> service,
                                 Clock wallNow)
    : preferences_(std::move(preferences)), service_(std::move(service)), wallNow_(std::move(wallNow)) {}

bool TelemetryCenter::canSend() const { return service_ && service_->isConfigured(); }

bool TelemetryCenter::update(TelemetryPreferences changed) {
    // Unchanged preferences succeed without a save.
    if (changed == preferences_) return true;
    // Saving comes first, so a failed save leaves the preferences in memory as they were. With no
    // save function set, the change is kept in memory only.
    if (save && !save(changed)) return false;
    Observable::set(preferences_, std::move(changed), "preferences");
    return true;
}

void TelemetryCenter::begin() {
    // The first launch is written once; later calls must not move it, as record counts the days
    // from it.
    if (preferences_.firstLaunch) return;
    TelemetryPreferences copy = preferences_;
    copy.firstLaunch = wallNow_();
    update(std::move(copy));
}

void TelemetryCenter::record(const TelemetryEvent& event) {
    // canSend also covers a null service, which the send below relies on.
    if (!preferences_.on || !preferences_.installID || !canSend()) return;
    std::int64_t days = 0;
    if (preferences_.firstLaunch) {
        double seconds = wallNow_() - *preferences_.firstLaunch;
        // Only full days count: 129600 seconds are 1.5 days and give 1. The range check before the
        // cast keeps a wildly wrong clock from overflowing the integer.
        double whole = std::trunc(seconds / secondsPerDay);
        if (std::isfinite(whole)) days = static_cast<std::int64_t>(std::clamp(whole, -1.0e15, 1.0e15));
    }
    auto parameters = TelemetryContext{daysSinceInstall(days)}.parameters();
    // Added after the context, so an event's own value wins where both use the same key.
    for (auto& [key, value] : event.parameters()) parameters[key] = value;
    service_->send(TelemetrySignal{std::string(rawValue(event.name())), std::move(parameters)},
                   *preferences_.installID);
}

void TelemetryCenter::set(bool on, ConsentFrom from) {
    const bool wasOn = preferences_.on;
    TelemetryPreferences copy = preferences_;
    copy.asked = true;
    copy.on = on;
    if (!on) {
        // Turning off drops the id, so agreeing again later starts under a new random one.
        copy.installID.reset();
    } else {
        if (!copy.installID) copy.installID = UUID::random();
        // Counting starts at the moment of consent; reports saved before it are not sent.
        if (!wasOn) copy.reportsSeenUntil = wallNow_();
    }
    // If saving fails, the old choice stays in force, the deletion notes remain and no event is
    // sent.
    if (!update(std::move(copy))) return;
    if (!on) {
        Observable::set(deletedID_, std::optional<UUID>{}, "deletedID");
        Observable::set(unsentDeletionID_, std::optional<UUID>{}, "unsentDeletionID");
    }
    // Comes after update, because record reads the new consent and id. Turning off sends no event.
    if (on && !wasOn) record(TelemetryEvent{TelemetryEvent::ConsentChanged{from}});
}

bool TelemetryCenter::deleteMyData() {
    if (!preferences_.installID) return false;
    // Copied out first, since update replaces the preferences while the old id is still needed.
    const UUID old = *preferences_.installID;
    // If the request can't be handed over, the id stays in use and is noted as unsent, so a
    // further call asks for the same one again.
    if (!service_ || !service_->requestDeletion(old)) {
        Observable::set(deletedID_, std::optional<UUID>{}, "deletedID");
        Observable::set(unsentDeletionID_, std::optional<UUID>{old}, "unsentDeletionID");
        return false;
    }
    Observable::set(unsentDeletionID_, std::optional<UUID>{}, "unsentDeletionID");
    Observable::set(deletedID_, std::optional<UUID>{old}, "deletedID");
    TelemetryPreferences copy = preferences_;
    // Later events go out under a new id and can't be joined to the data to be deleted.
    copy.installID = UUID::random();
    update(std::move(copy));
    return true;
}

void TelemetryCenter::count(const ReportReader& reader) {
    if (!preferences_.on || !preferences_.reportsSeenUntil || !reader) return;
    const Date seen = *preferences_.reportsSeenUntil;
    std::vector<CrashReport> reports = reader(seen);
    // The reader may return more than was asked for. A report dated exactly at the mark was
    // already counted and is dropped.
    std::erase_if(reports, [seen](const CrashReport& report) { return !(report.date > seen); });
    // Oldest first, so events go out in order and the last report gives the new mark; equal dates
    // keep the reader's order.
    std::ranges::stable_sort(reports, {},
                             [](const CrashReport& report) { return report.date.timeIntervalSinceReferenceDate; });
    if (reports.empty()) return;
    const Date newest = reports.back().date;
    for (const CrashReport& report : reports) {
        if (auto event = report.event()) record(*event);
    }
    TelemetryPreferences copy = preferences_;
    // The mark moves to the newest report seen, not to the current time, so a report with a later
    // date that turns up afterwards is still counted.
    copy.reportsSeenUntil = newest;
    update(std::move(copy));
}

}  // namespace tarnhollow::core
