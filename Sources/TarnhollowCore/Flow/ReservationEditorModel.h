// The model behind the schedule page's reservation editor: one reservation
// named, timed, repeated, given its apps, browser pages, also-allowed apps
// and difficulty, skipped or deleted.
//
// The editor has no save step. Every change goes through one pipeline
// (`edit`) that writes it through to the reservation center at once, with
// overlaps allowed; what the center refuses stays on screen (`attempt`) with
// a notice that says why. A new reservation lives only in `draft` until its
// first app is picked, which creates it. Done commits the name field and
// closes.
//
// The parts of the model live in ReservationEditor*.cpp: the state, access
// and pipeline (Model), notices, delete and done (Notices), day and times
// (Times), repeats (Repeats), apps and also-allowed apps (Apps), browser tabs
// and pages (Tabs), and the summary, heads-up, difficulty and skip
// (Summary). Getters recompute from the current state on each read; the
// observed fields report their reads so views redraw on change. Main thread
// only; the closures the owner installs are called synchronously.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Dispatch/Task.h"
#include "Platform/Foundation/UUID.h"
#include "TarnhollowCore/Domain/AllowedApp.h"
#include "TarnhollowCore/Domain/Reservation.h"
#include "TarnhollowCore/Domain/Rules.h"
#include "TarnhollowCore/Domain/SavedPage.h"
#include "TarnhollowCore/Domain/Targets.h"
#include "TarnhollowCore/Flow/AllowedAppsPicker.h"
#include "TarnhollowCore/Flow/ReservationCenter.h"
#include "TarnhollowCore/Flow/ScheduleModel.h"
#include "TarnhollowCore/Observable.h"
#include "TarnhollowCore/Services/Services.h"

namespace tarnhollow::core {

class ReservationEditorModel final : public Observable {
public:
    using UUID = platform::foundation::UUID;
    using PageResult = std::expected<SavedPage, LaunchError>;

    // What the editor needs of the app; the app flow builds it. Every
    // closure is called on the main thread when its value is needed.
    struct Source {
        ReservationCenter* center = nullptr;  // never null
        std::function<std::vector<ReservedApp>()> openApps;
        std::function<std::vector<ReservedApp>()> installedApps;
        std::function<std::int64_t()> installedVersion;
        std::function<std::vector<TabItem>(const ReservedApp&)> openTabs;
        std::function<std::vector<WindowItem>(const ReservedApp&)> openWindows;
        std::function<Task<PageResult>(WindowItem, TabItem)> resolvePage;
        std::function<void(const ReservedApp&)> allowTabs;
        std::function<std::vector<AllowedApp>()> alwaysAllowed;
        std::function<std::vector<AllowedApp>()> allowableApps;
        std::function<void()> editAlways;
    };

    // How far the reservation may change now: freely, only longer or
    // stricter (it starts within the hour), or not at all (it runs).
    enum class Access { open, frozen, running };
    enum class Field { name, day, start, end, repeats, app, pages, allowed, difficulty, deletion };
    enum class SaveStatus { ready, saved, notSaved };

