/*
 * Implements the model's writes through Observable's `set` and `edit`, each under the key its
 * getter reads.
 */
#include "TarnhollowUI/Islands/IslandState.h"

namespace tarnhollow::ui {

using platform::graphics::Color;

Color toolbarColor(IslandBrowser browser, bool dark) {
    switch (browser) {
        case IslandBrowser::chromium: return dark ? Color::rgb8(60, 60, 60) : Color::white();
        case IslandBrowser::safari: return dark ? Color::rgb8(46, 46, 48) : Color::rgb8(245, 245, 247);
        case IslandBrowser::firefox: return dark ? Color::rgb8(43, 42, 51) : Color::rgb8(249, 249, 251);
    }
    // Reached only by a value outside the enum.
    return Color::white();
}

IslandState::IslandState(const IslandWindow& window, std::int64_t minutes, std::string level)
    : island_(window.tabs, window.front), browser_(window.browser), minutes_(minutes), level_(std::move(level)) {}

IslandState::Size IslandState::defaultSize(Face face) {
    switch (face) {
        case Face::compact: return {220, 34};
        case Face::open: return {340, 120};
        case Face::alert: return {300, 52};
    }
    return {220, 34};
}

// Uses the read accessors rather than the fields, so a view calling this depends on both the face
// and the sizes.
IslandState::Size IslandState::shapeSize() const {
    const Face face = island().face();
    const auto& sizes = faceSizes();
    if (auto found = sizes.find(face); found != sizes.end()) return found->second;
    return defaultSize(face);
}

bool IslandState::change(const std::function<void(core::SessionIsland&)>& operation) {
    // The operation may alter its argument freely; `set` needs the old value intact to compare.
    core::SessionIsland copy = island_;
    operation(copy);
    return set(island_, std::move(copy), "island");
}

void IslandState::setFaceSize(Face face, Size size) {
    // Faces report sizes from layout, and a stored size causes new layout, so equal sizes must
    // stop here.
    if (auto found = faceSizes_.find(face); found != faceSizes_.end() && found->second == size) return;
    edit(faceSizes_, [&](auto& sizes) { sizes[face] = size; }, "faceSizes");
}

void IslandState::setOnShow(OnShow onShow) {
    // An empty function becomes a no-op, because rows call the handler without checking it, and
    // calling an empty std::function throws.
    edit(onShow_, [&](OnShow& stored) { stored = onShow ? std::move(onShow) : [](std::int64_t) {}; }, "onShow");
}

}  // namespace tarnhollow::ui
