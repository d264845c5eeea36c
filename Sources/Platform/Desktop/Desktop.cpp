/*
 * Ends subscriptions and hot-key registrations through callbacks that run at most once, and
 * chooses the desktop this process talks to. openDesktop() tries the socket named in the
 * environment, then the embedded factory, then a client without a socket. sharedDesktop() keeps
 * the first result in a mutex-guarded registry until setSharedDesktop() replaces it.
 */
#include "Platform/Desktop/Desktop.h"

#include <cstdlib>
#include <mutex>

#include "Platform/Desktop/DesktopClient.h"

namespace tarnhollow::platform::desktop {

Subscription& Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        cancel();
        cancel_ = std::exchange(other.cancel_, nullptr);
    }
    return *this;
}

void Subscription::cancel() {
    // The member is emptied before the callback runs, so a callback that reaches cancel() again
    // finds nothing to do.
    if (auto cancel = std::exchange(cancel_, nullptr)) {
        cancel();
    }
}

// The source falls back to `invalid` with no callback, so it no longer reports itself registered
// and its destructor releases nothing.
HotKeyRegistration::HotKeyRegistration(HotKeyRegistration&& other) noexcept
    : status_(std::exchange(other.status_, hotKeyStatus::invalid)), release_(std::exchange(other.release_, nullptr)) {}

HotKeyRegistration& HotKeyRegistration::operator=(HotKeyRegistration&& other) noexcept {
    if (this != &other) {
        release();
        status_ = std::exchange(other.status_, hotKeyStatus::invalid);
        release_ = std::exchange(other.release_, nullptr);
    }
    return *this;
}

void HotKeyRegistration::release() {
    if (auto release = std::exchange(release_, nullptr)) {
        release();
    }
}

namespace {

struct Registry {
    std::mutex mutex;
    DesktopFactory embedded;
    std::shared_ptr<Desktop> shared;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

void setEmbeddedDesktopFactory(DesktopFactory factory) {
    std::lock_guard lock(registry().mutex);
    registry().embedded = std::move(factory);
}

std::shared_ptr<Desktop> openDesktop() {
    const char* path = std::getenv(desktopSocketVariable);
    if (path != nullptr && *path != '\0') {
        return makeDesktopClient(DesktopClientOptions{.socketPath = path});
    }
    DesktopFactory factory;
    {
        std::lock_guard lock(registry().mutex);
        // Copied so that the factory runs unlocked; one that called setSharedDesktop() under this
        // non-recursive mutex would deadlock.
        factory = registry().embedded;
    }
    if (factory) {
        if (auto desktop = factory()) {
            return desktop;
        }
    }
    // Nothing to talk to: a client of no socket answers as an empty desktop.
    return makeDesktopClient(DesktopClientOptions{});
}

std::shared_ptr<Desktop> sharedDesktop() {
    {
        std::lock_guard lock(registry().mutex);
        if (registry().shared) {
            return registry().shared;
        }
    }
    auto opened = openDesktop();
    std::lock_guard lock(registry().mutex);
    // Opening happens unlocked, so two threads may each open a desktop. The first stored wins; the
    // other is dropped after the lock is released, because `opened` is declared before `lock`.
    if (!registry().shared) {
        registry().shared = std::move(opened);
    }
    return registry().shared;
}

void setSharedDesktop(std::shared_ptr<Desktop> desktop) {
    std::lock_guard lock(registry().mutex);
    registry().shared = std::move(desktop);
}

}  // namespace tarnhollow::platform::desktop
