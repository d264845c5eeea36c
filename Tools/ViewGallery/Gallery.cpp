// Renders sheets of sample views (shapes, strokes, gradients, text, effects,
// a spring caught mid-flight, a small form in light and dark, the pop-up
// controls, and materials and motion as they are, under Reduce Motion and
// under Reduce Transparency) to PNG files.
//
//   tarnhollow-view-gallery [OUTPUT-FOLDER]

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "Platform/Foundation/Observation.h"
#include "Platform/Views/Views.h"
#include "Platform/Dispatch/Queue.h"

using namespace tarnhollow::platform;
using namespace tarnhollow::platform::views;

namespace {

const Color ink = Color::hex(0x1C2233);
const Color accent = Color::hex(0x3B6FEA);
const Color sub = Color::hex(0x6B7385);

// Sets its own 10-point font and grey, so a label looks the same whatever the sample above it
// does.
View caption(const std::string& s) { return View(Text(s).foreground(sub)).font(Font::system(10)); }

View tile(View content, const std::string& label) {
    // The sample gets 96 by 64 and the tile 112 across, so long labels have a little more room.
    // Six tiles with the gaps of 8 from row() take 6 * 112 + 5 * 8 = 712 points, and 760 with the
    // sheet's padding, which fits the 780-point windows that main opens.
    return VStack(HorizontalAlignment::center, 6.0, {content.frame({.width = 96, .height = 64}), caption(label)})
        .frame({.width = 112});
}

View sheet(const std::string& title, std::vector<View> rows) {
    // The title becomes the first child of the same stack as the rows, so the spacing of 16 also
    // separates it from them.
    std::vector<View> all{View(Text(title).foreground(ink)).font(Font::system(17, FontWeight::semibold))};
    for (auto& r : rows) all.push_back(std::move(r));
    // The unlimited frame comes after the padding and before the background, so the grey fills the
    // whole window while the content stays at the top left.
    return VStack(HorizontalAlignment::leading, 16.0, ViewList(all))
        .padding(24)
        .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading()})
        .background(Shape::rectangle().fill(Color::hex(0xF4F5F8)));
}

View row(std::vector<View> tiles) { return HStack(VerticalAlignment::top, 8.0, ViewList(std::move(tiles))); }

// Draws the sector covering the fraction d[0] of a circle, so d must hold at least one value. With
// 0.68 the arc spans 0.68 * 360 = 244.8 degrees.
PathData pie(const Rect& r, const std::vector<double>& d) {
    PathData p;
    Point c{r.midX(), r.midY()};
    double radius = std::min(r.width, r.height) / 2;
    // Minus a quarter turn puts the first edge straight up from the centre instead of to the
    // right.
    double start = -std::numbers::pi / 2;
    // Starting at the centre makes close() draw the straight edge back to it; without this the
    // shape would be a segment cut off by a chord.
    p.moveTo(c);
    p.arc(c, radius, start, start + d[0] * 2 * std::numbers::pi);
    p.close();
    return p;
}

// The points are given in a 14 by 14 box that is scaled to the shorter side and centred. In a 96
// by 64 tile s is 64 / 14, about 4.57, and the box starts at (16, 0), so the tip falls at about
// (37, 32) and the ends at x = 56. The path is left open, for stroking.
PathData chevron(const Rect& r, const std::vector<double>&) {
    PathData p;
    double s = std::min(r.width, r.height) / 14;
    double x = r.midX() - 7 * s, y = r.midY() - 7 * s;
    p.moveTo({x + 8.8 * s, y + 2.8 * s});
    p.lineTo({x + 4.6 * s, y + 7.0 * s});
    p.lineTo({x + 8.8 * s, y + 11.2 * s});
    return p;
}

PathData wave(const Rect& r, const std::vector<double>&) {
    PathData p;
    p.moveTo({r.x, r.midY()});
    // Both control points sit a quarter of the way across, one on the top edge and one on the
    // bottom, which bends this half into an S that starts and ends at mid-height.
    p.cubicTo({r.x + r.width * 0.25, r.y}, {r.x + r.width * 0.25, r.maxY()}, {r.midX(), r.midY()});
    // The control point lies 10 above the rectangle, but the curve does not reach it: in a tile 64
    // high it peaks at y = 0.5 * 32 + 0.5 * -10 = 11.
    p.quadTo({r.x + r.width * 0.75, r.y - 10}, {r.maxX(), r.midY()});
    return p;
}