    // The one notice under the form: an overlap or a sentence.
    struct Notice {
        std::optional<Occurrence> clash;
        std::string message;
        static Notice clashWith(Occurrence occurrence) { return {std::move(occurrence), {}}; }
        static Notice saying(std::string text) { return {std::nullopt, std::move(text)}; }
        friend bool operator==(const Notice&, const Notice&) = default;
    };
    struct Toast {
        std::string text;
        bool canUndo = false;
        friend bool operator==(const Toast&, const Toast&) = default;
    };
    struct LockBanner {
        std::string title;
        std::string detail;
        friend bool operator==(const LockBanner&, const LockBanner&) = default;
    };
    struct RepeatOption {
        enum class Kind { never, daily, weekdays, weekly, custom };
        Kind kind = Kind::never;
        std::string label;
        bool selected = false;
        const std::string& id() const { return label; }
        friend bool operator==(const RepeatOption&, const RepeatOption&) = default;
    };
    struct CustomDay {
        int weekday = 1;  // 1 Sunday ... 7 Saturday
        std::string letter;
        std::string name;
        bool on = false;
        friend bool operator==(const CustomDay&, const CustomDay&) = default;
    };
    struct AppRow {
        ReservedApp app;
        std::string detail;  // browsers: "whole", "1 tab", "3 tabs"
        bool selected = false;
        const std::string& id() const { return app.bundleID; }
        friend bool operator==(const AppRow&, const AppRow&) = default;
    };
    struct AllowedRow {
        AllowedApp app;
        bool isAlways = false;
        const std::string& id() const { return app.bundleID; }
        friend bool operator==(const AllowedRow&, const AllowedRow&) = default;
    };
    struct TabRow {
        SavedPage page;
        std::string title;
        std::string detail;
        bool on = false;
        const std::string& id() const { return page.url; }
        friend bool operator==(const TabRow&, const TabRow&) = default;
    };
    struct DifficultyChoice {
        ExitMode mode = ExitMode::easy;
        int level = 1;
        bool selected = false;
        bool enabled = false;
        friend bool operator==(const DifficultyChoice&, const DifficultyChoice&) = default;
    };

    static constexpr std::int64_t defaultSessions = 10;
    static constexpr std::int64_t newLength = 60;

    // A saved reservation, or a new one on the draft's slot (the first start
    // still offered today, else 06:00 tomorrow, when no draft is given).
    ReservationEditorModel(std::optional<Reservation> reservation, std::optional<ReservationDraft> draft,
                           Source source);
    ~ReservationEditorModel() override;

    // Installed by the owner; each called synchronously.
    std::function<void()> onClose;
    std::function<void()> onMoveOverlap;
    std::function<void(const ReservationDraft&)> onDraftMoved;

    // Observed state.
    SaveStatus status() const { return read(status_, "status"); }
    const std::optional<Notice>& notice() const { return read(notice_, "notice"); }
    const std::optional<Toast>& toast() const { return read(toast_, "toast"); }
    bool isClosed() const { return read(isClosed_, "isClosed"); }
    bool isNewReservation() const { return isNewReservation_; }
    bool isCreated() const { return read(isCreated_, "isCreated"); }
    bool appPickerOpen() const { return read(appPickerOpen_, "appPickerOpen"); }
    void setAppPickerOpen(bool open) { set(appPickerOpen_, open, "appPickerOpen"); }
    const std::optional<std::string>& browserID() const { return read(browserID_, "browserID"); }
    // Selects the edited browser and recomputes `wantsTabs` for it.
    void setBrowserID(std::optional<std::string> bundleID);
    bool wantsTabs() const { return read(wantsTabs_, "wantsTabs"); }
    const std::string& appQuery() const { return read(appQuery_, "appQuery"); }
    void setAppQuery(std::string query) { set(appQuery_, std::move(query), "appQuery"); }
    AllowedAppsPicker& allowPicker() { return allowPicker_; }
    const UUID& id() const { return id_; }
    const std::string& nameField() const { return read(nameField_, "nameField"); }
    const std::map<std::string, std::vector<SavedPage>>& pendingBrowserPages() const {
        return read(pendingBrowserPages_, "pendingBrowserPages");
    }
    std::int64_t pendingTabCount() const { return read(pendingTabCount_, "pendingTabCount"); }
    const std::map<std::string, SavedPage>& resolvedPages() const { return read(resolvedPages_, "resolvedPages"); }
    const Reservation& draft() const { return read(draft_, "draft"); }
    const std::optional<Reservation>& attempt() const { return read(attempt_, "attempt"); }
    const std::optional<Reservation>& deleted() const { return read(deleted_, "deleted"); }
    const Source& source() const { return source_; }

