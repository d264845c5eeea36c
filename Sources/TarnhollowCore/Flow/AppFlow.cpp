/*
 * Assembles the root flow: small adapters forward its ports to the real centres, the constructor
 * builds a centre for each port the caller left empty, and `startUp` then connects the callbacks.
 * Construction and wiring are separate steps because the callbacks need a weak pointer to the
 * flow, which exists only once a shared pointer owns it. Those callbacks do not keep the flow
 * alive, and each copes with finding it gone. A centre pointer stays null when the caller supplied
 * that port, so later code tests it before use.
 */
#include "TarnhollowCore/Flow/AppFlow.h"

#include "TarnhollowCore/Domain/Copy/CopyPermissions.h"
#include "TarnhollowCore/Flow/ScheduleHost.h"

namespace tarnhollow::core {

namespace {

// The real centres behind the flow's ports.
class CenterReservations final : public FlowReservations {
public:
    explicit CenterReservations(std::shared_ptr<ReservationCenter> center) : center_(std::move(center)) {}
    bool isStarting() const override { return center_->isStarting(); }
    void reservationStarted() override { center_->reservationStarted(); }
    void reservationDidNotStart(const std::string& reason) override { center_->reservationDidNotStart(reason); }
    void evaluate() override { center_->evaluate(); }
    std::optional<std::string> badge() const override { return center_->badge(); }
    Date now() const override { return center_->now(); }
    const WallClock& wallClock() const override { return center_->wallClock(); }
    void setAllowSkip(bool allow) override { center_->setAllowSkip(allow); }
    void setAllowSnooze(bool allow) override { center_->setAllowSnooze(allow); }
    void setHeadsUpLead(HeadsUpLead lead) override { center_->setHeadsUpLead(lead); }
    void setAfterSleep(AfterSleep choice) override { center_->setAfterSleep(choice); }

private:
    std::shared_ptr<ReservationCenter> center_;
};

class CenterUpdates final : public FlowUpdates {
public:
    explicit CenterUpdates(std::shared_ptr<UpdateCenter> center) : center_(std::move(center)) {}
    bool statusItemClicked() override { return center_->statusItemClicked(); }
    void summaryClosing() override { center_->summaryClosing(); }
    void clearCheckResult() override { center_->clearFinishedCheck(); }
    bool hasService() const override { return center_->available(); }
    void checkNow() override { center_->checkNow(); }
    // Quitting is allowed with no update window, or while the window shows the relaunch; any other
    // kind of window holds it back.
    bool windowLetsQuit() const override {
        const auto window = center_->window();
        return !window || window->kind == UpdateCenter::Window::Kind::relaunching;
    }

private:
    std::shared_ptr<UpdateCenter> center_;
};

class CenterUsageCounts final : public FlowUsageCounts {
public:
    explicit CenterUsageCounts(std::shared_ptr<TelemetryCenter> center) : center_(std::move(center)) {}
    void begin(Save save) override {
        // The save callback goes in before `begin`, so that a save made while beginning already
        // has somewhere to go.
        center_->save = std::move(save);
        center_->begin();
    }
    void record(const TelemetryEvent& event) override { center_->record(event); }
    bool asked() const override { return center_->asked(); }
    void set(bool on, ConsentFrom from) override { center_->set(on, from); }
    void deleteMyData() override { center_->deleteMyData(); }
    void count(const ReportReader& reader) override { center_->count(reader); }

private:
    std::shared_ptr<TelemetryCenter> center_;
};

// The schedule page over the schedule host: the week model and the
// reservation editor the host opens beside it.
class HostSchedule final : public FlowSchedule {
public:
    // The members build on one another: the model takes the centre, and the host takes the model.
    // They are initialised in declaration order, so `center_`, `model_` and `host_` must stay
    // declared in that sequence. The adapter shares ownership of the centre because the editor's
    // source holds it only as a raw pointer.
    HostSchedule(std::shared_ptr<ReservationCenter> center, const ScheduleSources& sources)
        : center_(std::move(center))
        , model_(std::make_shared<ScheduleModel>(*center_))
        , host_(std::make_shared<ScheduleHost>(model_, editorSource(*center_, sources), sources.editorOpened)) {
        model_->isShown = false;
    }
    bool isShown() const override { return model_->isShown; }
    void setShown(bool shown) override { model_->isShown = shown; }
    void refresh() override { model_->refresh(); }
    void flush() override { host_->flush(); }
    // Clears what an earlier visit left behind (a drag, an open draft, a new draft, another week)
    // before selecting, so the selection is made on a page with nothing half edited. Passing no
    // reservation clears the selection.
    void show(const std::optional<platform::foundation::UUID>& reservation) override {
        model_->stopDragging();
        if (model_->draft()) model_->setDraft(std::nullopt);
        model_->setNewDraft(std::nullopt);
        model_->setWeekOffset(0);
        model_->setSelected(reservation);
    }
    void reserveAnApp() override { model_->reserveAnApp(); }
    // Each press closes one layer, innermost first: the editor's app picker, then the open list of
    // allowed apps, then the editor itself. The second `escape` both tests and closes, returning
    // false when its list was already closed. With no open editor the result is false, which tells
    // the caller that nothing was closed here.
    bool escape() override {
        const auto& editor = host_->editor();
        if (!editor || editor->isClosed()) return false;
        if (editor->appPickerOpen()) {
            editor->pickerEscape();
        } else if (!editor->allowPicker().escape()) {
            editor->done();
        }
        return true;
    }
    std::shared_ptr<ScheduleHost> host() const override { return host_; }

private:
    // The values are matched to the source's fields by position, so this order must follow the
    // order in which that struct declares them.
    static ReservationEditorModel::Source editorSource(ReservationCenter& center, const ScheduleSources& s) {
        return {&center,       s.openApps,  s.installedApps, s.installedVersion, s.openTabs,  s.openWindows,
                s.resolvePage, s.allowTabs, s.alwaysAllowed, s.allowableApps,    s.editAlways};
    }

