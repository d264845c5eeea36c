// The usage-count events the core records, as typed values. Each names one
// thing that happened and carries only counts, buckets and enumerations:
// never a title, an address or anything a person typed. How an event is
// named and flattened into a `TelemetrySignal` belongs to the usage-count
// centre; the models only build events.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "TarnhollowCore/Domain/Backdrop.h"
#include "TarnhollowCore/Domain/Plan.h"
#include "TarnhollowCore/Domain/Rules.h"

namespace tarnhollow::core {

// The browser family of a bundle identifier (compared in lower case).
enum class TelemetryBrowser { chrome, safari, firefox, arc, edge, brave, other };
TelemetryBrowser telemetryBrowser(std::string_view bundleID);

// Where the start sheet was opened from.
enum class SheetSource { menuBar, hotKey, window, reservation, tour, other };

// How long the start sheet stayed open.
enum class SecondsOpen { under10, under30, under60, under300, longer };
SecondsOpen secondsOpen(double seconds);

// Why a start did not go ahead.
enum class StartBlock { nothingPicked, permissionMissing, preflightRunningTwice };

enum class SessionOutcome { timeUp, endedEarly, quit, cancelled };

enum class ProblemKind { reopening, keepsClosing, notAllowed, notResponding, safetyStop, pageKeptLeaving };
ProblemKind problemKind(const SessionProblem& problem);

enum class PermissionKind { automation, screenRecording };
enum class PermissionAnswer { granted, denied, needsRestart };
enum class PermissionFrom { tour, sheet };

enum class TelemetryPage { today, schedule, settings, feedback, account, gallery, previews, whatIsSent };

enum class ErrorArea { sessionStart };
enum class ErrorCode { launchFailed };

// What a plan keeps open, counted by kind.
struct TargetCounts {
    std::int64_t apps = 0;
    std::int64_t windows = 0;        // browser windows, with or without chosen tabs
    std::int64_t tabs = 0;           // chosen tabs
    std::int64_t wholeBrowsers = 0;
    std::int64_t savedPages = 0;

    explicit TargetCounts(const std::vector<PlanTarget>& targets);
    TargetCounts() = default;

    friend bool operator==(const TargetCounts&, const TargetCounts&) = default;
};

struct SessionStart {
    std::int64_t plannedMinutes = 0;
    ExitMode exitMode = ExitMode::easy;
    TargetCounts counts;
    std::vector<TelemetryBrowser> browsers;  // each family once, in plan order
    bool fromReservation = false;
    std::int64_t allowedApps = 0;
    BackdropKind backdrop = BackdropKind::liquid;
    std::int64_t startMs = 0;

    friend bool operator==(const SessionStart&, const SessionStart&) = default;
};

struct SessionEnd {
    SessionOutcome outcome = SessionOutcome::timeUp;
    std::int64_t minutesDone = 0;
    std::int64_t minutesPlanned = 0;
    ExitMode exitMode = ExitMode::easy;
    std::int64_t appsKeptAway = 0;
    std::int64_t pagesSentBack = 0;
    std::int64_t reopens = 0;

    friend bool operator==(const SessionEnd&, const SessionEnd&) = default;
};

struct TelemetryEvent {
    struct SheetOpened {
        SheetSource source = SheetSource::other;
        std::int64_t listMs = 0;
        friend bool operator==(const SheetOpened&, const SheetOpened&) = default;
    };
    struct SheetClosed {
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
    struct SessionProblemSeen {
        ProblemKind kind = ProblemKind::reopening;
        std::optional<TelemetryBrowser> browser;
        friend bool operator==(const SessionProblemSeen&, const SessionProblemSeen&) = default;
    };
    struct SessionBreak {
        bool started = false;
        std::int64_t breakNumber = 0;
        std::int64_t minutes = 0;
        friend bool operator==(const SessionBreak&, const SessionBreak&) = default;
    };
    struct SessionEnded {
        SessionEnd end;
        friend bool operator==(const SessionEnded&, const SessionEnded&) = default;
    };
    struct PermissionResult {
        PermissionKind kind = PermissionKind::automation;
        std::optional<TelemetryBrowser> browser;
        PermissionAnswer result = PermissionAnswer::granted;
        std::int64_t secondsToAnswer = 0;
        PermissionFrom from = PermissionFrom::sheet;
        friend bool operator==(const PermissionResult&, const PermissionResult&) = default;
    };
    struct ErrorHandled {
        ErrorArea area = ErrorArea::sessionStart;
        ErrorCode code = ErrorCode::launchFailed;
        std::optional<TelemetryBrowser> browser;
        bool recovered = false;
        friend bool operator==(const ErrorHandled&, const ErrorHandled&) = default;
    };

    struct PageViewed {
        TelemetryPage page = TelemetryPage::today;
        friend bool operator==(const PageViewed&, const PageViewed&) = default;
    };

    using Value = std::variant<SheetOpened, SheetClosed, SessionStartBlocked, SessionStarted, SessionProblemSeen,
                               SessionBreak, SessionEnded, PermissionResult, ErrorHandled, PageViewed>;
    Value value;

    template <class Case>
    const Case* as() const { return std::get_if<Case>(&value); }

    friend bool operator==(const TelemetryEvent&, const TelemetryEvent&) = default;
};

}  // namespace tarnhollow::core
