// The islands of one session: one island per guarded browser window, keyed
// by the window's id, and one repeating main-loop timer that ticks them
// all, 60 times a second while a guarded browser is the frontmost app and
// 4 times a second otherwise (re-scheduled only when that speed changes).
//
// The app shell makes it when a session starts and drives it: `update`
// with the guarded windows each time the engine reports a changed list and
// again after a break, `sentBack` when a guard sent a tab back from a
// blocked page, `close` when a break starts and when the session ends.
// While this process is not trusted for Accessibility every list counts as
// empty, so no island shows and no browser is read. A window whose tab list
// reads empty is passed over: it gets no island, and one it has is neither
// updated nor closed, so a momentary empty read makes no island vanish and
// fade back; only a window gone from the list loses its island. The
// islands never act on a browser themselves: a picked tab goes to `onShow`.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Dispatch/RunLoop.h"
#include "TarnhollowCore/Flow/SessionScreen.h"
#include "TarnhollowUI/Islands/IslandController.h"

namespace tarnhollow::ui {

class SessionIslands : public std::enable_shared_from_this<SessionIslands> {
public:
    // A window id and a tab index.
    using OnShow = std::function<void(const std::string& windowID, std::int64_t tab)>;

    struct Options {
        IslandEnvironment environment;
        // Whether this process may read other apps' accessibility trees.
        std::function<bool()> trusted;
    };

    static std::shared_ptr<SessionIslands> make(Options options, std::shared_ptr<core::SessionScreen> screen,
                                                std::int64_t minutes, std::string level, OnShow onShow);
    ~SessionIslands();
    SessionIslands(const SessionIslands&) = delete;
    SessionIslands& operator=(const SessionIslands&) = delete;

    void update(const std::vector<IslandWindow>& windows);
    void sentBack(const std::string& url, const std::string& windowID);
    void close();

    // One tick of every island (the timer's work).
    void tick();

    std::shared_ptr<IslandController> island(const std::string& windowID) const;
    std::size_t count() const { return islands_.size(); }
    bool timerRunning() const { return timer_.active(); }
    bool fast() const { return fast_; }

private:
    SessionIslands(Options options, std::shared_ptr<core::SessionScreen> screen, std::int64_t minutes,
                   std::string level, OnShow onShow);
    void start(bool fast);
    void stop();

    Options options_;
    std::shared_ptr<core::SessionScreen> screen_;
    std::int64_t minutes_;
    std::string level_;
    OnShow onShow_;
    std::map<std::string, std::shared_ptr<IslandController>> islands_;
    platform::dispatch::SourceHandle timer_;
    bool fast_ = false;
};

}  // namespace tarnhollow::ui
