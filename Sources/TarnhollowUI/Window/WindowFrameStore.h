// Where the main window's frame is kept between runs, by autosave name: a
// small JSON file of this user's (name → x, y, width, height in the
// desktop's top-left points), or memory alone for tests. A file that is
// missing, unreadable, not a regular file, larger than 1 MB or not what this
// writes reads as no frame (the interface's log says why, once while the
// reason holds); a saved frame that is not a sane window frame is never
// handed back.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Graphics/Geometry.h"

namespace tarnhollow::ui {

class WindowFrameStore {
public:
    using Rect = platform::graphics::Rect;
    virtual ~WindowFrameStore() = default;
    virtual std::optional<Rect> frame(const std::string& name) = 0;
    virtual void saveFrame(const std::string& name, const Rect& frame) = 0;

    static std::shared_ptr<WindowFrameStore> memory();
    static std::shared_ptr<WindowFrameStore> file(std::filesystem::path path);
};

}  // namespace tarnhollow::ui
