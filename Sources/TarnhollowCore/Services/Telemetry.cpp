/*
 * Turns usage events into the names and text parameters that are reported, and sorts raw
 * measurements into coarse categories first. An event holds one of several alternatives;
 * `TelemetryEvent::parameters` visits it with a writer that has an overload for each and hands
 * back the filled map. Names come from tables indexed by enum value, so the order of each table
 * and its enum must change together. The free functions reduce bundle identifiers, durations,
 * exception numbers and session problems to fixed sets of values.
 */
#include "TarnhollowCore/Services/Telemetry.h"

#include <cmath>

#include "Platform/Foundation/Text.h"

namespace tarnhollow::core {

namespace {

// The position is the numeric value of `TelemetryEvent::Name`: value 7 reads "session.started".
// `telemetryEventName` searches the same table for the way back, so inserting an entry in one
// place only would shift every later name.
constexpr std::array<std::string_view, 20> eventNames{
    "app.launched",      "app.crashed",          "error.handled",     "recovery.ran",    "sheet.opened",
    "sheet.closed",      "session.startBlocked", "session.started",   "session.problem", "session.break",
    "session.ended",     "reservation.changed",  "reservation.fired", "tour.step",       "tour.ended",
    "permission.result", "page.viewed",          "setting.changed",   "feedback.sent",   "consent.changed"};

// Indexed by the kind of a `SettingChange`, without a bounds check; a new kind needs its entry at
// the same position.
constexpr std::array<std::string_view, 11> settingNames{"exitMode",    "backdrop",     "appIcon",     "autoUpdate",
                                                        "openAtLogin", "realPreviews", "allowedApps", "allowSkip",
                                                        "allowSnooze", "headsUpLead",  "afterSleep"};

// Indexed by the raw value of a `TourStep`, counting from 0, so a step with raw value 1 is
// reported as "demo".
constexpr std::array<std::string_view, 10> tourStepNames{"welcome",    "demo",        "menuBar", "targets", "duration",
                                                         "strictness", "permissions", "limits",  "consent", "ready"};

using Parameters = std::map<std::string, std::string>;

std::string flag(bool value) { return value ? "true" : "false"; }

std::string number(std::int64_t value) { return std::to_string(value); }

// An absent value leaves its key out altogether, so a reader can tell "not known" from any real
// category.
template <class E>
void putOptional(Parameters& parameters, const char* key, const std::optional<E>& value) {
    if (value) parameters[key] = std::string(rawValue(*value));
}

// The visitor behind `TelemetryEvent::parameters`. There is no catch-all overload, so an
// alternative that matches none of these stops the build instead of being reported without
// parameters. Each writer is used for one event, since `out` is not cleared between calls.
struct ParameterWriter {
    Parameters out;