// Adds two ellipses, the inner one half as wide and high because a quarter is taken off each side.
// Both are added by the same call and wind the same way, so the non-zero rule fills the middle too
// and only even-odd leaves a hole. The sheet shows both results side by side.
PathData ring(const Rect& r, const std::vector<double>&) {
    PathData p;
    p.addEllipse(r);
    p.addEllipse(r.insetBy(r.width * 0.25, r.height * 0.25));
    return p;
}

View shapesSheet() {
    // Fills with the accent colour unless a paint is given, which lets the gradient tiles use the
    // same helper.
    auto fillTile = [](Shape s, const std::string& label, Paint p = accent) { return tile(s.fill(p), label); };
    // Several neighbours differ in one property so that a drawing error stands out: circular
    // against continuous corners, even-odd against non-zero, a centred stroke against one kept
    // inside. The dots are dashes 0.1 long whose round caps, at line width 3, make them about 3
    // across, repeating every 7.1 points. The fading gradients end in the same colour at zero
    // opacity, so the hue stays while it fades.
    return sheet(
        "Shapes, strokes, gradients",
        {row({fillTile(Shape::rectangle(), "rectangle"),
              fillTile(Shape::roundedRectangle(14, CornerStyle::circular), "rounded, circular"),
              fillTile(Shape::roundedRectangle(14, CornerStyle::continuous), "rounded, continuous"),
              fillTile(Shape::roundedRectangle({20, 0, 20, 0}), "per-corner radii"),
              fillTile(Shape::capsule(), "capsule"), fillTile(Shape::circle(), "circle")}),
         row({fillTile(Shape::ellipse(), "ellipse"), fillTile(Shape::custom(pie, {0.68}), "pie sector"),
              fillTile(Shape::custom(ring).fillRule(FillRule::evenOdd), "even-odd ring"),
              fillTile(Shape::custom(ring), "non-zero ring"),
              tile(Shape::custom(chevron).stroke(ink, StrokeStyle{2, LineCap::round, LineJoin::round}), "chevron"),
              tile(Shape::custom(wave).stroke(accent, 2), "curves")}),
         row({tile(Shape::roundedRectangle(12).stroke(ink, 3), "stroke, centred"),
              tile(Shape::roundedRectangle(12).strokeBorder(ink, 3), "stroke inside"),
              tile(Shape::roundedRectangle(10).strokeBorder(
                       accent, StrokeStyle{1.5, LineCap::butt, LineJoin::miter, 10, {4, 3}}),
                   "dash [4, 3]"),
              tile(Shape::circle()
                       .trim(0, 0.7)
                       .stroke(accent, StrokeStyle{6, LineCap::round})
                       .rotationEffect(-std::numbers::pi / 2),
                   "trimmed ring"),
              tile(Shape::circle().stroke(ink, StrokeStyle{3, LineCap::round, LineJoin::round, 10, {0.1, 7}}),
                   "dots [0.1, 7]"),
              tile(Shape::rectangle().fill(Color::black(0.06)).overlay(Shape::rectangle().stroke(ink, 0.5)),
                   "hairline 0.5")}),
         row({fillTile(Shape::roundedRectangle(12), "linear, top→bottom",
                       LinearGradient{stopsOf({Color::hex(0x5B8DFF), Color::hex(0x2747C8)})}),
              fillTile(Shape::roundedRectangle(12), "linear, 3 colours",
                       LinearGradient{stopsOf({Color::hex(0xE5484D), Color::hex(0xF5A524), Color::hex(0x46A758)}),
                                      UnitPoint::leading(), UnitPoint::trailing()}),
              fillTile(Shape::roundedRectangle(12), "radial from bottom",
                       RadialGradient{{{accent, 0}, {accent.opacity(0), 1}}, UnitPoint::bottom(), 0, 45}),
              fillTile(Shape::rectangle(), "elliptical",
                       EllipticalGradient{
                           {{Color::hex(0xF5A524), 0}, {Color::hex(0xF5A524, 0), 1}}, UnitPoint::center(), 0, 1}),
              tile(Shape::rectangle().fill(ink).mask(LinearGradient{
                       {{Color::clear(), 0}, {Color::black(), 0.3}, {Color::black(), 0.7}, {Color::clear(), 1}}}),
                   "gradient mask"),
              tile(Shape::rectangle().fill(accent).clipShape(Shape::circle(), false), "clip, aliased")})});
}

