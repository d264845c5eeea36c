/*
 * Turns a session plan into a running engine session. A launch first takes the instance lock, then
 * fills in hidden tab addresses, builds the engine's configuration, prepares the engine, creates
 * the islands if there is a factory for them, and finally wires up and starts the session. The
 * lock is held across every wait: a failure on the way releases it, and success passes it to the
 * session. The conversions and the choice of screen are plain functions of their arguments, while
 * the launcher's options supply what touches the outside world.
 */
#include "TarnhollowApp/EngineLauncher.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Platform/Accessibility/Accessibility.h"
#include "Platform/Dispatch/Queue.h"
#include "TarnhollowApp/EngineSession.h"
#include "TarnhollowCore/Domain/SavedPage.h"
#include "TarnhollowEngine/Foundation/Log.h"
#include "TarnhollowEngine/Session/InstanceLock.h"

namespace tarnhollow::app {

namespace dispatch = platform::dispatch;
namespace desktop = platform::desktop;
using core::ChosenTab;
using core::LaunchError;
using core::PlanTarget;
using engine::BrowserApp;
using engine::EngineTarget;

namespace {

using LaunchResult = std::expected<std::shared_ptr<core::RunningSession>, LaunchError>;
using TabsResult = std::expected<std::vector<ChosenTab>, LaunchError>;
using ReadResult = std::expected<std::map<std::string, std::string>, std::string>;

// The table's own entry wins over the name and family the plan carries, so a known browser gets
// its proper family.
BrowserApp browserApp(const core::BrowserRef& browser) {
    if (auto known = BrowserApp::with(browser.bundleID)) return *known;
    // A browser the table does not know is driven like Chrome.
    return BrowserApp{browser.bundleID, browser.name, browser.fullName, engine::BrowserFamily::chromium};
}

engine::StartPage::Scope engineScope(core::Scope scope) {
    switch (scope) {
        case core::Scope::page: return engine::StartPage::Scope::page;
        case core::Scope::section: return engine::StartPage::Scope::section;
        case core::Scope::site: return engine::StartPage::Scope::site;
    }
    return engine::StartPage::Scope::page;
}

EngineTarget engineTarget(const PlanTarget& target) {
    if (const auto* app = target.as<PlanTarget::App>()) return EngineTarget::app(app->app.bundleID);
    if (const auto* tabs = target.as<PlanTarget::BrowserTabs>()) {
        engine::BrowserLock lock{browserApp(tabs->window.browser), tabs->window.pid, tabs->window.windowID, {}};
        for (const auto& chosen : tabs->tabs) {
            // The page keeps the tab's identifier and index beside its address and prefix, so the
            // addresses must already be filled in when this runs.
            lock.pages.push_back(
                engine::LockedPage{chosen.tab.id, chosen.tab.index, chosen.tab.url, chosen.prefix(), chosen.tab.title});
        }
        return EngineTarget::browserTab(std::move(lock));
    }
    if (const auto* window = target.as<PlanTarget::BrowserWindow>()) {
        // Names the window alone, with no list of pages, unlike the chosen tabs above.
        return EngineTarget::browserTab(engine::BrowserLock::wholeWindow(browserApp(window->window.browser),
                                                                         window->window.pid, window->window.windowID));
    }
    if (const auto* whole = target.as<PlanTarget::BrowserWhole>()) {
        // A whole browser is held like any app.
        return EngineTarget::app(whole->browser.bundleID);
    }
    // The last kind is dereferenced without a test, since the branches above have taken the
    // others. A new kind of target needs its own branch before this line.
    const auto& pages = *target.as<PlanTarget::BrowserPages>();
    std::vector<engine::StartPage> starts;
    for (const auto& page : pages.pages) {
        starts.push_back(engine::StartPage{page.url, page.prefix(), engineScope(page.scope), page.display()});
    }
    return EngineTarget::browserFront(browserApp(pages.browser), std::move(starts));
}

double area(const engine::Rect& rect) { return rect.width * rect.height; }

// The common area of two rectangles, zero when they are apart or only touch. Both sides must be
// tested before multiplying, because two negative lengths would give a positive area.
double overlap(const engine::Rect& a, const engine::Rect& b) {
    const double width = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const double height = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return width > 0 && height > 0 ? width * height : 0;
}

}  // namespace

// ---- Rules ------------------------------------------------------------------------

bool EngineLauncher::isDryRun(const char* value) { return value != nullptr && std::strcmp(value, "1") == 0; }

engine::EngineConfig EngineLauncher::configuration(const core::SessionPlan& plan, bool dryRun,
                                                   std::optional<std::string> relaunchPath) {
    engine::EngineConfig config;
    for (const auto& target : plan.targets) config.targets.push_back(engineTarget(target));
    // Becomes a set, so an identifier listed twice in the plan counts once.
    config.allowed = std::set<std::string>(plan.allowed.begin(), plan.allowed.end());
    config.dryRun = dryRun;
    config.relaunchAfterCrash = std::move(relaunchPath);
    return config;
}

std::optional<desktop::Display> EngineLauncher::screenFor(const std::vector<engine::Rect>& frames,
                                                          const std::vector<desktop::Display>& displays) {
    if (frames.empty() || displays.empty()) return std::nullopt;
    const engine::Rect* largest = &frames.front();
    for (const auto& frame : frames) {
        // Strictly larger, so among frames of equal area the first one decides.
        if (area(frame) > area(*largest)) largest = &frame;
    }
    // Frames and displays share the desktop's top-left coordinates, so no
    // conversion is needed; on equal shares the earlier display stays.
    const desktop::Display* choice = &displays.front();
    // The first display is the starting choice even with no overlap, so a frame lying outside
    // every display still gets a screen. For a frame 800 high from x 1500 to 2500, over displays
    // meeting at 1920, the shares are 420 x 800 = 336000 and 580 x 800 = 464000, and the second
    // display wins.
    double best = overlap(choice->bounds, *largest);
    for (const auto& display : displays) {
        const double share = overlap(display.bounds, *largest);
        if (share > best) {
            choice = &display;
            best = share;
        }
    }
    return *choice;
}

std::expected<std::vector<ChosenTab>, LaunchError> EngineLauncher::withAddresses(
    const std::string& browserName, std::vector<ChosenTab> tabs, const std::map<std::string, std::string>& addresses) {
    // A tab whose identifier is not in the map keeps the address it had. The check comes in a
    // second pass over all tabs, so it also catches one that was never hidden, and a single tab
    // without a web address refuses the whole list.
    for (auto& chosen : tabs) {
        if (auto found = addresses.find(chosen.tab.id); found != addresses.end())
            chosen.tab = chosen.tab.with(found->second);
    }
    for (const auto& chosen : tabs) {
        if (!core::URLText::isWeb(chosen.tab.url)) {
            return std::unexpected(
                LaunchError("A " + browserName + " tab you chose has no web page. Pick your tabs again."));
        }
    }
    return tabs;
}

// ---- The launcher ------------------------------------------------------------------

EngineLauncher::EngineLauncher(Options options) : options_(std::move(options)) {
    // Only options left empty get a default here, so a caller can replace any of these one at a
    // time.
    if (options_.lockPath.empty()) options_.lockPath = engine::InstanceLock::defaultPath();
    if (!options_.offload) {
        options_.offload = [](std::function<void()> work) { dispatch::globalPool().async(std::move(work)); };
    }
    if (!options_.dryRun) options_.dryRun = [] { return isDryRun(std::getenv("TARNHOLLOW_DRY_RUN")); };
    if (!options_.accessibilityAllowed) {
        options_.accessibilityAllowed = [this] { return platform::accessibility::isProcessTrusted(desktop()); };
    }
}

// Launching calls `shared_from_this`, which throws unless a shared pointer already owns the
// object, so launchers are made through here.
std::shared_ptr<EngineLauncher> EngineLauncher::make(Options options) {
    return std::shared_ptr<EngineLauncher>(new EngineLauncher(std::move(options)));
}

std::shared_ptr<desktop::Desktop> EngineLauncher::desktop() const {
    return options_.environment.desktop ? options_.environment.desktop : desktop::sharedDesktop();
}

std::optional<desktop::Display> EngineLauncher::targetScreen() const {
    // With no frames the answer is none and the desktop is not asked at all.
    if (targetFrames_.empty()) return std::nullopt;
    return screenFor(targetFrames_, desktop()->displays());
}

// Window and tabs are taken by value because the coroutine suspends, and a caller's references
// could end before it resumes.
core::Task<TabsResult> EngineLauncher::readAddresses(core::WindowItem window, std::vector<ChosenTab> tabs) {
    std::vector<std::string> hidden;
    for (const auto& chosen : tabs) {
        // Only tabs with hidden addresses are asked for; the others keep the address the plan
        // already has.
        if (chosen.tab.addressHidden) hidden.push_back(chosen.tab.id);
    }
    const std::string cannotRead = "Can\u2019t read " + window.browser.name +
                                   "\u2019s tabs. Allow Tarnhollow under Accessibility, or lock the whole app.";
    if (!options_.readAddresses) co_return std::unexpected(LaunchError(cannotRead));

    // The reader drives the browser through Accessibility and blocks while it
    // does, so it runs away from the main thread.
    auto reading = dispatch::withContinuation<ReadResult>([offload = options_.offload, reader = options_.readAddresses,
                                                           pid = window.pid, windowID = window.windowID,
                                                           hidden](dispatch::Continuation<ReadResult> done) {
        // The waiting coroutine resumes only through `done`, so an offload that drops its work
        // would leave the launch waiting with the lock held. A failed read resumes it as well,
        // with the error as the value.
        offload([reader, pid, windowID, hidden, done]() mutable { done.resume(reader(pid, windowID, hidden)); });
    });
    ReadResult read = co_await reading;
    if (!read) {
        // The reader's own error goes to the log, while the person gets the message that says what
        // to allow.
        engine::log("launch: " + window.browser.name + " tab addresses unreadable: " + read.error());
        co_return std::unexpected(LaunchError(cannotRead));
    }
    co_return withAddresses(window.browser.name, std::move(tabs), *read);
}

core::Task<LaunchResult> EngineLauncher::launch(core::SessionPlan plan, std::shared_ptr<core::SessionScreen> screen) {
    // Keeps the launcher alive across the waits below, even if the caller lets go of it meanwhile.
    auto self = shared_from_this();

    // Taken before any browser is read or the engine is prepared, so a launch refused because of
    // the lock has touched neither.
    auto acquired = engine::InstanceLock::acquire(options_.lockPath);
    if (!acquired) co_return std::unexpected(LaunchError(engine::sessionLockRefusal(acquired.error())));
    std::shared_ptr<engine::InstanceLock> lock = std::move(*acquired);

    for (auto& target : plan.targets) {
        const auto* tabs = target.as<PlanTarget::BrowserTabs>();
        // Targets of other kinds, and tabs whose addresses are all known, pass through unread, so
        // such a plan launches without needing the reader.
        if (!tabs || std::ranges::none_of(tabs->tabs, [](const ChosenTab& t) { return t.tab.addressHidden; })) continue;
        auto reading = readAddresses(tabs->window, tabs->tabs);
        auto read = co_await std::move(reading);
        if (!read) {
            // Released before answering, so that trying again is not refused by this attempt's own
            // lock.
            lock->release();
            co_return std::unexpected(read.error());
        }
        // `tabs` points into the target being replaced. The new value is built in full before the
        // assignment, and `tabs` must not be used after it.
        target = PlanTarget::browserTabs(tabs->window, std::move(*read));
    }
    // Has to come before the configuration is built, which converts the targets as they stand at
    // that moment.
    plan.combineBrowserPages();

    // The dry run is asked at each launch, so by default a change to the environment variable
    // counts from the next launch on.
    engine::EngineConfig config = configuration(plan, options_.dryRun(), options_.relaunchPath);
    std::shared_ptr<engine::BackdropContentFactory> content;
    // Without a backdrop source `content` stays null and is passed on that way.
    if (options_.backdrops) content = std::make_shared<BackdropFactory>(screen, options_.backdrops);
    auto preparing = engine::SessionEngine::prepare(std::move(config), content, options_.environment);
    auto prepared = co_await std::move(preparing);
    if (!prepared) {
        lock->release();
        co_return std::unexpected(LaunchError(prepared.error().message));
    }
    std::shared_ptr<engine::SessionEngine> sessionEngine = std::move(*prepared);

    // Permission is asked about only when the plan has tabs, and the answer only chooses the log
    // line; it doesn't decide whether islands are made below.
    if (plan.tabCount() > 0) {
        engine::log(options_.accessibilityAllowed() ? "session island: Accessibility allowed"
                                                    : "session island: no Accessibility, so no island");
    }
    std::shared_ptr<SessionIslands> islands;
    if (options_.islands) {
        // The islands hold this callback, so it refers to the engine weakly: it doesn't prolong
        // the engine's life, and a request that comes after its end does nothing.
        std::weak_ptr<engine::SessionEngine> weakEngine = sessionEngine;
        islands = options_.islands(screen, plan.minutes, std::string(core::label(plan.exitMode)),
                                   [weakEngine](const std::string& tabWindowID, std::int64_t page) {
                                       if (auto held = weakEngine.lock()) held->showTab(tabWindowID, page);
                                   });
    }

    auto session =
        std::make_shared<EngineSession>(sessionEngine, std::move(lock), weak_from_this(), std::move(islands));
    // Set before the start, so whatever the engine reports while starting already has a receiver.
    sessionEngine->setDelegate(session);
    sessionEngine->start();
    co_return std::shared_ptr<core::RunningSession>(std::move(session));
}

}  // namespace tarnhollow::app
