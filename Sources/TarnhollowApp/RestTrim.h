// Gives memory back once the app has come to rest: a few seconds after the
// flow returns to idle (no sheet, no session, no summary) or the main window
// opens or closes while it is idle, the kept pixel
// buffers of large pictures and the decoded backdrop pictures nobody drew
// lately go, and the allocator hands its free pages back to the system. A
// session's frames leave tens of megabytes free behind them that an app
// resting for hours would otherwise keep.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "Platform/Dispatch/RunLoop.h"
#include "TarnhollowCore/Flow/AppFlow.h"
#include "TarnhollowUI/Panels/ObservationLoop.h"

namespace tarnhollow::app {

class RestTrim {
public:
    // `trim` does the giving back; the app's own when empty.
    RestTrim(std::shared_ptr<core::AppFlow> flow, double delay = 5, std::function<void()> trim = {});
    ~RestTrim();
    RestTrim(const RestTrim&) = delete;
    RestTrim& operator=(const RestTrim&) = delete;

    // What the app gives back at rest.
    static void trimNow();

private:
    std::shared_ptr<ui::ObservationLoop> loop_;
    platform::dispatch::SourceHandle pending_;
};

}  // namespace tarnhollow::app
