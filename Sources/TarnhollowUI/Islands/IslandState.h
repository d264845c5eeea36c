// The values one session island is made of: the guarded browser window as
// the app shell hands it over (`IslandWindow`), the browser family whose
// toolbar colour the island's top blends into (`IslandBrowser`), and the
// observable model the island's views read and its controller writes
// (`IslandState`).
//
// `IslandState` holds the core's `SessionIsland` (which face shows, when an
// open island collapses, how long a notice lasts) and adds what only the
// interface needs: each face's measured size, a shake counter and the call
// that shows a tab. Every change of the island goes through `change`, which
// works on a copy and stores it only when it differs, so a tick that
// changes nothing wakes no view. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Geometry.h"
#include "TarnhollowCore/Flow/SessionIsland.h"
#include "TarnhollowCore/Observable.h"

namespace tarnhollow::ui {

enum class IslandBrowser { chromium, safari, firefox };

// The family's toolbar colour, opaque.
platform::graphics::Color toolbarColor(IslandBrowser browser, bool dark);

// One guarded browser window as the app shell hands it to the islands.
struct IslandWindow {
    std::string id;  // the app shell's name for the window; key of its island
    std::int32_t pid = 0;
    IslandBrowser browser = IslandBrowser::chromium;
    std::optional<std::uint32_t> windowNumber;  // an island without one never shows
    std::vector<core::SessionIsland::Tab> tabs;
    std::int64_t front = 0;

    friend bool operator==(const IslandWindow&, const IslandWindow&) = default;
};

class IslandState final : public core::Observable {
public:
    using Face = core::SessionIsland::Face;
    using Size = platform::graphics::Size;
    using OnShow = std::function<void(std::int64_t tab)>;

    IslandState(const IslandWindow& window, std::int64_t minutes, std::string level);

    const core::SessionIsland& island() const { return read(island_, "island"); }
    const std::map<Face, Size>& faceSizes() const { return read(faceSizes_, "faceSizes"); }
    std::int64_t shakes() const { return read(shakes_, "shakes"); }
    const OnShow& onShow() const { return read(onShow_, "onShow"); }
    IslandBrowser browser() const { return browser_; }
    std::int64_t minutes() const { return minutes_; }
    const std::string& level() const { return level_; }

    // The island's shape now: the current face's measured size, else its default.
    Size shapeSize() const;
    // A face's size before it has measured itself.
    static Size defaultSize(Face face);

    // Applies one operation to a copy of the island and stores the copy when
    // it differs. Returns whether it did.
    bool change(const std::function<void(core::SessionIsland&)>& operation);
    void setIsland(core::SessionIsland island) { set(island_, std::move(island), "island"); }
    // Stores a face's natural size; an equal size is ignored.
    void setFaceSize(Face face, Size size);
    void shake() { set(shakes_, shakes_ + 1, "shakes"); }
    // Always announced: a function cannot be compared.
    void setOnShow(OnShow onShow);

private:
    core::SessionIsland island_;
    IslandBrowser browser_;
    std::int64_t minutes_;
    std::string level_;
    std::map<Face, Size> faceSizes_;
    std::int64_t shakes_ = 0;
    OnShow onShow_ = [](std::int64_t) {};
};

}  // namespace tarnhollow::ui
