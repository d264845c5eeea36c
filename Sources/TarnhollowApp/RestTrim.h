// Gives memory back once the app has come to rest: a few seconds after the
// flow returns to idle (no sheet, no session, no summary, no tour) or the
// main window opens or closes while it is idle, the kept pixel buffers of
// large pictures and the decoded backdrop pictures nobody drew lately go,
// the glass renderer is let go (its device goes with the last glass view),
// and the allocator hands its free pages back to the system. With the main
// window closed, the pictures kept for redrawing it (its panes' pictures,
// blurred art and shadows, still glass frames, grounds of other sizes than
// its last) go as well: the window's next frame draws them again, the same
// pixels, as a window drawn from scratch does. A session's frames
// leave tens of megabytes free behind them that an app resting for hours
// would otherwise keep. During a session (and its breaks) the allocator
// hands its free pages back once a minute: the frames' buffers and the
// countdown's texts leave pages free in every heap, which otherwise stay
// resident (33 of a session's 262 MiB of anonymous pages after eleven
// minutes, 16 MiB of it in the main heap), while what is alive holds level.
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
    // Does the giving back, told whether the main window is open.
    using Trim = std::function<void(bool windowOpen)>;
    // Hands the allocator's free pages back during a session.
    using SessionTrim = std::function<void()>;
    static constexpr double sessionTrimInterval = 60;
    // `trim` is the app's own (`trimNow`) when empty, `sessionTrim` the
    // allocator's trim.
    RestTrim(std::shared_ptr<core::AppFlow> flow, double delay = 5, Trim trim = {}, SessionTrim sessionTrim = {});
    ~RestTrim();
    RestTrim(const RestTrim&) = delete;
    RestTrim& operator=(const RestTrim&) = delete;

    // What the app gives back at rest.
    static void trimNow(bool windowOpen);

    // Sets how the allocator holds freed memory; called first thing in
    // `main`, before other threads start. By default it learns from each
    // large block freed to keep blocks up to that size (up to 32 MiB) in its
    // heaps and to hand back a heap's free end only beyond twice that: once
    // a display-sized picture (31.6 MiB on a 4K display) has been freed,
    // every later one, and the drawing library's layers and masks of a
    // display's frame, are carved from the heaps, and a session ends with
    // some 60 MiB free but still resident in them, a varying amount from
    // one session to the next. And it makes a heap for each thread that finds
    // the others busy, up to eight per core: the frame threads of sessions
    // spread over dozens of them, each keeping a megabyte or two it never
    // hands back (only the main heap's end is trimmed), so the resident
    // size creeps up for a dozen sessions. Fixed limits instead: blocks
    // from 1 MiB up are mapped on their own and unmapped when freed, a
    // heap's free end is handed back once it passes 2 MiB, and the threads
    // share four heaps.
    static void shapeAllocator();

private:
    std::shared_ptr<ui::ObservationLoop> loop_;
    platform::dispatch::SourceHandle pending_;
    platform::dispatch::SourceHandle sessionTimer_;
};

}  // namespace tarnhollow::app
