#pragma once
// Live preview pictures of the windows behind the start sheet's rows, keyed
// by row id (`Thumbnails`).
//
// `capture` replaces any running capture with a new run over the given rows:
// one window at a time through the previews port, never two in flight, each
// picture stored as it arrives so the sheet fills in window by window. A run
// never removes pictures (a window that cannot be captured keeps its last
// one); `clear` stops capturing and forgets them all. Incognito windows,
// windows whose front tab has no title, whole-browser rows and apps without
// a process get no picture. Main thread only; a run resumes on the main
// thread, checks for cancellation before and after each capture, and does
// nothing once the model is gone.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Dispatch/Task.h"
#include "TarnhollowCore/Domain/Targets.h"
#include "TarnhollowCore/Observable.h"
#include "TarnhollowCore/Services/Services.h"

namespace tarnhollow::core {

class Thumbnails final : public Observable {
public:
    // Pictures are shared, never copied: a new capture is a new picture.
    using Image = std::shared_ptr<const WindowImage>;
    // The longer side the port is asked to fit each picture into.
    static constexpr std::int64_t maxPixels = 720;

    Thumbnails();
    ~Thumbnails() override;

    const std::map<std::string, Image>& images() const { return read(images_, "images"); }
    // The picture of a row, if one was captured.
    Image image(const std::string& rowID) const;
    // Whether a row can have a live picture at all, and of which window.
    static std::optional<PreviewTarget> target(const TargetRow& row);

    // Starts a new run over the rows, cancelling the running one; returns at
    // once.
    void capture(const std::vector<TargetRow>& rows, std::shared_ptr<PreviewService> previews);
    // Stops capturing and forgets every picture.
    void clear();

private:
    struct Life {
        Thumbnails* model;
    };
    struct Job {
        std::string rowID;
        PreviewTarget target;
    };
    static platform::dispatch::Task<void> run(std::weak_ptr<Life> life, std::vector<Job> jobs,
                                              std::shared_ptr<PreviewService> previews,
                                              platform::dispatch::CancellationToken cancelled);
    void cancelWork();

    std::map<std::string, Image> images_;
    std::optional<platform::dispatch::CancellationSource> work_;
    std::shared_ptr<Life> life_;
};

}  // namespace tarnhollow::core