View textSheet() {
    const std::pair<FontWeight, const char*> weights[] = {{FontWeight::ultraLight, "Ultra light"},
                                                          {FontWeight::thin, "Thin"},
                                                          {FontWeight::light, "Light"},
                                                          {FontWeight::regular, "Regular"},
                                                          {FontWeight::medium, "Medium"},
                                                          {FontWeight::semibold, "Semibold"},
                                                          {FontWeight::bold, "Bold"},
                                                          {FontWeight::heavy, "Heavy"}};
    // The samples run from the lightest weight to the heaviest at one size, so a weight that falls
    // back to its neighbour's face shows up in the row.
    std::vector<View> ws;
    for (auto [w, name] : weights) ws.push_back(View(Text(name).foreground(ink)).font(Font::system(15, w)));
    // The frames of 300 points are what force the long subline to be cut at one line and the next
    // text to wrap. The line with <b> and &amp; checks that markup in a string is drawn literally.
    // In the symbol row the font and colour set on the stack reach the symbols, while the ones
    // with their own colour and the closing text override them.
    return sheet(
        "Text",
        {HStack(VerticalAlignment::lastTextBaseline, 12.0, ViewList(ws)),
         HStack(VerticalAlignment::center, 16.0,
                {View(Text("Tracking −0.44").tracking(-0.44).foreground(ink)).font(Font::system(14)),
                 View(Text("Tracking +0.66").tracking(0.66).foreground(ink)).font(Font::system(14)),
                 View(Text("or pick tabs").uppercased().tracking(0.6).foreground(sub))
                     .font(Font::system(11, FontWeight::semibold)),
                 View(Text("underlined").underline().foreground(accent)).font(Font::system(13)),
                 View(Text("struck").strikethrough().foreground(sub)).font(Font::system(13))}),
         HStack(VerticalAlignment::firstTextBaseline, 8.0,
                {View(Text("12:48").foreground(ink)).font(Font::system(22, FontWeight::semibold).monospacedDigit()),
                 View(Text("left of 50 min · Hard").foreground(sub)).font(Font::system(11)),
                 View(Text("first text baselines").foreground(sub)).font(Font::system(9))}),
         View(Text("A subline much wider than its frame ends with an ellipsis rather than a second line")
                  .foreground(sub))
             .font(Font::system(12.5))
             .lineLimit(1)
             .frame({.maxWidth = 300, .alignment = Alignment::leading()}),
         View(Text("Wrapped text keeps to its width and centres each line, with two points of extra spacing "
                   "between the lines.")
                  .foreground(ink))
             .font(Font::system(13))
             .multilineTextAlignment(TextAlignment::center)
             .lineSpacing(2)
             .frame({.maxWidth = 300}),
         View(Text("Safari").font(Font::system(14, FontWeight::medium)).foreground(ink) +
              Text("  Window 2").font(Font::system(13)).foreground(sub)),
         View(Text("<b>Inbox</b> &amp; <i>more</i> — drawn as it stands").foreground(ink)).font(Font::system(13)),
         View(Text("0123456789 monospaced digits").foreground(ink)).font(Font::system(13).monospacedDigit()),
         HStack(VerticalAlignment::center, 14.0,
                {Symbol("checkmark"), Symbol("chevron.down"), Symbol("xmark"), Symbol("lock.fill"),
                 Symbol("magnifyingglass"), Symbol("checkmark.circle.fill").foreground(accent),
                 Symbol("checkmark.circle.fill", Color::white()).foreground(Color::hex(0x46A758)),
                 View(Text("symbols at 15 pt semibold").foreground(sub)).font(Font::system(12))})
             .foreground(ink)
             .font(Font::system(15, FontWeight::semibold)),
         View(Text("DejaVu Sans Mono for the monospaced design").foreground(ink))
             .font(Font::system(12, FontWeight::regular, FontDesign::monospaced))});
}

