// The full picture of one backdrop: for the session's props it paints the
// chosen kind's background and places the kind's content block in the free
// space of the display, at the design scale when laid out full, or beside
// the target windows at up to its natural size in the band that allows the
// largest scale. Where a glass device exists, the liquid bubble and the
// chronograph's glass panel are drawn live over or under the content.
// Also draws the gallery's thumbnails (`still`) and the previews.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/SessionScreen.h"
#include "TarnhollowUI/Backdrops/GlassPlan.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

struct BackdropView final : platform::views::ComponentOf<BackdropView> {
    struct Input {
        core::BackdropProps props;
        BackdropLayout layout;
        std::optional<std::filesystem::path> wallpaper;  // the desktop picture, for `wall`
        bool still = false;                              // no live glass
    };
    explicit BackdropView(Input input) : input(std::move(input)) {}
    Input input;
    platform::views::View body() const override;
};

// The accessibility label of each kind ("Liquid timer", "Chronograph" …).
std::string_view backdropAccessibilityLabel(core::BackdropKind kind);
// The live glass a backdrop draws; `glassDevice` says whether any can be.
GlassPlan glassPlan(core::BackdropKind kind, const BackdropLayout& layout, bool still, bool glassDevice);
// The scale the content is drawn at and where its centre goes; none while
// there is no place for it (it is then drawn invisibly in the middle).
struct ContentPlacement {
    platform::views::Rect rect;  // the scaled content's frame
    double scale = 1;
    friend bool operator==(const ContentPlacement&, const ContentPlacement&) = default;
};
std::optional<ContentPlacement> placeContent(platform::views::Size natural, platform::views::Size display,
                                             const BackdropLayout& layout);
// What sets the content's natural size: the props with what changes each
// second and leaves that size as it is made constant (the digits of the
// countdown and of the minutes left, drawn monospaced, so only their count
// counts, and the part passed). The content is measured from these.
core::BackdropProps sizingProps(core::BackdropProps props);
// The caption size, in content points, that keeps captions at least 13
// points on screen at content scale k.
double captionSize(double k);

// A soft elliptical glow of a gradient fading out at its rim.
struct Glow {
    std::vector<platform::views::GradientStop> gradient;
    double reach = 0.7;
    double rx = 0, ry = 0;                   // radii as fractions of the canvas width and height
    std::optional<double> designRadius;      // design points; replaces rx and ry
    double cx = 0.5, cy = 0.5;               // centre as fractions of the canvas
    // Two stops: the colour at `alpha`, then the same colour clear.
    static std::vector<platform::views::GradientStop> fade(std::uint32_t rrggbb, double alpha);
    friend bool operator==(const Glow&, const Glow&) = default;
};

// The background of a kind: glows, the desktop picture or the user's own.
struct BackdropBackground final : platform::views::ComponentOf<BackdropBackground> {
    struct Input {
        core::BackdropKind kind = core::BackdropKind::liquid;
        std::optional<std::filesystem::path> image;
        std::optional<std::filesystem::path> wallpaper;
        double designScale = 1;
        int pixels = 0;  // the backdrop's longest side in pixels
    };
    explicit BackdropBackground(Input input) : input(std::move(input)) {}
    Input input;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
