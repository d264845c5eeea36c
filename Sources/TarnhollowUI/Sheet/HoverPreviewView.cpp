/*
 * Draws the hover card for one target row: a picture area, a caption below it and, if the preview
 * carries one, a hint. body() first tries to convert the thumbnail's bytes into an image; when
 * that yields nothing, it draws a sketch from the row's data instead, so the card has content
 * without a screenshot. The caption comes from the row and the hovered tab alone and is the same
 * in both cases. The sketch of a window picks one tab to show and asks strip() which tabs surround
 * it.
 */
#include "TarnhollowUI/Sheet/HoverPreviewView.h"

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Components/AppIcon.h"
#include "TarnhollowUI/Components/LetterTile.h"
#include "TarnhollowUI/Theme/Motion.h"
#include "TarnhollowUI/Theme/Surface.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;
using Hint = HoverPreview::Hint;

// The tab's caption needs both a hovered tab and a row with a window, because the count names the
// tab's place among that window's tabs. In other cases the row's own name and count are used, and
// a row kind not matched below keeps an empty second line.
HoverPreviewView::Caption HoverPreviewView::caption(const core::TargetRow& row, const std::optional<core::TabItem>& tab) {
    const auto window = row.window();
    if (tab && window) {
        return {tab->displayTitle(), tab->addressHidden ? std::string(Copy::addressAtStart) : core::URLText::display(tab->url),
                Copy::tabOf(tab->index, static_cast<std::int64_t>(window->tabs.size()))};
    }
    Caption out{row.name(), {}, row.count()};
    if (const auto* w = std::get_if<core::TargetRow::BrowserWindow>(&row.value())) {
        // Incognito is tested first, so such a window is captioned with that word and not with the
        // host of its active tab.
        if (w->window.incognito) {
            out.sub = "Incognito";
        } else if (w->ofCount < 2) {
            // A lone window is described by the host of its active tab, or by an empty line if it
            // has none. With two or more, the window number tells them apart.
            const auto front = w->window.activeTab();
            out.sub = front ? core::URLText::host(front->url) : std::string();
        } else {
            out.sub = "Window " + std::to_string(w->window.index);
        }
    } else if (const auto* b = std::get_if<core::TargetRow::Browser>(&row.value())) {
        out.sub = Copy::windows(b->listing.windowCount);
    } else if (const auto* a = std::get_if<core::TargetRow::App>(&row.value())) {
        // The window title is preferred; without one the line falls back to the number of windows.
        out.sub = a->app.windowTitle ? *a->app.windowTitle : Copy::windows(a->app.windowCount);
    }
    return out;
}

// Returns at most three neighbouring tabs, with the shown one in the middle where possible. Of ten
// tabs, showing index 5 gives 4 to 6, index 0 gives 0 to 2, and index 9 gives 7 to 9. Without a
// shown tab, or with one not in the list, the first three are returned.
std::vector<core::TabItem> HoverPreviewView::strip(const std::vector<core::TabItem>& tabs,
                                                   const std::optional<core::TabItem>& showing) {
    if (tabs.size() < 4) return tabs;
    std::optional<std::size_t> at;
    for (std::size_t i = 0; showing && i < tabs.size(); ++i) {
        if (tabs[i] == *showing) {
            at = i;
            break;
        }
    }
    std::size_t first = 0;
    // The sums are signed because index 0 minus 1 would wrap round in an unsigned type. The early
    // return guarantees at least four tabs here, so the upper limit is 1 or more and first + 3
    // stays within the list.
    if (at) first = static_cast<std::size_t>(std::max<std::int64_t>(
                0, std::min<std::int64_t>(static_cast<std::int64_t>(*at) - 1, static_cast<std::int64_t>(tabs.size()) - 3)));
    return {tabs.begin() + static_cast<std::ptrdiff_t>(first), tabs.begin() + static_cast<std::ptrdiff_t>(first + 3)};
}

