#include "TarnhollowCore/Flow/Previews.h"

#include <variant>

namespace tarnhollow::core {

namespace dispatch = platform::dispatch;

Thumbnails::Thumbnails() : life_(std::make_shared<Life>(Life{this})) {}

// A run left behind would only ask the port for pictures nobody keeps.
Thumbnails::~Thumbnails() { cancelWork(); }

Thumbnails::Image Thumbnails::image(const std::string& rowID) const {
    const auto found = images().find(rowID);
    return found == images().end() ? nullptr : found->second;
}

std::optional<PreviewTarget> Thumbnails::target(const TargetRow& row) {
    if (const auto* windowRow = std::get_if<TargetRow::BrowserWindow>(&row.value())) {
        const auto& window = windowRow->window;
        if (window.incognito) return std::nullopt;
        const auto front = window.activeTab();
        if (!front || front->title.empty()) return std::nullopt;
        return PreviewTarget{window.pid, front->title, window.index};
    }
    if (const auto* appRow = std::get_if<TargetRow::App>(&row.value())) {
        if (appRow->app.pid <= 0) return std::nullopt;
        return PreviewTarget{appRow->app.pid, appRow->app.windowTitle, 1};
    }
    return std::nullopt;  // a whole browser has no one window to show
}

void Thumbnails::cancelWork() {
    if (work_) work_->cancel();
}

void Thumbnails::capture(const std::vector<TargetRow>& rows, std::shared_ptr<PreviewService> previews) {
    cancelWork();
    std::vector<Job> jobs;
    for (const auto& row : rows) {
        if (auto found = target(row)) jobs.push_back(Job{row.id(), std::move(*found)});
    }
    work_.emplace();
    run(life_, std::move(jobs), std::move(previews), work_->token()).detach();
}

void Thumbnails::clear() {
    cancelWork();
    work_.reset();
    if (images_.empty()) return;
    set(images_, std::map<std::string, Image>{}, "images");
}

dispatch::Task<void> Thumbnails::run(std::weak_ptr<Life> life, std::vector<Job> jobs,
                                     std::shared_ptr<PreviewService> previews, dispatch::CancellationToken cancelled) {
    // Like any task started from the main thread, it begins on a later turn.
    co_await dispatch::resumeOnMain();
    for (auto& job : jobs) {
        if (cancelled.isCancelled()) co_return;
        // A named task: g++ 12 can destroy by-value coroutine arguments twice
        // when the call is a temporary inside the co_await expression.
        auto capturing = previews->capture(job.target, maxPixels, cancelled);
        auto picture = co_await std::move(capturing);
        if (!dispatch::RunLoop::isMainThread()) co_await dispatch::resumeOnMain();
        if (cancelled.isCancelled()) co_return;
        auto alive = life.lock();
        if (!alive) co_return;
        if (!picture) continue;  // this window could not be captured; keep its last picture
        auto& model = *alive->model;
        auto images = model.images_;
        images.insert_or_assign(job.rowID, std::make_shared<const WindowImage>(std::move(*picture)));
        model.set(model.images_, std::move(images), "images");
    }
}

}  // namespace tarnhollow::core
