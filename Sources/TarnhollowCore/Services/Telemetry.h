// The usage counts the application records: the closed set of events, the
// dotted name each travels under, the flat text parameters each becomes,
// the per-install context added to every event and the signal handed to the
// usage-count port. Every parameter value is an enumerated word, a bucket, a
// whole number or "true"/"false": never a title, an address, an app name or
// anything a person typed. Plain values and pure functions; the usage-count
// centre decides whether an event is sent.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "TarnhollowCore/Domain/Backdrop.h"
#include "TarnhollowCore/Domain/Feedback.h"
#include "TarnhollowCore/Domain/Plan.h"
#include "TarnhollowCore/Domain/Preferences.h"
#include "TarnhollowCore/Domain/Problems.h"
#include "TarnhollowCore/Domain/ReservationRepeat.h"
#include "TarnhollowCore/Domain/Rules.h"
#include "TarnhollowCore/Flow/AppFlowTour.h"

namespace tarnhollow::core {

// Because the parameters are a sorted map, each key occurs once and two signals filled in a
// different order still compare equal.
struct TelemetrySignal {
    std::string name;
    std::map<std::string, std::string> parameters;

    friend bool operator==(const TelemetrySignal&, const TelemetrySignal&) = default;
};

// In this enum and those below, down to ConsentFrom, a case's number doubles as the index of its
// text in the matching TelemetryNames list. Cases therefore keep the default numbering from 0, and
// inserting, moving or removing one needs the same edit at the same place in its list. Otherwise
// every later case travels under its neighbour's text.
enum class TelemetryBrowser { chrome, safari, firefox, arc, edge, brave, other };
enum class DaysSinceInstall { none, one, week, month, more };
// Each case but the last is named after its upper bound, while its text gives the whole range:
// under30 travels as "10-30" and longer as "300+".
enum class SecondsOpen { under10, under30, under60, under300, longer };
enum class CrashKind { crash, hang, watchdogKill };
// onBreak travels as "break", a word that is a C++ keyword and so cannot name a case.
enum class CrashPhase { idle, sheet, session, onBreak, ending };
enum class ExceptionType {
    badAccess,
    badInstruction,
    arithmetic,
    breakpoint,
    crash,
    resource,
    guardViolation,
    other,
    none
};
enum class ErrorArea { sessionStart, signIn, update };
enum class ErrorCode { launchFailed, offline, refused, unavailable, location, securityCheck, other };
enum class SheetSource { menuBar, hotKey, window, reservation, tour, other };
enum class StartBlock { nothingPicked, permissionMissing, preflightRunningTwice };
enum class ProblemKind { reopening, keepsClosing, notAllowed, notResponding, safetyStop, pageKeptLeaving };
enum class SessionOutcome { timeUp, endedEarly, quit, cancelled };
enum class ReservationAction { created, changed, removed, restored };
enum class ReservationFiring { started, skipped, snoozed };
enum class PermissionKind { automation, screenRecording };
enum class PermissionAnswer { granted, denied, needsRestart };
enum class PermissionFrom { tour, sheet };
enum class TelemetryPage { today, schedule, settings, feedback, account, gallery, previews, whatIsSent };
enum class ConsentFrom { tour, updateCard, settings };

// The raw text of each case, in declaration order.
template <class E>
struct TelemetryNames;

// Writes one specialisation of TelemetryNames, with the words passed in order as the list. The
// array takes its length from the words given and nothing compares that with the enum, so a new
// case needs its word added by hand.
#define TARNHOLLOW_TELEMETRY_NAMES(Type, ...)                     \
    template <>                                                   \
    struct TelemetryNames<Type> {                                 \
        static constexpr std::string_view list[] = {__VA_ARGS__}; \
    }

TARNHOLLOW_TELEMETRY_NAMES(TelemetryBrowser, "chrome", "safari", "firefox", "arc", "edge", "brave", "other");
// These texts differ from the case names: week is sent as "2-7", month as "8-30" and more as
// "31+". Searching received data for the case names finds nothing.
TARNHOLLOW_TELEMETRY_NAMES(DaysSinceInstall, "0", "1", "2-7", "8-30", "31+");
TARNHOLLOW_TELEMETRY_NAMES(SecondsOpen, "<10", "10-30", "30-60", "60-300", "300+");
TARNHOLLOW_TELEMETRY_NAMES(CrashKind, "crash", "hang", "watchdogKill");
TARNHOLLOW_TELEMETRY_NAMES(CrashPhase, "idle", "sheet", "session", "break", "ending");
TARNHOLLOW_TELEMETRY_NAMES(ExceptionType, "EXC_BAD_ACCESS", "EXC_BAD_INSTRUCTION", "EXC_ARITHMETIC", "EXC_BREAKPOINT",
                           "EXC_CRASH", "EXC_RESOURCE", "EXC_GUARD", "other", "none");
TARNHOLLOW_TELEMETRY_NAMES(ErrorArea, "sessionStart", "signIn", "update");
TARNHOLLOW_TELEMETRY_NAMES(ErrorCode, "launchFailed", "offline", "refused", "unavailable", "location", "securityCheck",
                           "other");
TARNHOLLOW_TELEMETRY_NAMES(SheetSource, "menuBar", "hotKey", "window", "reservation", "tour", "other");
TARNHOLLOW_TELEMETRY_NAMES(StartBlock, "nothingPicked", "permissionMissing", "preflightRunningTwice");
TARNHOLLOW_TELEMETRY_NAMES(ProblemKind, "reopening", "keepsClosing", "notAllowed", "notResponding", "safetyStop",
                           "pageKeptLeaving");
TARNHOLLOW_TELEMETRY_NAMES(SessionOutcome, "timeUp", "endedEarly", "quit", "cancelled");
TARNHOLLOW_TELEMETRY_NAMES(ReservationAction, "created", "changed", "removed", "restored");
TARNHOLLOW_TELEMETRY_NAMES(ReservationFiring, "started", "skipped", "snoozed");
TARNHOLLOW_TELEMETRY_NAMES(PermissionKind, "automation", "screenRecording");
TARNHOLLOW_TELEMETRY_NAMES(PermissionAnswer, "granted", "denied", "needsRestart");
TARNHOLLOW_TELEMETRY_NAMES(PermissionFrom, "tour", "sheet");
TARNHOLLOW_TELEMETRY_NAMES(TelemetryPage, "today", "schedule", "settings", "feedback", "account", "gallery", "previews",
                           "whatIsSent");
TARNHOLLOW_TELEMETRY_NAMES(ConsentFrom, "tour", "updateCard", "settings");

#undef TARNHOLLOW_TELEMETRY_NAMES

// TelemetryNames has no general definition, so an enum without its own specialisation fails this
// test and the two templates below drop out for it. That leaves such an enum to a rawValue
// overload of its own, as TelemetryEvent::Name has.
template <class E>
concept TelemetryEnum = requires {
    TelemetryNames<E>::list;
};

template <TelemetryEnum E>
constexpr std::string_view rawValue(E value) {
    // The case number is used directly as the index: ErrorCode::refused is number 2 and gives
    // "refused". There is no range check, so the value must be a declared case, not a number cast
    // from elsewhere.
    return TelemetryNames<E>::list[static_cast<std::size_t>(value)];
}

// The case whose raw text is exactly `raw`; none for any other text.
template <TelemetryEnum E>
constexpr std::optional<E> telemetryValue(std::string_view raw) {
    // Counts along with the list so that the position of the matching word can be cast back to a
    // case, the reverse of rawValue. For "2-7" the match comes at index 2, which is
    // DaysSinceInstall::week.
    std::size_t index = 0;
    for (std::string_view name : TelemetryNames<E>::list) {
        // The comparison is exact, capitals included, and the first match wins, so two cases of
        // one enum must not share a text or the later one could not be read back.
        if (name == raw) return static_cast<E>(index);
        ++index;
    }
    return std::nullopt;
}

// The family of an application bundle identifier, compared in lower case.
TelemetryBrowser telemetryBrowser(std::string_view bundleID);
// Lower bounds inclusive; not a number is `longer`.
SecondsOpen secondsOpen(double seconds);
DaysSinceInstall daysSinceInstall(std::int64_t days);
// The exception class of a Mach exception number; none gives `none`.
ExceptionType exceptionType(std::optional<std::int64_t> mach);
ProblemKind problemKind(const SessionProblem& problem);
// The case name of a tour step ("welcome", "menuBar" …).
std::string_view caseName(TourStep step);

// What a plan keeps open, counted by kind.
struct TargetCounts {
    // The counts start at 0 and are signed 64-bit like the other numbers in the events, so
    // container sizes are converted when they are added.
    std::int64_t apps = 0;
    std::int64_t windows = 0;  // browser windows, with or without chosen tabs
    std::int64_t tabs = 0;     // chosen tabs
    std::int64_t wholeBrowsers = 0;
    std::int64_t savedPages = 0;

