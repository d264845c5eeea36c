// What the session shell needs of the interface around a running session:
// the islands (small labels floating over each guarded browser window, which
// list its tabs and say when a page was sent back) and the content of each
// display's backdrop window. The interface implements both; the launcher
// takes makers for them and, given none, runs the session without islands
// and with the engine's own plain backdrops.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TarnhollowCore/Flow/SessionIsland.h"
#include "TarnhollowCore/Flow/SessionScreen.h"
#include "TarnhollowEngine/Foundation/EngineTypes.h"

namespace tarnhollow::app {

enum class IslandBrowser { chromium, safari, firefox };

// One guarded browser window as its island shows it.
struct IslandWindow {
    std::string id;  // the engine's tab-window id: "<bundle id>/<index>"
    std::int32_t pid = 0;
    IslandBrowser browser = IslandBrowser::chromium;
    std::optional<std::uint32_t> windowNumber;
    std::vector<core::SessionIsland::Tab> tabs;
    std::int64_t front = 0;

    friend bool operator==(const IslandWindow&, const IslandWindow&) = default;
};

class SessionIslands {
public:
    // Called with a tab-window id and a page index when the user picks a tab
    // on an island.
    using OnShow = std::function<void(const std::string& tabWindowID, std::int64_t page)>;

    virtual ~SessionIslands() = default;
    // Shows, updates or removes one island per window.
    virtual void update(const std::vector<IslandWindow>& windows) = 0;
    // A page of that window was sent back into its scope.
    virtual void sentBack(const std::string& url, const std::string& tabWindowID) = 0;
    // Removes every island.
    virtual void close() = 0;
};

// Makes the islands of one session: the screen model, the session's minutes,
// the difficulty's name ("Easy", "Breaks", "Typing", "Impossible") and the
// tab-picking action.
using IslandsMaker =
    std::function<std::shared_ptr<SessionIslands>(std::shared_ptr<core::SessionScreen> screen, std::int64_t minutes,
                                                  std::string level, SessionIslands::OnShow onShow)>;

// What a display's backdrop view is told: the display's size, whether it is
// the primary one and covered, and where on it the target's windows are
// (relative to its top-left corner).
struct DisplayContext {
    engine::Size size;
    bool isPrimary = false;
    bool isCovered = false;
    std::vector<engine::Rect> targetFrames;
    bool targetAnywhere = false;

    friend bool operator==(const DisplayContext&, const DisplayContext&) = default;
};

// The backdrop view of one display, bound to the session's screen model.
class BackdropHost {
public:
    virtual ~BackdropHost() = default;
    // The backdrop window this view draws into.
    virtual void attach(engine::WindowNumber window) = 0;
    virtual void update(const DisplayContext& context) = 0;
};

// Makes one backdrop view over the screen model; called once per display.
using BackdropHostMaker = std::function<std::shared_ptr<BackdropHost>(std::shared_ptr<core::SessionScreen> screen)>;

}  // namespace tarnhollow::app
