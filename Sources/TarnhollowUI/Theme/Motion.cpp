#include "TarnhollowUI/Theme/Motion.h"

#include "Platform/Views/Views.h"

#include <algorithm>

#include "Platform/Views/DisplayOptions.h"

namespace tarnhollow::ui {

using platform::views::Animation;
using platform::views::Font;
using platform::views::FontDesign;
using platform::views::FontWeight;

Font Typeface::text(double size, FontWeight weight) { return Font::system(size, weight); }
Font Typeface::numerals(double size, FontWeight weight) { return Font::system(size, weight).monospacedDigit(); }
Font Typeface::mono(double size) { return Font::system(size, FontWeight::regular, FontDesign::monospaced); }

bool Motion::reduce() { return platform::views::DisplayOptions::shared().reduceMotion(); }

Animation Motion::move(double duration) {
    if (reduce()) return Animation::easeInOut(std::min(0.15, duration));
    return Animation::spring(duration, 0.85);
}

Animation Motion::fade(double duration) { return Animation::easeOut(reduce() ? std::min(0.15, duration) : duration); }

}  // namespace tarnhollow::ui