// The width follows the label plus 16 points at each end; the height is fixed at 36, so the
// capsule's ends are half circles of radius 18.
View pill(const std::string& label, Color fill) {
    return View(Text(label).foreground(Color::white()))
        .font(Font::system(13, FontWeight::semibold))
        .padding(Edges::horizontal, 16)
        .frame({.height = 36})
        .background(Shape::capsule().fill(fill));
}

// Takes the spring marker as a finished view, so the caller keeps the observed value behind it and
// decides when it moves.
View effectsSheet(const View& spring) {
    // At 72 by 48 a card leaves 12 points at the sides and 8 above and below in its tile, room for
    // shadows, offsets and rotation to show.
    auto card = [](Color c) { return Shape::roundedRectangle(12).fill(c).frame({.width = 72, .height = 48}); };
    // The two tiles of overlapping cards differ only in compositingGroup(), which merges the cards
    // into one picture before the opacity applies; the other leaves them as separate layers.
    // Rotation is given in radians, hence the conversion of -12 degrees.
    return sheet(
        "Effects",
        {row({tile(card(accent).opacity(0.4), "opacity 0.4"), tile(card(accent).brightness(0.12), "brightness +0.12"),
              tile(card(accent).saturation(0.4), "saturation 0.4"),
              tile(card(accent).scaleEffect(0.8, UnitPoint::bottomTrailing()), "scale 0.8 ↘"),
              tile(card(accent).rotationEffect(-12 * std::numbers::pi / 180), "rotation −12°"),
              tile(pill("Blur", accent).blur(3), "blur 3")}),
         row({tile(card(Color::white()).shadow(Color::black(0.25), 8, 0, 4), "shadow r 8 y 4"),
              tile(card(Color::white()).shadow(accent.opacity(0.5), 12, 0, 6), "coloured shadow"),
              tile(ZStack({card(Color::hex(0xE5484D)).offset(-8, -6), card(Color::hex(0x46A758)).offset(8, 6)})
                       .compositingGroup()
                       .opacity(0.5),
                   "group at 0.5"),
              tile(ZStack({card(Color::hex(0xE5484D)).offset(-8, -6), card(Color::hex(0x46A758)).offset(8, 6)})
                       .opacity(0.5),
                   "layers at 0.5"),
              tile(spring, "spring mid-flight")}),
         HStack(VerticalAlignment::center, 12.0,
                {pill("Start focus · 50 min", accent), pill("Done", Color::hex(0x16693B)),
                 pill("Dimmed", accent).opacity(0.45)})});
}

// A marker on a track, moved by a spring.
struct SpringDemo final : Component {
    explicit SpringDemo(foundation::ObservedValue<double>* x) : x(x) {}
    // Not owned: the value must outlive the view and the driver showing it, so main declares it
    // before the driver.
    foundation::ObservedValue<double>* x;
    View body() const override {
        // The track is 96 wide and the marker 18, so an offset of 96 - 18 = 78 brings it to the
        // right end. The outlined circle stays at 78 as the target, which makes an overshoot
        // visible as a marker beyond its outline.
        return ZStack(Alignment::leading(),
                      {Shape::capsule().fill(Color::black(0.08)).frame({.width = 96, .height = 6}),
                       Shape::circle().fill(accent).frame({.width = 18, .height = 18}).offset(x->get(), 0),
                       Shape::circle().stroke(accent.opacity(0.4), 1).frame({.width = 18, .height = 18}).offset(78, 0)})
            .frame({.width = 96, .height = 64});
    }
};

