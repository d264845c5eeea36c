/*
 * Draws an illustration that follows the permission states copied into `perms`. `body` asks `show`
 * which state applies, builds the picture from `tabs`, `prompt` or `DoneArt`, and gives it an id
 * of its own, so a change of state removes one picture and inserts another, with their
 * transitions. The code only reads `perms`; a different picture needs a component built from newer
 * permissions. The one piece of view state is the flag in `DoneArt` that drives its pop.
 */
#include "TarnhollowUI/Tour/AutomationArt.h"

#include <algorithm>

#include "TarnhollowCore/Domain/Copy/CopyTour.h"
#include "TarnhollowUI/Theme/Motion.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

using namespace platform::views;

namespace {

// Fixed rather than taken from the palette: the miniature dialog is white in both themes, so its
// text, icon and shadow need an ink that stays dark.
Color dialogInk() { return Color::rgb8(24, 35, 74); }

// Two equal capsule buttons of the consent dialog.
View dialogButtons() {
    View deny = Text("Don’t Allow")
                    .foreground(dialogInk())
                    .frame({.maxWidth = infinity})
                    .padding(5)
                    .background(Shape::capsule().fill(Color::rgb8(238, 240, 243)));
    const Color blue = Color::rgb8(10, 100, 214);
    // The ring is an overlay on a capsule grown by 3 points through negative padding, so it
    // reaches past the button without taking room in the row.
    View allow = Text("Allow")
                     .font(Typeface::text(10, FontWeight::semibold))
                     .foreground(Color::white())
                     .frame({.maxWidth = infinity})
                     .padding(5)
                     .background(Shape::capsule().fill(blue))
                     .overlay(Shape::capsule().strokeBorder(blue.opacity(0.35), 4).padding(-3));
    // The regular font set here reaches only "Don’t Allow", which names none; "Allow" keeps its
    // own semibold. Both labels have an unbounded width, which is what splits the row evenly.
    return HStack({.spacing = 6, .vertical = VerticalAlignment::center}, {deny, allow})
        .font(Typeface::text(10, FontWeight::regular));
}

}  // namespace

// The first pass draws the disc at 0.6, about 41 of its 68 points; `onAppear` then sets `popped`
// inside a spring, and the next pass draws it at full size. With reduced motion `full` is true
// from the first pass, so the size never changes.
View DoneArt::body() const {
    auto popped = state<bool>(false);
    const auto& p = environment().get<PaletteKey>();
    const bool full = *popped || Motion::reduce();
    return VStack({.spacing = 10, .horizontal = HorizontalAlignment::center},
                  {
                      Symbol("checkmark")
                          .font(Typeface::text(28, FontWeight::bold))
                          .foreground(Color::white())
                          .frame({.width = 68, .height = 68})
                          .background(Shape::circle().fill(Color::rgb8(52, 199, 89)))
                          .scaleEffect(full ? 1 : 0.6),
                      Text(std::string(core::Copy::allSet)).font(Typeface::text(14, FontWeight::semibold)).foreground(p.ok),
                  })
        .onAppear([popped] { withAnimation(Motion::spring(0.5), [&] { popped.set(true); }); });
}

AutomationArt::Show AutomationArt::show() const {
    const auto& list = perms.browsers;
    // `all_of` is true for an empty list, hence the separate check; without it a list with no
    // browsers would show the check mark.
    const bool allGranted = !list.empty() && std::ranges::all_of(list, [](const auto& b) {
        return b.access == core::BrowserAccess::granted;
    });
    if (allGranted) return Show::done;
    // One pending request is enough: one browser granted and another asking gives `asking`, while
    // one granted and one denied with nothing pending falls through to `before`.
    if (std::ranges::any_of(list, [](const auto& b) { return b.asking; })) return Show::asking;
    return Show::before;
}

View AutomationArt::body() const {
    View panel;
    switch (show()) {
        case Show::before:
            panel = VStack({.spacing = 10, .horizontal = HorizontalAlignment::center}, {tabs()})
                        .frame({.width = 310})
                        .id("before")
                        .transition(Transition::scale(0.94).combined(Transition::opacity()));
            break;
        case Show::asking:
            panel = prompt().id("asking").transition(Transition::scale(1.04).combined(Transition::opacity()));
            break;
        // A plain fade, because `DoneArt` already animates its own scale when it appears; a
        // scaling transition would act on top of that pop.
        case Show::done: panel = View(DoneArt()).id("done").transition(Transition::opacity()); break;
    }
    // Keyed to the state and not to `perms`, so a permission change that leaves the same picture
    // showing starts no animation here. The picture is hidden from assistive technology.
    return ZStack({panel}).animation(Motion::spring(0.5), static_cast<int>(show())).accessibilityHidden();
}

