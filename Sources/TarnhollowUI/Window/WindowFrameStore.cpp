#include "TarnhollowUI/Window/WindowFrameStore.h"

#include <nlohmann/json.hpp>

#include "Platform/Foundation/JSON.h"
#include "Platform/System/PrivateFile.h"
#include "TarnhollowUI/Panels/SurfaceFrames.h"
#include "TarnhollowUI/Panels/UILog.h"

namespace tarnhollow::ui {

namespace {

class MemoryFrames final : public WindowFrameStore {
public:
    std::optional<Rect> frame(const std::string& name) override {
        auto found = frames_.find(name);
        if (found == frames_.end()) return std::nullopt;
        return found->second;
    }
    void saveFrame(const std::string& name, const Rect& frame) override {
        if (isSaneWindowFrame(frame)) frames_[name] = frame;
    }

private:
    std::map<std::string, Rect> frames_;
};

class FileFrames final : public WindowFrameStore {
public:
    explicit FileFrames(std::filesystem::path path) : path_(std::move(path)) {}

    std::optional<Rect> frame(const std::string& name) override {
        const auto all = read();
        auto found = all.find(name);
        if (found == all.end() || !found->is_array() || found->size() != 4) return std::nullopt;
        for (const auto& side : *found) {
            if (!side.is_number()) return std::nullopt;
        }
        const Rect frame = Rect::make((*found)[0].get<double>(), (*found)[1].get<double>(),
                                      (*found)[2].get<double>(), (*found)[3].get<double>());
        if (!isSaneWindowFrame(frame)) return std::nullopt;
        return frame;
    }

    void saveFrame(const std::string& name, const Rect& frame) override {
        if (!isSaneWindowFrame(frame)) return;
        auto all = read();
        all[name] = nlohmann::json::array({frame.x, frame.y, frame.width, frame.height});
        if (auto written = platform::system::writePrivateFile(path_, all.dump()); !written) {
            uiLog().error("the window frame was not saved: " + written.error());
        }
    }

private:
    nlohmann::json read() const {
        auto text = platform::system::readWholeFile(path_);
        if (!text) return nlohmann::json::object();
        auto parsed = platform::foundation::json::parse(*text);
        if (!parsed || !parsed->is_object()) return nlohmann::json::object();
        return *parsed;
    }

    std::filesystem::path path_;
};

}  // namespace

std::shared_ptr<WindowFrameStore> WindowFrameStore::memory() { return std::make_shared<MemoryFrames>(); }

std::shared_ptr<WindowFrameStore> WindowFrameStore::file(std::filesystem::path path) {
    return std::make_shared<FileFrames>(std::move(path));
}

}  // namespace tarnhollow::ui
