/*
 * Runs one engine session from the command line and prints what becomes of it. After parsing its
 * options, runOwner waits for launch-time recovery, prepares a SessionEngine for an app or a
 * Safari window, and then hands control to timers and signal handlers on the main run loop. The
 * deadline, a signal and the exit chord all go through one endSession callback, which starts
 * finish; that task waits for the engine to end and then stops the loop. The scripted events keep
 * their timers in a vector owned by runOwner, and the callbacks add to it while the loop runs.
 */
#include "DemoOwner.h"

#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "DemoScene.h"
#include "Platform/Desktop/Desktop.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Dispatch/Task.h"
#include "TarnhollowEngine/Guard/LiveBrowsers.h"
#include "TarnhollowEngine/Recovery/Recovery.h"
#include "TarnhollowEngine/Session/SessionEngine.h"

namespace tarnhollow::tools::demo {

namespace {

namespace desktop = platform::desktop;
namespace dispatch = platform::dispatch;
using dispatch::RunLoop;
using engine::SessionEngine;

// The last app event comes 27 s into a cycle, so a cycle's events have all started before the next
// one begins.
constexpr double eventCycle = 30.0;
// The break starts at 20 s and so is over at about 24 s, before the apps quit at 27 s. A longer
// break could run into that event.
constexpr double breakLength = 4.0;

// Only the watcher path has to be given; parse refuses an empty one. An unset dieAfter means that
// the process isn't killed, and browser makes runOwner replace the target named here.
struct OwnerOptions {
    std::string watcher;
    std::string target = targetApp;
    std::optional<std::string> relaunch;
    double seconds = 120;
    std::optional<double> dieAfter;
    bool dryRun = false;
    bool events = false;
    bool browser = false;
};

// Reads a length of time strictly: the whole text must be a number from 0 to 604800, which is
// seven days. "90" and "1.5" pass, while "90s", "-1" and an empty text give nullopt.
std::optional<double> seconds(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // Written as !(value >= 0) because NaN fails every comparison, so value < 0 would let it
    // through. The upper limit also turns away infinity.
    if (end == text.c_str() || *end != '\0' || !(value >= 0) || value > 7 * 86400.0) return std::nullopt;
    return value;
}

// Any unknown word, missing value or bad number makes the whole command line invalid, and runOwner
// then prints the usage. When an option is repeated, the last one wins.
std::optional<OwnerOptions> parse(const std::vector<std::string>& arguments) {
    OwnerOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        // An option that needs a value but stands last matches none of its branches, so it falls
        // to the final else and is refused like an unknown word.
        const bool hasValue = i + 1 < arguments.size();
        if (word == "--watcher" && hasValue) {
            options.watcher = arguments[++i];
        } else if (word == "--target" && hasValue) {
            options.target = arguments[++i];
        } else if (word == "--relaunch" && hasValue) {
            options.relaunch = arguments[++i];
        } else if (word == "--seconds" && hasValue) {
            auto value = seconds(arguments[++i]);
            if (!value) return std::nullopt;
            options.seconds = *value;
        } else if (word == "--die-after" && hasValue) {
            options.dieAfter = seconds(arguments[++i]);
            // Checked at once, because an empty dieAfter would otherwise look the same as an
            // option that wasn't given.
            if (!options.dieAfter) return std::nullopt;
        } else if (word == "--dry-run") {
            options.dryRun = true;
        } else if (word == "--events") {
            options.events = true;
        } else if (word == "--browser") {
            options.browser = true;
        } else {
            return std::nullopt;
        }
    }
    if (options.watcher.empty()) return std::nullopt;
    return options;
}

// Gives the origin, then the size, as in "90,90 900×640".
std::string frameText(const engine::Rect& frame) {
    return fmt::format("{},{} {}\u00D7{}", frame.x, frame.y, frame.width, frame.height);
}

// Prints every status the engine delivers (it delivers only changes).
class StatusPrinter final : public engine::SessionEngineDelegate {
public:
    // Set by runOwner once it can end a session; while it is empty, the chord is only printed.
    std::function<void()> onExitChord;

