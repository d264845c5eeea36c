/*
 * Draws a row of brand mark, dotted line with badge, and trailing icon, all steered by the
 * request's state. The state picks one colour and one symbol, which the line and the badge share.
 * A dash phase held as view state moves the dots, and it is started afresh on appearing and on
 * each change of the request.
 */
#include "TarnhollowUI/Components/ConnectionArt.h"

#include "Platform/Views/Views.h"
#include "TarnhollowUI/Components/BrandMark.h"
#include "TarnhollowUI/Theme/Motion.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

using namespace platform::views;

View ConnectionArt::body() const {
    auto phase = state<double>(0);
    const auto& p = environment().get<PaletteKey>();
    Color color = request == State::connected ? p.ok : request == State::refused ? p.warn : p.sub;
    const char* symbol = request == State::connected ? "checkmark"
                         : request == State::refused ? "xmark"
                                                     : "arrow.right";
    auto line = Shape::custom([](const Rect& r, const std::vector<double>&) {
        PathData d;
        d.moveTo({r.x, r.midY()});
        d.lineTo({r.maxX(), r.midY()});
        return d;
    });
    // Dashes of 0.1 pt with round caps on a 2 pt line come out as dots, one every 7.1 pt.
    StrokeStyle dots{.lineWidth = 2,
                     .lineCap = LineCap::round,
                     .lineJoin = LineJoin::miter,
                     .miterLimit = 10,
                     .dash = {0.1, 7},
                     .dashPhase = *phase};
    // A new symbol replaces the old one: the old shrinks and fades out while
    // the new grows in from half size, both at the badge's centre.
    View glyph = Symbol(symbol)
                     .font(Font::system(13, FontWeight::bold))
                     .foreground(color)
                     .transition(Transition::scale(0.5).combined(Transition::opacity()))
                     .id(std::string(symbol));
    View badge = ZStack({glyph})
                     .padding(6)
                     .background(Shape::circle().fill(p.dark ? Color::black(0.35) : Color::white()))
                     .overlay(Shape::circle().strokeBorder(color.opacity(0.35), 0.5));
    // The closure keeps the request this body was built with, so the march it starts fits the
    // picture shown.
    auto current = request;
    auto animate = [phase, current] {
        // Setting the phase back without animation gives each march the same start and leaves the
        // dots still in the other states or under reduced motion. A falling phase then moves them
        // along the line from left to right.
        withoutAnimation([&] { phase.set(0); });
        if (current == State::asking && !Motion::reduce())
            withAnimation(Animation::linear(0.9).repeatForever(false), [&] { phase.set(-14); });
    };
    // Appearing needs its own start, because a view that is first shown while already asking sees
    // no change of the request.
    return HStack(VerticalAlignment::center, 10.0,
                  {WrenletMark(56), ZStack({line.stroke(color, dots).frame({.width = 64, .height = 2}), badge}),
                   trailing.frame({.width = 56, .height = 56})})
        .animation(Motion::move(0.35), static_cast<int>(request))
        .onAppear(animate)
        .onChange(static_cast<int>(request),
                  std::function<void(const int&, const int&)>([animate](const int&, const int&) { animate(); }))
        .accessibilityHidden();
}

}  // namespace tarnhollow::ui