struct SmallForm final : Component {
    explicit SmallForm(foundation::ObservedValue<std::string>* name) : name(name) {}
    // Not owned; the field reads and writes it through a binding, so it has to outlive the driver.
    foundation::ObservedValue<std::string>* name;
    View body() const override {
        // The closures capture this pointer by value rather than the component, so the binding
        // does not depend on how long the component lives.
        auto* n = name;
        // The scheme comes from the environment handed to the driver, so the same form gives both
        // the light and the dark picture.
        bool dark = environment().colorScheme == ColorScheme::dark;
        Color ground = dark ? Color::hex(0x14161E) : Color::hex(0xF4F5F8);
        Color field = dark ? Color::white(1, 0.08) : Color::white();
        Color text = dark ? Color::white() : ink;
        // The border is laid over the field and would take its clicks without
        // allowsHitTesting(false). The button's action is empty, since only its look matters here.
        return VStack(HorizontalAlignment::leading, 10.0,
                      {View(Text("Send feedback").foreground(text)).font(Font::system(17, FontWeight::semibold)),
                       View(TextField(Binding<std::string>([n] { return n->get(); }, [n](std::string v) { n->set(v); }),
                                      {.placeholder = "Your e-mail"}))
                           .foreground(text)
                           .padding(Edges::horizontal, 10)
                           .frame({.height = 30, .maxWidth = infinity})
                           .background(Shape::roundedRectangle(8).fill(field))
                           .overlay(View(Shape::roundedRectangle(8).strokeBorder(accent.opacity(0.6), 1))
                                        .allowsHitTesting(false)),
                       View(Button([] {}, pill("Send", accent)).buttonStyle(ScaleButtonStyle::make(0.985)))
                           .frame({.maxWidth = infinity, .alignment = Alignment::trailing()})})
            .padding(20)
            .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading()})
            .background(Shape::rectangle().fill(ground));
    }
};

// Motion as the interface chooses it: a spring, or a short ease without
// bounce under Reduce Motion.
Animation move(double response) {
    // The response is capped, not replaced: move(0.5) eases over 0.15, while move(0.1) would keep
    // 0.1. The option is read at the time of the call, so the display options must be in force
    // before it.
    if (DisplayOptions::shared().reduceMotion()) return Animation::easeInOut(std::min(response, 0.15));
    return Animation::spring(response, 0.5);
}

// A marker shaken sideways by spring keyframes each time `count` changes
// (drawn four times as far, to be seen); still under Reduce Motion.
struct ShakeDemo final : Component {
    explicit ShakeDemo(foundation::ObservedValue<std::int64_t>* count) : count(count) {}
    // Not owned. The number itself is not drawn; a change of it is what starts the shake.
    foundation::ObservedValue<std::int64_t>* count;
    View body() const override {
        View marker = Shape::roundedRectangle(8).fill(accent).frame({.width = 40, .height = 28});
        View ghost = Shape::roundedRectangle(8).stroke(accent.opacity(0.4), 1).frame({.width = 40, .height = 28});
        // Returns before an animator is built, so a changed count moves nothing and the marker
        // rests on its outline.
        if (DisplayOptions::shared().reduceMotion()) return ZStack({ghost, marker}).frame({.width = 96, .height = 64});
        // The targets change sides and shrink, and the last is 0, so the marker comes to rest
        // exactly on the outline. The times add up to 0.42.
        KeyframeTrack track({Keyframe::spring(-7, 0.07), Keyframe::spring(6, 0.08), Keyframe::spring(-4, 0.08),
                             Keyframe::spring(2, 0.07), Keyframe::spring(0, 0.12)});
        // The marker is copied into the closure, which may run after body() has returned. Four
        // times -7 is -28, and a 40-point marker centred in 96 has 28 points on each side, so that
        // target just reaches the left edge.
        return ZStack({ghost, KeyframeAnimator(count->get(), 0, track,
                                               [marker](double x) { return marker.offset(x * 4, 0); })})
            .frame({.width = 96, .height = 64});
    }
};