    void engineDidUpdate(SessionEngine& engine, const engine::EngineStatus& status) override {
        std::string text;
        if (status.problem) {
            // A problem may come without an app of its own, and then the text names the target.
            text = "problem: " + status.problem->text(status.problemApp.value_or(engine.targetName()));
        } else {
            text = engine.targetName() + " is held in front";
        }
        if (status.targetFrames.empty()) {
            text += "; no target window on screen";
        } else {
            text += "; target window";
            for (const auto& frame : status.targetFrames) text += " " + frameText(frame);
        }
        sayLine("status", text);
    }

    void engineExitHotKeyPressed(SessionEngine&) override {
        sayLine("status", "the emergency exit chord was pressed");
        if (onExitChord) onExitChord();
    }
};

// Looks the pid up afresh by bundle ID, since the script quits and reopens apps and an earlier pid
// may be stale. Entries marked as terminated are passed over.
std::optional<desktop::Pid> running(desktop::Desktop& desk, const std::string& bundleID) {
    for (const auto& app : desk.runningApps()) {
        if (app.bundleID == bundleID && !app.terminated) return app.pid;
    }
    return std::nullopt;
}

// A second after an event: what became of the app, and who is in front.
void reportLater(std::vector<dispatch::SourceHandle>& timers, const std::shared_ptr<desktop::Desktop>& desk,
                 std::string bundleID, std::string name) {
    // The callback runs after the caller has returned, so it owns its strings and shares the
    // desktop. The handle joins the other timers, which runOwner cancels after the loop.
    timers.push_back(RunLoop::main().after(1.0, [desk, bundleID = std::move(bundleID), name = std::move(name)] {
        std::string text;
        auto pid = running(*desk, bundleID);
        // The app can vanish between the two lookups, so a missing pid and a missing app both end
        // up as "is not running".
        auto app = pid ? desk->app(*pid) : std::nullopt;
        if (!app) {
            text = name + " is not running";
        } else {
            text = fmt::format("{} (pid {}) is {}", name, app->pid, app->hidden ? "hidden" : "visible");
        }
        if (auto front = desk->frontmostApp()) text += "; in front: " + front->name.value_or("an app");
        sayLine("demo", "\u2192 " + text);
    }));
}

// Takes its arguments by value because the task is detached: the coroutine's frame must keep the
// engine and the reason alive after endSession has returned.
dispatch::Task<void> finish(std::shared_ptr<SessionEngine> engine, std::string reason) {
    sayLine("demo", "ending the session (" + reason + ")");
    const auto stats = co_await engine->end(reason);
    sayLine("counts",
            fmt::format("apps kept away {}, of them opened during the session {}, pages sent back {}, "
                        "reopens {}",
                        stats.appsKeptAway, stats.appsOpenedDuringSession, stats.pagesSentBack, stats.reopens));
    // Stopped only after the engine has ended and the counts are printed, because runOwner returns
    // soon after the loop stops.
    RunLoop::main().stop();
}

// Detached like finish, so it also holds the engine by value.
dispatch::Task<void> takeBreak(std::shared_ptr<SessionEngine> engine) {
    if (engine->ended()) co_return;
    sayLine("demo", fmt::format("a {:.0f} s break: the backdrops go and the hidden apps come back", breakLength));
    co_await engine->pause();
    (void)co_await dispatch::sleepFor(breakLength);
    // Asked again because the session may have ended during the sleep, and an ended session must
    // not be resumed.
    if (engine->ended()) co_return;
    sayLine("demo", "the break is over");
    co_await engine->resume();
}

// The demo's scripted events, once per cycle.
void scheduleEvents(std::vector<dispatch::SourceHandle>& timers, const std::shared_ptr<SessionEngine>& engine,
                    const std::shared_ptr<desktop::Desktop>& desk, double total) {
    struct Event {
        double at;
        std::function<void()> act;
    };
    // The callbacks run after this function has returned, so they carry a pointer to the vector,
    // which must stay in place until the loop has stopped.
    auto* later = &timers;
    // Times are seconds from the start of a cycle and must stay in ascending order, because the
    // scheduling loop below stops at the first one that is too late.
    const std::vector<Event> cycle{
        {4,
         [desk, later] {
             sayLine("demo", "Calendar opens in the background");
             (void)desk->launch(calendarApp, desktop::OpenOptions{.activates = false});
             reportLater(*later, desk, calendarApp, "Calendar");
         }},
        {8,
         [desk, later] {
             sayLine("demo", "Mail comes to the front");
             if (auto pid = running(*desk, mailApp)) desk->activate(*pid);
             reportLater(*later, desk, mailApp, "Mail");
         }},
        {12,
         [desk, later] {
             sayLine("demo", "Chat opens and takes the front");
             (void)desk->launch(chatApp, desktop::OpenOptions{.activates = true});
             reportLater(*later, desk, chatApp, "Chat");
         }},
        {16,
         [desk, later] {
             sayLine("demo", "Notes quits");
             // Nothing is terminated if the app isn't running, but the report still follows and
             // shows whether it has come back a second later.
             if (auto pid = running(*desk, targetApp)) desk->terminate(*pid);
             reportLater(*later, desk, targetApp, "Notes");
         }},
        {20, [engine] { takeBreak(engine).detach(); }},
        {27,
         [desk] {
             sayLine("demo", "Calendar and Chat quit");
             // Quitting both here lets them open anew in the next cycle: Calendar, closed at 27 s,
             // opens again at 34 s.
             for (const char* bundleID : {calendarApp, chatApp}) {
                 if (auto pid = running(*desk, bundleID)) desk->terminate(*pid);
             }
         }},
    };
    for (double start = 0; start < total; start += eventCycle) {
        for (const auto& event : cycle) {
            // Events in the session's last second are left out. With a total of 120 the last cycle
            // starts at 90 and its final event at 117 is kept, as 117 < 119; with a total of 25
            // the break at 20 is kept and the event at 27 is not.
            if (start + event.at >= total - 1) break;
            // The action is copied into the timer because the cycle list is gone by the time it
            // fires. The engine is checked at that moment, since the session can end early.
            timers.push_back(RunLoop::main().after(start + event.at, [engine, act = event.act] {
                if (!engine->ended()) act();
            }));
        }
    }
}

// ---- The browser target ------------------------------------------------------------

// The person at Safari: one request to the simulated browser.
std::optional<nlohmann::json> atSafari(desktop::Desktop& desk, desktop::Pid pid, nlohmann::json request) {
    // The request is a copy, so callers pass just the action and its arguments, and the common
    // fields are filled in here.
    request["op"] = "browser";
    request["pid"] = pid;
    auto answer = desk.automate(request.dump(), 5);
    if (!answer) return std::nullopt;
    // With exceptions turned off, unreadable JSON gives a discarded value instead of throwing. On
    // such a value contains() is false, which is what the callers test before they use the window.
    return nlohmann::json::parse(*answer, nullptr, false);
}

nlohmann::json safariState(desktop::Desktop& desk, desktop::Pid pid) {
    auto answer = desk.automate(nlohmann::json{{"op", "browserState"}, {"pid", pid}}.dump(), 5);
    // No answer becomes an empty object, so that a caller asking for "windows" with a default gets
    // an empty list and simply finds nothing.
    return answer ? nlohmann::json::parse(*answer, nullptr, false) : nlohmann::json::object();
}

// Safari running with one window of the user's own; the session holds a
// window of two sites (the guard opens it).
std::optional<engine::EngineTarget> safariTarget(desktop::Desktop& desk, std::uint64_t& ownWindow) {
    // Opened in the background, so that starting Safari doesn't itself take the front.
    auto launched = desk.launch(safariApp, desktop::OpenOptions{.activates = false});
    if (!launched) return std::nullopt;
    auto own =
        atSafari(desk, launched->pid, {{"do", "open"}, {"url", "https://mail.example.net/inbox"}, {"newWindow", true}});
    if (!own || !own->contains("window")) return std::nullopt;
    // Set only on success. The browser script later uses this ID to tell the user's window from
    // the session's.
    ownWindow = (*own)["window"].get<std::uint64_t>();
    const engine::BrowserApp safari{safariApp, "Safari", "Safari", engine::BrowserFamily::safari};
    // The lock carries the user's window ID as text, and two tabs, each with its page and its
    // site. The browser script recognises the session's window by that count of two, so the two
    // places must change together.
    engine::BrowserLock lock{safari,
                             launched->pid,
                             std::to_string(ownWindow),
                             {{"1", 1, "https://docs.example.com/guide", "https://docs.example.com/", "Guide"},
                              {"2", 2, "https://notes.example.org/today", "https://notes.example.org/", "Today"}}};
    return engine::EngineTarget::browserTab(std::move(lock));
}

// The browser demo's events, once per cycle: a session tab wanders off to
// another site, then a new Safari window opens.
void scheduleBrowserEvents(std::vector<dispatch::SourceHandle>& timers, const std::shared_ptr<SessionEngine>& engine,
                           const std::shared_ptr<desktop::Desktop>& desk, std::uint64_t ownWindow, double total) {
    auto* later = &timers;
    // One lookup serves the whole script, because none of these events quits Safari. If it isn't
    // running, nothing is scheduled.
    const auto pid = running(*desk, safariApp);
    if (!pid) return;
    // The guard opens the session's window, so its ID isn't known here. It is found by elimination
    // each time: not the user's own window, and holding exactly two tabs.
    const auto sessionWindow = [desk, pid = *pid, ownWindow]() -> std::optional<nlohmann::json> {
        const auto state = safariState(*desk, pid);
        for (const auto& window : state.value("windows", nlohmann::json::array())) {
            if (window["id"] != ownWindow && window["tabs"].size() == 2) return window;
        }
        return std::nullopt;
    };
    const std::vector<std::pair<double, std::function<void()>>> cycle{
        {6,
         [desk, later, pid = *pid, sessionWindow] {
             auto window = sessionWindow();
             if (!window) return;
             sayLine("demo", "the session's first tab wanders off to https://video.example.com/watch");
             atSafari(*desk, pid,
                      {{"do", "navigate"},
                       {"window", (*window)["id"]},
                       {"tab", (*window)["tabs"][0]["id"]},
                       {"url", "https://video.example.com/watch"}});
             // Reads the browser again 1.5 s later, so the line shows where the tab is after the
             // engine has had time to react. It prints nothing if the window can't be found any
             // more.
             later->push_back(RunLoop::main().after(1.5, [sessionWindow] {
                 if (auto now = sessionWindow()) {
                     sayLine("browser", "the first tab shows " + (*now)["tabs"][0]["url"].get<std::string>());
                 }
             }));
         }},
        {12,
         [desk, later, pid = *pid] {
             sayLine("demo", "a new Safari window opens on https://shop.example.com/");
             auto opened =
                 atSafari(*desk, pid, {{"do", "open"}, {"url", "https://shop.example.com/"}, {"newWindow", true}});
             if (!opened || !opened->contains("window")) return;
             const auto id = (*opened)["window"];
             // Keeps the new window's ID to find it again among the others. A window that has been
             // closed by then matches nothing, and no line is printed.
             later->push_back(RunLoop::main().after(1.5, [desk, pid, id] {
                 const auto state = safariState(*desk, pid);
                 for (const auto& window : state.value("windows", nlohmann::json::array())) {
                     if (window["id"] == id) {
                         sayLine("browser", window["minimized"] == true ? "the new window is minimized"
                                                                        : "the new window is still open");
                     }
                 }
             }));
         }},
    };
    for (double start = 0; start < total; start += eventCycle) {
        for (const auto& [at, act] : cycle) {
            if (start + at >= total - 1) break;
            // The init-capture makes a copy of the action that outlives the local list; act is a
            // structured binding, which a plain capture didn't allow before C++20.
            timers.push_back(RunLoop::main().after(start + at, [engine, act = act] {
                if (!engine->ended()) act();
            }));
        }
    }
}

}  // namespace

