/*
 * Runs a simulated desktop inside the calling process, which acts as one of its apps and also
 * scripts the person and the system. Nearly every method hands a lambda to `locked`, which runs it
 * through `State::perform`: under one mutex, exits and due timers are taken up, the model is asked
 * or changed, and what it sent out is collected. Once the mutex is released, those events go to
 * the poster, and from there to subscribers, hot-key handlers and event monitors. Callbacks hold
 * the shared `State` weakly, so one that comes after the desktop has gone does nothing.
 */
#include "DesktopSim/InProcessDesktop.h"

#include "DesktopSim/RequestHandler.h"
#include "Platform/Desktop/Protocol.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <type_traits>

#include <unistd.h>

#include "Platform/Desktop/DesktopClient.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/JSON.h"

namespace tarnhollow::desktopsim {

using desktop::Pid;

namespace dispatch = platform::dispatch;

// Shared so that loop sources, posted events and subscription handles can hold it weakly. Two
// mutexes split the state: `modelMutex` covers the host, the model, the compositor, `pending` and
// the armed timer, and `handlersMutex` covers the handler maps. No path here holds both at once,
// so there is no lock order to keep; a change that nests them would create one.
struct InProcessDesktop::State : std::enable_shared_from_this<State> {
    State(InProcessOptions& options, dispatch::RunLoop* mainLoop, DesktopModel::Clock clock)
        : host(options.placeholderExecutable)
        , model(host, std::move(clock),
                ModelSink{[this](const desktop::Notification& n) { queueNotification(n); },
                          [this](const HotKeyHold& hold) { queuePress(hold); },
                          [this](const EventDelivery& delivery) { queueEvent(delivery); }})
        , compositor(model)
        , self(::getpid())
        , poster(options.poster ? std::move(options.poster) : desktop::mainLoopPoster())
        , loop(mainLoop) {
        // Its callers are the test's own process, standing in for apps.
        model.setBelievesClaimedIdentities(true);
    }

    // The exit source watches a descriptor that belongs to `host`, so both sources are cancelled
    // here, before the members they rely on are destroyed.
    ~State() {
        exitSource.cancel();
        timerSource.cancel();
    }

    // Runs one operation on the model with exits and due timers taken up
    // first; what it sent out goes to the poster once the lock is released.
    template <typename Operation>
    auto perform(Operation&& operation) {
        // Local to this call, so that each call posts just the batch it took out of `pending`,
        // even when several threads use the desktop.
        std::vector<std::function<void()>> events;
        auto run = [&]() -> decltype(auto) {
            std::lock_guard lock(modelMutex);
            // Exits come before timers and the operation, so that neither works on an app whose
            // process has already ended.
            for (Pid pid : host.collectExited()) {
                model.processExited(pid);
            }
            model.runTimers();
            // The work at the end sits in a destructor so that it runs after the operation's
            // result has been made, without the result needing a name. It is declared after the
            // lock and so destroyed before it, which keeps all three steps under `modelMutex`.
            struct Finish {
                State& state;
                std::vector<std::function<void()>>& events;
                ~Finish() {
                    // Comes before the swap, so that what this report queues leaves with the same
                    // batch as the change that caused it.
                    state.model.reportOcclusion();
                    // `events` is still empty at this point, so the swap also leaves `pending`
                    // empty for the next operation.
                    events.swap(state.pending);
                    // Comes last because the timers just run, or the operation itself, may have
                    // changed which timer is next.
                    state.armTimer();
                }
            } finish{*this, events};
            return operation(model);
        };
        // Must run with `modelMutex` released. A poster may call its function at once, and a
        // handler that then asks the desktop something locks this mutex again, which a plain
        // `std::mutex` does not allow on the same thread.
        auto postAll = [&] {
            for (auto& event : events) {
                poster(std::move(event));
            }
        };
        // A void result can't be kept in a variable, hence the two branches. In both, events are
        // posted after the change and before the caller gets its answer, so with a poster that
        // runs functions at once the handlers have finished by the time the call returns.
        if constexpr (std::is_void_v<decltype(run())>) {
            run();
            postAll();
        } else {
            auto result = run();
            postAll();
            return result;
        }
    }

    // With `modelMutex` held: makes sure the main loop wakes for the model's
    // next timer.
    void armTimer() {
        // At most one wake-up is armed, for the earliest time known. With one armed for 5.0, a
        // next timer at 7.0 changes nothing: the wake-up at 5.0 runs `perform`, which arms 7.0. A
        // next timer at 3.0 replaces the one armed for 5.0. With a poster of the caller's own
        // there is no loop, and timers run only when some call enters `perform`.
        auto due = model.nextTimer();
        if (loop == nullptr || !due || (armedFor && *armedFor <= *due)) {
            return;
        }
        armedFor = due;
        timerSource.cancel();
        // Subtracts the loop's time from the model's due time, so both have to count from the same
        // zero, as they do with the fallback clock made in the constructor. Due at 12.5 with the
        // loop at 12.0 gives a wait of 0.5 seconds.
        double wait = *due - dispatch::nanosToSeconds(loop->now());
        timerSource = loop->after(wait, [weak = weak_from_this()] {
            if (auto state = weak.lock()) {
                {
                    // Cleared first, because a time left here would look like a wake-up still to
                    // come, and `armTimer` would then arm nothing for later timers. The block ends
                    // before `perform`, which takes the same mutex itself.
                    std::lock_guard lock(state->modelMutex);
                    state->armedFor.reset();
                }
                // The operation is empty on purpose: `perform` runs the due timers, posts what
                // they sent out and arms the next one.
                state->perform([](DesktopModel&) {});
            }
        });
    }

