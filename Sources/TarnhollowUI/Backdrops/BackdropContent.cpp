/*
 * Builds the content block for each backdrop kind. BackdropContent::body picks a cover or a block
 * builder from the kind in the props and puts the shared ink around the result. The builders for
 * the timer, the quotation and the user's own words pass their text through `frosted`, which draws
 * the pane behind it at the size of that padded text. No state is kept and the display is never
 * consulted: sizes are design points, and the caption size comes in with the input.
 */
#include "TarnhollowUI/Backdrops/BackdropContent.h"

#include <algorithm>

#include "Platform/Foundation/Text.h"
#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Backdrops/ChronoCover.h"
#include "TarnhollowUI/Backdrops/LiquidCover.h"

namespace tarnhollow::ui {

using namespace platform::views;

namespace {

constexpr Color contentInk = Color::rgb8(242, 244, 248);

// One point each way, not zero: BackdropView takes a size of 0 × 0 as "not measured yet", so a
// block with nothing to show still has to report some size.
View invisibleBlock() { return Shape::rectangle().fill(Color::clear()).frame({.width = 1, .height = 1}); }

// Monospaced digits keep the pane's width steady while the time counts down. The fraction is
// clamped here because ProgressLine multiplies it by the width as it stands.
View timerBlock(const core::BackdropProps& props, double caption) {
    return frosted(VStack(HorizontalAlignment::center, 28.0,
                          {Text(props.time).font(Font::system(176, FontWeight::thin).monospacedDigit()).tracking(-7.92),
                           ProgressLine({.fraction = std::clamp(props.clampedFraction(), 0.0, 1.0), .width = 440}),
                           Text(core::Copy::until(props.until))
                               .font(Font::system(caption))
                               .foreground(contentInk.opacity(0.62))})
                       .padding(EdgeInsets{.top = 60, .leading = 96, .bottom = 52, .trailing = 96}),
                   {.fill = 0.06, .edge = 0.12, .top = 0.24});
}

View quoteBlock(const core::BackdropProps& props, double caption) {
    View quotation = Text("\u201C" + props.quote.text + "\u201D")
                         .font(Font::system(54, FontWeight::light))
                         .tracking(-0.81)
                         .lineSpacing(6.48)
                         .fixedSize(false, true);
    View byline = HStack(VerticalAlignment::center, std::nullopt,
                         {Text(props.quote.author), Spacer(),
                          Text(props.time + " left").font(Font::system(caption).monospacedDigit())})
                      .font(Font::system(caption))
                      .foreground(contentInk.opacity(0.62));
    // The padding lies inside the fixed width, so the text wraps at 980 − 76 − 76 = 828 points and
    // a longer quotation makes the pane taller, never wider.
    return frosted(VStack({.spacing = 36, .horizontal = HorizontalAlignment::leading}, {quotation, byline})
                       .padding(EdgeInsets{.top = 68, .leading = 76, .bottom = 56, .trailing = 76})
                       .frame({.width = 980}),
                   {.fill = 0.05, .edge = 0.1, .top = 0.2});
}

View intentBlock(const core::BackdropProps& props, double caption) {
    // An empty intention is drawn as a single space, so its line stays in the stack. The heading's
    // tracking follows the caption: at 22 points it is 0.16 × 22 = 3.52.
    return VStack(HorizontalAlignment::center, 30.0,
                  {Text(platform::foundation::text::uppercased(core::Copy::rightNow))
                       .font(Font::system(caption))
                       .tracking(0.16 * caption)
                       .foreground(contentInk.opacity(0.45)),
                   Text(props.intent.empty() ? std::string(" ") : props.intent)
                       .font(Font::system(66, FontWeight::light))
                       .tracking(-1.32)
                       .foreground(Color::rgb8(205, 210, 218))
                       .multilineTextAlignment(TextAlignment::center)
                       .fixedSize(false, true)
                       .frame({.maxWidth = 1040}),
                   Text(props.time + " left")
                       .font(Font::system(caption).monospacedDigit())
                       .foreground(contentInk.opacity(0.5))})
        .frame({.maxWidth = 1040});
}

View ownPlaceholder() {
    StrokeStyle dashes{.lineWidth = 2, .lineCap = LineCap::butt, .lineJoin = LineJoin::miter, .miterLimit = 10,
                       .dash = {8, 6}};
    View square = ZStack({Shape::roundedRectangle(36).strokeBorder(contentInk.opacity(0.35), dashes),
                          Text("+").font(Font::system(64, FontWeight::ultraLight))})
                      .frame({.width = 120, .height = 120});
    return VStack(HorizontalAlignment::center, 22.0,
                  {square, Text(std::string(core::Copy::yourImageAndWords)).font(Font::system(40, FontWeight::light))})
        .foreground(contentInk.opacity(0.5));
}

// The user's words come first, even when a picture is set; the picture itself is painted by
// BackdropBackground. With a picture and no words the block is invisible, and the placeholder
// appears only when both are empty. The test is on the path alone, so a picture that fails to load
// brings no placeholder.
View ownBlock(const core::BackdropProps& props) {
    if (!props.text.empty()) {
        return frosted(Text(props.text)
                           .font(Font::system(56, FontWeight::light))
                           .tracking(-0.84)
                           .multilineTextAlignment(TextAlignment::center)
                           .fixedSize(false, true)
                           .frame({.maxWidth = 836})
                           .padding(EdgeInsets{.top = 56, .leading = 72, .bottom = 56, .trailing = 72}),
                       {.fill = 0.07, .edge = 0.14, .top = 0.24});
    }
    if (props.imagePath && !props.imagePath->empty()) return invisibleBlock();
    return ownPlaceholder();
}

}  // namespace

View frosted(View content, FrostedPane pane) {
    const auto shape = Shape::roundedRectangle(52);
    // The rim light is a second stroke over the plain edge. Its gradient ends at 0.06 of the
    // height, so on a pane 500 points high it fades out within the top 30.
    const auto rim = LinearGradient{.stops = {{Color::white(1, pane.top), 0}, {Color::clear(), 1}},
                                    .start = UnitPoint::top(),
                                    .end = UnitPoint{0.5, 0.06}};
    return content.foreground(contentInk)
        .background(ZStack({shape.fill(Color::white(1, pane.fill)), shape.strokeBorder(Color::white(1, pane.edge), 1),
                            shape.strokeBorder(rim, 1)}))
        .shadow(Color::black(0.35), 50, 0, 40);
}

View ProgressLine::body() const {
    // Both the stack and the frame align to the leading edge, so the fill grows from there: a
    // fraction of 0.25 at width 440 fills the first 110 points.
    return ZStack(Alignment::leading(),
                  {Shape::capsule().fill(Color::white(1, 0.12)).frame({.width = input.width, .height = 4}),
                   Shape::capsule().fill(Color::white(1, 0.8)).frame({.width = input.fraction * input.width, .height = 4})})
        .frame({.width = input.width, .height = 4, .alignment = Alignment::leading()});
}

View BackdropContent::body() const {
    const auto& props = input.props;
    View block;
    switch (props.kind) {
        case core::BackdropKind::liquid:
            // The cover is told to use still glass unless the plan has a live bubble, which
            // BackdropView lays over the cover as a separate layer.
            block = LiquidCover({.props = props, .compact = input.compact,
                                 .stillGlass = input.glass.live != GlassKind::bubble});
            break;
        case core::BackdropKind::chrono:
        case core::BackdropKind::chronoGlass:
            // Both chronograph kinds share this cover. Its glass is painted unless the plan has a
            // live panel, which then stands in for the whole background.
            block = ChronoCover({.props = props, .compact = input.compact,
                                 .paintedGlass = input.glass.live != GlassKind::panel});
            break;
        case core::BackdropKind::timer: block = timerBlock(props, input.caption); break;
        case core::BackdropKind::quote: block = quoteBlock(props, input.caption); break;
        case core::BackdropKind::intent: block = intentBlock(props, input.caption); break;
        case core::BackdropKind::wall: block = invisibleBlock(); break;
        case core::BackdropKind::own: block = ownBlock(props); break;
    }
    return block.foreground(contentInk);
}

}  // namespace tarnhollow::ui