namespace {

// Turns RGBA bytes with separate alpha into premultiplied pixels with alpha in the top byte, then
// red, green and blue. A null image, a size of zero or less, or too few bytes gives nullopt, which
// makes the caller draw the sketch.
std::optional<platform::graphics::Image> hoverPicture(const core::Thumbnails::Image& image) {
    // The null test must come first, as the others dereference the image. The cast makes the
    // product a size_t before it is multiplied by four. Extra bytes at the end are accepted and
    // not read.
    if (!image || image->width <= 0 || image->height <= 0 ||
        image->rgba.size() < static_cast<std::size_t>(image->width) * image->height * 4) {
        return std::nullopt;
    }
    auto picture = platform::graphics::Image::create(image->width, image->height, 1);
    if (picture.isEmpty()) return std::nullopt;
    const std::uint8_t* in = image->rgba.data();
    for (int y = 0; y < image->height; ++y) {
        // Target rows are found through the stride, which may be wider than the pixels. The source
        // has no such gaps, so its pointer simply runs on from row to row.
        auto* row = reinterpret_cast<std::uint32_t*>(picture.data() + static_cast<std::ptrdiff_t>(y) * picture.stride());
        for (int x = 0; x < image->width; ++x, in += 4) {
            const std::uint32_t a = in[3];
            // Adding 127 before dividing by 255 rounds to the nearest value: 200 at alpha 128
            // becomes 25727 / 255 = 100. Alpha 255 leaves a channel unchanged, and alpha 0 makes
            // it 0.
            auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            row[x] = (a << 24) | (pre(in[0]) << 16) | (pre(in[1]) << 8) | pre(in[2]);
        }
    }
    // The pixels were written straight through data(), so the image is marked as changed once the
    // last one is in place.
    picture.markDirty();
    return picture;
}

// Shows the hovered tab, else the active one, else the first. A window without tabs still gets a
// page, with empty host and title. The colours are fixed and no palette is passed in, so the
// sketch looks the same in light and dark themes.
View hoverWindowSketch(const core::WindowItem& window, const std::optional<core::TabItem>& hovered) {
    std::optional<core::TabItem> shown = hovered;
    if (!shown) shown = window.activeTab();
    if (!shown && !window.tabs.empty()) shown = window.tabs.front();
    ViewList chips;
    const auto tabs = HoverPreviewView::strip(window.tabs, shown);
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        const auto& tab = tabs[i];
        // The shown tab's chip is white like the page below it, so the two read as one surface;
        // the others let the grey bar through.
        const bool white = shown ? tab == *shown : i == 0;
        chips.append(HStack({.spacing = 5, .vertical = VerticalAlignment::center},
                            {Shape::roundedRectangle(2, CornerStyle::continuous)
                                 .fill(tintFor(core::URLText::host(tab.url)))
                                 .frame({.width = 8, .height = 8}),
                             Text(tab.displayTitle()).font(Font::system(10)).foreground(Color::rgb8(58, 58, 63)).lineLimit(1)})
                         .padding(Edges::horizontal, 8)
                         .frame({.height = 22, .maxWidth = 96})
                         .background(Shape::roundedRectangle({7, 7, 0, 0}, CornerStyle::continuous)
                                         .fill(white ? Color::white() : Color::clear()))
                         .id(tab.id));
    }
    // Takes up the remaining width, which keeps one or two chips at the leading edge.
    chips.append(Spacer());
    const auto host = shown ? core::URLText::host(shown->url) : std::string();
    const auto title = shown ? shown->displayTitle() : std::string();
    View page = VStack({.spacing = 9, .horizontal = HorizontalAlignment::leading},
                       {HStack({.spacing = 8, .vertical = VerticalAlignment::center},
                               {View(LetterTile({.letter = LetterTile::letterFor(shown ? shown->title : "", host),
                                                 .color = tintFor(host),
                                                 .size = 20,
                                                 .radius = 6})),
                                Text(host).font(Font::system(11)).foreground(Color::rgb8(110, 110, 115))}),
                        Text(title)
                            .font(Font::system(19, FontWeight::bold))
                            .tracking(-0.19)
                            .foreground(Color::rgb8(29, 29, 31))
                            .lineLimit(2),
                        Shape::roundedRectangle(3).fill(Color::rgb8(237, 237, 240)).frame({.width = 272.6, .height = 6}),
                        Shape::roundedRectangle(3).fill(Color::rgb8(237, 237, 240)).frame({.width = 249.4, .height = 6}),
                        Shape::roundedRectangle(3).fill(Color::rgb8(237, 237, 240)).frame({.width = 168.2, .height = 6})})
                    .padding(EdgeInsets{18, 20, 0, 20})
                    .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading()})
                    .background(Shape::rectangle().fill(Color::white()));
    return VStack({.spacing = 0},
                  {HStack({.spacing = 4, .vertical = VerticalAlignment::bottom}, chips)
                       .padding(Edges::horizontal, 10)
                       .frame({.height = 30, .alignment = Alignment::bottom()})
                       .background(Shape::rectangle().fill(Color::rgb8(241, 242, 244))),
                   page});
}

