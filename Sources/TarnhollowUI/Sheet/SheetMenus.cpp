/*
 * Draws the open menu above its pill and, for the difficulty menu, a card to its left that
 * explains the highlighted row. SheetMenuLayer finds the pill through its anchor and places a
 * DropdownMenu over a clear backdrop that closes the menu on a click. Hovering writes the
 * highlight into the sheet model; the change comes back through onChange to followHighlight, which
 * shows, moves or hides the card. The card's state is shared with delayed run-loop callbacks, and
 * a counter in it cancels those that a later change has overtaken.
 */
#include "TarnhollowUI/Sheet/SheetMenus.h"

#include <numbers>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Components/PillSegmented.h"
#include "TarnhollowUI/Components/Switch.h"
#include "TarnhollowUI/Sheet/DurationWheel.h"
#include "TarnhollowUI/Sheet/StartButton.h"
#include "TarnhollowUI/Theme/Motion.h"
#include "TarnhollowUI/Theme/Surface.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;
using Menu = core::StartSheetModel::Menu;

namespace {

// The frame is as high as the tallest bar, 11, and aligned to the bottom, so the bars stand on one
// line beside the text.
View difficultyMeter(core::ExitMode mode, bool on) {
    return View(Meter({.level = core::strictness(mode), .on = on, .heights = {3, 5, 8, 11}, .barWidth = 3, .spacing = 2}))
        .frame({.height = 11, .alignment = Alignment::bottom()});
}

// ExplanationCard uses this block both for what is seen and for hidden copies that fix the size,
// so a change to the layout here reaches both.
View explanationBlock(core::ExitMode mode, const Palette& p) {
    return VStack({.spacing = 6, .horizontal = HorizontalAlignment::leading},
                  {HStack({.spacing = 7, .vertical = VerticalAlignment::center},
                          {difficultyMeter(mode, true),
                           Text(std::string(core::label(mode))).font(Font::system(13, FontWeight::semibold))}),
                   Text(std::string(core::detail(mode)))
                       .font(Font::system(12, FontWeight::medium))
                       .fixedSize(false, true),
                   Text(std::string(core::explanation(mode)))
                       .font(Font::system(11.5))
                       .foreground(p.sub)
                       .lineSpacing(1.5)
                       .fixedSize(false, true)})
        .frame({.maxWidth = infinity, .alignment = Alignment::leading()});
}

// What the card shows, and where, as the highlight moves.
struct MenuCard {
    bool shown = false;
    // Kept when the highlight goes away, so the card fades out where it stood.
    int row = 0;
    // Raised by every followHighlight call. A delayed step remembers the value it was given and
    // acts just if it is still current.
    int work = 0;
    friend bool operator==(const MenuCard&, const MenuCard&) = default;
};

// Leaving hides the card after 0.12 seconds, not at once, so a brief gap between rows does not
// make it blink. If the highlight goes from row 1 to none and on to row 2 within that time, the
// first call stores work 5, say, and schedules the hide; the second stores 6 and moves the card,
// and the hide finds 6 instead of 5 and does nothing.
void followHighlight(const State<MenuCard>& card, std::optional<int> from, std::optional<int> to) {
    auto now = card.get();
    const int token = ++now.work;
    const bool reduce = Motion::reduce();
    auto& loop = platform::dispatch::RunLoop::main();
    if (!to) {
        // Stored even when no card is visible, because the raised counter is what cancels a
        // pending show. Without it, a pointer that crosses the menu quickly would leave a card
        // behind after it had gone.
        card.set(now);
        if (!now.shown) return;
        loop.after(0.12, [card, token, reduce] {
            auto later = card.get();
            if (later.work != token) return;
            later.shown = false;
            withAnimation(reduce ? Animation::easeOut(0.15) : Animation::easeOut(0.18), [&] { card.set(later); });
        });
        return;
    }
    // A visible card moves straight away, and storing the new counter also cancels a pending hide.
    // With reduced motion it jumps to the row without an animation.
    if (now.shown) {
        now.row = *to;
        withAnimation(reduce ? Animation::none() : Animation::spring(0.34, 0.85), [&] { card.set(now); });
        return;
    }
    // The row is stored first and without animation, so the card appears beside the right row
    // instead of sliding there from the last one.
    now.row = *to;
    card.set(now);
    auto show = [card, token, reduce] {
        auto later = card.get();
        if (later.work != token) return;
        later.shown = true;
        withAnimation(reduce ? Animation::easeInOut(0.15) : Animation::spring(0.38, 0.85), [&] { card.set(later); });
    };
    // Coming from another row skips the wait and shows the card on the next turn of the loop. If
    // the pointer enters row 0 and reaches row 1 after 0.05 seconds, the show for row 0 is
    // cancelled and the one for row 1 runs almost at once. The first highlight waits 0.12 seconds.
    if (from) {
        loop.post(show);
    } else {
        loop.after(0.12, show);
    }
}

}  // namespace

