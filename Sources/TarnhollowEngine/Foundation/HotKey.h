#pragma once
// One system-wide keyboard shortcut, registered exclusively through the
// desktop's hot-key service, that runs an action when pressed whichever app is
// in front. There are exactly two: the emergency-exit chord
// Control-Option-Command-Shift-E (held by the session engine from preparation
// to the end of a session) and the reservation chord Option-Command-R (held by
// the app shell for its life).
//
// When another app already holds the chord, registration fails: isRegistered()
// is false and one warning line is logged. Presses reach the action on the
// main run loop; a press after invalidate() or after the key is gone does
// nothing. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Platform/Desktop/Desktop.h"

namespace tarnhollow::engine {

class HotKey {
public:
    // The identity shared by the system's keys: the four-character code "TNHO".
    static constexpr std::uint32_t signature = 0x544E484F;

    // Each call registers anew; the caller keeps the key and invalidates it
    // when done. `keys` defaults to the process-wide desktop.
    static std::shared_ptr<HotKey> emergency(std::shared_ptr<platform::desktop::HotKeys> keys = nullptr);
    static std::shared_ptr<HotKey> reserve(std::shared_ptr<platform::desktop::HotKeys> keys = nullptr);

    ~HotKey();
    HotKey(const HotKey&) = delete;
    HotKey& operator=(const HotKey&) = delete;

    // What a press does; set by the owner after creation.
    std::function<void()> action;

    bool isRegistered() const { return registered_; }
    std::uint32_t id() const { return id_; }
    // Drops the action and releases the chord. Safe to call more than once.
    void invalidate();

private:
    struct Box;
    HotKey(std::uint32_t id, bool registered, platform::desktop::HotKeyRegistration registration,
           std::shared_ptr<Box> box, std::shared_ptr<platform::desktop::HotKeys> keys);
    static std::shared_ptr<HotKey> make(std::shared_ptr<platform::desktop::HotKeys> keys,
                                        platform::desktop::HotKeyChord chord, std::uint32_t id,
                                        const std::string& name);
    void release();

    std::uint32_t id_;
    bool registered_;
    platform::desktop::HotKeyRegistration registration_;
    std::shared_ptr<Box> box_;
    std::shared_ptr<platform::desktop::HotKeys> keys_;
};

}  // namespace tarnhollow::engine
