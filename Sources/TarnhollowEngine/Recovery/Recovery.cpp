// What recovery reaches outside its own files, and the small helpers the
// recovery files share.

#include "TarnhollowEngine/Recovery/Recovery.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <mutex>
#include <signal.h>
#include <thread>
#include <unistd.h>

#include "Platform/Desktop/Desktop.h"
#include "Platform/Dispatch/Queue.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/System/Clocks.h"
#include "TarnhollowEngine/Recovery/RecoveryDetail.h"

namespace tarnhollow::engine::Recovery {

namespace {

// The unhide wait: on the main thread the run loop keeps turning, so the app
// goes on handling its events; elsewhere the thread sleeps.
void pauseForUnhide(double seconds) {
    if (platform::dispatch::RunLoop::isMainThread()) {
        platform::dispatch::RunLoop::main().runFor(seconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

struct HookStore {
    std::mutex mutex;
    Hooks hooks;
};

// The store is built on first use, so hooks can be read or replaced during static initialisation
// elsewhere, and C++ makes that first construction safe across threads.
HookStore& store() {
    static HookStore instance{.mutex = {}, .hooks = defaultHooks()};
    return instance;
}

}  // namespace

Hooks defaultHooks() {
    return Hooks{
        .workspace =
            [] { return std::static_pointer_cast<platform::desktop::Workspace>(platform::desktop::sharedDesktop()); },
        .displays =
            [] { return std::static_pointer_cast<platform::desktop::Displays>(platform::desktop::sharedDesktop()); },
        .restoreWindows = [](const RecoveryRecord::Browser& browser) { return Recovery::restoreWindows(browser); },
        .uptimeNanos = [] { return platform::system::uptimeNanos(); },
        .pause = pauseForUnhide,
        .background = [](std::function<void()> work) { platform::dispatch::globalPool().async(std::move(work)); },
    };
}

// Gaps are filled from the defaults before the lock is taken, so the stored set always has a
// callable in every member and callers can invoke hooks without testing them.
Hooks setHooks(Hooks hooks) {
    Hooks defaults = defaultHooks();
    if (!hooks.workspace) hooks.workspace = defaults.workspace;
    if (!hooks.displays) hooks.displays = defaults.displays;
    if (!hooks.restoreWindows) hooks.restoreWindows = defaults.restoreWindows;
    if (!hooks.uptimeNanos) hooks.uptimeNanos = defaults.uptimeNanos;
    if (!hooks.pause) hooks.pause = defaults.pause;
    if (!hooks.background) hooks.background = defaults.background;
    std::lock_guard lock(store().mutex);
    return std::exchange(store().hooks, std::move(hooks));
}

// Hands out a copy made under the lock. The caller then runs hooks with the lock released, so a
// slow hook blocks nobody, and a later setHooks doesn't change a copy already taken.
Hooks currentHooks() {
    std::lock_guard lock(store().mutex);
    return store().hooks;
}

namespace detail {

std::optional<std::int32_t> parsePid(std::string_view text) {
    // from_chars accepts a leading "-" but no "+", so the plus is removed by hand. A second sign
    // is then refused, or "+-5" would be read as -5.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-') || text.starts_with('+')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    std::int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both tests are needed: 2147483648 sets a range error, while "12x" parses as 12 without one
    // and is caught only because end stops at the "x".
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace detail
}  // namespace tarnhollow::engine::Recovery
