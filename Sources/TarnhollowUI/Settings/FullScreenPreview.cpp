/*
 * Fills the window with one live backdrop and floats a control bar over its lower edge. A body
 * pass reads the previewed kind and the preferences from the flow once, then derives the picture,
 * the kind's name and the label of the use button from those two values, so they agree with each
 * other. The buttons change nothing here: they call the flow, and a pass made after that draws the
 * kind the flow then holds.
 */
#include "TarnhollowUI/Settings/FullScreenPreview.h"

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Backdrops/BackdropView.h"
#include "TarnhollowUI/Backdrops/Wallpaper.h"
#include "TarnhollowUI/Components/Buttons.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;

namespace {

// The glyph alone says nothing to a screen reader, so the help text doubles as the accessibility
// label. The circular content shape makes the whole 36-point face clickable rather than just the
// thin strokes of the symbol.
View barButton(const std::string& symbol, const std::string& help, std::function<void()> action) {
    View face = Text(symbol).font(Font::system(20)).frame({.width = 36, .height = 36}).contentShape(Shape::circle());
    return Button(std::move(action), face)
        .buttonStyle(PressScale::make(0.92))
        .help(help)
        .accessibilityLabel(help);
}

}  // namespace

View FullScreenPreview::body() const {
    // With no kind under preview the body falls back to liquid, so it can be built at any moment
    // without a check by the caller.
    const core::BackdropKind kind = flow->previewKind().value_or(core::BackdropKind::liquid);
    const core::Preferences snapshot = flow->preferences();
    // The button actions capture this shared pointer by value and not `this`, so they keep the
    // flow alive on their own and don't depend on the lifetime of the view value.
    auto model = flow;
    const std::string raw(core::rawValue(kind));
    const Color light = Color::rgb8(242, 244, 248);

    // The id changes with the kind, so a step removes one picture and inserts another. That is
    // what gives the opacity transition something to fade; under a constant id the same view would
    // just be updated in place.
    View picture = View(BackdropView({.props = core::BackdropProps::sample(kind, snapshot),
                                      .layout = BackdropLayout::full(),
                                      .wallpaper = mainWallpaper(),
                                      .still = false}))
                       .frame({.maxWidth = infinity, .maxHeight = infinity})
                       .id("picture-" + raw)
                       .transition(Transition::opacity());

    const bool inUse = snapshot.backdrop == kind;
    View use = Button([model] { model->usePreviewed(); },
                      Text(std::string(inUse ? Copy::inUse : Copy::useThis))
                          .font(Font::system(14, FontWeight::medium))
                          .foreground(Color::rgb8(11, 16, 27))
                          .padding(EdgeInsets{9, 18, 9, 18})
                          .background(Shape::capsule().fill(light)))
                   .buttonStyle(PressScale::make(0.985))
                   .padding(Edges::leading, 6)
                   .accessibilityIdentifier("use-backdrop");
    View close = Button([model] { model->closePreview(); },
                        Text(std::string(Copy::close))
                            .font(Font::system(14))
                            .padding(EdgeInsets{9, 16, 9, 16})
                            .contentShape(Shape::capsule()))
                     .buttonStyle(PressScale::make(0.985))
                     .accessibilityIdentifier("close-preview");
    // The border drawn with this capsule lies above the buttons, so its hit testing is off;
    // otherwise it could take clicks meant for them.
    const Shape capsule = Shape::capsule();
    View bar = HStack(VerticalAlignment::center, 6.0,
                      {barButton("\u2039", "Previous", [model] { model->previewStep(-1); }),
                       Text(std::string(core::label(kind)))
                           .font(Font::system(14, FontWeight::medium))
                           .frame({.minWidth = 150})
                           .accessibilityIdentifier("preview-kind"),
                       barButton("\u203A", "Next", [model] { model->previewStep(1); }), use, close})
                   .foreground(light)
                   .padding(7)
                   .background(ZStack({VisualEffect(Material::hudWindow).clipShape(capsule),
                                       capsule.fill(Color::rgb8(28, 32, 44, 0.5))}))
                   .overlay(capsule.strokeBorder(Color::white(1, 0.22), 0.5).allowsHitTesting(false))
                   .shadow(Color::black(0.4), 25, 0, 20)
                   .padding(Edges::bottom, 44);
    // The bar comes after the picture and so lies on top of it. The animation is tied to the kind.
    return ZStack(Alignment::bottom(), {picture, bar})
        .animation(Animation::easeInOut(0.45), kind)
        .colorScheme(ColorScheme::dark)
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("fullscreen-preview");
}

}  // namespace tarnhollow::ui