    // On the main loop, an app killed from outside and a timed behaviour
    // show up without anyone asking.
    void watchOnLoop() {
        // Without a loop nothing is watched, and an exit is noticed at the next call of whatever
        // kind, `update` included.
        if (loop == nullptr) {
            return;
        }
        // The source holds `State` weakly. A strong pointer would make a cycle, since `State` owns
        // the source, and the desktop would never be destroyed.
        exitSource = loop->onReadable(host.eventFD(), [weak = weak_from_this()] {
            if (auto state = weak.lock()) {
                state->perform([](DesktopModel&) {});
            }
        });
    }

    // Called by the model with `modelMutex` held: the handlers run later,
    // through the poster, never inside the model's operation.
    void queueNotification(const desktop::Notification& notification) {
        // The notification is copied into the closure, since the reference need not outlast the
        // model's call. Who receives it is decided when the closure runs, so a handler subscribed
        // in between gets it too, and one removed in between does not.
        pending.push_back([weak = weak_from_this(), notification] {
            auto state = weak.lock();
            if (!state) {
                return;
            }
            // The handlers are copied out and called with the mutex released, so that a handler
            // may itself subscribe or drop its subscription. They run in order of subscription,
            // because the ids rise and the map is sorted by them. A handler removed by an earlier
            // one in the same round is still called this once.
            std::vector<std::function<void(const desktop::Notification&)>> handlers;
            {
                std::lock_guard lock(state->handlersMutex);
                for (const auto& [id, handler] : state->subscribers) {
                    handlers.push_back(handler);
                }
            }
            for (const auto& handler : handlers) {
                handler(notification);
            }
        });
    }

    void queueEvent(const EventDelivery& delivery) {
        // A delivery with a target is for that process alone; one without is for everybody but
        // `except`. If this process is 100, a target of 200 is dropped, no target with `except`
        // 100 is dropped, and no target with `except` 200 is queued.
        if (delivery.target ? *delivery.target != self : delivery.except == self) {
            return;  // for a simulated app: nobody here to tell
        }
        pending.push_back([weak = weak_from_this(), event = delivery.event] {
            auto state = weak.lock();
            if (!state) {
                return;
            }
            state->events.deliver(event);
        });
    }

    void queuePress(const HotKeyHold& hold) {
        if (hold.owner != self) {
            return;  // held by a simulated app: nobody here to tell
        }
        // Only the id is kept, and the handler is looked up when the closure runs, so releasing
        // the key in the meantime takes back a press already queued.
        pending.push_back([weak = weak_from_this(), id = hold.id] {
            auto state = weak.lock();
            if (!state) {
                return;
            }
            std::function<void()> handler;
            {
                std::lock_guard lock(state->handlersMutex);
                auto found = state->hotKeyHandlers.find(id);
                if (found == state->hotKeyHandlers.end()) {
                    return;  // released since the press
                }
                // Copied so that the handler runs outside the mutex and may release its own
                // registration without destroying the function being run.
                handler = found->second;
            }
            if (handler) {
                handler();
            }
        });
    }

    // Not recursive: code that runs inside `perform` must not call a public method of the desktop
    // that locks again.
    std::mutex modelMutex;
    // Declared before `model`, and `model` before `compositor`, because each is built from the one
    // above. Members are initialised in this order and destroyed in reverse, so these lines can't
    // be reordered freely.
    PlaceholderHost host;
    DesktopModel model;
    Compositor compositor;
    // The id under which the desktop's app-side calls reach the model, and the one that event and
    // hot-key deliveries are compared with.
    Pid self;
    desktop::Poster poster;
    // What the model has sent out during the operation under way. The queue functions fill it with
    // `modelMutex` held, and `perform` empties it before the mutex is released.
    std::vector<std::function<void()>> pending;

    // Separate from `modelMutex`, so that finding a handler does not wait for an operation on the
    // model.
    std::mutex handlersMutex;
    std::map<std::uint64_t, std::function<void(const desktop::Notification&)>> subscribers;
    // Goes up by one for each subscriber and is not reused, so an old handle can't remove a newer
    // subscriber.
    std::uint64_t nextSubscriber = 1;
    // Keyed by the id the model gave the registration. Keys held for simulated apps have no entry
    // here.
    std::map<std::uint64_t, std::function<void()>> hotKeyHandlers;
    desktop::EventMonitors events;