    void operator()(const TelemetryEvent::AppLaunched& e) {
        out["launch"] = e.atLogin ? "atLogin" : "cold";
        out["launchMs"] = number(e.launchMs);
    }
    void operator()(const TelemetryEvent::AppCrashed& e) {
        out["kind"] = rawValue(e.kind);
        putOptional(out, "phase", e.phase);
        out["exceptionType"] = rawValue(e.exception);
    }
    void operator()(const TelemetryEvent::ErrorHandled& e) {
        out["area"] = rawValue(e.area);
        out["code"] = rawValue(e.code);
        putOptional(out, "browser", e.browser);
        out["recovered"] = flag(e.recovered);
    }
    void operator()(const TelemetryEvent::RecoveryRan& e) {
        out["restored"] = number(e.restored);
        out["failed"] = number(e.failed);
    }
    void operator()(const TelemetryEvent::SheetOpened& e) {
        out["source"] = rawValue(e.source);
        out["listMs"] = number(e.listMs);
    }
    void operator()(const TelemetryEvent::SheetClosed& e) {
        // Reports the category of the open time, not a number of seconds, although the key reads
        // like one.
        out["secondsOpen"] = rawValue(e.open);
        out["picked"] = number(e.picked);
    }
    void operator()(const TelemetryEvent::SessionStartBlocked& e) { out["reason"] = rawValue(e.block); }
    void operator()(const TelemetryEvent::SessionStarted& e) {
        const SessionStart& s = e.start;
        out["plannedMinutes"] = number(s.plannedMinutes);
        out["exitMode"] = rawValue(s.exitMode);
        out["apps"] = number(s.counts.apps);
        out["windows"] = number(s.counts.windows);
        out["tabs"] = number(s.counts.tabs);
        out["wholeBrowsers"] = number(s.counts.wholeBrowsers);
        out["savedPages"] = number(s.counts.savedPages);
        // The browsers become one text with commas between them: two browsers give one comma, none
        // at either end. With an empty list the key is omitted.
        if (!s.browsers.empty()) {
            std::string joined;
            for (TelemetryBrowser browser : s.browsers) {
                if (!joined.empty()) joined += ',';
                joined += rawValue(browser);
            }
            out["browsers"] = joined;
        }
        out["fromReservation"] = flag(s.fromReservation);
        out["allowedAppsCount"] = number(s.allowedApps);
        out["backdrop"] = rawValue(s.backdrop);
        out["startMs"] = number(s.startMs);
    }
    void operator()(const TelemetryEvent::SessionProblemSeen& e) {
        out["problem"] = rawValue(e.kind);
        putOptional(out, "browser", e.browser);
    }
    void operator()(const TelemetryEvent::SessionBreak& e) {
        out["break"] = e.started ? "started" : "ended";
        out["breakNumber"] = number(e.breakNumber);
        out["minutes"] = number(e.minutes);
    }
    void operator()(const TelemetryEvent::SessionEnded& e) {
        const SessionEnd& s = e.end;
        out["outcome"] = rawValue(s.outcome);
        out["minutesDone"] = number(s.minutesDone);
        out["minutesPlanned"] = number(s.minutesPlanned);
        out["exitMode"] = rawValue(s.exitMode);
        out["appsKeptAway"] = number(s.appsKeptAway);
        out["pagesSentBack"] = number(s.pagesSentBack);
        out["reopens"] = number(s.reopens);
    }
    void operator()(const TelemetryEvent::ReservationChanged& e) {
        out["action"] = rawValue(e.action);
        out["repeat"] = e.repeats.jsonName();
        out["exitMode"] = rawValue(e.exitMode);
        out["minutes"] = number(e.minutes);
    }
    void operator()(const TelemetryEvent::ReservationFired& e) { out["fired"] = rawValue(e.firing); }
    void operator()(const TelemetryEvent::TourStepShown& e) {
        // The raw value of a step is its number, so the readable name is taken from the table
        // instead.
        out["step"] = caseName(e.step);
        out["secondsOnPrevious"] = number(e.secondsOnPrevious);
    }
    void operator()(const TelemetryEvent::TourEnded& e) {
        out["ended"] = e.finished ? "finished" : "skipped";
        out["lastStep"] = caseName(e.lastStep);
        out["totalSeconds"] = number(e.totalSeconds);
    }
    void operator()(const TelemetryEvent::PermissionResult& e) {
        out["kind"] = rawValue(e.kind);
        putOptional(out, "browser", e.browser);
        out["result"] = rawValue(e.result);
        out["secondsToAnswer"] = number(e.secondsToAnswer);
        out["from"] = rawValue(e.from);
    }
    void operator()(const TelemetryEvent::PageViewed& e) { out["page"] = rawValue(e.page); }
    void operator()(const TelemetryEvent::SettingChanged& e) {
        out["setting"] = e.change.name();
        // The setting is always named, but its new value is sent only when the change carries one.
        if (e.change.value) out["value"] = *e.change.value;
    }
    void operator()(const TelemetryEvent::FeedbackSent& e) {
        out["kind"] = rawValue(e.kind);
        if (e.rating) out["rating"] = number(*e.rating);
        out["diagnosticsIncluded"] = flag(e.diagnostics);
    }
    void operator()(const TelemetryEvent::ConsentChanged& e) {
        out["consent"] = "on";
        out["from"] = rawValue(e.from);
    }
};

}  // namespace

// Casts 0 to 19 to names, which holds only while the enumerators run from 0 without gaps. A new
// event needs this size raised along with the name table.
const std::array<TelemetryEvent::Name, 20> TelemetryEvent::allNames = [] {
    std::array<Name, 20> names{};
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = static_cast<Name>(i);
    return names;
}();

// The identifier is lowered first, ASCII letters only, because the texts below are lower case.
// Most tests accept a prefix, so "com.google.Chrome.beta" also counts as chrome; the test for arc
// needs the whole identifier. Anything unmatched becomes `other`, so the identifier itself is not
// passed on.
TelemetryBrowser telemetryBrowser(std::string_view bundleID) {
    std::string id(bundleID);
    for (char& c : id) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (id.starts_with("com.google.chrome")) return TelemetryBrowser::chrome;
    if (id.starts_with("com.apple.safari")) return TelemetryBrowser::safari;
    if (id.starts_with("org.mozilla.firefox")) return TelemetryBrowser::firefox;
    if (id == "company.thebrowser.browser") return TelemetryBrowser::arc;
    if (id.starts_with("com.microsoft.edgemac")) return TelemetryBrowser::edge;
    if (id.starts_with("com.brave.browser")) return TelemetryBrowser::brave;
    return TelemetryBrowser::other;
}

// Upper bounds are exclusive: 9.9 is `under10`, 10 is `under30` and 300 is `longer`. A negative
// time counts as `under10`. Not-a-number is answered up front because it compares false with every
// bound.
SecondsOpen secondsOpen(double seconds) {
    if (std::isnan(seconds)) return SecondsOpen::longer;
    if (seconds < 10) return SecondsOpen::under10;
    if (seconds < 30) return SecondsOpen::under30;
    if (seconds < 60) return SecondsOpen::under60;
    if (seconds < 300) return SecondsOpen::under300;
    return SecondsOpen::longer;
}

// Bounds are inclusive here, unlike those of `secondsOpen`: 7 days is `week`, 8 is `month`, 30 is
// still `month` and 31 is `more`. Zero and negative counts, as after the clock was set back, give
// `none`.
DaysSinceInstall daysSinceInstall(std::int64_t days) {
    if (days <= 0) return DaysSinceInstall::none;
    if (days == 1) return DaysSinceInstall::one;
    if (days <= 7) return DaysSinceInstall::week;
    if (days <= 30) return DaysSinceInstall::month;
    return DaysSinceInstall::more;
}

// Takes the Mach exception number. No number at all gives `none`, while a number without a case,
// such as 5, gives `other`; keep the two apart.
ExceptionType exceptionType(std::optional<std::int64_t> mach) {
    if (!mach) return ExceptionType::none;
    switch (*mach) {
        case 1: return ExceptionType::badAccess;
        case 2: return ExceptionType::badInstruction;
        case 3: return ExceptionType::arithmetic;
        case 6: return ExceptionType::breakpoint;
        case 10: return ExceptionType::crash;
        case 11: return ExceptionType::resource;
        case 12: return ExceptionType::guardViolation;
        default: return ExceptionType::other;
    }
}

// Maps kind by kind, so the two enums need not share an order. With no default case, compilers
// that check enum switches can point out a kind left unhandled; such a value would reach the
// return below and be reported as `reopening`.
ProblemKind problemKind(const SessionProblem& problem) {
    switch (problem.kind) {
        case SessionProblem::Kind::pageKeptLeaving: return ProblemKind::pageKeptLeaving;
        case SessionProblem::Kind::reopening: return ProblemKind::reopening;
        case SessionProblem::Kind::keepsClosing: return ProblemKind::keepsClosing;
        case SessionProblem::Kind::notAllowed: return ProblemKind::notAllowed;
        case SessionProblem::Kind::notResponding: return ProblemKind::notResponding;
        case SessionProblem::Kind::safetyStop: return ProblemKind::safetyStop;
    }
    return ProblemKind::reopening;
}

std::string_view caseName(TourStep step) { return tourStepNames[static_cast<std::size_t>(rawValue(step))]; }

// Tabs and saved pages are counted singly, the rest per target. A target with 3 chosen tabs adds 1
// window and 3 tabs; a whole window adds 1 window and no tabs; 2 saved pages add 2 and no window.
TargetCounts::TargetCounts(const std::vector<PlanTarget>& targets) {
    for (const auto& target : targets) {
        if (target.as<PlanTarget::App>()) {
            ++apps;
        } else if (const auto* tabsTarget = target.as<PlanTarget::BrowserTabs>()) {
            ++windows;
            tabs += static_cast<std::int64_t>(tabsTarget->tabs.size());
        } else if (target.as<PlanTarget::BrowserWindow>()) {
            ++windows;
        } else if (target.as<PlanTarget::BrowserWhole>()) {
            ++wholeBrowsers;
        } else if (const auto* pages = target.as<PlanTarget::BrowserPages>()) {
            savedPages += static_cast<std::int64_t>(pages->pages.size());
        }
    }
}

std::string_view SettingChange::name() const { return settingNames[static_cast<std::size_t>(kind)]; }

std::map<std::string, std::string> TelemetryEvent::parameters() const {
    ParameterWriter writer;
    // The writer is passed as an lvalue, so the visit fills this very object and its map can be
    // read afterwards.
    std::visit(writer, value);
    // The map is a member, not a local variable of its own, so it would be copied without the
    // explicit move.
    return std::move(writer.out);
}

std::string_view rawValue(TelemetryEvent::Name name) { return eventNames[static_cast<std::size_t>(name)]; }

// Matches the exact text, case included; an unknown or empty name gives none. For every listed
// event this undoes `rawValue`.
std::optional<TelemetryEvent::Name> telemetryEventName(std::string_view raw) {
    for (std::size_t i = 0; i < eventNames.size(); ++i) {
        if (eventNames[i] == raw) return static_cast<TelemetryEvent::Name>(i);
    }
    return std::nullopt;
}

std::map<std::string, std::string> TelemetryContext::parameters() const {
    // Inside this method `daysSinceInstall` is the context's field, which hides the free function
    // of that name; the category was chosen before it got here.
    return {{"daysSinceInstall", std::string(rawValue(daysSinceInstall))}};
}

}  // namespace tarnhollow::core