// Duration rows are named by index, as in "duration-3", and difficulty rows by the mode's raw
// value, so the latter keep their names if the modes are reordered. The item must be a valid
// index, as it is not checked here.
std::string DropdownMenu::rowIdentifier(Menu menu, int item) {
    if (menu == Menu::duration) return "duration-" + std::to_string(item);
    return "exit-" + std::string(core::rawValue(core::allExitModes[static_cast<std::size_t>(item)]));
}

// Takes 10 off the room for the gap to the menu and caps the rest at 212. A room of 300 gives 212,
// 200 gives 190 and 160 gives just 150; 159 would leave 149, so there is no card at all.
std::optional<double> DropdownMenu::cardWidth(double room) {
    const double width = std::min(room - 10, 212.0);
    if (width < 150) return std::nullopt;
    return width;
}

View DifficultyOption::body() const {
    return HStack({.spacing = 9, .vertical = VerticalAlignment::center},
                  {difficultyMeter(mode, chosen),
                   Text(std::string(core::label(mode)))
                       .font(Font::system(14, chosen ? FontWeight::semibold : FontWeight::regular))});
}

View ExplanationCard::body() const {
    const auto& p = environment().get<PaletteKey>();
    ViewList layers;
    // One invisible block for each mode makes the stack as tall as the longest explanation. The
    // card therefore keeps its height, and its centre, when the highlight moves.
    for (const auto each : core::allExitModes) layers.append(explanationBlock(each, p).hidden());
    // The mode is the block's identity, so a new mode replaces the block and the transition plays;
    // with a fixed identity the text would change in place.
    layers.append(explanationBlock(mode, p)
                      .transition(Motion::reduce() ? Transition::opacity() : blurFadeTransition())
                      .id(std::string(core::rawValue(mode))));
    View blocks = ZStack(Alignment::topLeading(), layers)
                      .animation(Motion::reduce() ? Animation::easeOut(0.15) : Animation::easeOut(0.24), mode)
                      .padding(EdgeInsets{12, 14, 13, 14})
                      .frame({.width = width, .alignment = Alignment::leading()});
    return surface(blocks, SurfaceStyle::card, 12)
        .shadow(Color::black(p.dark ? 0.4 : 0.12), 16, 0, 6)
        .accessibilityElement(ChildrenMode::combine)
        .accessibilityIdentifier("difficulty-explanation");
}

