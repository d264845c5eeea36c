/*
 * Keeps window frames by name behind one interface, in a map in memory or a JSON object on disk.
 * Both stores ignore a frame that fails isSaneWindowFrame when saving; the file store tests again
 * on reading, since the file can change in between. The file store caches no frames: a lookup or a
 * save of a sane frame goes through read, which yields an object even on failure, then an empty
 * one.
 */
#include "TarnhollowUI/Window/WindowFrameStore.h"

#include <nlohmann/json.hpp>

#include "Platform/Foundation/JSON.h"
#include "Platform/System/PrivateFile.h"
#include "Platform/System/RegularFile.h"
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
        // A refused frame leaves the one saved earlier under that name in place.
        if (isSaneWindowFrame(frame)) frames_[name] = frame;
    }

private:
    std::map<std::string, Rect> frames_;
};

// A few frames take a few hundred bytes.
constexpr std::uintmax_t largestFramesFile = 1u << 20;

class FileFrames final : public WindowFrameStore {
public:
    explicit FileFrames(std::filesystem::path path) : path_(std::move(path)) {}

    std::optional<Rect> frame(const std::string& name) override {
        const auto all = read();
        auto found = all.find(name);
        if (found == all.end() || !found->is_array() || found->size() != 4) return std::nullopt;
        // get<double> throws on a string or null, so the type of each side is checked first.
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
        // The file is written whole, so the other names are read first and carried over.
        auto all = read();
        all[name] = nlohmann::json::array({frame.x, frame.y, frame.width, frame.height});
        // A failed write is only logged; the caller is not told.
        if (auto written = platform::system::writePrivateFile(path_, all.dump()); !written) {
            uiLog().error("the window frame was not saved: " + written.error());
        }
    }

private:
    // Read afresh each time, through one open of a regular file (not a
    // link) within the bound; anything else reads as no frames, and the
    // next save writes the file anew.
    nlohmann::json read() {
        namespace sys = platform::system;
        auto text = sys::readRegularText({.file = path_, .maximumBytes = largestFramesFile, .followLinks = false});
        if (!text) {
            // A missing file is normal before the first save, so it is not logged.
            if (text.error().kind != sys::RegularFileFailure::Kind::missing) {
                refused(sys::describeFailure(text.error()));
            }
            return nlohmann::json::object();
        }
        auto parsed = platform::foundation::json::parse(*text);
        // Valid JSON such as [1, 2] is turned away too: saveFrame indexes the result by name,
        // which throws on an array.
        if (!parsed || !parsed->is_object()) {
            refused("is not what this app writes");
            return nlohmann::json::object();
        }
        // A good read forgets the reason, so the same failure is logged again if it comes back
        // later.
        refusal_.clear();
        return *parsed;
    }

    // Said once for as long as the same reason holds.
    void refused(const std::string& why) {
        if (why == refusal_) return;
        refusal_ = why;
        uiLog().error("the window frames in " + path_.string() + " were not read: it " + why +
                      "; the window opens at its default place");
    }

    std::filesystem::path path_;
    std::string refusal_;
};

}  // namespace

// Each call makes a separate store that starts empty.
std::shared_ptr<WindowFrameStore> WindowFrameStore::memory() { return std::make_shared<MemoryFrames>(); }

std::shared_ptr<WindowFrameStore> WindowFrameStore::file(std::filesystem::path path) {
    return std::make_shared<FileFrames>(std::move(path));
}

}  // namespace tarnhollow::ui
