/*
 * Draws apps in two forms: a capsule chip for one app, and a grid of tiles to pick from. The chip
 * gains a button for each callback it is given. AppPickerGrid works out the state of each tile
 * from its own inputs on every pass and hands it over as plain values, so a tile keeps nothing but
 * its hover; a click goes back through select, and the picked look changes only when the owner
 * passes a new selection.
 */
#include "TarnhollowUI/Components/AppChip.h"

#include "Platform/Views/Views.h"
#include "TarnhollowUI/Components/AppIcon.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Theme/Motion.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

using namespace platform::views;

View AppChip::body() const {
    auto hover = state<bool>(false);
    const auto& p = environment().get<PaletteKey>();
    View label = HStack(VerticalAlignment::center, 4.0,
                        {AppIcon({.bundleID = app.bundleID, .size = 18}),
                         Text(app.name).font(small ? Font::callout() : Font::body()).lineLimit(1)})
                     .contentShape(Shape::capsule());
    // Without an action the label stays a plain view, so it is not offered as a button and carries
    // no hint.
    View first =
        action
            ? View(Button(action, label).buttonStyle(PlainButtonStyle::make())).accessibilityHint("Choose browser tabs")
            : label;
    // The remove button sits beside the label's button, not inside it, so a click on the cross
    // does not also run action.
    View second = remove ? View(Button(remove, Symbol("xmark")
                                                   .font(Font::system(9, FontWeight::semibold))
                                                   .frame({.width = 20, .height = 20})
                                                   .background(Shape::circle().fill(p.ink.opacity(0.06))))
                                    .buttonStyle(PlainButtonStyle::make()))
                               .accessibilityLabel("Remove " + app.name)
                         : EmptyView();
    // The lift is an offset of one point, which moves the drawing but not the layout, so
    // neighbouring chips stay put. With reduced motion the chip stays still.
    bool lift = *hover && !Motion::reduce();
    return HStack(VerticalAlignment::center, 4.0, {first, second})
        .padding(Edges::horizontal, 8)
        .frame({.height = small ? 30.0 : 36.0})
        .background(Shape::capsule().fill(p.cardTop))
        .overlay(Shape::capsule().strokeBorder(p.hairline, hairlineWidth(p)).allowsHitTesting(false))
        .shadow(p.ink.opacity(0.06), 1, 0, 1)
        .offset(0, lift ? -1 : 0)
        .onHover([hover](bool inside) { hover.set(inside); })
        .animation(Motion::fade(0.25), *hover);
}

namespace {

struct AppPickerTile final : ComponentOf<AppPickerTile> {
    core::AllowedApp app;
    bool picked = false;
    std::string scope;
    bool firstMatch = false;
    std::function<void()> select;

    View body() const override {
        auto hover = state<bool>(false);
        const auto& p = environment().get<PaletteKey>();
        Shape ringShape = Shape::roundedRectangle(14, CornerStyle::continuous);
        StrokeStyle ring{.lineWidth = 2};
        // The dashes mark a first match that is not picked yet; once picked, the same ring turns
        // solid.
        if (firstMatch && !picked) ring.dash = {4, 3};
        Color ringColor = picked || firstMatch ? p.accent : Color::clear();
        View badge = when(picked, Symbol("checkmark")
                                      .font(Font::system(9, FontWeight::bold))
                                      .foreground(Color::white())
                                      .frame({.width = 18, .height = 18})
                                      .background(Shape::circle().fill(Palette::blue()))
                                      .overlay(Shape::circle().strokeBorder(p.cardTop, 2))
                                      .offset(3, 3));
        // The ring and the badge are overlays, so the icon keeps its 58 points (50 plus 4 on each
        // side) whether or not it is picked, and the grid does not shift on a click.
        View icon = View(AppIcon({.bundleID = app.bundleID, .size = 50}))
                        .padding(4)
                        .background(Shape::roundedRectangle(12, CornerStyle::continuous)
                                        .fill(*hover ? p.cardTop.opacity(0.7) : Color::clear()))
                        .overlay(ringShape.strokeBorder(ringColor, ring).allowsHitTesting(false))
                        .overlay(badge, Alignment::bottomTrailing());
        // The names fill the cell's width and the content shape is the whole rectangle, so clicks
        // in the gaps around the icon and text count too.
        View names =
            VStack(HorizontalAlignment::center, 8.0,
                   {icon, Text(app.name).font(Font::subheadline().weighted(FontWeight::semibold)).lineLimit(1),
                    when(!scope.empty(), Text(scope).font(Font::subheadline()).foreground(p.sub).lineLimit(1))})
                .frame({.maxWidth = infinity, .alignment = Alignment::top()})
                .contentShape(Shape::rectangle());
        // The scope is spoken only for a picked app: a scope of "2 tabs" gives "Picked, 2 tabs",
        // while an unpicked app reads "Not picked" even with its scope on show.
        std::string value = picked ? (scope.empty() ? "Picked" : "Picked, " + scope) : "Not picked";
        return Button(select, names)
            .buttonStyle(PressScale::make(0.94))
            .accessibilityLabel(app.name)
            .accessibilityValue(value)
            .accessibilityAddTraits(picked ? traitSelected : traitNone)
            .onHover([hover](bool inside) { hover.set(inside); })
            .animation(Motion::fade(0.25), picked)
            .animation(Motion::fade(0.25), *hover);
    }
};

}  // namespace

View AppPickerGrid::body() const {
    // At least one column is kept: zero would leave the grid without any, and a negative count
    // would turn into a huge size in the cast.
    std::vector<GridItem> cols(static_cast<std::size_t>(std::max(columns, 1)), GridItem{.minimum = 10, .spacing = 8});
    std::vector<View> tiles;
    for (const auto& app : apps) {
        AppPickerTile t;
        t.app = app;
        t.picked = selected.contains(app.bundleID);
        t.scope = scope ? scope(app) : std::string();
        t.firstMatch = firstMatch && *firstMatch == app.bundleID;
        auto choose = select;
        // The callback and the app are captured by value, because the click comes after this loop
        // and its references are gone. With no callback set, a click does nothing.
        t.select = [choose, app] {
            if (choose) choose(app);
        };
        bool off = isDisabled && isDisabled(app);
        // The bundle ID is the tile's identity, so hover follows the app when the list is filtered
        // or reordered; the IDs in apps must therefore differ.
        tiles.push_back(View(t).disabled(off).opacity(off ? 0.35 : 1).id(app.bundleID));
    }
    return LazyVGrid(cols, 16.0, ViewList(std::move(tiles)), Alignment::top());
}

}  // namespace tarnhollow::ui