View DropdownMenu::body() const {
    // Held in state so that all rows hand hoverPill the same name from one pass to the next.
    auto ns = state<std::string>(newPillNamespace());
    auto card = state<MenuCard>(MenuCard{});
    const auto& p = environment().get<PaletteKey>();
    auto& sheet = flow->sheet();
    auto model = flow;
    const bool reduce = Motion::reduce();
    const auto highlight = sheet.menuHighlight();
    const int chosen = sheet.chosenMenuItem(menu);
    const bool wheelOpen = sheet.customWheelOpen();

    ViewList rows;
    // Both menus use the same row count, so neither the exit modes nor the duration options may
    // have fewer entries than menuCount.
    for (int i = 0; i < core::StartSheetModel::menuCount; ++i) {
        const bool isChosen = i == chosen;
        ViewList content;
        if (menu == Menu::difficulty) {
            content.append(DifficultyOption({.mode = core::allExitModes[static_cast<std::size_t>(i)], .chosen = isChosen}));
        } else {
            content.append(Text(std::string(Copy::durationOptions[static_cast<std::size_t>(i)]))
                               .font(Font::system(14, isChosen ? FontWeight::semibold : FontWeight::regular)));
        }
        content.append(Spacer(4));
        // This row opens the wheel and carries a chevron in place of a checkmark, even when
        // chosen. With the wheel closed and 45 minutes set it reads "45 min"; while the wheel is
        // open the figure is left out.
        if (menu == Menu::duration && i == 3) {
            if (isChosen && !wheelOpen && sheet.minutes()) {
                content.append(Text(std::to_string(*sheet.minutes()) + " min").font(Typeface::numerals(12.5, FontWeight::regular)));
            }
            // The angle goes from -90 to 90 degrees, converted to radians, so opening the wheel
            // flips the glyph by half a turn.
            content.append(View(ChevronLeftGlyph())
                               .rotationEffect((wheelOpen ? 90.0 : -90.0) * std::numbers::pi / 180)
                               .scaleEffect(0.8)
                               .foreground(p.sub)
                               .animation(reduce ? Animation::easeInOut(0.15) : Animation::spring(0.3, 0.85), wheelOpen));
        } else if (isChosen) {
            content.append(Symbol("checkmark").font(Font::system(12, FontWeight::semibold)).foreground(p.accent));
        }
        View row = HStack({.spacing = 9, .vertical = VerticalAlignment::center}, content)
                       .foreground(isChosen ? p.accent : p.ink)
                       .frame({.height = rowHeight})
                       .padding(Edges::horizontal, 10);
        row = hoverPill(row, highlight == i, *ns, p.hover, 9);
        rows.append(row.contentShape(Shape::rectangle())
                        .onTapGesture([model, i] { model->chooseMenuItem(i); })
                        .onHover([model, i](bool inside) {
                            // Leaving a row is ignored on purpose of order: the exit of one row
                            // could otherwise clear the highlight that the next has just set. The
                            // surface below clears it when the pointer leaves the whole menu.
                            if (inside) model->sheet().highlightMenuItem(i);
                        })
                        .accessibilityElement(ChildrenMode::combine)
                        .accessibilityAddTraits(isChosen ? traitButton | traitSelected : traitButton)
                        .accessibilityAction([model, i] { model->chooseMenuItem(i); })
                        .accessibilityIdentifier(rowIdentifier(menu, i)));
    }

    View cardLayer = EmptyView();
    const auto width = cardWidth(cardRoom);
    if (menu == Menu::difficulty && width && card->shown) {
        // During the delay before the card hides there may be no explained mode any more; the
        // stored row then supplies it, so the text stays until the card has faded.
        const auto mode = sheet.explainedMode().value_or(core::allExitModes[static_cast<std::size_t>(card->row)]);
        // The middle of the row, counted from the top of the menu: row 2 lies at 2.5 row heights
        // plus 5, the column's padding. A change to that padding must be made here too.
        const double y = (card->row + 0.5) * rowHeight + 5;
        // The two guides put the card's right edge on the menu's left edge and its middle at the
        // menu's top; the offset then moves it 10 to the left and down to the row. It takes no
        // pointer events, so it cannot disturb the hover that controls it.
        cardLayer = View(ExplanationCard({.mode = mode, .width = *width}))
                        .transition(reduce ? Transition::opacity()
                                           : Transition::offset(8, 0)
                                                 .combined(Transition::scale(0.94, UnitPoint::trailing()))
                                                 .combined(Transition::opacity()))
                        .alignmentGuide(HorizontalAlignment::leading, [](const ViewDimensions& d) { return d.width; })
                        .alignmentGuide(VerticalAlignment::top, [](const ViewDimensions& d) { return d.height / 2; })
                        .offset(-10, y)
                        .allowsHitTesting(false);
    }

    const auto follow = [card](std::optional<int> from, std::optional<int> to) { followHighlight(card, from, to); };
    if (menu == Menu::duration && wheelOpen) {
        // The wheel joins the same column under the rows. As the layer aligns the menu to its
        // bottom, the menu grows upwards and stays clear of the pill.
        rows.append(View(DurationWheel({.flow = flow}))
                        .transition(Transition::opacity().combined(Transition::move(Edge::bottom))));
    }
    View column = VStack({.spacing = 0}, rows)
                      .padding(5)
                      .animation(reduce ? Animation::easeInOut(0.15) : Animation::spring(0.32, 0.85), wheelOpen)
                      .animation(reduce ? Animation::easeInOut(0.15) : Animation::spring(0.26, 0.85), highlight);
    // onChange reports changes alone, so a menu that appears with a row already highlighted needs
    // the onAppear call to get its card. That call passes no previous row and so takes the 0.12
    // second wait.
    return surface(column, SurfaceStyle::card, 12)
        .shadow(Color::black(p.dark ? 0.45 : 0.14), 18, 0, 8)
        .onHover([model](bool inside) {
            if (!inside) model->sheet().highlightMenuItem(std::nullopt);
        })
        .overlay(cardLayer, Alignment::topLeading())
        .onAppear([follow, highlight] { follow(std::nullopt, highlight); })
        .onChange(highlight, std::function<void(const std::optional<int>&, const std::optional<int>&)>(
                                 [follow](const std::optional<int>& from, const std::optional<int>& to) {
                                     follow(from, to);
                                 }));
}