    // The reservation shown: the refused attempt, else the stored one, else
    // the draft.
    const Reservation& current() const;
    std::optional<Reservation> saved() const;
    bool isGone() const;
    bool isDeleted() const { return deleted().has_value(); }
    bool hasApp() const { return !current().app.bundleID.empty(); }
    bool isRepeating() const { return current().repeats.repeats(); }
    std::string appName() const { return current().app.name; }
    std::string name() const { return current().name.value_or(""); }
    std::string title() const;
    std::string kind() const;
    std::string subtitle() const;
    std::string statusText() const;
    Access access() const;
    std::optional<LockBanner> lockBanner() const;
    bool canEdit(Field field) const;
    std::string message(const EditOutcome& outcome) const;

    // Notices, toasts, delete and done.
    std::optional<std::string> noticeText() const;
    std::string clashText(const Occurrence& occurrence) const;
    void deleteReservation();
    void undoDelete();
    void dismissToast() { set(toast_, std::nullopt, "toast"); }
    void done();
    void escape();
    void typeName(std::string text) { set(nameField_, std::move(text), "nameField"); }
    void commitName();
    void setName(std::string text);
    // Settles a center's answer (also used by the schedule host for a
    // refused drag).
    void explain(const EditOutcome& outcome, const std::optional<Reservation>& keeping);

    // Day and times.
    CalendarDay day() const { return current().day; }
    std::int64_t start() const { return current().start; }
    std::int64_t end() const { return current().start + current().length; }
    std::vector<ReservedApp> pickedApps() const { return current().apps(); }
    std::string defaultName() const { return current().defaultName(); }
    const std::vector<CalendarDay>& dayOptions() const;
    std::string dayLabel(CalendarDay day) const;
    std::string dayButton() const;
    bool canStepDay() const;
    std::string dayStepperTitle() const;
    void stepDay(std::int64_t by);
    void setDay(CalendarDay day);
    std::vector<std::int64_t> startOptions() const;
    std::vector<std::int64_t> endOptions() const;
    void stepStart(std::int64_t by);
    void stepEnd(std::int64_t by);
    void setTimes(std::int64_t start, std::int64_t end);
    std::string timeLabel(std::int64_t minute) const;
    std::string timeButton(std::int64_t minute) const;
    std::optional<Occurrence> clash() const;
    void moveToNextFreeSlot();
    static ReservationDraft slotFromNow(const ReservationCenter& center);

    // Repeats.
    std::vector<RepeatOption> repeatOptions() const;
    std::string repeatSummary() const;
    void select(const RepeatOption& option);
    void setRepeat(const ReservationRepeat& rule);
    void setCustom(const CustomRepeat& rule);
    std::vector<CustomDay> customDays() const;
    void toggleWeekday(int weekday);
    void stepEveryWeeks(std::int64_t by);
    void setEndsAfterSessions(std::optional<std::int64_t> count);
    void stepSessions(std::int64_t by);
    void setEndsOn(std::optional<CalendarDay> day);
    Date customEndDate() const;
    void setCustomEndDate(Date date);

    // Apps and also-allowed apps.
    std::vector<AppRow> appRows() const;
    std::string appSearchHint() const;
    void pickFirstApp();
    void toggleApp(const std::string& bundleID);
    void removeApp(const std::string& bundleID);
    void pickApp(const std::string& bundleID);
    void pickerEscape();
    std::vector<AllowedRow> allowedRows() const;
    std::string allowedCountText() const;
    std::string noAllowedText() const;
    void allow(const AllowedApp& app);
    void disallow(const std::string& bundleID);
    void editAlways();