View AutomationArt::tabs() const {
    const auto& p = environment().get<PaletteKey>();
    // One tab per entry, sharing the width equally. In the 310 points set by `body`, less 12 of
    // padding and five gaps of 3, six tabs get about 47 points each; more entries make them
    // narrower.
    static constexpr std::uint32_t colours[] = {0xE8743B, 0xFF0033, 0xEA4335, 0x24292F, 0x1A73E8, 0x34A853};
    std::vector<View> strip;
    for (auto rgb : colours) {
        strip.push_back(Shape::roundedRectangle(5).fill(Color::hex(rgb)).frame({.height = 18, .maxWidth = infinity}));
    }
    View crowded = HStack({.spacing = 3, .vertical = VerticalAlignment::center}, ViewList(std::move(strip)))
                       .padding(6)
                       .background(Shape::roundedRectangle(9).fill(Color::white().opacity(p.dark ? 0.06 : 0.7)));
    // Has the colour of the strip's first tab (0xE8743B is 232, 116, 59), so change the two
    // together. The leading padding comes before the frame, so it insets the text within the 128
    // points.
    View chosenTab = Text("Week 2")
                         .font(Typeface::text(9, FontWeight::semibold))
                         .foreground(Color::white())
                         .padding(Edges::leading, 6)
                         .frame({.width = 128, .height = 18, .alignment = Alignment::leading()})
                         .background(Shape::roundedRectangle(5).fill(Color::rgb8(232, 116, 59)));
    // The spacer fills the rest of the row, so this box is as wide as the crowded strip above it.
    View chosen = HStack({chosenTab, Spacer()})
                      .padding(6)
                      .background(Shape::roundedRectangle(9).fill(p.dark ? Color::rgb8(44, 52, 73) : Color::white()))
                      .overlay(Shape::roundedRectangle(9).strokeBorder(p.accent, 1.5));
    // The negative top padding cuts the stack's gap of 10 to 6, tying each caption to the box
    // above it.
    auto caption = [](std::string_view text, Color color) {
        return Text(std::string(text))
            .font(Typeface::text(10, FontWeight::semibold))
            .foreground(color)
            .padding(Edges::top, -4);
    };
    return VStack({.spacing = 10, .horizontal = HorizontalAlignment::center},
                  {
                      crowded,
                      caption(core::Copy::lotsOfTabs, p.warn),
                      Text("\u2193").font(Typeface::text(14, FontWeight::regular)).foreground(p.sub),
                      chosen,
                      caption(core::Copy::onlyTheOne, p.ok),
                  });
}

View AutomationArt::prompt() const {
    const auto& p = environment().get<PaletteKey>();
    std::string browser;
    // Names the first asking browser in list order, even if several are asking. `body` comes here
    // only after `show` has found one, so the name is then taken from a real entry.
    for (const auto& b : perms.browsers) {
        if (b.asking) {
            browser = b.browser.fullName;
            break;
        }
    }
    View icon = Shape::roundedRectangle(9)
                    .fill(dialogInk())
                    .frame({.width = 34, .height = 34})
                    .overlay(Shape::circle().strokeBorder(Color::white(), 2).frame({.width = 14, .height = 14}));
    // Flexible in width but fixed at its full height, so a long browser name wraps instead of
    // being cut off.
    View message = Text("“" + std::string(core::Copy::appName) + "” wants access to control “" + browser + "”.")
                       .font(Typeface::text(11, FontWeight::bold))
                       .foreground(dialogInk())
                       .multilineTextAlignment(TextAlignment::center)
                       .fixedSize(false, true);
    // The padding lies inside the 236 points, which leaves 208 for the content and, after the gap
    // of 6, 101 for each button.
    View dialog = VStack({.spacing = 7, .horizontal = HorizontalAlignment::center}, {icon, message, dialogButtons()})
                      .padding(EdgeInsets{14, 14, 12, 14})
                      .frame({.width = 236})
                      .background(Shape::roundedRectangle(14).fill(Color::white()))
                      .shadow(dialogInk().opacity(0.18), 13, 0, 10);
    return VStack({.spacing = 10, .horizontal = HorizontalAlignment::center},
                  {dialog, Text(std::string(core::Copy::automationHint))
                               .font(Typeface::text(13, FontWeight::semibold))
                               .foreground(p.accent)});
}

}  // namespace tarnhollow::ui