    // Null when the caller brought a poster; the exit watch and the timer are then both left out.
    dispatch::RunLoop* loop;
    dispatch::SourceHandle exitSource;
    dispatch::SourceHandle timerSource;
    // The due time of the wake-up now armed, in seconds on the model's clock, or empty when none
    // is armed. It changes together with `timerSource`, under `modelMutex`.
    std::optional<double> armedFor;
};

std::shared_ptr<InProcessDesktop> makeInProcessDesktop(InProcessOptions options) {
    return std::shared_ptr<InProcessDesktop>(new InProcessDesktop(std::move(options)));
}

InProcessDesktop::InProcessDesktop(InProcessOptions options) {
    // Without a poster of its own the desktop lives on the main run loop: its
    // clock (a test's manual clock included), its timers and its events.
    dispatch::RunLoop* loop = options.poster ? nullptr : &dispatch::RunLoop::main();
    // `loop` is chosen above this point because building `State` moves the poster out of
    // `options`; a test of `options.poster` after that would no longer tell whether one was given.
    DesktopModel::Clock clock = std::move(options.clock);
    if (!clock) {
        // The loop's own time is used where there is one, so that due times and loop waits agree.
        // A reading of 2,500,000,000 nanoseconds reaches the model as 2.5 seconds.
        clock = [loop] {
            auto nanos = loop != nullptr ? loop->now() : dispatch::UptimeClock().now();
            return dispatch::nanosToSeconds(nanos);
        };
    }
    state_ = std::make_shared<State>(options, loop, std::move(clock));
    // Can't move into the constructor of `State`: until `make_shared` has finished,
    // `weak_from_this` gives an empty pointer, and the exit callback would never find its state.
    state_->watchOnLoop();
}

// Gives up the desktop's own reference to `State`. A callback that is already running holds
// another and keeps the state alive until it returns; later ones find their weak pointer empty.
InProcessDesktop::~InProcessDesktop() = default;

// The return type is deduced from the body, so this definition has to stand above the first method
// that uses it.
template <typename Operation>
auto InProcessDesktop::locked(Operation&& operation) {
    return state_->perform(std::forward<Operation>(operation));
}

std::expected<void, desktop::DesktopError> InProcessDesktop::load(const Scenario& scenario) {
    // The whole scenario is one operation, so no other call sees it half applied, and its
    // notifications go out after the last step.
    return locked([&](DesktopModel& model) { return applyScenario(model, scenario); });
}

void InProcessDesktop::update() {
    // The empty operation still does everything around it in `perform`: exits, due timers, the
    // occlusion report and posting.
    locked([](DesktopModel&) {});
}

bool InProcessDesktop::ownWindow(desktop::WindowNumber number) {
    // Takes and releases the lock by itself, so callers ask it before they enter `locked`, not
    // from inside the lambda.
    return locked([&](DesktopModel& model) { return model.windowOwner(number) == state_->self; });
}

// Workspace -----------------------------------------------------------------

std::vector<desktop::RunningApp> InProcessDesktop::runningApps() {
    return locked([](DesktopModel& model) { return model.runningApps(); });
}

desktop::RunningAppsAndFront InProcessDesktop::runningAppsAndFront() {
    // Both answers come from one operation, so the frontmost app can't have changed since the list
    // was taken.
    return locked([](DesktopModel& model) {
        return desktop::RunningAppsAndFront{model.runningApps(), model.frontmost()};
    });
}

std::optional<desktop::RunningApp> InProcessDesktop::app(Pid pid) {
    return locked([&](DesktopModel& model) { return model.app(pid); });
}

std::optional<desktop::RunningApp> InProcessDesktop::frontmostApp() {
    return locked([](DesktopModel& model) { return model.frontmost(); });
}

bool InProcessDesktop::hide(Pid pid) {
    return locked([&](DesktopModel& model) { return model.hide(pid); });
}

bool InProcessDesktop::unhide(Pid pid) {
    return locked([&](DesktopModel& model) { return model.unhide(pid); });
}

bool InProcessDesktop::activate(Pid pid) {
    return locked([&](DesktopModel& model) { return model.activate(pid, false); });
}

// Ending the calling process itself would end the tests that use this desktop.
bool InProcessDesktop::terminate(Pid pid) {
    // For the process's own id this answers false at once, without entering `perform`.
    return pid != state_->self && locked([&](DesktopModel& model) { return model.terminate(pid); });
}

bool InProcessDesktop::forceTerminate(Pid pid) {
    return pid != state_->self && locked([&](DesktopModel& model) { return model.forceTerminate(pid); });
}

std::optional<desktop::InstalledApp> InProcessDesktop::installedApp(const std::string& bundleID) {
    return locked([&](DesktopModel& model) { return model.installed(bundleID); });
}

std::vector<desktop::InstalledApp> InProcessDesktop::installedApps() {
    return locked([&](DesktopModel& model) { return model.installedApps(); });
}

std::expected<desktop::RunningApp, desktop::DesktopError> InProcessDesktop::openApplication(
    const std::string& bundlePath, const desktop::OpenOptions& options) {
    return locked([&](DesktopModel& model) { return model.open(bundlePath, options); });
}

std::expected<desktop::RunningApp, desktop::DesktopError> InProcessDesktop::registerSelf(
    const desktop::SelfRegistration& self) {
    return locked([&](DesktopModel& model) { return model.registerProcess(state_->self, self); });
}

bool InProcessDesktop::setActivationPolicy(desktop::ActivationPolicy policy) {
    return locked([&](DesktopModel& model) { return model.setPolicy(state_->self, policy); });
}

bool InProcessDesktop::setApplicationIconImage(const std::optional<std::vector<std::uint8_t>>& png) {
    return locked([&](DesktopModel& model) { return model.setAppIcon(state_->self, png); });
}

IconSource InProcessDesktop::appIcon(desktop::Pid pid) {
    return locked([&](DesktopModel& model) { return model.iconOf(pid); });
}

desktop::Subscription InProcessDesktop::subscribe(std::function<void(const desktop::Notification&)> handler) {
    std::uint64_t id = 0;
    {
        // The new subscriber may miss nothing queued but not yet run: the closure reads the map
        // only when it runs.
        std::lock_guard lock(state_->handlersMutex);
        id = state_->nextSubscriber++;
        state_->subscribers[id] = std::move(handler);
    }
    // The handle holds `State` weakly, so it may outlive the desktop; ending the subscription then
    // does nothing.
    return desktop::Subscription([weak = std::weak_ptr(state_), id] {
        if (auto state = weak.lock()) {
            std::lock_guard lock(state->handlersMutex);
            state->subscribers.erase(id);
        }
    });
}

// Window server, displays, idle time, hot keys, code signatures --------------

std::vector<desktop::WindowInfo> InProcessDesktop::windowList(const desktop::WindowListOptions& options) {
    return locked([&](DesktopModel& model) { return model.windows(options); });
}

bool InProcessDesktop::windowExists(desktop::WindowNumber number) {
    // Number 0 is answered here as no window, without asking the model.
    return number != 0 && locked([&](DesktopModel& model) { return model.windowExists(number); });
}

desktop::WindowsAndDisplays InProcessDesktop::windowsAndDisplays(const desktop::WindowListOptions& options) {
    // One operation for both, so the windows and the displays they lie on belong to the same
    // moment.
    return locked([&](DesktopModel& model) {
        return desktop::WindowsAndDisplays{model.windows(options), model.displays()};
    });
}

std::vector<desktop::Display> InProcessDesktop::displays() {
    return locked([](DesktopModel& model) { return model.displays(); });
}

std::optional<std::filesystem::path> InProcessDesktop::desktopPicture(desktop::DisplayID display) {
    return locked([display](DesktopModel& model) { return model.displayPicture(display); });
}

bool InProcessDesktop::mainDisplayAsleep() {
    return locked([](DesktopModel& model) { return model.mainDisplayAsleep(); });
}

double InProcessDesktop::secondsSinceLastEvent(desktop::InputKind kind) {
    return locked([&](DesktopModel& model) { return model.idleSeconds(kind); });
}

std::vector<double> InProcessDesktop::secondsSinceLastEvents(const std::vector<desktop::InputKind>& kinds) {
    return locked([&](DesktopModel& model) {
        std::vector<double> seconds;
        // The answers keep the order of `kinds`, one for each entry: three kinds give three
        // numbers, a kind named twice is answered twice, and an empty list gives an empty one.
        seconds.reserve(kinds.size());
        for (auto kind : kinds) seconds.push_back(model.idleSeconds(kind));
        return seconds;
    });
}

desktop::HotKeyRegistration InProcessDesktop::registerHotKey(const desktop::HotKeyChord& chord, const std::string& name,
                                                             std::function<void()> onPress) {
    // The model decides first, because the handler is stored under the id it gives. A refused
    // chord stores nothing, and its registration carries the status with no release function.
    auto result = locked([&](DesktopModel& model) { return model.registerHotKey(state_->self, 0, chord, name); });
    if (result.status != desktop::hotKeyStatus::ok) {
        return desktop::HotKeyRegistration(result.status, nullptr);
    }
    {
        std::lock_guard lock(state_->handlersMutex);
        state_->hotKeyHandlers[result.id] = std::move(onPress);
    }
    return desktop::HotKeyRegistration(desktop::hotKeyStatus::ok, [weak = std::weak_ptr(state_), id = result.id] {
        auto state = weak.lock();
        if (!state) {
            return;
        }
        {
            // The handler goes first, so that a press still waiting in the poster finds nothing to
            // call. This block ends before the model's mutex is taken, which keeps the two from
            // being held together.
            std::lock_guard lock(state->handlersMutex);
            state->hotKeyHandlers.erase(id);
        }
        // Locks directly instead of going through `perform`, so no exits or timers are handled
        // here, and whatever the model queues waits in `pending` for the next operation. `state`
        // is declared before the lock, so the mutex is released before what may be the last
        // reference goes.
        std::lock_guard lock(state->modelMutex);
        state->model.unregisterHotKey(id, state->self);
    });
}

bool InProcessDesktop::isAppleSigned(Pid pid) {
    return locked([&](DesktopModel& model) { return model.isAppleSigned(pid); });
}

// Own windows ---------------------------------------------------------------

std::optional<desktop::WindowNumber> InProcessDesktop::createWindow(const desktop::NewWindow& newWindow) {
    // Whatever the caller asked for, an own window starts off screen and is shown by a later
    // `orderFront`. `openWindow`, which makes windows for simulated apps, passes `onScreen` on as
    // given.
    auto orderedOut = newWindow;
    orderedOut.onScreen = false;
    return locked([&](DesktopModel& model) { return model.createWindow(state_->self, orderedOut); });
}

bool InProcessDesktop::setFrame(desktop::WindowNumber number, const desktop::Rect& frame) {
    return ownWindow(number) && locked([&](DesktopModel& model) { return model.setFrame(number, frame); });
}

bool InProcessDesktop::setLevel(desktop::WindowNumber number, desktop::Level level) {
    return ownWindow(number) && locked([&](DesktopModel& model) { return model.setLevel(number, level); });
}

bool InProcessDesktop::orderFront(desktop::WindowNumber number) {
    return ownWindow(number) && locked([&](DesktopModel& model) { return model.orderFront(number); });
}

bool InProcessDesktop::orderOut(desktop::WindowNumber number) {
    return ownWindow(number) && locked([&](DesktopModel& model) { return model.orderOut(number); });
}

bool InProcessDesktop::minimize(desktop::WindowNumber number) {
    return ownWindow(number) && locked([&](DesktopModel& model) { return model.minimize(number); });
}

bool InProcessDesktop::closeWindow(desktop::WindowNumber number) {
    return ownWindow(number) && locked([&](DesktopModel& model) { return model.closeWindow(number); });
}

bool InProcessDesktop::isVisible(desktop::WindowNumber number) {
    return locked([&](DesktopModel& model) { return model.isVisible(number); });
}

bool InProcessDesktop::setStyle(desktop::WindowNumber number, const desktop::WindowStyle& style) {
    return ownWindow(number) && locked([&](DesktopModel& model) { return model.setStyle(number, style); });
}

bool InProcessDesktop::setAlpha(desktop::WindowNumber number, double alpha) {
    return ownWindow(number) && locked([&](DesktopModel& model) { return model.setAlpha(number, alpha); });
}

bool InProcessDesktop::makeKey(desktop::WindowNumber number) {
    // No `ownWindow` check here: the process id goes along with the number, and the model's answer
    // is returned.
    return locked([&](DesktopModel& model) { return model.makeKey(state_->self, number); });
}

std::optional<desktop::WindowNumber> InProcessDesktop::keyWindow() {
    return locked([&](DesktopModel& model) -> std::optional<desktop::WindowNumber> {
        // A key window that belongs to another process is reported as none, so the caller learns
        // only about its own.
        auto key = model.keyWindow();
        if (!key || model.windowOwner(*key) != state_->self) return std::nullopt;
        return key;
    });
}

// The desktop reads the buffer's memory directly; the image holds the buffer
// alive for as long as the compositor shows it.
std::expected<void, desktop::DesktopError> InProcessDesktop::attachPixels(
    desktop::WindowNumber number, std::shared_ptr<desktop::PixelBuffer> buffer) {
    if (!buffer) return std::unexpected(desktop::DesktopError{"no pixel buffer"});
    if (!ownWindow(number)) return std::unexpected(desktop::DesktopError{"no own window " + std::to_string(number)});
    const auto& held = *buffer;
    // The last argument is a release function with an empty body; what counts is its capture,
    // which holds a reference to the buffer. The `const_cast` is there because `wrap` is given a
    // mutable pointer while the buffer is held as const.
    auto image = graphics::Image::wrap(const_cast<std::uint8_t*>(held.data()), held.width(), held.height(),
                                       held.stride(), 1, [keep = buffer] {});
    return locked([&](DesktopModel&) { return state_->compositor.setContent(number, image); });
}

bool InProcessDesktop::damage(desktop::WindowNumber number, const std::vector<desktop::Rect>& rects) {
    // Only checks the request and stores nothing, since the compositor reads the buffer's memory
    // itself. A list of 257 rectangles, a width of -1 or a NaN coordinate gives false; an empty
    // list for an own window gives true.
    if (!ownWindow(number) || rects.size() > 256) return false;
    return std::ranges::all_of(rects, [](const desktop::Rect& r) {
        return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height) &&
               r.width >= 0 && r.height >= 0;
    });
}