// Stripes of colour under panes of each material.
View materialsSheet(const View& spring, const View& shake) {
    // The stripes have no width of their own and no gaps, so the 600-point frame below gives each
    // of the five 120 points. Strong colours behind the panes show how much each material lets
    // through.
    auto stripes = HStack(VerticalAlignment::center, 0.0,
                          {Shape::rectangle().fill(Color::hex(0xE5484D)), Shape::rectangle().fill(Color::hex(0xF5A524)),
                           Shape::rectangle().fill(Color::hex(0x46A758)), Shape::rectangle().fill(accent),
                           Shape::rectangle().fill(Color::hex(0x8E4EC6))});
    auto pane = [](Material m, const std::string& name) {
        // The hud pane takes a white label; the others use the dark ink.
        Color label = m == Material::hudWindow ? Color::white() : ink;
        return ZStack({VisualEffect(m), View(Text(name).foreground(label)).font(Font::system(12, FontWeight::medium))})
            .frame({.width = 120, .height = 56})
            .clipShape(Shape::roundedRectangle(10));
    };
    // Four panes of 120 with three gaps of 16 are 528 wide, or 564 with the padding, and 56 + 36 =
    // 92 high, the height of the frame they are laid in. Changing a pane's size means changing
    // that frame too.
    auto panes = HStack(VerticalAlignment::center, 16.0,
                        {pane(Material::regular, "regular"), pane(Material::popover, "popover"),
                         pane(Material::menu, "menu"), pane(Material::hudWindow, "hud")})
                     .padding(18);
    return sheet("Materials and motion",
                 {ZStack({stripes, panes}).frame({.width = 600, .height = 92}).clipShape(Shape::roundedRectangle(12)),
                  row({tile(spring, "spring at 0.2 s"), tile(shake, "shake ×4 at 0.1 s")})});
}

// A message box: a multi-line editor on a rounded field, with a placeholder
// laid over it (taking no clicks) while it is empty.
View messageBox(foundation::ObservedValue<std::string>* text, const std::string& id) {
    // Captures the pointer by value, so the value behind it must outlive the editor.
    Binding<std::string> binding([text] { return text->get(); }, [text](std::string v) { text->set(std::move(v)); });
    // The placeholder is present only while the text is empty, so the first character typed
    // removes it. Its left inset is 14 against the editor's 9. The identifier lets the driver put
    // the focus in one box when two are shown.
    return ZStack(Alignment::topLeading(),
                  {View(TextEditor(binding, {.scrollBackgroundHidden = true}))
                       .padding(EdgeInsets{8, 9, 8, 9})
                       .accessibilityIdentifier(id),
                   when(text->get().empty(), View(Text("What would make it better?").foreground(sub.opacity(0.8)))
                                                 .padding(EdgeInsets{8, 14, 0, 14})
                                                 .allowsHitTesting(false))})
        .frame({.width = 240, .height = 96})
        .background(Shape::roundedRectangle(14).fill(Color::white()))
        .overlay(View(Shape::roundedRectangle(14).strokeBorder(Color::black(0.12), 0.5)).allowsHitTesting(false));
}

