/*
 * Wraps a pixman region so that it is set up in every constructor, released in the destructor and
 * changed in place by the set operations between. Rectangles come in as a corner and a size, go to
 * pixman as boxes or unsigned sizes, and come back out by subtracting corners. Sizes of zero or
 * less are caught before they reach pixman, where a width of -1 turned unsigned would be
 * 4294967295.
 */
#include "Platform/Graphics/PixelRegion.h"

namespace tarnhollow::platform::graphics {

namespace {

// Empty and negative sizes stand for no pixels.
pixman_region32_t regionOf(const PixelRect& r) {
    pixman_region32_t region;
    if (r.width > 0 && r.height > 0) {
        pixman_region32_init_rect(&region, r.x, r.y, unsigned(r.width), unsigned(r.height));
    } else {
        pixman_region32_init(&region);
    }
    return region;
}

}  // namespace

PixelRegion::PixelRegion() { pixman_region32_init(&region_); }

PixelRegion::PixelRegion(const PixelRect& rect) : region_(regionOf(rect)) {}

PixelRegion::PixelRegion(std::span<const PixelRect> rects) {
    std::vector<pixman_box32_t> boxes;
    boxes.reserve(rects.size());
    for (const PixelRect& r : rects) {
        // A box's far corner is exclusive: x 2 with width 8 gives x1 2 and x2 10, covering columns
        // 2 to 9.
        if (r.width > 0 && r.height > 0) boxes.push_back({r.x, r.y, r.x + r.width, r.y + r.height});
    }
    pixman_region32_init_rects(&region_, boxes.data(), int(boxes.size()));
}

PixelRegion::PixelRegion(const PixelRegion& other) {
    // The copy below reads and may free what its destination holds, so that has to be a valid
    // region first.
    pixman_region32_init(&region_);
    pixman_region32_copy(&region_, const_cast<pixman_region32_t*>(&other.region_));
}

PixelRegion& PixelRegion::operator=(const PixelRegion& other) {
    if (this != &other) pixman_region32_copy(&region_, const_cast<pixman_region32_t*>(&other.region_));
    return *this;
}

PixelRegion::~PixelRegion() { pixman_region32_fini(&region_); }

bool PixelRegion::isEmpty() const { return !pixman_region32_not_empty(const_cast<pixman_region32_t*>(&region_)); }

PixelRect PixelRegion::extents() const {
    if (isEmpty()) return {};
    const pixman_box32_t& box = region_.extents;
    return {box.x1, box.y1, box.x2 - box.x1, box.y2 - box.y1};
}

bool PixelRegion::contains(const PixelRect& rect) const {
    // No pixels are trivially inside, even when the region itself is empty.
    if (rect.width <= 0 || rect.height <= 0) return true;
    pixman_box32_t box{rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
    // A rectangle partly inside gives PIXMAN_REGION_PART, which counts as not contained.
    return pixman_region32_contains_rectangle(const_cast<pixman_region32_t*>(&region_), &box) == PIXMAN_REGION_IN;
}

std::vector<PixelRect> PixelRegion::rects() const {
    int count = 0;
    // The boxes still belong to the region and last only until it changes, so they are copied out.
    const pixman_box32_t* boxes = pixman_region32_rectangles(const_cast<pixman_region32_t*>(&region_), &count);
    std::vector<PixelRect> rects;
    rects.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        rects.push_back({boxes[i].x1, boxes[i].y1, boxes[i].x2 - boxes[i].x1, boxes[i].y2 - boxes[i].y1});
    }
    return rects;
}

void PixelRegion::add(const PixelRect& rect) {
    if (rect.width <= 0 || rect.height <= 0) return;
    pixman_region32_union_rect(&region_, &region_, rect.x, rect.y, unsigned(rect.width), unsigned(rect.height));
}

void PixelRegion::subtract(const PixelRect& rect) {
    if (rect.width <= 0 || rect.height <= 0 || isEmpty()) return;
    pixman_region32_t hole = regionOf(rect);
    pixman_region32_subtract(&region_, &region_, &hole);
    pixman_region32_fini(&hole);
}

void PixelRegion::subtract(const PixelRegion& other) {
    pixman_region32_subtract(&region_, &region_, const_cast<pixman_region32_t*>(&other.region_));
}

void PixelRegion::intersect(const PixelRect& rect) {
    // Unlike adding or subtracting nothing, which changes nothing, intersecting with nothing must
    // leave the region empty.
    if (rect.width <= 0 || rect.height <= 0) {
        pixman_region32_clear(&region_);
        return;
    }
    pixman_region32_intersect_rect(&region_, &region_, rect.x, rect.y, unsigned(rect.width), unsigned(rect.height));
}

void PixelRegion::intersect(const PixelRegion& other) {
    pixman_region32_intersect(&region_, &region_, const_cast<pixman_region32_t*>(&other.region_));
}

void PixelRegion::translate(int dx, int dy) { pixman_region32_translate(&region_, dx, dy); }

}  // namespace tarnhollow::platform::graphics