bool InProcessDesktop::setMaterials(desktop::WindowNumber number,
                                    const std::vector<desktop::MaterialRegion>& regions) {
    return ownWindow(number) && locked([&](DesktopModel& model) { return model.setMaterials(number, regions); });
}

std::optional<desktop::WindowNumber> InProcessDesktop::addStatusItem(double width) {
    return locked([&](DesktopModel& model) { return model.addStatusItem(state_->self, width); });
}

bool InProcessDesktop::setStatusItemWidth(desktop::WindowNumber item, double width) {
    return ownWindow(item) && locked([&](DesktopModel& model) { return model.setStatusItemWidth(item, width); });
}

std::expected<std::uint64_t, desktop::DesktopError> InProcessDesktop::popUpMenu(const desktop::Menu& menu,
                                                                                const desktop::Rect& under) {
    return locked([&](DesktopModel& model) { return model.popUpMenu(state_->self, menu, under); });
}

bool InProcessDesktop::closeMenu(std::uint64_t menu) {
    return locked([&](DesktopModel& model) { return model.closeMenu(state_->self, menu); });
}

std::expected<std::uint64_t, desktop::DesktopError> InProcessDesktop::setMainMenu(const desktop::Menu& menu) {
    return locked([&](DesktopModel& model) { return model.setMainMenu(state_->self, menu); });
}

