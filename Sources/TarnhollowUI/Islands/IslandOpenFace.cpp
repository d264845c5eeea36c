/*
 * Composes the open face from the island model, the screen's props and two pieces of view state,
 * the hovered row and the shown flag. The body first settles which row is selected, then builds
 * the progress bar, the header and the rows. Rows write the hover state back, which moves the
 * highlight, and send clicks to the model's onShow handler. The shown flag trails the model's face
 * through `follow`, and that change is what sets off the staggered entrance and the scroll to the
 * front tab.
 */
#include "TarnhollowUI/Islands/IslandOpenFace.h"

#include <algorithm>

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowCore/Domain/SavedPage.h"
#include "TarnhollowCore/Domain/Time.h"
#include "TarnhollowUI/Components/LetterTile.h"
#include "TarnhollowUI/Islands/IslandMotion.h"
#include "TarnhollowUI/Theme/Motion.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;

namespace {

// The rows must share this space and the "selection" id: that pairing lets the highlight leaving
// one row and the one arriving at another count as a single shape that glides.
constexpr const char* selectionSpace = "island-rows";
// island_placement::panelHeight repeats this 46 and the 8 below as plain numbers, so a change here
// must be made there too, or the panel no longer fits the list.
constexpr double rowHeight = 46;
constexpr std::size_t rowsInPlace = 8;

}  // namespace

// Empty only when no row is hovered and the island has no current tab; then no row is highlighted.
std::optional<std::int64_t> selectedRow(const core::SessionIsland& island, std::optional<std::int64_t> hovered) {
    if (hovered) return hovered;
    if (auto current = island.current()) return current->id;
    return std::nullopt;
}

View TabRow::body() const {
    const auto& p = environment().get<PaletteKey>();
    const std::string host = core::URLText::host(tab.url);
    const Shape backing = Shape::roundedRectangle(12, CornerStyle::continuous);
    View row = HStack({.spacing = 10, .vertical = VerticalAlignment::center},
                      {LetterTile({.letter = LetterTile::letterFor(tab.title, host),
                                   .color = tintFor(host),
                                   .size = 22,
                                   .radius = 6}),
                       VStack({.spacing = 1, .horizontal = HorizontalAlignment::leading},
                              {Text(tab.displayTitle()).font(Font::system(13, FontWeight::medium)).lineLimit(1),
                               Text(core::URLText::display(tab.url))
                                   .font(Font::system(11))
                                   .foreground(p.sub)
                                   .lineLimit(1)}),
                       Spacer(8),
                       when(current, Shape::circle().fill(p.accent).frame({.width = 6, .height = 6}))})
                   .padding(Edges::horizontal, 10)
                   .frame({.height = rowHeight, .maxWidth = infinity});
    // The rectangular content shape makes the whole row take hover and clicks, including the empty
    // stretch the spacer leaves between the text and the dot.
    return row
        .background(when(selected, backing.fill(p.selection)
                                       .overlay(backing.strokeBorder(p.accent.opacity(0.22), 0.5))
                                       .matchedGeometryEffect("selection", selectionSpace)))
        .contentShape(Shape::rectangle())
        .accessibilityElement(ChildrenMode::combine)
        .accessibilityAddTraits(traitButton)
        .accessibilityIdentifier("island-tab-" + std::to_string(tab.id));
}

namespace {

// The rows of the island's tabs, with the hover and click handlers.
View islandRows(const std::shared_ptr<IslandState>& state, const core::SessionIsland& island,
                std::optional<std::int64_t> selected, const State<std::optional<std::int64_t>>& hovered, bool shown) {
    const auto current = island.current();
    ViewList rows;
    for (const auto& tab : island.tabs()) {
        const std::int64_t id = tab.id;
        // Looks the handler up at click time, so one set later through setOnShow is used. The id
        // is captured by value because `tab` lasts only for its turn of the loop.
        auto show = [state, id] { state->onShow()(id); };
        // Index 0 belongs to the header, so tab 0 takes index 1 and starts after 0.094 s. Tabs
        // with id 8 and up share index 9, which keeps a long list from trickling in. The minimum
        // is taken in 64 bits, before the narrowing cast.
        rows.append(stagger(TabRow(tab, current && current->id == id, selected && *selected == id)
                                .onHover([hovered, id](bool inside) {
                                    if (inside) {
                                        hovered.set(id);
                                    } else if (*hovered == id) {
                                        hovered.set(std::nullopt);
                                    }
                                })
                                .onTapGesture(show)
                                .accessibilityAction(show),
                            static_cast<int>(std::min<std::int64_t>(id + 1, 9)), shown)
                        .id(id));
    }
    // Keyed on `selected`, so the glide runs when the highlight moves and not on other redraws.
    const Animation glide = Motion::reduce() ? Animation::easeOut(0.15) : Animation::spring(0.32, 0.8);
    return VStack({.spacing = 0, .horizontal = HorizontalAlignment::center}, rows).animation(glide, selected);
}

}  // namespace

