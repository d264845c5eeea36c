#include "TarnhollowUI/Components/LetterTile.h"

#include "Platform/Foundation/Text.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Text.h"
#include "Platform/Views/Views.h"
#include "TarnhollowUI/Components/AppIcon.h"
#include "TarnhollowUI/Theme/Motion.h"

namespace tarnhollow::ui {

using namespace platform::views;

namespace {

LinearGradient vertical(Color top, Color bottom) {
    return {stopsOf({top, bottom}), UnitPoint::top(), UnitPoint::bottom()};
}

}  // namespace

// The host wins over the title: title "News" with host "example.org" gives "E".
std::string LetterTile::letterFor(const std::string& title, const std::string& host) {
    const std::string& source = host.empty() ? title : host;
    if (source.empty()) return "\u2022";
    return platform::foundation::text::uppercasedFirstCharacter(source);
}

View LetterTile::body() const {
    return Shape::roundedRectangle(radius, CornerStyle::continuous)
        .fill(color)
        .frame({.width = size, .height = size})
        .overlay(Text(letter)
                     .font(Font::system(fontSize.value_or(0.45 * size), FontWeight::bold))
                     .foreground(Color::white()));
}

std::optional<platform::graphics::Image> letterIcon(const std::string& name, int pixels) {
    namespace g = platform::graphics;
    if (name.empty() || pixels <= 0) return std::nullopt;
    Color tint = tintFor(name);
    double s = pixels;
    // Rendered at scale 1, so a unit on the canvas is one pixel. For 100 pixels the tile starts at
    // 6, is 88 wide and has corners of 19.8.
    return g::render({s, s}, 1, [&](g::Canvas& c) {
        auto tile = g::Rect::make(s * 0.06, s * 0.06, s * 0.88, s * 0.88);
        auto shape = g::Path::roundedRect(tile, tile.width * 0.225, g::CornerStyle::continuous);
        // The top is the tint mixed with a quarter of white and the bottom the tint darkened: a
        // red of 0.4 becomes 0.55 above and 0.34 below.
        g::Color top{tint.red * 0.75 + 0.25, tint.green * 0.75 + 0.25, tint.blue * 0.75 + 0.25, 1};
        g::Color bottom{tint.red * 0.85, tint.green * 0.85, tint.blue * 0.85, 1};
        c.fill(shape, g::LinearGradient::in(tile, g::Gradient{{{top, 0}, {bottom, 1}}}, {0.5, 0}, {0.5, 1}));
        g::TextStyle style;
        style.font = g::Font::system(s * 0.46, g::Weight::bold);
        style.color = g::Color::white();
        // With an empty host letterFor falls back to the name, which was checked above, so the
        // bullet cannot appear here.
        auto layout = g::TextLayout::make(g::AttributedText(LetterTile::letterFor(name, "")), style);
        // Centres the letter by its measured size: a layout 30 wide on 100 pixels starts at 35.
        c.drawText(layout, {(s - layout.size().width) / 2, (s - layout.size().height) / 2});
    });
}

View Screenshot::body() const {
    // The closure holds its own copy of the picture and so does not depend on this component still
    // existing when layout runs.
    auto picture = image;
    return GeometryReader([picture](const GeometryProxy& g) -> View {
               // Filling from the top and then clipping keeps the upper part of a tall window, and
               // the cut falls at its lower end.
               return View(RasterImage(picture.withScale(1)).resizable().scaledToFill(UnitPoint::top()))
                   .frame({.width = g.size.width, .height = g.size.height, .alignment = Alignment::top()})
                   .clipped(false);
           })
        .transition(Transition::opacity());
}

View RowThumbnail::body() const {
    const auto& p = environment().get<PaletteKey>();
    View placeholder;
    if (auto* web = std::get_if<Web>(&kind)) {
        // A sketched page: a grey bar across the top and two lines of text, the upper one in the
        // site's colour. At 64 by 40 the bar is 7.6 high and the lines start 16.8 and 26.4 down.
        placeholder = ZStack(
            Alignment::topLeading(),
            {Shape::rectangle().fill(Color::white()),
             Shape::rectangle().fill(Color::rgb8(237, 237, 240)).frame({.width = width, .height = 0.19 * height}),
             Shape::roundedRectangle(1, CornerStyle::continuous)
                 .fill(web->color)
                 .frame({.width = 0.3 * width, .height = 4})
                 .offset(8, 0.42 * height),
             Shape::roundedRectangle(1, CornerStyle::continuous)
                 .fill(Color::rgb8(226, 226, 230))
                 .frame({.width = 0.6 * width, .height = 3})
                 .offset(8, 0.66 * height)});
    } else {
        // The variant has just two kinds, so whatever is not a web page is an app here.
        const auto& app = std::get<App>(kind);
        View ground =
            Shape::rectangle().fill(p.dark ? vertical(Color::rgb8(58, 66, 86), Color::rgb8(42, 48, 66))
                                           : vertical(Color::rgb8(241, 243, 247), Color::rgb8(221, 226, 234)));
        placeholder = ZStack({ground, AppIcon({.bundleID = app.bundleID, .size = 0.78 * height})})
                          .frame({.width = width, .height = height});
    }
    Shape shape = Shape::roundedRectangle(6, CornerStyle::continuous);
    View content = ZStack(Alignment::topLeading(), {image ? View(Screenshot(*image)) : placeholder});
    // Moved 6 pt past the corner on purpose of the overlay order: it is added after the clip,
    // which would otherwise cut it off.
    View badge =
        badgeBundleID
            ? View(AppIcon({.bundleID = *badgeBundleID, .size = 20})).shadow(Color::black(0.25), 1.5, 0, 1).offset(6, 6)
            : EmptyView();
    return content.frame({.width = width, .height = height})
        .clipShape(shape)
        .shadow(Color::black(0.18), 2, 0, 1)
        .overlay(shape.stroke(Color::black(0.16), 0.5).allowsHitTesting(false))
        .overlay(badge, Alignment::bottomTrailing())
        .animation(Motion::fade(0.3), image.has_value());
}

}  // namespace tarnhollow::ui