    TargetCounts() = default;
    // Explicit, so a list of targets does not turn into counts unnoticed. A target with three
    // chosen tabs adds 1 to windows and 3 to tabs, which means the members overlap and their sum
    // is not the number of targets.
    explicit TargetCounts(const std::vector<PlanTarget>& targets);

    friend bool operator==(const TargetCounts&, const TargetCounts&) = default;
};

// The facts known when a session begins, kept apart from the event so that they can be built and
// compared alone. TelemetryEvent::SessionStarted wraps them.
struct SessionStart {
    std::int64_t plannedMinutes = 0;
    ExitMode exitMode = ExitMode::easy;
    TargetCounts counts;
    // Holds families and not bundle identifiers, so two browsers that telemetryBrowser maps to the
    // same family make one entry here.
    std::vector<TelemetryBrowser> browsers;  // each family once, in plan order
    bool fromReservation = false;
    std::int64_t allowedApps = 0;
    BackdropKind backdrop = BackdropKind::liquid;
    std::int64_t startMs = 0;

    friend bool operator==(const SessionStart&, const SessionStart&) = default;
};

// The counterpart of SessionStart for the end of a session, wrapped by
// TelemetryEvent::SessionEnded. It repeats the planned minutes and the exit mode, so an end can be
// read without finding the matching start.
struct SessionEnd {
    SessionOutcome outcome = SessionOutcome::timeUp;
    // Kept beside minutesPlanned because a session can stop before its time: 20 done of 50 planned
    // goes with an outcome such as endedEarly.
    std::int64_t minutesDone = 0;
    std::int64_t minutesPlanned = 0;
    ExitMode exitMode = ExitMode::easy;
    std::int64_t appsKeptAway = 0;
    std::int64_t pagesSentBack = 0;
    std::int64_t reopens = 0;

