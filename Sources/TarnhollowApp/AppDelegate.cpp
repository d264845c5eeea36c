#include "TarnhollowApp/AppDelegate.h"

#include <cmath>
#include <ctime>

#include <unistd.h>

#include <fmt/format.h>

#include "Platform/Dispatch/Queue.h"
#include "Platform/Dispatch/Task.h"
#include "Platform/System/Folders.h"
#include "Platform/Views/Pointer.h"
#include "TarnhollowApp/CrashMarker.h"
#include "TarnhollowApp/CrashReports.h"
#include "TarnhollowApp/LoginLaunchProbe.h"
#include "TarnhollowApp/TestClock.h"
#include "TarnhollowApp/UpdateRehearsal.h"
#include "TarnhollowEngine/Foundation/AppInstances.h"
#include "TarnhollowEngine/Foundation/Log.h"
#include "TarnhollowEngine/Recovery/Recovery.h"
#include "TarnhollowUI/Backdrops/ImageStore.h"
#include "TarnhollowUI/Panels/InterfaceViews.h"
#include "TarnhollowUI/Panels/SurfaceWindow.h"

namespace tarnhollow::app {

namespace dispatch = platform::dispatch;
using core::AppFlow;

namespace {

// Seconds after launch at which the start sheet is drawn ahead.
constexpr double sheetPrepareDelay = 0.5;

std::int64_t monotonicNanos() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

AppDelegate::QuitDecision AppDelegate::quitPolicy(const QuitRequest& request) {
    if (request.quitting) {
        // A shutdown that hangs must not leave only SIGKILL: past the limit,
        // the next request ends the app.
        if (!request.shutdownOverdue) return {Reply::ignore, false, {}};
        return {Reply::terminateNow, false, {"quit: the shutdown hasn't finished; quitting without it"}};
    }
    if (!request.launched) return {Reply::terminateNow, false, {}};
    QuitDecision decision{Reply::terminateLater, false, {}};
    const std::string label = request.fromAnotherProcess ? "another process" : "Tarnhollow";
    decision.lines.push_back("asked to quit by " + request.sender.value_or(label));
    const std::string sender = request.sender.value_or("");
    // The update framework quits the app to install; never in the middle of
    // something.
    if (sender.starts_with("org.sparkle-project.") && !request.updateMayQuitNow) {
        decision.lines.push_back("updates: quit refused: Tarnhollow isn't quiet (phase " + request.phase + ")");
        decision.reply = Reply::cancel;
        return decision;
    }
    // Quitting from the system's settings (to apply a permission) or while
    // the previews setup waits for a grant reopens the app.
    decision.reopen = engine::AppInstances::isReopenRequest(request.sender) || request.previewsWaiting;
    return decision;
}

std::shared_ptr<AppDelegate> AppDelegate::make(Options options) {
    return std::shared_ptr<AppDelegate>(new AppDelegate(std::move(options)));
}

AppDelegate::AppDelegate(Options options) : options_(std::move(options)) {
    if (!options_.bundle) options_.bundle = &Bundle::main();
    if (!options_.makeServices) options_.makeServices = LiveServices::make;
}

void AppDelegate::showAbout() {
    const Bundle& bundle = *options_.bundle;
    const auto shortVersion = bundle.string("CFBundleShortVersionString");
    engine::log("about: Tarnhollow " + shortVersion.value_or(""));
    auto desktop = platform::desktop::sharedDesktop();
    if (!aboutPanel_) {
        aboutPanel_ = std::make_unique<ui::AboutPanel>(
            desktop, "Tarnhollow", ui::aboutVersionLine(shortVersion, bundle.string("CFBundleVersion")));
    }
    // The platform activates the app, then opens its About panel.
    (void)desktop->activate(::getpid());
    aboutPanel_->show();
}

void AppDelegate::didFinishLaunching() {
    const Bundle& bundle = *options_.bundle;
    engine::log("──────── Tarnhollow " + bundle.string("CFBundleShortVersionString").value_or("") + " started");
    engine::Recovery::recoverStaleAtLaunch();

    std::weak_ptr<AppDelegate> weak = weak_from_this();
    LiveServices made = options_.makeServices(bundle, LiveServices::Options{.terminate = [weak] {
                                                  if (auto self = weak.lock()) self->requestQuit();
                                              }});
    launcher_ = made.launcher;
    updates_ = made.updates;
    accountModel_ = made.account.model;
    accountPort_ = made.account.port;

    auto scheduler = made.services.scheduler;
    AppFlow::Neighbours neighbours;
    neighbours.account = accountPort_;
    flow_ = AppFlow::create(
        std::move(made.services), [](const std::string& line) { engine::log(line); }, std::move(neighbours));
    if (updates_) updates_->start();
    if (flow_->updates()) {
        if (auto rehearsal = UpdateRehearsal::start(bundle, flow_->updates(), *scheduler)) {
            rehearsal_ = std::move(rehearsal);
        }
    }

    // The interface root; its floating panels follow the display that shows
    // most of the session's largest target window.
    auto desktop = platform::desktop::sharedDesktop();
    // The views follow the desktop's display settings, and app icons come
    // from its installed apps.
    displaySettings_ = std::make_unique<DisplaySettingsFollower>(desktop);
    ui::IconCache::setIconSource(desktopIconSource(desktop));
    // The pointer's shape the views choose is the desktop's to show.
    platform::views::onCursorChange([weak = std::weak_ptr(desktop)](platform::views::Cursor cursor) {
        auto desk = weak.lock();
        auto shown = platform::desktop::cursorFromText(platform::views::toText(cursor));
        if (desk && shown) (void)desk->setCursor(*shown);
    });
    // What the views ask a screen reader to say goes to the desktop's.
    std::weak_ptr<platform::desktop::Desktop> speaker = desktop;
    platform::views::setAnnouncementListener([speaker](const platform::views::Announcement& said) {
        if (auto desk = speaker.lock()) (void)desk->announce(said.text, said.priority);
    });
    ui::TarnhollowInterface::Options looks{};
    looks.commands.quit = [weak] {
        if (auto self = weak.lock()) self->requestQuit();
    };
    looks.commands.about = [weak] {
        if (auto self = weak.lock()) self->showAbout();
    };
    looks.views = ui::interfaceViews(flow_, accountModel_);
    looks.windowFrames = ui::WindowFrameStore::file(platform::system::configRoot() / engine::AppFolder::name() /
                                                    "window-frames.json");
    looks.account = accountModel_;
    looks.openedInBackground = options_.openedInBackground;
    interface_ = std::make_shared<ui::TarnhollowInterface>(flow_, desktop, std::move(looks));
    std::weak_ptr<EngineLauncher> weakLauncher = launcher_;
    std::weak_ptr<platform::desktop::Desktop> weakDesktop = desktop;
    interface_->surfaces().targetScreen = [weakLauncher, weakDesktop]() -> std::optional<ui::Rect> {
        auto launcher = weakLauncher.lock();
        auto desk = weakDesktop.lock();
        if (!launcher || !desk) return std::nullopt;
        auto screen = launcher->targetScreen();
        if (!screen) return std::nullopt;
        return ui::fromDesktopFrame(screen->bounds, ui::primaryDisplayHeight(*desk));
    };

    reservationTriggers_ = std::make_unique<ReservationTriggers>(flowSignals(flow_));
    // Under memory pressure the backdrops' decoded pictures nobody drew lately go.
    memoryPressure_ = std::make_unique<dispatch::MemoryPressure>(
        dispatch::MemoryPressure::Options{.onPressure = [] { ui::ImageStore::shared().trim(); },
                                          .log = [](const std::string& line) { engine::log(line); }});
    // At rest the hidden full-screen surfaces give back their pixels too.
    std::weak_ptr<ui::TarnhollowInterface> restingInterface = interface_;
    restTrim_ = std::make_unique<RestTrim>(flow_, 5, [restingInterface](bool windowOpen) {
        if (auto root = restingInterface.lock()) root->surfaces().releaseHiddenPixels();
        RestTrim::trimNow(windowOpen);
    });
    if (auto testClock = TestClock::shared()) {
        auto signals = flowSignals(flow_);
        timers_.push_back(dispatch::RunLoop::main().every(0.25, 0.05, [testClock, signals] {
            if (testClock->reload()) signals->evaluate();
        }));
    }
    const bool atLogin = LoginLaunchProbe::isAtLogin(options_.markedAsLoginItem);
    const std::int64_t launchMs = (monotonicNanos() - options_.launchBegan) / 1'000'000;
    flow_->appLaunched(atLogin, launchMs);

    std::weak_ptr<AppFlow> weakFlow = flow_;
    // What earlier runs' crashes left becomes crash reports, and the reports
    // are read for the usage counts, off the main thread: files in the
    // reports folder are not needed to come up.
    [](std::weak_ptr<AppFlow> flow) -> dispatch::Task<void> {
        co_await dispatch::resumeOn(dispatch::globalPool());
        CrashMarker::collect();
        auto reports = CrashReportFolder::reports(platform::foundation::Date{-HUGE_VAL});
        co_await dispatch::resumeOnMain();
        auto alive = flow.lock();
        if (!alive) co_return;
        alive->countCrashReports([reports = std::move(reports)](platform::foundation::Date after) {
            std::vector<core::CrashReport> newer;
            for (const auto& report : reports) {
                if (report.date > after) newer.push_back(report);
            }
            return newer;
        });
    }(weakFlow)
                                           .detach();
    [](std::weak_ptr<AppFlow> flow) -> dispatch::Task<void> {
        auto finishing = engine::Recovery::launchRecoveryFinished();
        auto counts = co_await std::move(finishing);
        if (!counts || counts->restored + counts->failed <= 0) co_return;
        if (auto alive = flow.lock()) alive->recoveryRan(counts->restored, counts->failed);
    }(weakFlow)
                                           .detach();

    auto& loop = dispatch::RunLoop::main();
    std::weak_ptr<ui::TarnhollowInterface> weakInterface = interface_;
    timers_.push_back(loop.after(1, [weakFlow, weakInterface] {
        auto root = weakInterface.lock();
        if (!root) return;
        const auto frame = root->statusItemFrame();
        engine::log(
            std::string("menu-bar icon: visible ") + (root->statusItemVisible() ? "true" : "false") + ", frame " +
            (frame ? fmt::format("{{{{{:g}, {:g}}}, {{{:g}, {:g}}}}}", frame->x, frame->y, frame->width, frame->height)
                   : std::string("none")));
        if (auto flow = weakFlow.lock()) flow->startTourIfNeeded();
    }));
    timers_.push_back(loop.after(10, [weakFlow] {
        if (auto flow = weakFlow.lock()) flow->refreshAccount();
    }));
    // The sheet's first picture takes longer to lay out and paint than the
    // rest of a click on the item: made once the launch's own work is done,
    // before a person can reach the item.
    timers_.push_back(loop.after(sheetPrepareDelay, [weakInterface] {
        if (auto root = weakInterface.lock()) root->prepareSheet();
    }));
}

void AppDelegate::reopen() {
    if (!flow_) return;
    engine::log("reopen: showing the window");
    flow_->showWindow();
}

void AppDelegate::requestQuit(std::optional<std::string> sender, bool fromAnotherProcess) {
    QuitRequest request;
    request.quitting = quitting_;
    request.launched = static_cast<bool>(flow_);
    request.sender = std::move(sender);
    request.fromAnotherProcess = fromAnotherProcess || request.sender.has_value();
    const auto now = dispatch::RunLoop::main().now();
    request.shutdownOverdue = quitting_ && now - shutdownBegan_ >= dispatch::secondsToNanos(options_.shutdownLimit);
    if (flow_) {
        request.updateMayQuitNow = flow_->updateMayQuitNow();
        request.phase = AppFlow::nameOf(flow_->phase());
        request.previewsWaiting = flow_->previewsSetup() == AppFlow::PreviewsSetup::waiting;
    }
    const QuitDecision decision = quitPolicy(request);
    for (const auto& line : decision.lines) engine::log(line);
    switch (decision.reply) {
        case Reply::cancel:
        case Reply::ignore: return;
        case Reply::terminateNow:
            cutShort_ = quitting_;
            terminate();
            return;
        case Reply::terminateLater: break;
    }
    if (decision.reopen) engine::AppInstances::reopenAfterQuit(options_.bundle->path().string());
    shutDownThenTerminate(now);
}

void AppDelegate::desktopWentAway() {
    if (quitting_ || terminated_) return;
    engine::log("the desktop ended: quitting");
    if (!flow_) {
        terminate();
        return;
    }
    // No one is left to ask again once a shutdown hangs: it gets its limit.
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    timers_.push_back(dispatch::RunLoop::main().after(options_.shutdownLimit, [weak] {
        auto self = weak.lock();
        if (!self || self->terminated_) return;
        self->cutShort_ = true;
        self->terminate();
    }));
    shutDownThenTerminate(dispatch::RunLoop::main().now());
}

void AppDelegate::shutDownThenTerminate(dispatch::Nanos now) {
    quitting_ = true;
    shutdownBegan_ = now;
    if (options_.holdShutdown) return;
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    [](std::weak_ptr<AppDelegate> delegate, std::shared_ptr<AppFlow> flow) -> dispatch::Task<void> {
        auto shuttingDown = flow->shutdown();
        co_await std::move(shuttingDown);
        if (auto self = delegate.lock()) self->terminate();
    }(weak, flow_)
                                                                                  .detach();
}

void AppDelegate::terminate() {
    if (terminated_) return;
    terminated_ = true;
    willTerminate();
    if (options_.stopRunning) options_.stopRunning();
}

void AppDelegate::willTerminate() {
    // A downloaded version held for the quit goes in place now, before the
    // interface that promised it goes.
    if (updates_) updates_->quitting();
    if (reservationTriggers_) reservationTriggers_->tearDown();
    if (interface_) interface_->tearDown();
    aboutPanel_.reset();
    displaySettings_.reset();
    platform::views::setAnnouncementListener({});
    memoryPressure_.reset();
    for (auto& timer : timers_) timer.cancel();
    if (rehearsal_) rehearsal_->cancel();
    engine::log("Tarnhollow quit");
    engine::flushLog();
}

}  // namespace tarnhollow::app
