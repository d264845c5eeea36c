#include "TarnhollowEngine/Foundation/HotKey.h"
#include "Platform/Dispatch/MainThread.h"

#include <fmt/format.h>

#include "TarnhollowEngine/Foundation/Log.h"

namespace tarnhollow::engine {

namespace desktop = platform::desktop;

// What the press handler holds: the key's id and a weak way back to it, so a
// press that arrives after the key is gone finds no owner.
struct HotKey::Box {
    std::uint32_t id = 0;
    std::weak_ptr<HotKey> owner;
};

namespace {

constexpr std::uint32_t command = 0x0100;
constexpr std::uint32_t shift = 0x0200;
constexpr std::uint32_t option = 0x0800;
constexpr std::uint32_t control = 0x1000;

// The handler of the application target is always installed; only the
// registration of the chord can be refused.
constexpr std::int32_t installStatus = 0;

}  // namespace

HotKey::HotKey(std::uint32_t id, bool registered, desktop::HotKeyRegistration registration, std::shared_ptr<Box> box,
               std::shared_ptr<desktop::HotKeys> keys)
    : id_(id)
    , registered_(registered)
    , registration_(std::move(registration))
    , box_(std::move(box))
    , keys_(std::move(keys)) {}

HotKey::~HotKey() { release(); }

std::shared_ptr<HotKey> HotKey::make(std::shared_ptr<desktop::HotKeys> keys, desktop::HotKeyChord chord,
                                     std::uint32_t id, const std::string& name) {
    if (!keys) keys = desktop::sharedDesktop();
    auto box = std::make_shared<Box>();
    box->id = id;
    desktop::HotKeyRegistration registration;
    if (keys) {
        registration = keys->registerHotKey(chord, name, [box] {
            auto owner = box->owner.lock();
            if (!owner || !owner->action) return;
            // A copy runs, so an action that invalidates its own key (ending
            // the session from the press) does not destroy itself mid-call.
            auto action = owner->action;
            action();
        });
    }
    const bool registered = registration.isRegistered();
    const std::int32_t status = keys ? registration.status() : desktop::hotKeyStatus::unavailable;
    std::shared_ptr<HotKey> key(new HotKey(id, registered, std::move(registration), box, std::move(keys)));
    box->owner = key;
    if (!registered) {
        log(fmt::format("WARNING: {} hot key not registered ({}, {}).", name, installStatus, status));
    }
    return key;
}

std::shared_ptr<HotKey> HotKey::emergency(std::shared_ptr<desktop::HotKeys> keys) {
    return make(std::move(keys), desktop::HotKeyChord{14, control | option | shift | command}, 1, "emergency");
}

std::shared_ptr<HotKey> HotKey::reserve(std::shared_ptr<desktop::HotKeys> keys) {
    return make(std::move(keys), desktop::HotKeyChord{15, option | command}, 2, "reserve (\u2325\u2318R)");
}

void HotKey::invalidate() {
    platform::dispatch::requireMainThread();
    action = nullptr;
    release();
}

void HotKey::release() {
    registration_.release();
    if (box_) {
        box_->owner.reset();
        box_.reset();
    }
}

}  // namespace tarnhollow::engine