    friend bool operator==(const SessionEnd&, const SessionEnd&) = default;
};

// A changed setting: which one and, for the first five, its new value.
struct SettingChange {
    enum class Kind {
        exitMode,
        backdrop,
        appIcon,
        autoUpdate,
        openAtLogin,
        realPreviews,
        allowedApps,
        allowSkip,
        allowSnooze,
        headsUpLead,
        afterSleep
    };

    // The default is a kind that carries no value, so a default-built change agrees with its empty
    // value.
    Kind kind = Kind::realPreviews;
    // A plain string, so the type itself does not limit what it holds. Filling it through the
    // factories below keeps it to the word of an enum case or "true"/"false", which the rule on
    // parameter values at the top depends on.
    std::optional<std::string> value;

    // This and the next four factories pair a kind with its value, so a caller cannot combine one
    // setting's kind with another's text.
    static SettingChange exitMode(ExitMode mode) { return {Kind::exitMode, std::string(rawValue(mode))}; }
    static SettingChange backdrop(BackdropKind kind) { return {Kind::backdrop, std::string(rawValue(kind))}; }
    static SettingChange appIcon(AppIconStyle style) { return {Kind::appIcon, std::string(rawValue(style))}; }
    // Switches are stored as the words "true" and "false", since parameters are text throughout.
    static SettingChange autoUpdate(bool on) { return {Kind::autoUpdate, on ? "true" : "false"}; }
    static SettingChange openAtLogin(bool on) { return {Kind::openAtLogin, on ? "true" : "false"}; }
    // Takes any kind and leaves the value empty, so it reports that a setting changed but not what
    // it became. Kinds that have a factory above should go through that factory, or their new
    // value is lost.
    static SettingChange of(Kind kind) { return {kind, std::nullopt}; }  // the five without a value

