// The model behind the schedule page's week calendar: one week of the
// reservation center's reservations (this week, the week before or one of
// the eight ahead) with everything the grid draws from it (title, day heads,
// hour labels, the texts of every block, which blocks have begun, where today
// and the current minute lie), the selection, and the drags that draw a new
// reservation or move and resize one in quarter-hour steps.
//
// The model never reads a clock: now is the center's `now`. It watches the
// center's list, log and minute and rebuilds on a later main-loop turn, only
// while the page is shown (`isShown`), and only when the inputs of the last
// build changed. Every change of a reservation goes through the center with
// overlaps allowed; the drag's clash flag only warns. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "Platform/Foundation/UUID.h"
#include "TarnhollowCore/Domain/ReservationText.h"
#include "TarnhollowCore/Domain/WeekSchedule.h"
#include "TarnhollowCore/Flow/ChangeWatch.h"
#include "TarnhollowCore/Flow/ReservationCenter.h"
#include "TarnhollowCore/Observable.h"

namespace tarnhollow::core {

// The time slot of a reservation not yet made.
struct ReservationDraft {
    CalendarDay day;
    std::int64_t start = 0;
    std::int64_t length = 0;
    friend bool operator==(const ReservationDraft&, const ReservationDraft&) = default;
};

class ScheduleModel final : public Observable {
public:
    using UUID = platform::foundation::UUID;

    static constexpr int firstWeek = -1;
    static constexpr int lastWeek = 8;
    static constexpr std::int64_t reserveLength = 60;

    struct DayHead {
        std::string name;  // short weekday name
        std::int64_t number = 0;
        bool isToday = false;
        bool isPast = false;
        friend bool operator==(const DayHead&, const DayHead&) = default;
    };
    struct BlockText {
        std::string title;   // with "Live · " or "Missed · "
        std::string time;    // "↻ " when repeating, start–end
        std::string start;   // without a leading zero
        std::string spoken;  // the sentence read aloud
        friend bool operator==(const BlockText&, const BlockText&) = default;
    };
    // The block drawn during a drag or for the new draft.
    struct Draft {
        std::int64_t day = 0;  // column
        std::int64_t start = 0;
        std::int64_t length = 0;
        bool clashes = false;
        friend bool operator==(const Draft&, const Draft&) = default;
    };
    struct NewDraft {
        UUID id;
        ReservationDraft slot;
        friend bool operator==(const NewDraft&, const NewDraft&) = default;
    };
    // How the interface reports a press on the grid.
    struct DragStart {
        enum class Kind { create, move, resize };
        Kind kind = Kind::create;
        std::int64_t day = 0;     // create: the column
        std::int64_t minute = 0;  // create: the pointer; move: the grab minute
        std::string block;        // move and resize: the block's id
        static DragStart create(std::int64_t day, std::int64_t minute) { return {Kind::create, day, minute, {}}; }
        static DragStart move(std::string block, std::int64_t grabMinute) {
            return {Kind::move, 0, grabMinute, std::move(block)};
        }
        static DragStart resize(std::string block) { return {Kind::resize, 0, 0, std::move(block)}; }
        friend bool operator==(const DragStart&, const DragStart&) = default;
    };

    explicit ScheduleModel(ReservationCenter& center);
    ~ScheduleModel() override;

    // Observed.
    const WeekSchedule& week() const { return read(week_, "week"); }
    std::optional<UUID> selected() const { return read(selected_, "selected"); }
    const std::optional<ScheduleBlock>& selectedBlock() const { return read(selectedBlock_, "selectedBlock"); }
    const std::optional<Draft>& draft() const { return read(draft_, "draft"); }
    const std::optional<NewDraft>& newDraft() const { return read(newDraft_, "newDraft"); }
    const BlockText& draftText() const { return read(draftText_, "draftText"); }
    bool isDragging() const { return read(isDragging_, "isDragging"); }
    const std::optional<std::string>& draggedBlock() const { return read(draggedBlock_, "draggedBlock"); }
    bool isMoving() const { return read(isMoving_, "isMoving"); }
    const std::string& title() const { return read(title_, "title"); }
    const std::vector<DayHead>& dayHeads() const { return read(dayHeads_, "dayHeads"); }
    std::optional<std::int64_t> todayIndex() const { return read(todayIndex_, "todayIndex"); }
    std::int64_t nowMinute() const { return read(nowMinute_, "nowMinute"); }
    const std::map<std::string, BlockText>& texts() const { return read(texts_, "texts"); }
    const std::set<std::string>& past() const { return read(past_, "past"); }
    bool isEmpty() const { return read(isEmpty_, "isEmpty"); }
    const std::vector<std::string>& hourLabels() const { return read(hourLabels_, "hourLabels"); }