View SheetMenuLayer::body() const {
    auto& sheet = flow->sheet();
    const auto open = sheet.menu();
    const bool reduce = Motion::reduce();
    // A menu can be open before its pill's anchor is known; nothing is drawn until then. The
    // lookup with at() below relies on this check, since it throws for a missing key.
    if (!open || !anchors.contains(*open)) return EmptyView();
    auto model = flow;
    const Menu menu = *open;
    const Anchor anchor = anchors.at(menu);
    // Everything is captured by value, because the reader calls this closure with its proxy and
    // must not depend on the locals of body.
    return GeometryReader([model, menu, anchor, reduce](const GeometryProxy& proxy) -> View {
               const Rect pill = proxy[anchor];
               const double width = proxy.size.width;
               // The content shape lets the clear rectangle take clicks, and its place as first in
               // the stack keeps it under the menu, whose rows get theirs first.
               View catcher = Shape::rectangle()
                                  .fill(Color::clear())
                                  .contentShape(Shape::rectangle())
                                  .onTapGesture([model] { model->sheet().closeMenu(); })
                                  .accessibilityHidden();
               // In a layer 400 wide with a pill from 220 to 380, the menu is 160 wide with 20 of
               // padding on its right, so the two line up; the card gets a room of 202 and is 192
               // wide. A pill top at 300 gives a frame 294 high, which leaves a gap of 6. The
               // maximum with 0 prevents a negative height when the pill is near the top.
               View dropdown = View(DropdownMenu({.flow = model, .menu = menu, .cardRoom = pill.minX() - 18}))
                                   .frame({.width = pill.width})
                                   .padding(Edges::trailing, width - pill.maxX())
                                   .frame({.width = width,
                                           .height = std::max(pill.minY() - 6, 0.0),
                                           .alignment = Alignment::bottomTrailing()})
                                   .transition(reduce ? Transition::opacity()
                                                      : Transition::offset(0, 6)
                                                            .combined(Transition::scale(0.97, UnitPoint::bottomTrailing()))
                                                            .combined(Transition::opacity()))
                                   .id(menu == Menu::duration ? "duration" : "difficulty");
               return ZStack(Alignment::topLeading(), {catcher, dropdown})
                   .frame({.width = proxy.size.width, .height = proxy.size.height, .alignment = Alignment::topLeading()});
           })
        .animation(reduce ? Animation::easeInOut(0.15) : Animation::spring(0.3, 0.85), menu);
}

}  // namespace tarnhollow::ui