std::vector<DesktopModel::MenuBarTitle> InProcessDesktop::menuBarTitles() {
    return locked([&](DesktopModel& model) { return model.menuBarTitles(); });
}

std::expected<std::uint64_t, desktop::DesktopError> InProcessDesktop::beginOpenPanel(
    const desktop::OpenPanelOptions& options) {
    return locked([&](DesktopModel& model) { return model.beginOpenPanel(state_->self, options); });
}

desktop::Subscription InProcessDesktop::subscribeEvents(std::function<void(const desktop::DesktopEvent&)> handler) {
    // Handlers and monitors are both kept by `events` and removed by id through the same `remove`;
    // `queueEvent` delivers to them from the poster.
    auto id = state_->events.addHandler(std::move(handler));
    return desktop::Subscription([weak = std::weak_ptr(state_), id] {
        if (auto state = weak.lock()) state->events.remove(id);
    });
}

desktop::Subscription InProcessDesktop::addLocalMonitor(desktop::EventMask mask, desktop::LocalMonitor monitor) {
    auto id = state_->events.addMonitor(mask, std::move(monitor));
    return desktop::Subscription([weak = std::weak_ptr(state_), id] {
        if (auto state = weak.lock()) state->events.remove(id);
    });
}

desktop::Point InProcessDesktop::mouseLocation() {
    return locked([](DesktopModel& model) { return model.mouseLocation(); });
}