// Returns 2 for a bad command line, 1 when Safari or the session can't start, and 0 after the loop
// has stopped. The callbacks refer to locals of this function, so they may run only while it is
// still waiting in the loop.
int runOwner(const std::vector<std::string>& arguments) {
    auto options = parse(arguments);
    if (!options) {
        say("usage: tarnhollow-engine-demo owner --watcher EXE [--target BUNDLE-ID] [--relaunch BUNDLE] "
            "[--seconds S] [--die-after S] [--dry-run] [--events] [--browser]\n");
        return 2;
    }
    RunLoop& loop = RunLoop::main();
    // Signal sources before any other thread starts (the desktop client's
    // reader), so that every thread keeps them blocked.
    std::function<void(std::string)> endSession;
    std::vector<dispatch::SourceHandle> sources;
    for (int signo : {SIGINT, SIGTERM}) {
        // The handler holds a reference to endSession, which is still empty here. Until it is
        // assigned below, a signal that is handled does nothing.
        sources.push_back(loop.onSignal(signo, [&endSession, signo] {
            if (endSession) endSession(signo == SIGINT ? "interrupted" : "terminated");
        }));
    }

    auto desk = desktop::sharedDesktop();
    (void)desk->registerSelf(desktop::SelfRegistration{.name = std::string("Tarnhollow (engine demo)"),
                                                       .policy = desktop::ActivationPolicy::accessory});

    // What the app does at launch: put back what an earlier session left.
    engine::Recovery::recoverStaleAtLaunch();
    // Waits for recovery to finish before a new session is prepared, so that putting back old
    // state doesn't overlap with what the new session changes.
    const auto counts = dispatch::blockOn(engine::Recovery::launchRecoveryFinished());
    if (counts && (counts->restored > 0 || counts->failed > 0)) {
        sayLine("launch",
                fmt::format("launch-time recovery put back {} record(s); {} failed", counts->restored, counts->failed));
    } else {
        sayLine("launch", "launch-time recovery: nothing left to put back");
    }

    // The engine's watcher: a link of its own to the built `tarnhollow` (the
    // process-wide link would start this demo program as the watcher).
    auto watcher = std::make_shared<engine::OwnWatcherLink>(options->watcher);
    // The real browser guard and drivers, as the app has them.
    engine::useLiveBrowsers(desk);
    auto target = engine::EngineTarget::app(options->target);
    std::uint64_t ownWindow = 0;
    if (options->browser) {
        // Also fills in ownWindow, which scheduleBrowserEvents needs further down.
        auto safari = safariTarget(*desk, ownWindow);
        if (!safari) {
            sayLine("demo", "Safari didn't start on the simulated desktop");
            return 1;
        }
        target = std::move(*safari);
    }
    // The watcher reopens the app after a crash whatever the session held.
    auto config = engine::EngineConfig::withTarget(std::move(target), {}, options->dryRun, std::nullopt,
                                                   options->relaunch);
    engine::SessionEnvironment environment{.desktop = desk, .watcher = watcher};
    auto prepared = dispatch::blockOn(SessionEngine::prepare(std::move(config), nullptr, std::move(environment)));
    if (!prepared) {
        sayLine("demo", "the session can't start: " + prepared.error().message);
        return 1;
    }
    std::shared_ptr<SessionEngine> engine = *prepared;
    auto printer = std::make_shared<StatusPrinter>();
    engine->setDelegate(printer);

    // Several triggers can come close together, such as Ctrl-C just before the time is up. The
    // first sets this flag and the rest are ignored, so finish starts only once and its reason is
    // the first one.
    bool ending = false;
    endSession = [&](std::string reason) {
        if (ending) return;
        ending = true;
        finish(engine, std::move(reason)).detach();
    };
    printer->onExitChord = [&] { endSession("emergency exit"); };

    engine->start();
    engine->setDeadline(options->seconds);
    if (options->dryRun) {
        sayLine("demo", fmt::format("dry run on {} for {:.0f} s: nothing is hidden or covered, only logged",
                                    engine->targetName(), options->seconds));
    } else {
        sayLine("demo", fmt::format("session on {} for {:.0f} s; the recovery watcher runs as pid {}",
                                    engine->targetName(), options->seconds, watcher->pid()));
    }

    std::vector<dispatch::SourceHandle> timers;
    // The engine gets the same length as its deadline, but this timer is what calls endSession and
    // so leads to the loop being stopped.
    timers.push_back(loop.after(options->seconds, [&] { endSession("time is up"); }));
    if (options->dieAfter) {
        // SIGKILL can't be caught, so neither finish nor any destructor runs, and only the
        // separate watcher process is left to restore the desktop.
        timers.push_back(loop.after(*options->dieAfter, [] {
            sayLine("demo", "SIGKILL to the session's own process: the watcher must put the desktop back");
            ::kill(::getpid(), SIGKILL);
        }));
    }
    // Without --events nothing is scripted, and --browser by itself just holds the Safari window
    // until the session ends.
    if (options->events && options->browser) {
        scheduleBrowserEvents(timers, engine, desk, ownWindow, options->seconds);
    } else if (options->events) {
        scheduleEvents(timers, engine, desk, options->seconds);
    }

    loop.run();
    // Later cycles and reports may still be pending if the session ended early, so they are
    // cancelled before the locals that some callbacks refer to go away.
    for (auto& timer : timers) timer.cancel();
    for (auto& source : sources) source.cancel();
    return 0;
}

}  // namespace tarnhollow::tools::demo
