/*
 * Builds evenly spaced colour stops and blends two gradients index by index, returning a new
 * gradient.
 */
#include "Platform/Graphics/Paint.h"

#include <algorithm>

namespace tarnhollow::platform::graphics {

Gradient Gradient::evenly(const std::vector<Color>& colors) {
    Gradient g;
    for (std::size_t i = 0; i < colors.size(); ++i) {
        // Three colours land at 0, 0.5 and 1; a lone colour goes to 0, which avoids dividing by
        // zero.
        g.stops.push_back({colors[i], colors.size() == 1 ? 0.0 : double(i) / double(colors.size() - 1)});
    }
    return g;
}

Gradient Gradient::mixed(const Gradient& other, double t) const {
    // An empty side has no last stop to repeat, so the other is returned whole.
    if (stops.empty()) return other;
    if (other.stops.empty()) return *this;
    Gradient g;
    std::size_t n = std::max(stops.size(), other.stops.size());
    for (std::size_t i = 0; i < n; ++i) {
        const Stop& a = stops[std::min(i, stops.size() - 1)];
        const Stop& b = other.stops[std::min(i, other.stops.size() - 1)];
        g.stops.push_back({a.color.mixed(b.color, t), a.location + (b.location - a.location) * t});
    }
    return g;
}

}  // namespace tarnhollow::platform::graphics