std::uint64_t InProcessDesktop::modifierFlags() {
    return locked([](DesktopModel& model) { return model.modifierFlags(); });
}

bool InProcessDesktop::setCursor(desktop::Cursor cursor) {
    return locked([&](DesktopModel& model) {
        // The model's call gives no answer of its own to pass on, so the lambda returns true for
        // the caller.
        model.setCursor(state_->self, cursor);
        return true;
    });
}

desktop::DesktopSettings InProcessDesktop::settings() {
    return locked([](DesktopModel& model) { return model.settings(); });
}

void InProcessDesktop::setSystemTexts(std::optional<std::filesystem::path> folder, std::vector<std::string> languages) {
    locked([&](DesktopModel& model) {
        model.setSystemTexts({.folder = std::move(folder), .languages = std::move(languages)});
    });
}

std::optional<std::filesystem::path> InProcessDesktop::systemTextsFolder() {
    return locked([](DesktopModel& model) { return model.systemTexts().folder; });
}

std::optional<std::string> InProcessDesktop::clipboardText() {
    return locked([](DesktopModel& model) { return model.clipboardText(); });
}

bool InProcessDesktop::setClipboardText(const std::string& text) {
    locked([&](DesktopModel& model) { model.setClipboardText(text); });
    return true;
}

bool InProcessDesktop::announce(const std::string& text, int priority) {
    locked([&](DesktopModel& model) { model.announce(state_->self, text, priority); });
    return true;
}

bool InProcessDesktop::publishAccessibility(desktop::WindowNumber window, const std::string& tree) {
    // Null stands for no tree, and an empty text reaches the model that way. A text that can't be
    // parsed also ends up null but is refused below, as is the literal text `null`. So "" is
    // passed on, while "{" and "null" both return false.
    nlohmann::json parsed = nullptr;
    if (!tree.empty()) {
        parsed = platform::foundation::json::parse(tree).value_or(nlohmann::json());
        if (parsed.is_null()) return false;
    }
    return locked([&](DesktopModel& model) { return model.publishAccessibility(state_->self, window, parsed); });
}