    // "exitMode", "backdrop", … "afterSleep".
    std::string_view name() const;

    friend bool operator==(const SettingChange&, const SettingChange&) = default;
};

struct TelemetryEvent {
    // The event names, in the order of the cases.
    enum class Name {
        // The order matters twice: name() casts the index of the active alternative in Value to
        // this enum, so case n here must describe alternative n there. A new event goes at the
        // same position in both.
        appLaunched,
        appCrashed,
        errorHandled,
        recoveryRan,
        sheetOpened,
        sheetClosed,
        sessionStartBlocked,
        sessionStarted,
        sessionProblem,
        sessionBreak,
        sessionEnded,
        reservationChanged,
        reservationFired,
        tourStep,
        tourEnded,
        permissionResult,
        pageViewed,
        settingChanged,
        feedbackSent,
        consentChanged
    };
    // The size is written out, so adding an event means raising it as well as adding the name to
    // the array's definition.
    static const std::array<Name, 20> allNames;

    struct AppLaunched {
        bool atLogin = false;
        std::int64_t launchMs = 0;
        // Comparing two events compares the active alternatives, so each case struct needs its own
        // equality. Without it, comparing TelemetryEvent values would not compile.
        friend bool operator==(const AppLaunched&, const AppLaunched&) = default;
    };
    struct AppCrashed {
        CrashKind kind = CrashKind::crash;
        // Empty when the phase is not known, which leaves the key out. The exception below instead
        // has a case of its own for that, with the text "none".
        std::optional<CrashPhase> phase;
        ExceptionType exception = ExceptionType::none;
        friend bool operator==(const AppCrashed&, const AppCrashed&) = default;
    };
    struct ErrorHandled {
        ErrorArea area = ErrorArea::sessionStart;
        ErrorCode code = ErrorCode::launchFailed;
        // Stays empty for an error that concerns no browser. That differs from
        // TelemetryBrowser::other, which means a browser outside the named families.
        std::optional<TelemetryBrowser> browser;
        bool recovered = false;
        friend bool operator==(const ErrorHandled&, const ErrorHandled&) = default;
    };
    struct RecoveryRan {
        std::int64_t restored = 0;
        std::int64_t failed = 0;
        friend bool operator==(const RecoveryRan&, const RecoveryRan&) = default;
    };
    struct SheetOpened {
        SheetSource source = SheetSource::other;
        std::int64_t listMs = 0;
        friend bool operator==(const SheetOpened&, const SheetOpened&) = default;
    };
    struct SheetClosed {
        // Holds the bucket and not the seconds, so the exact time is already gone when the event
        // is built.
        SecondsOpen open = SecondsOpen::under10;
        std::int64_t picked = 0;
        friend bool operator==(const SheetClosed&, const SheetClosed&) = default;
    };
    struct SessionStartBlocked {
        StartBlock block = StartBlock::nothingPicked;
        friend bool operator==(const SessionStartBlocked&, const SessionStartBlocked&) = default;
    };
    struct SessionStarted {
        SessionStart start;
        friend bool operator==(const SessionStarted&, const SessionStarted&) = default;
    };
    // A nested struct called SessionProblem would hide the domain type of that name inside
    // TelemetryEvent, so this name differs from its case sessionProblem.
    struct SessionProblemSeen {
        ProblemKind kind = ProblemKind::reopening;
        std::optional<TelemetryBrowser> browser;
        friend bool operator==(const SessionProblemSeen&, const SessionProblemSeen&) = default;
    };
    struct SessionBreak {
        // One event type serves both ends of a break: true for its start, false for its end.
        bool started = false;
        std::int64_t breakNumber = 0;
        std::int64_t minutes = 0;
        friend bool operator==(const SessionBreak&, const SessionBreak&) = default;
    };
    struct SessionEnded {
        SessionEnd end;
        friend bool operator==(const SessionEnded&, const SessionEnded&) = default;
    };
    struct ReservationChanged {
        ReservationAction action = ReservationAction::created;
        ReservationRepeat repeats;
        ExitMode exitMode = ExitMode::easy;
        std::int64_t minutes = 0;
        friend bool operator==(const ReservationChanged&, const ReservationChanged&) = default;
    };
    struct ReservationFired {
        ReservationFiring firing = ReservationFiring::started;
        friend bool operator==(const ReservationFired&, const ReservationFired&) = default;
    };
    // The name differs from its case tourStep for a practical reason: a nested TourStep would hide
    // the enum that the step field here and lastStep in TourEnded are declared with.
    struct TourStepShown {
        TourStep step = TourStep::welcome;
        std::int64_t secondsOnPrevious = 0;
        friend bool operator==(const TourStepShown&, const TourStepShown&) = default;
    };
    struct TourEnded {
        bool finished = false;
        TourStep lastStep = TourStep::welcome;
        std::int64_t totalSeconds = 0;
        friend bool operator==(const TourEnded&, const TourEnded&) = default;
    };
    struct PermissionResult {
        PermissionKind kind = PermissionKind::automation;
        // Optional because a permission such as screen recording belongs to no single browser.
        std::optional<TelemetryBrowser> browser;
        PermissionAnswer result = PermissionAnswer::granted;
        std::int64_t secondsToAnswer = 0;
        PermissionFrom from = PermissionFrom::sheet;
        friend bool operator==(const PermissionResult&, const PermissionResult&) = default;
    };
    struct PageViewed {
        TelemetryPage page = TelemetryPage::today;
        friend bool operator==(const PageViewed&, const PageViewed&) = default;
    };
    struct SettingChanged {
        // Wrapped rather than used directly as an alternative, so SettingChange stays usable
        // without the event.
        SettingChange change;
        friend bool operator==(const SettingChanged&, const SettingChanged&) = default;
    };
    struct FeedbackSent {
        FeedbackKind kind = FeedbackKind::feedback;
        // Empty means no rating was given, which stays distinct from a rating of 0. The struct has
        // no field for the message, so what the person wrote cannot travel with this event.
        std::optional<std::int64_t> rating;
        bool diagnostics = false;
        friend bool operator==(const FeedbackSent&, const FeedbackSent&) = default;
    };
    struct ConsentChanged {
        ConsentFrom from = ConsentFrom::settings;
        friend bool operator==(const ConsentChanged&, const ConsentChanged&) = default;
    };