    std::shared_ptr<ReservationCenter> center_;
    std::shared_ptr<ScheduleModel> model_;
    std::shared_ptr<ScheduleHost> host_;
};

}  // namespace

std::string AppFlow::Permission::status() const {
    switch (step) {
        case Step::explain: return std::string(Copy::notSetUp);
        case Step::waiting: return std::string(Copy::waiting);
        case Step::denied: return std::string(Copy::notAllowed);
        case Step::granted: return std::string(Copy::allowed);
    }
    // Reached only by a value that has no case above.
    return {};
}

std::string AppFlow::Permission::primaryLabel() const {
    switch (step) {
        case Step::explain:
        case Step::waiting: return "Continue";
        case Step::denied: return "Check again";
        // Once access is granted the label depends on where the request came from: the start
        // origin leads on to the session, any other to choosing a tab.
        case Step::granted: return origin == Origin::start ? "Start session" : "Choose a tab";
    }
    return {};
}

// `startUp` must run after the shared pointer has taken ownership; called from the constructor,
// `weak_from_this` would be empty and every callback would find no flow.
std::shared_ptr<AppFlow> AppFlow::create(Services services, Note note, Neighbours neighbours) {
    std::shared_ptr<AppFlow> flow(new AppFlow(std::move(services), std::move(note), std::move(neighbours)));
    flow->startUp();
    return flow;
}

AppFlow::AppFlow(Services services, Note note, Neighbours neighbours)
    : allowedPicker_(std::make_shared<AllowedAppsPicker>())
    , screen_(std::make_shared<SessionScreen>())
    , thumbnails_(std::make_shared<Thumbnails>())
    , services_(std::move(services))
    , neighbours_(std::move(neighbours)) {
    // An empty `note` leaves the member's own initial value in place.
    if (note) note_ = std::move(note);
    // Preferences are loaded before any centre is built, because the usage, update and reservation
    // centres are each constructed from them. The store and the scheduler are used here without a
    // check, so both must be supplied.
    chosen_ = services_.store->load();
    now_ = services_.scheduler->now();
    sheet_ = std::make_shared<StartSheetModel>(services_.scheduler);
    // The lambdas below capture this local copy rather than `this`, so they do not depend on the
    // flow's lifetime.
    auto scheduler = services_.scheduler;
    if (!neighbours_.usage) {
        telemetryCenter_ = std::make_shared<TelemetryCenter>(chosen_.telemetry, services_.telemetry,
                                                             [scheduler] { return scheduler->wallNow(); });
        neighbours_.usage = std::make_shared<CenterUsageCounts>(telemetryCenter_);
    }
    auto catalogPort = services_.catalog;
    catalog_ = std::make_unique<CatalogCache>([catalogPort] { return catalogPort->load(); },
                                              [scheduler] { return scheduler->now(); });
    if (!neighbours_.updates) {
        updateCenter_ =
            UpdateCenter::make(services_.updates, services_.scheduler, services_.wallClock, chosen_.updates);
        neighbours_.updates = std::make_shared<CenterUpdates>(updateCenter_);
    }
    if (!neighbours_.reservations) {
        reservationCenter_ = std::make_shared<ReservationCenter>(chosen_, services_.scheduler, services_.wallClock,
                                                                 services_.reservationApps);
        neighbours_.reservations = std::make_shared<CenterReservations>(reservationCenter_);
    }
    // The default schedule page needs the real reservation centre. If the caller supplies its own
    // reservations port but no schedule factory, the factory stays empty.
    if (!neighbours_.schedule && reservationCenter_) {
        // Held weakly so that the stored factory does not keep the centre alive. Once the centre
        // is gone the factory returns null, and its callers must allow for that.
        std::weak_ptr<ReservationCenter> center = reservationCenter_;
        neighbours_.schedule = [center](const ScheduleSources& sources) -> std::shared_ptr<FlowSchedule> {
            auto held = center.lock();
            return held ? std::make_shared<HostSchedule>(std::move(held), sources) : nullptr;
        };
    }
    account_ = neighbours_.account;
    sheet_->prepare(chosen_);
}

AppFlow::~AppFlow() = default;

void AppFlow::startUp() {
    std::weak_ptr<AppFlow> weak = weak_from_this();
    auto apps = services_.apps;
    // `alsoTaken` is not set, so its default applies and only the apps already allowed are left
    // out of the matches. The installed apps come straight from the app port, while the chosen
    // ones are read from and written to the flow's preferences.
    allowedPicker_->setSource(AllowedAppsPicker::Source{
        .installed = [apps] { return apps->apps(); },
        .installedVersion = [apps] { return apps->installedVersion(); },
        .allowed =
            [weak] {
                auto flow = weak.lock();
                return flow ? flow->preferences().allowed : std::vector<AllowedApp>{};
            },
        .allow =
            [weak](const AllowedApp& app) {
                if (auto flow = weak.lock()) flow->allow(app);
            },
        .disallow =
            [weak](const std::string& bundleID) {
                if (auto flow = weak.lock()) flow->disallow(bundleID);
            },
    });
    if (updateCenter_) {
        // The host and the service's events are connected before `start`, so whatever starting
        // sets off already finds both ends in place.
        updateCenter_->setHost(std::weak_ptr<UpdateHost>(weak_from_this()));
        if (services_.updates) services_.updates->setEvents(std::weak_ptr<UpdateEvents>(updateCenter_));
        updateCenter_->start();
    }
    if (reservationCenter_) reservationCenter_->setHost(std::weak_ptr<ReservationHost>(weak_from_this()));
    neighbours_.usage->begin([weak](const TelemetryPreferences& record) {
        auto flow = weak.lock();
        // Reports success when the flow is gone, since there is no record left to change;
        // otherwise the result is that of the preference change.
        return !flow || flow->changePreferences([&record](Preferences& p) { p.telemetry = record; });
    });
    if (account_) {
        account_->setClosed([weak] {
            if (auto flow = weak.lock()) flow->formClosed(WindowPage::account);
        });
        // A failed sign-in is counted with the flow's other usage events.
        account_->setRecord([weak](const TelemetryEvent& event) {
            if (auto flow = weak.lock()) flow->neighbours_.usage->record(event);
        });
    }
    // Comes last, when the centres have their host and usage counting has begun, so whatever this
    // look leads to can rely on them.
    lookAtReservations();
}

void AppFlow::countEvent(TelemetryEvent::Value event) const {
    neighbours_.usage->record(TelemetryEvent{std::move(event)});
}

// The phases from starting to ending count as a session, and the summary has a moment of its own.
// The other phases do not decide by themselves: with the sheet up, for example, the answer is
// quiet or busy according to `isQuiet`.
UpdateMoment AppFlow::updateMoment() const {
    switch (phase_) {
        case Phase::starting:
        case Phase::session:
        case Phase::onBreak:
        case Phase::ending: return UpdateMoment::session;
        case Phase::summary: return UpdateMoment::summary;
        case Phase::idle:
        case Phase::sheet:
        case Phase::permission:
        case Phase::preflight: break;
    }
    return isQuiet() ? UpdateMoment::quiet : UpdateMoment::busy;
}

void AppFlow::saveUpdates(const UpdatePreferences& preferences) {
    changePreferences([&preferences](Preferences& p) { p.updates = preferences; });
}

void AppFlow::clearForUpdate() {
    // Lives until the function returns, so it spans both dismissals.
    ReservationLook look(*this);
    // The reservation is treated as left behind only if `dismissSheet` returns true; the summary
    // is dismissed either way.
    if (dismissSheet()) reservationLeftBehind();
    dismissSummary();
}

void AppFlow::log(const std::string& line) const { note_(line); }

// A finished job may remain in its field, so having one is not enough: it counts only until it is
// done.
bool AppFlow::busy() const { return (launching_ && !launching_->isDone()) || (lifecycle_ && !lifecycle_->isDone()); }

}  // namespace tarnhollow::core