std::expected<std::string, desktop::DesktopError> InProcessDesktop::readAccessibility(Pid pid) {
    auto tree = locked([&](DesktopModel& model) { return model.readAccessibility(state_->self, pid); });
    if (!tree) return std::unexpected(tree.error());
    // The tree is turned into text after the lock is released, from the result `locked` returned.
    return tree->dump();
}

std::expected<void, desktop::DesktopError> InProcessDesktop::pressAccessibility(Pid pid,
                                                                                const std::string& identifier) {
    return locked([&](DesktopModel& model) { return model.pressAccessibility(state_->self, pid, identifier); });
}

desktop::PermissionState InProcessDesktop::permission(desktop::Permission kind) {
    return locked([&](DesktopModel& model) { return model.permission(state_->self, kind); });
}

desktop::PermissionState InProcessDesktop::requestPermission(desktop::Permission kind) {
    return locked([&](DesktopModel& model) { return model.requestPermission(state_->self, kind); });
}

desktop::PermissionState InProcessDesktop::automationPermission(const std::string& target) {
    return locked([&](DesktopModel& model) { return model.automationPermission(state_->self, target); });
}

bool InProcessDesktop::openSettings(desktop::Permission page, const std::string& target) {
    return locked([&](DesktopModel& model) { return model.openSettings(state_->self, page, target); });
}

desktop::PermissionState InProcessDesktop::requestAutomationPermission(const std::string& target) {
    return locked([&](DesktopModel& model) { return model.requestAutomationPermission(state_->self, target); });
}

std::expected<std::vector<std::uint8_t>, desktop::DesktopError> InProcessDesktop::windowPicture(
    desktop::WindowNumber window, int maxWidth, int maxHeight) {
    return locked([&](DesktopModel& model) -> std::expected<std::vector<std::uint8_t>, desktop::DesktopError> {
        // The permission is read in the same operation that makes the picture, so it can't be
        // withdrawn between the two.
        if (model.permission(state_->self, desktop::Permission::screenRecording) != desktop::PermissionState::granted) {
            return std::unexpected(desktop::DesktopError{"window pictures need the Screen Recording permission"});
        }
        return state_->compositor.windowPNG(window, maxWidth, maxHeight);
    });
}

std::expected<graphics::Image, desktop::DesktopError> InProcessDesktop::composeDisplay(desktop::DisplayID display,
                                                                                       double scale) {
    // A copy: the compositor draws over its own picture next time.
    return locked([&](DesktopModel&) -> std::expected<graphics::Image, desktop::DesktopError> {
        auto picture = state_->compositor.composeDisplay(display, scale);
        if (!picture) return std::unexpected(picture.error());
        // Made before the lock is released; afterwards another call could already be drawing over
        // the compositor's picture.
        return picture->copy();
    });
}

std::expected<graphics::Image, desktop::DesktopError> InProcessDesktop::captureWindow(desktop::WindowNumber number,
                                                                                      double scale) {
    return locked([&](DesktopModel&) { return state_->compositor.captureWindow(number, scale); });
}

std::expected<std::string, desktop::DesktopError> InProcessDesktop::automate(const std::string& request, double) {
    // A text that can't be parsed becomes null and fails the same test as valid JSON of another
    // type: "[1]" is refused here, while "{}" goes on to the handler.
    nlohmann::json parsed = platform::foundation::json::parse(request).value_or(nullptr);
    if (!parsed.is_object()) {
        return std::unexpected(desktop::DesktopError{"malformed request: not a JSON object"});
    }
    std::string line = locked([&](DesktopModel& model) {
        // Built anew for each request, so nothing is kept in the handler from one request to the
        // next. It runs inside the operation and works on the model it is handed, without locking
        // again.
        RequestHandler handler(model);
        RequestContext context{state_->self, 0, false};
        // The test's own handle: what it asks is the person's or the system's.
        context.control = true;
        return handler.handle(parsed, context);
    });
    // An empty line means the handler gave no answer during the call. Nothing waits for a later
    // one, and the timeout argument is not used.
    if (line.empty()) {
        return std::unexpected(desktop::DesktopError{"no answer in time"});
    }
    // The handler answers with a protocol line; it is taken apart here so that the caller gets
    // either the bare result as JSON text or the error.
    auto result = desktop::protocol::readAnswer(line);
    if (!result) {
        return std::unexpected(desktop::DesktopError{result.error()});
    }
    return result->dump();
}

// Scripting -----------------------------------------------------------------

bool InProcessDesktop::install(const desktop::InstalledApp& app) {
    locked([&](DesktopModel& model) { model.install(app); });
    return true;
}

std::expected<desktop::RunningApp, desktop::DesktopError> InProcessDesktop::launch(
    const std::string& bundleID, const desktop::OpenOptions& options) {
    return locked([&](DesktopModel& model) { return model.launch(bundleID, options); });
}