// The pop-up controls: a menu dropped down, a popover, a date field, a text
// field, and message boxes (one with a selection over two lines, one empty).
struct ControlsDemo final : Component {
    ControlsDemo(foundation::ObservedValue<std::string>* text, foundation::ObservedValue<foundation::Date>* date,
                 foundation::ObservedValue<bool>* custom, foundation::ObservedValue<std::string>* message,
                 foundation::ObservedValue<std::string>* empty)
        : text(text), date(date), custom(custom), message(message), empty(empty) {}
    // None of these five values is owned; main declares them before the driver so that they are
    // destroyed after it.
    foundation::ObservedValue<std::string>* text;
    foundation::ObservedValue<foundation::Date>* date;
    foundation::ObservedValue<bool>* custom;
    foundation::ObservedValue<std::string>* message;
    foundation::ObservedValue<std::string>* empty;
    View body() const override {
        // Local copies of the pointers, so that the binding closures capture them and not the
        // component.
        auto* t = text;
        auto* d = date;
        // Gives the menu's label and the text field the same 30-point white box; the border lets
        // clicks through to the control under it.
        auto field = [](View content) {
            return content.padding(Edges::horizontal, 10)
                .frame({.height = 30, .maxWidth = infinity, .alignment = Alignment::leading()})
                .background(Shape::roundedRectangle(8).fill(Color::white()))
                .overlay(
                    View(Shape::roundedRectangle(8).strokeBorder(Color::black(0.12), 0.5)).allowsHitTesting(false));
        };
        // An unchosen entry keeps its checkmark at opacity 0, which still takes up its space, so
        // the titles line up.
        auto check = [](bool on, const std::string& s) {
            return HStack(
                VerticalAlignment::center, 6.0,
                {View(Symbol("checkmark")).font(Font::system(11, FontWeight::semibold)).opacity(on ? 1 : 0), Text(s)});
        };
        // The label only looks like a field; the entries do nothing when chosen. The identifier is
        // what main clicks to drop the menu down.
        View menu =
            Menu(field(HStack(
                     VerticalAlignment::center, 8.0,
                     {View(Symbol("repeat")).foreground(sub), View(Text("Every weekday (Mon–Fri)")).lineLimit(1),
                      Spacer(),
                      View(Symbol("chevron.down")).font(Font::system(9, FontWeight::semibold)).foreground(sub)})),
                 {Button([] {}, check(false, "Does not repeat")), Button([] {}, check(false, "Every day")),
                  Button([] {}, check(true, "Every weekday (Mon–Fri)")), Button([] {}, check(false, "Custom…"))})
                .frame({.width = 240})
                .accessibilityIdentifier("menu");
        auto* c = custom;
        // Shown while the custom value is true. The binding also writes, so that the popover can
        // set the value back when it closes.
        View popover =
            View(Text("Custom…").foreground(accent))
                .padding(6)
                .popover(
                    Binding<bool>([c] { return c->get(); }, [c](bool v) { c->set(v); }),
                    [] {
                        return View(VStack(HorizontalAlignment::leading, 6.0,
                                           {View(Text("Every 2 weeks").foreground(ink))
                                                .font(Font::system(13, FontWeight::semibold)),
                                            View(Text("on Mon, Wed, Fri").foreground(sub)).font(Font::system(12))}))
                            .padding(16)
                            .frame({.width = 200, .alignment = Alignment::leading()});
                    },
                    Edge::bottom);
        // The locale and time zone are fixed and match the calendar main builds the date with, so
        // the picker shows the same day on each machine.
        auto calendar = foundation::Calendar::gregorian("en_US", "UTC");
        View picker = DatePicker(
            "End date", Binding<foundation::Date>([d] { return d->get(); }, [d](foundation::Date v) { d->set(v); }),
            calendar);
        View input =
            field(View(TextField(Binding<std::string>([t] { return t->get(); }, [t](std::string v) { t->set(v); }))))
                .frame({.width = 240})
                .accessibilityIdentifier("field");
        // The spacer of 150 under the menu leaves room for the open list above the message boxes.
        // Two columns of 240, the gap of 40 and the padding of 24 on both sides make 568 points,
        // within the window of 620.
        return VStack(HorizontalAlignment::leading, 18.0,
                      {HStack(VerticalAlignment::top, 40.0,
                              {VStack(HorizontalAlignment::leading, 14.0, {menu, Spacer(150)}),
                               VStack(HorizontalAlignment::leading, 18.0, {input, picker, popover})}),
                       HStack(VerticalAlignment::top, 40.0,
                              {messageBox(message, "message"), messageBox(empty, "empty-message")})})
            .foreground(ink)
            .font(Font::system(13))
            .padding(24)
            .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading()})
            .background(Shape::rectangle().fill(Color::hex(0xF4F5F8)));
    }
};

