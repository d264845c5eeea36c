#include "TarnhollowApp/RestTrim.h"

#include <malloc.h>

#include <fmt/format.h>

#include "Platform/Graphics/KeptPixels.h"
#include "TarnhollowEngine/Foundation/Log.h"
#include "TarnhollowUI/Backdrops/ImageStore.h"

namespace tarnhollow::app {

RestTrim::RestTrim(std::shared_ptr<core::AppFlow> flow, double delay, std::function<void()> trim) {
    if (!trim) trim = trimNow;
    std::weak_ptr<core::AppFlow> weak = flow;
    loop_ = ui::ObservationLoop::start([this, weak, delay, trim = std::move(trim)] {
        auto alive = weak.lock();
        const bool resting = alive && alive->phase() == core::AppFlow::Phase::idle;
        // Opening or closing the main window leaves pictures behind too:
        // each change starts the wait again.
        if (alive) (void)alive->window().isOpen();
        pending_.cancel();
        if (resting) pending_ = platform::dispatch::RunLoop::main().after(delay, trim);
    });
}

RestTrim::~RestTrim() {
    loop_->stop();
    pending_.cancel();
}

void RestTrim::trimNow() {
    ui::ImageStore::shared().trim();
    const std::size_t kept = platform::graphics::releaseKeptPixels();
    ::malloc_trim(0);
    if (kept > 0) engine::log(fmt::format("at rest: {} MiB of kept pixels given back", kept >> 20));
}

}  // namespace tarnhollow::app