View OpenFace::body() const {
    const auto& p = environment().get<PaletteKey>();
    // The member `state` hides the view-state hook of the same name.
    auto hovered = Component::state<std::optional<std::int64_t>>(std::nullopt);
    // Starts false even if the island is already open, so that the first `follow` gives the
    // entrance a change to animate.
    auto shown = Component::state<bool>(false);
    const auto& island = state->island();
    const auto& props = screen->props();
    const bool open = island.face() == core::SessionIsland::Face::open;
    const auto selected = selectedRow(island, *hovered);
    const double passed = props.clampedFraction();

    // The reader supplies the track's real width. With 340 points less 8 of padding and 10 of
    // inset per side, it is 304, so a fraction of 0.25 fills 76. The one-second linear animation
    // turns steps of the fraction into steady movement.
    View bar = GeometryReader([passed, p](const GeometryProxy& proxy) {
                   const Shape capsule = Shape::capsule(CornerStyle::continuous);
                   return ZStack(Alignment::leading(),
                                 {capsule.fill(p.track),
                                  capsule.fill(p.accent)
                                      .frame({.width = passed * proxy.size.width})
                                      .animation(Animation::linear(1), passed)});
               }).frame({.height = 3});
    View header =
        VStack({.spacing = 8, .horizontal = HorizontalAlignment::leading},
               {HStack({.vertical = VerticalAlignment::lastTextBaseline},
                       {Text(core::TimeText::clock(props.remaining))
                            .font(Font::system(22, FontWeight::semibold).monospacedDigit())
                            .accessibilityIdentifier("island-time"),
                        Spacer(8),
                        Text(Copy::islandLeftOf(state->minutes(), state->level()))
                            .font(Font::system(11))
                            .foreground(p.sub)
                            .lineLimit(1)
                            .accessibilityIdentifier("island-left-of")}),
                bar})
            .padding(EdgeInsets{.top = 8, .leading = 10, .bottom = 6, .trailing = 10});

    View rows = islandRows(state, island, selected, hovered, *shown);
    View list = rows;
    // Eight tabs stay a plain stack; a ninth puts the same rows in a scroll view 8 * 46 = 368
    // points high.
    if (island.tabs().size() > rowsInPlace) {
        const auto current = island.current();
        const bool isShown = *shown;
        list = ScrollViewReader([rows, current, isShown](const ScrollProxy& proxy) {
                   return ScrollView(rows, Axis::vertical, ScrollIndicators::hidden)
                       .frame({.height = rowsInPlace * rowHeight})
                       .onChange(isShown, std::function<void(const bool&, const bool&)>(
                                              [proxy, current](const bool&, const bool& now) {
                                                  // Closing leaves the scroll position alone, and
                                                  // without a front tab there is nothing to centre on.
                                                  // The jump is not animated, so the list does not
                                                  // slide while its rows drop in.
                                                  if (!now || !current) return;
                                                  withoutAnimation(
                                                      [&] { proxy.scrollTo(current->id, UnitPoint::center()); });
                                              }));
               });
    }

    // Dropping the hover on close makes the next opening start from the front tab instead of the
    // row last pointed at.
    auto follow = [hovered, shown](bool isOpen) {
        if (!isOpen) hovered.set(std::nullopt);
        shown.set(isOpen);
    };
    // Both hooks are needed: onAppear covers a face that is already open when first shown, while
    // onChange covers later openings, as FaceSlot keeps this view laid out when another face is
    // active.
    return VStack({.spacing = 6, .horizontal = HorizontalAlignment::leading}, {stagger(header, 0, *shown), list})
        .padding(8)
        .frame({.width = 340, .alignment = Alignment::topLeading()})
        .onAppear([follow, open] { follow(open); })
        .onChange(open, std::function<void(const bool&, const bool&)>([follow](const bool&, const bool& now) { follow(now); }))
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("island-open");
}

}  // namespace tarnhollow::ui
