#pragma once
// What one pass has read of the running apps, so that each fact costs one
// round trip per pass. The pass hands over the apps and the front app it read
// together; an app read later is asked for once. A request the pass makes of
// an app (hide, unhide, activate, open) may change that app and which app is
// in front, so those are asked afresh after it, and the pass decides exactly
// as it would have asking every time.
//
// Outside a pass (between end() and the next begin()) every question goes to
// the desktop. Main thread only, as the engine.

#include <map>
#include <optional>

#include "Platform/Desktop/Desktop.h"
#include "TarnhollowEngine/Foundation/EngineTypes.h"

namespace tarnhollow::engine {

class PassReads {
public:
    void begin(platform::desktop::Workspace& workspace);
    void end();

    // The apps and the front app as the pass read them together.
    void took(const platform::desktop::RunningAppsAndFront& read);

    std::optional<platform::desktop::RunningApp> front();
    // The app as the workspace sees it in this pass; absent when it does not
    // know the process.
    std::optional<platform::desktop::RunningApp> app(Pid pid);

    // The pass asked something of this app.
    void changed(Pid pid);
    // Something may have brought another app forward or started one.
    void frontMayHaveChanged();

private:
    platform::desktop::Workspace* workspace_ = nullptr;
    bool inPass_ = false;
    std::optional<std::optional<platform::desktop::RunningApp>> front_;
    std::map<Pid, std::optional<platform::desktop::RunningApp>> apps_;
};

}  // namespace tarnhollow::engine