    // Browser tabs and pages.
    ReservedApp editingBrowser() const;
    bool isBrowser() const { return editingBrowser().isBrowser; }
    std::vector<SavedPage> browserChosenPages() const;
    bool wholeApp() const;
    void setScope(bool wholeApp);
    std::vector<WindowItem> browserWindows() const;
    std::vector<TabItem> browserTabs() const;
    std::optional<SavedPage> page(const TabItem& tab, const WindowItem& window) const;
    std::set<std::string> browserSelectedKeys() const;
    // Chained: each click waits for the one before, so clicks apply in order.
    void toggleTab(const TabItem& tab, const WindowItem& window);
    // Finishes when the latest tab click (and so every earlier one) has.
    Task<void> finishResolvingTabs();
    void togglePage(const SavedPage& page);
    void toggleTab(const std::string& address);
    bool addPage(const std::string& address);
    std::vector<TabRow> tabRows() const;
    std::string tabCountText() const;
    bool showsTabWarning() const;
    void allowBrowserTabs();
    static std::string tabKey(const TabItem& tab, const WindowItem& window);

    // Summary, heads-up, difficulty and skip.
    std::string sentence() const;
    std::string headsUpLine() const;
    std::vector<DifficultyChoice> difficultyChoices() const;
    std::string difficultyDetail() const;
    void setDifficulty(ExitMode mode);
    std::optional<std::string> difficultyForAllLabel() const;
    void useDifficultyForAll();
    bool canSkipNext() const;
    std::string skipLabel() const;
    std::string skipDetail() const;
    void skipNext();

private:
    using Change = std::function<void(Reservation&)>;
    struct Life {
        ReservationEditorModel* editor;
    };
    // The end of one tab click; later clicks wait for it.
    struct TabJob {
        bool finished = false;
        std::vector<platform::dispatch::Continuation<void>> waiters;
        void finish();
    };
    struct DayOptions {
        CalendarDay today;
        CalendarDay current;
        std::vector<CalendarDay> days;
    };

    ReservationCenter& center() const { return *source_.center; }
    const WallClock::Calendar& calendar() const { return center().calendar(); }
    const Reservation* storedCopy() const;
    ReservationText text() const;

    // The pipeline.
    bool edit(const Change& change);
    void accept();
    void refuse(std::string text);
    void keep(const std::optional<Reservation>& reservation);
    void create(const ReservedApp& app);
    void setDraft(Reservation draft);
    void setStatus(SaveStatus status) { set(status_, status, "status"); }
    void setNotice(std::optional<Notice> notice) { set(notice_, std::move(notice), "notice"); }
    void setToast(std::optional<Toast> toast) { set(toast_, std::move(toast), "toast"); }
    void setWantsTabs(bool wants) { set(wantsTabs_, wants, "wantsTabs"); }
    void setPending(const std::string& bundleID, std::optional<std::vector<SavedPage>> pages);

    std::optional<ReservedApp> offered(const std::string& bundleID) const;
    std::set<std::string> alreadyAllowed() const;
    bool setPages(const ReservedApp& browser, std::vector<SavedPage> pages);
    static Task<void> runTabToggle(std::weak_ptr<Life> life, TabItem tab, WindowItem window, ReservedApp browser,
                                   std::shared_ptr<TabJob> previous, std::shared_ptr<TabJob> job);
    static Task<void> waitFor(std::shared_ptr<TabJob> job);
    void applyTabPage(const ReservedApp& browser, const SavedPage& page);

    Source source_;
    bool isNewReservation_ = false;
    UUID id_;
    SaveStatus status_ = SaveStatus::ready;
    std::optional<Notice> notice_;
    std::optional<Toast> toast_;
    bool isClosed_ = false;
    bool isCreated_ = false;
    bool appPickerOpen_ = false;
    std::optional<std::string> browserID_;
    bool wantsTabs_ = false;
    std::string appQuery_;
    AllowedAppsPicker allowPicker_;
    std::string nameField_;
    std::map<std::string, std::vector<SavedPage>> pendingBrowserPages_;
    std::int64_t pendingTabCount_ = 0;
    std::map<std::string, SavedPage> resolvedPages_;
    std::shared_ptr<TabJob> resolvingTab_;
    Reservation draft_;
    std::optional<Reservation> attempt_;
    std::optional<Reservation> deleted_;
    mutable std::optional<DayOptions> dayOptionsCache_;
    std::shared_ptr<Life> life_;
};

}  // namespace tarnhollow::core