    // The alternatives in the order of `Name`.
    using Value = std::variant<AppLaunched, AppCrashed, ErrorHandled, RecoveryRan, SheetOpened, SheetClosed,
                               SessionStartBlocked, SessionStarted, SessionProblemSeen, SessionBreak, SessionEnded,
                               ReservationChanged, ReservationFired, TourStepShown, TourEnded, PermissionResult,
                               PageViewed, SettingChanged, FeedbackSent, ConsentChanged>;
    // Exactly one alternative is active, so an event cannot carry the fields of two cases. A
    // default-built event holds AppLaunched, the first alternative.
    Value value;

    template <class Case>
    const Case* as() const {
        // Gives null when the event is of another case, so callers test the result before using
        // it. The pointer leads into this event and is invalid once the event is destroyed or
        // given another case.
        return std::get_if<Case>(&value);
    }

    // No name is stored, so it cannot disagree with the payload. SessionStarted is alternative 7
    // counting from 0, and number 7 in Name is sessionStarted.
    Name name() const { return static_cast<Name>(value.index()); }
    // The event's own parameters; an absent optional leaves its key out.
    std::map<std::string, std::string> parameters() const;

    friend bool operator==(const TelemetryEvent&, const TelemetryEvent&) = default;
};

// "app.launched" … "consent.changed".
std::string_view rawValue(TelemetryEvent::Name name);
// Name has no TelemetryNames list, so telemetryValue does not accept it and the dotted names have
// this lookup of their own.
std::optional<TelemetryEvent::Name> telemetryEventName(std::string_view raw);

// What goes with every event: the install age bucket.
struct TelemetryContext {
    // The default bucket has the text "0", so a context that was never filled in looks the same as
    // an install on its first day.
    DaysSinceInstall daysSinceInstall = DaysSinceInstall::none;

    // Exactly "daysSinceInstall" and the bucket's text.
    std::map<std::string, std::string> parameters() const;

    friend bool operator==(const TelemetryContext&, const TelemetryContext&) = default;
};

}  // namespace tarnhollow::core
