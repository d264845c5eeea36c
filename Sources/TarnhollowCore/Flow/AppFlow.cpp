#include "TarnhollowCore/Flow/AppFlow.h"

#include "TarnhollowCore/Domain/Copy/CopyPermissions.h"

namespace tarnhollow::core {

namespace {

// Stand-ins for centres the app shell did not provide: nothing is reserved,
// no update card is due, counts go nowhere, no schedule page exists.
class NoReservations final : public FlowReservations {
public:
    NoReservations(std::shared_ptr<Scheduler> scheduler, WallClock wallClock)
        : scheduler_(std::move(scheduler)), wallClock_(std::move(wallClock)), now_(scheduler_->now()) {}
    bool isStarting() const override { return false; }
    void reservationStarted() override {}
    void reservationDidNotStart(const std::string&) override {}
    void evaluate() override { now_ = scheduler_->now(); }
    std::optional<std::string> badge() const override { return std::nullopt; }
    Date now() const override { return now_; }
    const WallClock& wallClock() const override { return wallClock_; }

private:
    std::shared_ptr<Scheduler> scheduler_;
    WallClock wallClock_;
    Date now_;
};

class NoUpdates final : public FlowUpdates {
public:
    bool statusItemClicked() override { return false; }
    void summaryClosing() override {}
    void clearCheckResult() override {}
    bool hasService() const override { return false; }
    void checkNow() override {}
};

class NoUsageCounts final : public FlowUsageCounts {
public:
    void begin(Save) override {}
    void record(const TelemetryEvent&) override {}
};

}  // namespace

std::string AppFlow::Permission::status() const {
    switch (step) {
        case Step::explain: return std::string(Copy::notSetUp);
        case Step::waiting: return std::string(Copy::waiting);
        case Step::denied: return std::string(Copy::notAllowed);
        case Step::granted: return std::string(Copy::allowed);
    }
    return {};
}

std::string AppFlow::Permission::primaryLabel() const {
    switch (step) {
        case Step::explain:
        case Step::waiting: return "Continue";
        case Step::denied: return "Check again";
        case Step::granted: return origin == Origin::start ? "Start session" : "Choose a tab";
    }
    return {};
}

std::shared_ptr<AppFlow> AppFlow::create(Services services, Note note, Neighbours neighbours) {
    std::shared_ptr<AppFlow> flow(new AppFlow(std::move(services), std::move(note), std::move(neighbours)));
    flow->startUp();
    return flow;
}

AppFlow::AppFlow(Services services, Note note, Neighbours neighbours)
    : allowedPicker_(std::make_shared<AllowedAppsPicker>()),
      screen_(std::make_shared<SessionScreen>()),
      thumbnails_(std::make_shared<Thumbnails>()),
      services_(std::move(services)),
      neighbours_(std::move(neighbours)) {
    if (note) note_ = std::move(note);
    chosen_ = services_.store->load();
    now_ = services_.scheduler->now();
    sheet_ = std::make_shared<StartSheetModel>(services_.scheduler);
    if (!neighbours_.usage) neighbours_.usage = std::make_shared<NoUsageCounts>();
    auto catalogPort = services_.catalog;
    auto scheduler = services_.scheduler;
    catalog_ = std::make_unique<CatalogCache>([catalogPort] { return catalogPort->load(); },
                                              [scheduler] { return scheduler->now(); });
    if (!neighbours_.updates) neighbours_.updates = std::make_shared<NoUpdates>();
    if (!neighbours_.reservations) {
        neighbours_.reservations = std::make_shared<NoReservations>(services_.scheduler, services_.wallClock);
    }
    sheet_->prepare(chosen_);
}

AppFlow::~AppFlow() = default;

void AppFlow::startUp() {
    std::weak_ptr<AppFlow> weak = weak_from_this();
    auto apps = services_.apps;
    allowedPicker_->setSource(AllowedAppsPicker::Source{
        .installed = [apps] { return apps->apps(); },
        .installedVersion = [apps] { return apps->installedVersion(); },
        .allowed = [weak] {
            auto flow = weak.lock();
            return flow ? flow->chosen_.allowed : std::vector<AllowedApp>{};
        },
        .allow = [weak](const AllowedApp& app) {
            if (auto flow = weak.lock()) {
                flow->changePreferences([&app](Preferences& p) {
                    if (std::ranges::none_of(p.allowed, [&](const AllowedApp& a) { return a.bundleID == app.bundleID; }))
                        p.allowed.push_back(app);
                });
            }
        },
        .disallow = [weak](const std::string& bundleID) {
            if (auto flow = weak.lock()) {
                flow->changePreferences([&bundleID](Preferences& p) {
                    std::erase_if(p.allowed, [&](const AllowedApp& a) { return a.bundleID == bundleID; });
                });
            }
        },
    });
    neighbours_.usage->begin([weak](const TelemetryPreferences& record) {
        if (auto flow = weak.lock()) flow->changePreferences([&record](Preferences& p) { p.telemetry = record; });
    });
    reservations().evaluate();
}

void AppFlow::record(TelemetryEvent::Value event) const { neighbours_.usage->record(TelemetryEvent{std::move(event)}); }

void AppFlow::log(const std::string& line) const { note_(line); }

bool AppFlow::busy() const {
    return (launching_ && !launching_->isDone()) || (lifecycle_ && !lifecycle_->isDone());
}

}  // namespace tarnhollow::core
