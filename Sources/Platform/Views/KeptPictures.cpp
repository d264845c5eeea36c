/*
 * Looks up rendered layers in a list ordered by recent use, and draws a layer only when no entry
 * matches its operations, area and scale. A miss in `picture` paints into a new image and passes
 * it to `keep`, where pictures drawn elsewhere also enter, so both share one path for counting,
 * budget and eviction. The const queries leave order and counters alone.
 */
#include "Platform/Views/KeptPictures.h"

#include <algorithm>

namespace tarnhollow::platform::views {

namespace g = graphics;

KeptPictures& KeptPictures::shared() {
    // Never destroyed: hosts may render during static destruction.
    static auto* pictures = new KeptPictures();
    return *pictures;
}

g::Image KeptPictures::picture(std::span<const DrawOp> ops, PixelArea area, double scale,
                               const std::function<void(g::Canvas&)>& draw) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (!it->isPictureOf(ops, area, scale)) continue;
        ++hits_;
        // Moving the list node leaves `it` valid and copies no operations; the entry is now the
        // last one eviction would reach.
        entries_.splice(entries_.begin(), entries_, it);
        return entries_.front().picture;
    }
    g::Image picture = g::Image::create(area.width, area.height, scale);
    if (picture.isEmpty()) {
        // This return bypasses `keep`, so the render is counted here.
        ++renders_;
        return picture;
    }
    {
        g::Canvas canvas(picture);
        // The area is in pixels, the canvas in points: `area.x` 30 at scale 2 shifts by -15
        // points.
        canvas.translate(-area.x / scale, -area.y / scale);
        draw(canvas);
    }
    keep(ops, area, scale, picture);
    return picture;
}

bool KeptPictures::has(std::span<const DrawOp> ops, PixelArea area, double scale) const {
    return std::ranges::any_of(entries_, [&](const Entry& e) { return e.isPictureOf(ops, area, scale); });
}

std::optional<g::Image> KeptPictures::find(std::span<const DrawOp> ops, PixelArea area, double scale) const {
    for (const auto& e : entries_)
        if (e.isPictureOf(ops, area, scale)) return e.picture;
    return std::nullopt;
}

bool KeptPictures::hasAny(std::span<const DrawOp> ops, double scale) const {
    return std::ranges::any_of(entries_,
                               [&](const Entry& e) { return e.scale == scale && std::ranges::equal(ops, e.ops); });
}

void KeptPictures::keep(std::span<const DrawOp> ops, PixelArea area, double scale, g::Image picture) {
    ++renders_;
    if (picture.isEmpty()) return;
    const std::size_t bytes = static_cast<std::size_t>(picture.stride()) * static_cast<std::size_t>(area.height);
    // A picture larger than the whole budget is drawn but not kept.
    if (bytes > byteLimit_) return;
    entries_.push_front(Entry{{ops.begin(), ops.end()}, area, scale, std::move(picture), bytes});
    bytes_ += bytes;
    // The new entry fits the limit by itself, so eviction stops before reaching it: with a limit
    // of 100, entries of 40 and 40 plus a new 50 make 130, and dropping the oldest leaves 90.
    while (bytes_ > byteLimit_ && !entries_.empty()) {
        bytes_ -= entries_.back().bytes;
        entries_.pop_back();
    }
}

KeptPictures::Stats KeptPictures::stats() const { return {renders_, hits_, entries_.size(), bytes_}; }

void KeptPictures::clear() {
    // The render and hit counts carry on across a clear.
    entries_.clear();
    bytes_ = 0;
}

}  // namespace tarnhollow::platform::views
