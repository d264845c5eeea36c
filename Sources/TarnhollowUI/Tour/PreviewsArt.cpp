/*
 * Draws one of three panels for the permission state it is given and cross-fades when that state
 * changes. body() picks the panel: beforeAfter() and settingsMock() assemble two of them from the
 * helpers in the unnamed namespace, and DoneArt is the third. Labels and row accents take their
 * colours from the environment's palette, while the miniature window and the settings mock keep
 * fixed light colours in either scheme. The one piece of stored state is the flag in
 * AnimatedSwitch, which starts the looping flip; the rest is rebuilt from the state passed in.
 */
#include "TarnhollowUI/Tour/PreviewsArt.h"

#include "TarnhollowCore/Domain/Copy/CopyTour.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Theme/Motion.h"
#include "TarnhollowUI/Theme/Palette.h"
#include "TarnhollowUI/Tour/AutomationArt.h"

namespace tarnhollow::ui {

using namespace platform::views;
using Screen = core::AppFlow::TourPermissions::Screen;

namespace {

// Fixed rather than taken from the palette, because the mock settings window it is written on
// stays white in the dark scheme too.
Color previewsInk() { return Color::rgb8(24, 35, 74); }

// One window row of the before/after.
View previewsRow(const std::string& subtitle, std::string_view tag, Color tagColor, View thumbnail, bool highlighted,
                 const Palette& p) {
    // The highlighted row is opaque. The plain one is a thin white veil, 6% in the dark scheme and
    // 70% in the light one, so what lies behind shows through.
    Color fill = highlighted ? (p.dark ? Color::rgb8(44, 52, 73) : Color::white())
                             : Color::white().opacity(p.dark ? 0.06 : 0.7);
    // The thumbnail is forced to 44 by 28 whatever view is passed in, and the subtitle is held to
    // one line so a long title cannot make the row taller. Border and shadow are attached to both
    // kinds of row and merely turn clear on the plain one, so highlighting does not alter the
    // layout.
    return HStack({.spacing = 10, .vertical = VerticalAlignment::center},
                  {
                      thumbnail.frame({.width = 44, .height = 28}),
                      VStack({.spacing = 0, .horizontal = HorizontalAlignment::leading},
                             {Text("Chrome").font(Typeface::text(12, FontWeight::semibold)),
                              Text(subtitle).font(Typeface::text(10, FontWeight::regular)).foreground(p.sub).lineLimit(1)}),
                      Spacer(4),
                      Text(std::string(tag)).font(Typeface::text(10, FontWeight::semibold)).foreground(tagColor),
                  })
        .padding(EdgeInsets{7, 10, 7, 10})
        .background(Shape::roundedRectangle(10).fill(fill))
        .overlay(Shape::roundedRectangle(10).strokeBorder(highlighted ? p.accent : Color::clear(), 1.5))
        .shadow(highlighted ? p.accent.opacity(0.14) : Color::clear(), 8, 0, 6);
}

// Fills whatever frame the caller sets; in previewsRow() that is 44 by 28. The bars and gaps add
// up to 6 + 4 + 4 + 4 + 3 = 21 high, which leaves 7 free at the bottom. The clip is needed because
// the top bar is a square-cornered rectangle that would stick out past the window's rounded
// corners.
View miniatureWindow() {
    return ZStack(Alignment::topLeading(),
                  {
                      Shape::roundedRectangle(5).fill(Color::white()),
                      VStack({.spacing = 4, .horizontal = HorizontalAlignment::leading},
                             {
                                 Shape::rectangle().fill(Color::rgb8(237, 237, 240)).frame({.height = 6, .maxWidth = infinity}),
                                 Shape::roundedRectangle(1).fill(Color::rgb8(232, 116, 59)).frame({.width = 18, .height = 4}).padding(Edges::leading, 6),
                                 Shape::roundedRectangle(1).fill(Color::rgb8(226, 226, 230)).frame({.width = 28, .height = 3}).padding(Edges::leading, 6),
                             })
                          .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading()})
                          .clipShape(Shape::roundedRectangle(5)),
                  });
}

// `on` has three meanings: true or false draws a still switch in that position, and nullopt draws
// the one that keeps flipping.
View mockRow(const std::string& name, Color color, std::optional<bool> on, bool highlighted) {
    // Both branches are wrapped in View because the two switch types differ and the conditional
    // needs one common type.
    View toggle = on ? View(MockSwitch(*on)) : View(AnimatedSwitch());
    return HStack({.spacing = 8, .vertical = VerticalAlignment::center},
                  {
                      Shape::roundedRectangle(4).fill(color).frame({.width = 16, .height = 16}),
                      Text(name)
                          .font(Typeface::text(10, highlighted ? FontWeight::semibold : FontWeight::regular))
                          .foreground(previewsInk()),
                      Spacer(),
                      toggle,
                  })
        .padding(EdgeInsets{6, 8, 6, 8})
        .background(Shape::roundedRectangle(7).fill(highlighted ? Color::rgb8(238, 243, 253) : Color::rgb8(246, 247, 249)))
        .overlay(Shape::roundedRectangle(7).strokeBorder(highlighted ? Color::rgb8(56, 103, 232) : Color::clear(), 1.5));
}

}  // namespace

