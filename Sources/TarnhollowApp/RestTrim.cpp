/*
 * Watches the flow through an observation loop and steers two timers from it: a single wait that
 * ends in the trim at rest, and a repeating one that trims the allocator during a session.
 */
#include "TarnhollowApp/RestTrim.h"

#include <malloc.h>

#include <fmt/format.h>

#include "Platform/Foundation/Observation.h"
#include "Platform/Graphics/KeptPixels.h"
#include "Platform/Graphics/ShadowCache.h"
#include "Platform/Views/KeptPictures.h"
#include "TarnhollowEngine/Foundation/Log.h"
#include "TarnhollowUI/Backdrops/ImageStore.h"
#include "TarnhollowUI/Backdrops/LiquidGlass.h"
#include "TarnhollowUI/Theme/WindowGlass.h"
#include "TarnhollowUI/Window/WindowGround.h"

namespace tarnhollow::app {

RestTrim::RestTrim(std::shared_ptr<core::AppFlow> flow, double delay, Trim trim, SessionTrim sessionTrim) {
    if (!trim) trim = trimNow;
    // Zero asks for no spare room to be left at the top of the main heap.
    if (!sessionTrim) sessionTrim = [] { ::malloc_trim(0); };
    std::weak_ptr<core::AppFlow> weak = flow;
    using Phase = core::AppFlow::Phase;
    loop_ = ui::ObservationLoop::start([this, weak, delay, trim = std::move(trim),
                                        sessionTrim = std::move(sessionTrim)] {
        auto alive = weak.lock();
        // A flow that is gone counts as idle, which ends the session timer, but not as resting.
        const auto phase = alive ? alive->phase() : Phase::idle;
        const bool inSession = phase == Phase::session || phase == Phase::onBreak;
        if (!inSession) sessionTimer_.cancel();
        // A timer already running is kept, so going from session to break doesn't start its minute
        // again.
        if (inSession && !sessionTimer_.active()) {
            sessionTimer_ = platform::dispatch::RunLoop::main().every(sessionTrimInterval, 5, sessionTrim);
        }
        const bool resting = alive && phase == Phase::idle && !alive->tour();
        // Opening or closing the main window leaves pictures behind too:
        // each change starts the wait again.
        if (alive) (void)alive->window().isOpen();
        // Each run drops the wait before it. With a delay of 5, a window closed 3 seconds into the
        // wait puts the trim 8 seconds after idle began.
        pending_.cancel();
        if (!resting) return;
        pending_ = platform::dispatch::RunLoop::main().after(delay, [weak, trim] {
            auto flow = weak.lock();
            // Read when the wait ends, not when it began; a flow gone by then counts as a closed
            // window.
            const bool windowOpen = flow && platform::foundation::withoutTracking([&] { return flow->window().isOpen(); });
            trim(windowOpen);
        });
    });
}

RestTrim::~RestTrim() {
    // The loop stops first, so no further run can arm a timer after the cancels below.
    loop_->stop();
    pending_.cancel();
    sessionTimer_.cancel();
}

void RestTrim::trimNow(bool windowOpen) {
    if (!windowOpen) {
        platform::views::KeptPictures::shared().clear();
        platform::graphics::ShadowCache::shared().clear();
        ui::BackdropCache::clear();
        ui::WindowGround::dropOlderPictures();
        ui::FrozenFrames::clear();
    }
    ui::GlassRenderer::release();
    ui::ImageStore::shared().trim();
    // Last: the pictures let go above leave their buffers here.
    const std::size_t kept = platform::graphics::releaseKeptPixels();
    ::malloc_trim(0);
    if (kept > 0) engine::log(fmt::format("at rest: {} MiB of kept pixels given back", kept >> 20));
}

void RestTrim::shapeAllocator() {
    // In bytes, 1,048,576 here and 2,097,152 below. Setting these thresholds also turns off
    // glibc's own adjustment of them.
    constexpr int mappedFrom = 1 << 20;
    constexpr int trimmedBeyond = 2 << 20;
    constexpr int heaps = 4;
    ::mallopt(M_MMAP_THRESHOLD, mappedFrom);
    ::mallopt(M_TRIM_THRESHOLD, trimmedBeyond);
    ::mallopt(M_ARENA_MAX, heaps);
}

}  // namespace tarnhollow::app