// Prints the path to standard output only once the picture is written; failures go to standard
// error, so the output can be read as the list of finished files.
bool write(ViewDriver& d, const std::string& path) {
    if (!d.writePNG(path)) {
        std::fprintf(stderr, "could not write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Background queues end before static objects go.
    tarnhollow::platform::dispatch::BackgroundWorkStop stopAtReturn;
    std::string out = argc > 1 ? argv[1] : ".";
    // Collects the results with &=, which still evaluates each write, so one failed picture does
    // not keep the later ones from being drawn.
    bool ok = true;
    {
        ViewDriver d(shapesSheet(), {780, 500});
        ok &= write(d, out + "/gallery-shapes.png");
    }
    {
        ViewDriver d(textSheet(), {780, 440});
        ok &= write(d, out + "/gallery-text.png");
    }
    {
        // Declared before the driver, because the view holds a pointer to it and locals are
        // destroyed in reverse order.
        foundation::ObservedValue<double> x(0);
        ViewDriver d(effectsSheet(View(SpringDemo(&x))), {780, 330});
        // The value has to change inside withAnimation; set outside it, the marker would have no
        // spring to be caught on.
        withAnimation(Animation::spring(0.5, 0.5), [&] { x.set(78); });
        // Lets the views take up the new value, so that the step after it moves a spring that has
        // already begun.
        d.settle();
        d.step(0.2);  // caught past the target, on its first overshoot
        ok &= write(d, out + "/gallery-effects.png");
    }
    {
        foundation::ObservedValue<std::string> text("Deep work on the report");
        // Noon in UTC, well away from midnight.
        foundation::ObservedValue<foundation::Date> date(
            foundation::Calendar::gregorian("en_US", "UTC").date({2026, 12, 19, 12, 0, 0}));
        foundation::ObservedValue<bool> custom(false);
        foundation::ObservedValue<std::string> message(
            "The timer ran past the end of my focus block.\nIt stopped at the next break.");
        // Left empty so that the second message box shows its placeholder.
        foundation::ObservedValue<std::string> empty;
        ViewDriver d(View(ControlsDemo(&text, &date, &custom, &message, &empty)), {620, 430});
        // The editor's selection by keys (a click would close the menu): from
        // "ran" on the first line to the same place on the second.
        d.click("menu");
        // Focus is given by identifier, not by a click, so the menu opened just before stays open.
        d.focus("message");
        d.key(Key::home);
        // "The timer " is 10 characters long, so ten steps from the start of the line put the
        // caret right before "ran".
        for (int i = 0; i < 10; ++i) d.key(Key::rightArrow);
        d.key(Key::downArrow, modShift);
        // Opens the popover through its value, because clicking its label would close the menu,
        // which belongs in the same picture.
        custom.set(true);
        d.settle();
        // Paint the whole window afresh for the picture.
        d.host().setSize({621, 430});
        // Going back to 620 gives the picture its intended size; each of the two calls is a real
        // change of size, which setting 620 again alone would not be.
        d.host().setSize({620, 430});
        d.settle();
        ok &= write(d, out + "/gallery-controls.png");
    }
    struct Look {
        const char* file;
        bool reduceMotion, reduceTransparency;
    };
    // One look per run of the loop: no option set, Reduce Motion alone, Reduce Transparency alone,
    // so a difference from the first picture comes from a single option.
    for (auto look : {Look{"/gallery-materials.png", false, false}, Look{"/gallery-reduce-motion.png", true, false},
                      Look{"/gallery-reduce-transparency.png", false, true}}) {
        // Must come before the driver and the call to move(): both move() and ShakeDemo read the
        // shared options. It lasts until the end of this pass, so the next look starts from its
        // own settings.
        ScopedDisplayOptions options(look.reduceMotion, look.reduceTransparency, false);
        foundation::ObservedValue<double> x(0);
        foundation::ObservedValue<std::int64_t> shakes(0);
        ViewDriver d(materialsSheet(View(SpringDemo(&x)), View(ShakeDemo(&shakes))), {660, 290});
        withAnimation(move(0.5), [&] { x.set(78); });
        d.settle();
        // First half of the spring's time. The shake starts only now, so after the second step the
        // spring stands at 0.2 s and the shake at 0.1 s, as their labels say.
        d.step(0.1);
        // Going from 0 to 1 is the change that sets off the keyframes; the settle after it lets
        // the animator notice the new count before time moves on.
        shakes.set(1);
        d.settle();
        d.step(0.1);  // the spring past its target unless motion is reduced, the shake at its left
        ok &= write(d, out + look.file);
    }
    for (auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        foundation::ObservedValue<std::string> name("ada@example.org");
        EnvironmentValues env;
        env.colorScheme = scheme;
        ViewDriver d(View(SmallForm(&name)), {320, 150}, env);
        // The field lies below the padding of 20, the title and a gap of 10, and is 30 high, so y
        // = 60 falls inside it. The click focuses it, and the picture shows the form while it is
        // being edited.
        d.click(Point{100, 60});
        ok &= write(d, out + (scheme == ColorScheme::dark ? "/gallery-form-dark.png" : "/gallery-form-light.png"));
    }
    // Status 1 means at least one picture could not be written; the others may still be there.
    return ok ? 0 : 1;
}