    // The shown week against this one, -1...8; writing clamps and refreshes.
    int weekOffset() const { return read(offset_, "offset"); }
    void setWeekOffset(int offset);
    void previousWeek() { setWeekOffset(offset_ - 1); }
    void nextWeek() { setWeekOffset(offset_ + 1); }
    void thisWeek() { setWeekOffset(0); }
    // "This week", "Next week", "Last week", "In 3 weeks".
    std::string weekHeading() const;
    bool canGoBack() const { return weekOffset() >= 0; }
    bool canGoForward() const { return weekOffset() < lastWeek; }
    // The minute the grid opens at: the live block's start, else 7:20.
    std::int64_t openingMinute() const;
    Date now() const { return center_.now(); }
    ReservationCenter& center() const { return center_; }

    // The page is shown: rebuilds follow the center only while it is.
    bool isShown = true;
    // Counters nothing depends on (for tests and benchmarks).
    std::int64_t clashChecks = 0;
    std::int64_t rebuilds = 0;

    // Rebuilds the week when its inputs changed.
    void refresh();
    void setSelected(std::optional<UUID> id);
    void setSelectedBlock(std::optional<ScheduleBlock> block);
    void select(const ScheduleBlock& block);
    void deselect();
    void setDraft(std::optional<Draft> draft) { set(draft_, std::move(draft), "draft"); }
    void setNewDraft(std::optional<NewDraft> draft) { set(newDraft_, std::move(draft), "newDraft"); }
    // Shows the new draft's week, or places a one-hour draft at the first
    // free whole hour at least an hour away.
    void reserveAnApp();
    void moveDraft(const ReservationDraft& slot);
    void dropDraft();

    // Drags on the grid.
    void beginDrag(const DragStart& start);
    void drag(std::int64_t toDay, std::int64_t minute);
    // The outcome of a save (or the model's own inThePast); none when
    // nothing was saved or tried.
    std::optional<EditOutcome> endDrag();
    void stopDragging();

    static BlockText text(const ScheduleBlock& block, const WeekSchedule& week, const ReservationText& text);

private:
    struct Inputs {
        std::vector<Reservation> list;
        OccurrenceLog log;
        CalendarDay week;
        std::optional<UUID> running;
        Date minute;
        friend bool operator==(const Inputs&, const Inputs&) = default;
    };
    struct Slot {
        std::int64_t day = 0;
        std::int64_t start = 0;
        std::int64_t length = 0;
        friend bool operator==(const Slot&, const Slot&) = default;
    };
    struct Create {
        std::int64_t anchor;
        std::int64_t earliest;
    };
    struct Move {
        Reservation reservation;
        std::int64_t grabMinute;
        bool movesDay;
    };
    struct Resize {
        Reservation reservation;
        std::int64_t shortest;
    };
    struct Refused {
        std::optional<UUID> reservation;
    };
    struct Gesture {
        std::variant<Create, Move, Resize, Refused> kind;
        std::int64_t grabbedDay = 0;
        Slot origin;
        Slot slot;
        std::optional<std::string> blockID;
        bool drawn = false;
        std::optional<Slot> slotTo(std::int64_t day, std::int64_t minute) const;
    };
    struct Life {
        ScheduleModel* model;
    };

    const WallClock::Calendar& calendar() const { return center_.calendar(); }
    void describe(CalendarDay today, Date now);
    void setOffsetAndRefresh(int offset);
    std::optional<std::pair<ScheduleBlock, Reservation>> editable(const std::string& blockID) const;
    void refuse(const std::string& blockID);
    void begin(std::variant<Create, Move, Resize, Refused> kind, const ScheduleBlock& block, const Reservation& r);
    void place(const Slot& slot);
    void drawNewDraft();
    void show(const Slot& slot);
    static BlockText basic(const std::string& title, std::int64_t start, std::int64_t length, CalendarDay day,
                           bool repeats, const ReservationText& text);
    std::optional<ScheduleBlock> firstBlock(const std::optional<std::string>& id) const;

    ReservationCenter& center_;
    int offset_ = 0;
    WeekSchedule week_;
    std::optional<UUID> selected_;
    std::optional<ScheduleBlock> selectedBlock_;
    std::optional<Draft> draft_;
    std::optional<NewDraft> newDraft_;
    BlockText draftText_;
    bool isDragging_ = false;
    std::optional<std::string> draggedBlock_;
    bool isMoving_ = false;
    std::string title_;
    std::vector<DayHead> dayHeads_;
    std::optional<std::int64_t> todayIndex_;
    std::int64_t nowMinute_ = 0;
    std::map<std::string, BlockText> texts_;
    std::set<std::string> past_;
    bool isEmpty_ = true;
    std::vector<std::string> hourLabels_;
    std::optional<Inputs> built_;
    std::optional<Gesture> gesture_;
    UUID draftID_;
    std::shared_ptr<Life> life_;
    std::shared_ptr<ChangeWatch> watch_;
};

}  // namespace tarnhollow::core