void InProcessDesktop::setIdle(double seconds) {
    locked([&](DesktopModel& model) { model.setIdle(seconds); });
}

void InProcessDesktop::setIdle(desktop::InputKind kind, double seconds) {
    locked([&](DesktopModel& model) { model.setIdle(kind, seconds); });
}

void InProcessDesktop::setDisplaySleep(bool asleep) {
    locked([&](DesktopModel& model) { model.setDisplaySleep(asleep); });
}

std::optional<desktop::Display> InProcessDesktop::addDisplay(std::optional<desktop::Rect> bounds) {
    return locked([&](DesktopModel& model) { return model.addDisplay(bounds); });
}

bool InProcessDesktop::removeDisplay(desktop::DisplayID id) {
    return locked([&](DesktopModel& model) { return model.removeDisplay(id); });
}

bool InProcessDesktop::moveDisplay(desktop::DisplayID id, const desktop::Rect& bounds) {
    return locked([&](DesktopModel& model) { return model.moveDisplay(id, bounds); });
}

std::optional<Pid> InProcessDesktop::press(const desktop::HotKeyChord& chord) {
    return locked([&](DesktopModel& model) { return model.press(chord); });
}

std::int32_t InProcessDesktop::holdHotKey(Pid pid, const desktop::HotKeyChord& chord) {
    return locked([&](DesktopModel& model) {
        // Checked in the same operation as the registration, so that a key is held only for an app
        // the model knows. Presses of it are not delivered here, because `queuePress` drops those
        // of other processes, and only the status is returned, not the id.
        if (!model.app(pid)) {
            return desktop::hotKeyStatus::invalid;
        }
        return model.registerHotKey(pid, 0, chord, "").status;
    });
}

std::optional<desktop::WindowNumber> InProcessDesktop::openWindow(Pid pid, const desktop::NewWindow& newWindow) {
    return locked([&](DesktopModel& model) { return model.createWindow(pid, newWindow); });
}

bool InProcessDesktop::closeWindowOf(desktop::WindowNumber number) {
    // Unlike `closeWindow`, this does not ask whose window it is, so a test can close one of a
    // simulated app; `moveWindow` and `setWindowOnScreen` work the same way.
    return locked([&](DesktopModel& model) { return model.closeWindow(number); });
}

bool InProcessDesktop::moveWindow(desktop::WindowNumber number, const desktop::Rect& frame) {
    return locked([&](DesktopModel& model) { return model.setFrame(number, frame); });
}

bool InProcessDesktop::setWindowOnScreen(desktop::WindowNumber number, bool onScreen) {
    // Showing goes through `orderFront`, so a window put back on screen is also ordered to the
    // front rather than returned to its former place.
    return locked([&](DesktopModel& model) { return onScreen ? model.orderFront(number) : model.orderOut(number); });
}

std::expected<void, desktop::DesktopError> InProcessDesktop::input(const desktop::SyntheticInput& input) {
    return locked([&](DesktopModel& model) { return model.perform(input); });
}

std::optional<desktop::OpenMenu> InProcessDesktop::openMenu() {
    return locked([](DesktopModel& model) { return model.openMenu(); });
}

std::expected<void, desktop::DesktopError> InProcessDesktop::chooseMenuItem(const std::string& identifierOrTitle) {
    return locked([&](DesktopModel& model) { return model.chooseMenuItem(identifierOrTitle); });
}

bool InProcessDesktop::changeSettings(const desktop::DesktopSettings& settings) {
    locked([&](DesktopModel& model) { model.setSettings(settings); });
    return true;
}

bool InProcessDesktop::setPermission(Pid pid, desktop::Permission kind, desktop::PermissionState state) {
    return locked([&](DesktopModel& model) { return model.setPermission(pid, kind, state); });
}

bool InProcessDesktop::setAutomationPermission(Pid pid, const std::string& target, desktop::PermissionState state) {
    return locked([&](DesktopModel& model) { return model.setAutomationPermission(pid, target, state); });
}

std::expected<void, desktop::DesktopError> InProcessDesktop::answerPrompt(std::uint64_t prompt, bool allow) {
    // The prompt is answered as the person at the desktop would, so the caller's process id is not
    // passed along.
    return locked([&](DesktopModel& model) { return model.answerPrompt(prompt, allow); });
}

void InProcessDesktop::switchSpace() {
    locked([](DesktopModel& model) { model.switchSpace(); });
}

void InProcessDesktop::sleepSystem() {
    locked([](DesktopModel& model) { model.sleepSystem(); });
}

void InProcessDesktop::wakeSystem() {
    locked([](DesktopModel& model) { model.wakeSystem(); });
}

void InProcessDesktop::setScreenLocked(bool screenLocked) {
    locked([screenLocked](DesktopModel& model) { model.setScreenLocked(screenLocked); });
}

std::string InProcessDesktop::dump() {
    return locked([](DesktopModel& model) { return model.dump(); });
}

}  // namespace tarnhollow::desktopsim
