// What the main window's today page draws: a main card (what runs or what
// comes next today), the date line, up to three more reservations later
// today, up to five on the following days of this week, and the week
// itself. A value built in one pass from the reservation center and the
// flow's session state; it keeps no reference to either.
//
// Building means building a week, so the flow keeps the last model with a
// `Key` of every input it depends on (`TodayModelCache`) and builds again only when
// the key changes: at most once a minute of the center's last look, or when
// the reservations, log, running reservation, session, break, calendar or
// finished-a-session flag change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/UUID.h"
#include "TarnhollowCore/Domain/OccurrenceLog.h"
#include "TarnhollowCore/Domain/Plan.h"
#include "TarnhollowCore/Domain/Reservation.h"
#include "TarnhollowCore/Domain/WeekSchedule.h"
#include "TarnhollowCore/Flow/ReservationCenter.h"

namespace tarnhollow::core {

struct TodayModel {
    using UUID = platform::foundation::UUID;

    static constexpr std::size_t laterShown = 3;
    static constexpr std::size_t comingUpShown = 5;

    struct RunningNow {
        std::string title;
        std::string detail;
        std::vector<std::string> appIDs;
        std::string blockedLine;
        std::string endLabel;
        bool onBreak = false;
        friend bool operator==(const RunningNow&, const RunningNow&) = default;
    };
    struct Next {
        std::string title;
        std::string inText;
        friend bool operator==(const Next&, const Next&) = default;
    };
    struct FirstRun {
        friend bool operator==(const FirstRun&, const FirstRun&) = default;
    };
    struct Nothing {
        friend bool operator==(const Nothing&, const Nothing&) = default;
    };
    struct Hero {
        std::variant<RunningNow, Next, FirstRun, Nothing> value = Nothing{};
        // "Title in 20 min" for next, "Nothing else today" for nothing.
        std::optional<std::string> headline() const;
        friend bool operator==(const Hero&, const Hero&) = default;
    };
    struct LaterRow {
        std::string id;
        std::optional<UUID> reservation;
        ReservedApp app;
        std::string time;
        std::string title;
        std::string length;
        std::string inText;
        friend bool operator==(const LaterRow&, const LaterRow&) = default;
    };
    struct ComingUpRow {
        std::string id;
        std::optional<UUID> reservation;
        ReservedApp app;
        std::string day;
        std::string time;
        std::string title;
        std::string length;
        friend bool operator==(const ComingUpRow&, const ComingUpRow&) = default;
    };

    // What the model is built from: the center, and the flow's session
    // plan while a session runs or is on a break.
    struct Inputs {
        const ReservationCenter& center;
        std::optional<SessionPlan> session;
        bool onBreak = false;
        bool finishedASession = false;
    };

    struct Key {
        std::vector<Reservation> reservations;
        OccurrenceLog log;
        std::int64_t minute = 0;
        std::optional<UUID> running;
        std::optional<SessionPlan> session;
        bool onBreak = false;
        platform::foundation::Calendar calendar;
        bool finishedASession = false;
        friend bool operator==(const Key&, const Key&) = default;
    };

    Hero hero;
    std::string dateLine;
    std::vector<LaterRow> laterToday;
    std::size_t laterMore = 0;
    std::vector<ComingUpRow> comingUp;
    WeekSchedule week;

    static TodayModel make(const Inputs& inputs, platform::foundation::Date now);
    static Key key(const Inputs& inputs);

    friend bool operator==(const TodayModel&, const TodayModel&) = default;
};

// The flow's cached today model: built again only when the key differs.
class TodayModelCache {
public:
    // Built at the center's last look (`now`), not the current time.
    const TodayModel& get(const TodayModel::Inputs& inputs);

private:
    std::optional<std::pair<TodayModel::Key, TodayModel>> cached_;
};

}  // namespace tarnhollow::core