// A row with a window becomes a browser sketch, with the hovered tab passed on. The rest show the
// app's icon, on a flat ground for case 1 and otherwise on a gradient that follows the theme.
View hoverSketch(const HoverPreview& preview, const Palette& p) {
    const auto& row = preview.row;
    if (const auto window = row.window()) return hoverWindowSketch(*window, preview.tab);
    // The case is chosen by its number, so this test must be kept in step with the numbering
    // behind caseIndex().
    if (row.caseIndex() == 1) {
        return ZStack({Shape::rectangle().fill(Color::rgb8(241, 242, 244)),
                       View(AppIcon({.bundleID = row.bundleID(), .size = 72}))});
    }
    const auto* app = std::get_if<core::TargetRow::App>(&row.value());
    ViewList column{View(AppIcon({.bundleID = row.bundleID(), .size = 84}))};
    // The title goes under the icon for an app row that has one; the pointer is null for other
    // rows and must be tested first.
    if (app && app->app.windowTitle) {
        column.append(Text(*app->app.windowTitle)
                          .font(Font::system(13, FontWeight::medium))
                          .foreground(p.ink)
                          .lineLimit(1)
                          .padding(Edges::horizontal, 16));
    }
    const auto top = p.dark ? Color::rgb8(48, 56, 76) : Color::rgb8(238, 241, 246);
    const auto bottom = p.dark ? Color::rgb8(31, 37, 54) : Color::rgb8(217, 223, 232);
    return ZStack({Shape::rectangle().fill(LinearGradient{.stops = {{top, 0}, {bottom, 1}}}),
                   VStack({.spacing = 12}, column)});
}

}  // namespace

View HoverPreviewView::body() const {
    const auto& p = environment().get<PaletteKey>();
    const auto text = caption(preview.row, preview.tab);
    const Shape frame = Shape::roundedRectangle(12, CornerStyle::continuous);
    const auto picture = hoverPicture(preview.image);
    // Screenshot and sketch get the same fixed height and clip below, so the caption stays in
    // place whichever is drawn. The conversion runs at each body() and visits every pixel.
    View shown = picture ? View(Screenshot(*picture)) : hoverSketch(preview, p);
    ViewList items{shown.frame({.height = 214, .maxWidth = infinity})
                       .clipShape(frame)
                       .overlay(frame.strokeBorder(Color::black(0.16), 0.5).allowsHitTesting(false)),
                   HStack({.spacing = 10, .vertical = VerticalAlignment::firstTextBaseline},
                          {VStack({.spacing = 2, .horizontal = HorizontalAlignment::leading},
                                  {Text(text.name).font(Font::system(14, FontWeight::semibold)).lineLimit(1),
                                   Text(text.sub).font(Font::system(12)).foreground(p.sub).lineLimit(1)}),
                           Spacer(),
                           Text(text.count).font(Typeface::numerals(12, FontWeight::regular)).foreground(p.sub).fixedSize()})
                       .padding(EdgeInsets{10, 6, preview.hint ? 8.0 : 4.0, 6})};
    if (preview.hint) {
        // Any hint other than frontOnly gets the eye symbol and the text about previews being off,
        // so a new kind of hint needs its own branch here.
        const bool front = *preview.hint == Hint::frontOnly;
        items.append(HStack({.spacing = 7, .vertical = VerticalAlignment::center},
                            {Symbol(front ? "rectangle.stack" : "eye")
                                 .font(Font::system(11, FontWeight::semibold))
                                 .foreground(p.accent),
                             Text(std::string(front ? Copy::liveViewFrontOnly : Copy::previewsOffHint))
                                 .font(Font::system(11.5))
                                 .foreground(p.sub)
                                 .lineLimit(2)
                                 .fixedSize(false, true)})
                         .padding(Edges::horizontal, 10)
                         .padding(Edges::vertical, 7)
                         .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
                         .background(Shape::roundedRectangle(9, CornerStyle::continuous).fill(p.note))
                         .accessibilityElement(ChildrenMode::combine)
                         .accessibilityIdentifier("hover-hint"));
    }
    // The fixed width goes on after the padding, so it is the width of the whole card, and the
    // content gets 20 pt less.
    return surface(VStack({.spacing = 0}, items).padding(10).frame({.width = width}), SurfaceStyle::glass, 18);
}

}  // namespace tarnhollow::ui
