// Small pictures that stand for a target where no app icon fits: the letter
// tile of a web page or tab, the row thumbnail (the window's captured
// picture, or a drawn placeholder, with an optional app badge) and the
// screenshot that fills its space cropped from the top.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "Platform/Graphics/Image.h"
#include "Platform/Views/View.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

struct LetterTileInputs {
    std::string letter;
    Color color;
    double size = 28, radius = 7;
    std::optional<double> fontSize;
};
struct LetterTile final : platform::views::ComponentWith<LetterTile, LetterTileInputs> {
    using ComponentWith::ComponentWith;
    // The host's first character upper-cased, else the title's; a bullet
    // when both are empty.
    static std::string letterFor(const std::string& title, const std::string& host);
    platform::views::View body() const override;
};

// The stand-in icon of an app that has none of its own, drawn straight to a
// square picture `pixels` wide: a rounded tile shaded from the name's tint
// with the name's first letter. Nothing for an empty name or no pixels.
std::optional<platform::graphics::Image> letterIcon(const std::string& name, int pixels);

struct Screenshot final : platform::views::ComponentOf<Screenshot> {
    explicit Screenshot(platform::graphics::Image image) : image(std::move(image)) {}
    platform::graphics::Image image;
    platform::views::View body() const override;
};

struct RowThumbnailInputs {
    struct Web {
        Color color;
    };
    struct App {
        std::string bundleID;
    };
    using Kind = std::variant<Web, App>;
    Kind kind;
    std::optional<std::string> badgeBundleID;
    double width = 64, height = 40;
    std::optional<platform::graphics::Image> image;  // the window's captured picture
};
struct RowThumbnail final : platform::views::ComponentWith<RowThumbnail, RowThumbnailInputs> {
    using ComponentWith::ComponentWith;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