View MockSwitch::body() const {
    // The 12 pt knob plus 1 pt of padding on each side is 14, exactly the track's height, which
    // gives an even rim. Changing the alignment in the 26 pt track therefore moves the knob by 26
    // - 14 = 12 pt.
    View knob = Shape::circle()
                    .fill(Color::white())
                    .frame({.width = 12, .height = 12})
                    .padding(1)
                    .shadow(Color::black().opacity(0.25), 1, 0, 1);
    return Shape::capsule()
        .fill(on ? Color::rgb8(52, 199, 89) : Color::rgb8(213, 216, 222))
        .frame({.width = 26, .height = 14})
        .overlay(knob, on ? Alignment::trailing() : Alignment::leading());
}

View AnimatedSwitch::body() const {
    auto on = state<bool>(false);
    const bool reduce = Motion::reduce();
    // Under Reduce Motion the switch is drawn on from the first pass and the flag stays false, so
    // no animation is started.
    return View(MockSwitch(*on || reduce)).onAppear([on, reduce] {
        if (reduce) return;
        // The flag is set once and not set back: the return to off comes from the repeating
        // animation, not from further state changes.
        withAnimation(Animation::easeInOut(0.5).delay(0.8).repeatForever(true), [&] { on.set(true); });
    });
}

View PreviewsArt::body() const {
    View panel;
    // There is no default case, so a new Screen value needs its own branch here; without one the
    // panel would stay a default-constructed View.
    switch (state) {
        case Screen::off:
            // Each panel has its own id, so a change of state replaces one view with another and
            // the transitions run. This one scales from 0.94 and the settings mock from 1.04, each
            // combined with a fade.
            panel = beforeAfter().id("before").transition(Transition::scale(0.94).combined(Transition::opacity()));
            break;
        case Screen::waiting:
            panel = settingsMock().id("waiting").transition(Transition::scale(1.04).combined(Transition::opacity()));
            break;
        case Screen::allowed: panel = View(DoneArt()).id("done").transition(Transition::opacity()); break;
    }
    // Keyed on the state, so the spring runs when the permission moves on and not on other
    // redraws.
    return ZStack({panel}).animation(Motion::spring(0.5), static_cast<int>(state)).accessibilityHidden();
}

View PreviewsArt::beforeAfter() const {
    const auto& p = environment().get<PaletteKey>();
    // The same row is drawn twice, first with a flat grey thumbnail and then highlighted with the
    // miniature window. The width of 300 matches the window in settingsMock(), so the two panels
    // swap without a jump in width.
    return VStack({.spacing = 8, .horizontal = HorizontalAlignment::center},
                  {
                      previewsRow("Window 1", core::Copy::without, p.warn,
                                  Shape::roundedRectangle(5).fill(standardGray().opacity(0.25)), false, p),
                      Text("\u2193").font(Typeface::text(14, FontWeight::regular)).foreground(p.sub),
                      previewsRow("Week 2: Structured concurrency", core::Copy::with, p.ok, miniatureWindow(), true, p),
                  })
        .frame({.width = 300});
}

View PreviewsArt::settingsMock() const {
    const auto& p = environment().get<PaletteKey>();
    std::vector<View> items;
    // Each factor is a share of the sidebar's inner width, 76 - 10 - 10 = 56, so the bars are
    // 44.8, 33.6, 50.4 and 39.2 wide.
    for (double factor : {0.8, 0.6, 0.9, 0.7}) {
        // The 0.9 bar is tinted as the selected entry. The exact comparison holds because the
        // value comes unchanged from the same literal in the list above; change both together.
        Color fill = factor == 0.9 ? Color::rgb8(56, 103, 232).opacity(0.5) : Color::rgb8(216, 219, 226);
        items.push_back(Shape::capsule().fill(fill).frame({.width = factor * 56, .height = 5}));
    }
    // Takes up the remaining height so the bars stay at the top of the sidebar.
    items.push_back(Spacer());
    View sidebar = VStack({.spacing = 7, .horizontal = HorizontalAlignment::leading}, ViewList(std::move(items)))
                       .padding(EdgeInsets{12, 10, 12, 10})
                       .frame({.width = 76, .maxHeight = infinity, .alignment = Alignment::leading()})
                       .background(Shape::rectangle().fill(Color::rgb8(242, 243, 246)));
    // The app's own row passes nullopt and is highlighted, so the one moving switch is the one the
    // user has to find; the other row stays on.
    View list = VStack({.spacing = 8, .horizontal = HorizontalAlignment::leading},
                       {
                           Text("Screen & System Audio Recording")
                               .font(Typeface::text(10, FontWeight::bold))
                               .foreground(previewsInk()),
                           mockRow("Meetly", Color::rgb8(45, 140, 255), true, false),
                           mockRow(std::string(core::Copy::appName), previewsInk(), std::nullopt, true),
                           Spacer(),
                       })
                    .padding(12);
    // The clip cuts the sidebar's square background to the window's corners. It has to come before
    // the shadow, which lies outside that shape and would be cut away by a later clip.
    View window = HStack({.spacing = 0, .vertical = VerticalAlignment::center}, {sidebar, list})
                      .frame({.width = 300, .height = 150})
                      .background(Shape::roundedRectangle(10).fill(Color::white()))
                      .clipShape(Shape::roundedRectangle(10))
                      .shadow(previewsInk().opacity(0.16), 11, 0, 8);
    return VStack({.spacing = 10, .horizontal = HorizontalAlignment::center},
                  {window, Text(std::string(core::Copy::previewsHint))
                               .font(Typeface::text(13, FontWeight::semibold))
                               .foreground(p.accent)});
}

}  // namespace tarnhollow::ui
