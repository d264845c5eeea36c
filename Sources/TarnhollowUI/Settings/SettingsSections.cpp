/*
 * Builds settings views over one shared flow. The icon and difficulty sections copy the flow's
 * preferences at the start of body(), mark the tile or row that matches the copy, and give each
 * control a closure that calls a setter on the flow. No choice is stored in the views: a click
 * changes the flow, and the next body() draws the result. The two switches work the same way but
 * read their on state from the flow directly. The difficulty list also keeps its hover state and
 * the namespace its pills share.
 */
#include "TarnhollowUI/Settings/SettingsSections.h"

#include <cctype>

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Components/BrandImages.h"
#include "TarnhollowUI/Components/PillSegmented.h"
#include "TarnhollowUI/Components/Switch.h"
#include "TarnhollowUI/Settings/SettingsControls.h"
#include "TarnhollowUI/Theme/Motion.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;
using core::AppIconStyle;
using core::ExitMode;

namespace {

// Takes the raw value and raises its first byte, so "frost" would give "Frost"; an empty raw value
// comes back empty. The cast to unsigned char is needed because std::toupper is undefined for
// negative char values.
std::string styleName(AppIconStyle style) {
    std::string name(core::rawValue(style));
    if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

// A style without an entry in the icon map still gets a tile: the image is left out, and the name
// alone remains clickable.
View appIconTile(AppIconStyle style, bool selected, const Palette& p, std::function<void()> choose) {
    const auto& icons = BrandImages::icons();
    const auto found = icons.find(style);
    const std::string name = styleName(style);
    std::vector<View> column;
    if (found != icons.end()) {
        column.push_back(View(RasterImage(found->second).resizable().scaledToFit()).frame({.width = 56, .height = 56}));
    }
    column.push_back(Text(name)
                         .font(Font::system(12, selected ? FontWeight::semibold : FontWeight::regular))
                         .foreground(selected ? p.accent : p.ink));
    // One shape serves as background and hit area, so an unselected tile, whose fill is clear, can
    // be clicked beside its image and text too.
    const Shape shape = Shape::roundedRectangle(12);
    View face = VStack(HorizontalAlignment::center, 5.0, ViewList(std::move(column)))
                    .frame({.maxWidth = infinity})
                    .padding(Edges::vertical, 8)
                    .background(shape.fill(selected ? p.selection : Color::clear()))
                    .overlay(when(selected, Symbol("checkmark.circle.fill").foreground(p.accent).padding(5)),
                             Alignment::topTrailing())
                    .contentShape(shape);
    // Image, name and checkmark are read out as one button. The selection is given as a value and
    // a trait, since colour and checkmark alone would not be heard. The identifier uses the raw
    // value, so it doesn't depend on how the name is capitalised.
    return Button(std::move(choose), face)
        .buttonStyle(PlainButtonStyle::make())
        .accessibilityElement(ChildrenMode::combine)
        .accessibilityLabel(name + " app icon")
        .accessibilityValue(selected ? "Selected" : "Not selected")
        .accessibilityAddTraits(selected ? traitButton | traitSelected : traitButton)
        .accessibilityIdentifier("app-icon-" + std::string(core::rawValue(style)));
}

// Points at string literals, which live as long as the program, so it can be copied and returned
// freely.
struct ModeText {
    const char* title;
    const char* detail;
};
// The switch has no default, which lets a compiler warn when a new mode lacks its text. The empty
// pair after it is reached by a value outside the four cases.
ModeText modeText(ExitMode mode) {
    switch (mode) {
        case ExitMode::easy: return {"Easy", "End anytime with one click."};
        case ExitMode::breaks: return {"Breaks", "Up to two 5-minute breaks, no early end."};
        case ExitMode::typing: return {"Typing", "Type a passage with no mistakes to end early."};
        case ExitMode::impossible: return {"Impossible", "No way out until the timer ends."};
    }
    return {"", ""};
}

}  // namespace

View AppIconSection::body() const {
    const auto& p = environment().get<PaletteKey>();
    const core::Preferences snapshot = flow->preferences();
    auto model = flow;
    // Two rows of three equal columns (six tiles need no lazy grid).
    std::vector<View> rows;
    // The inner loop reads three styles without a bounds check, so the number of styles must stay
    // a multiple of three. With six, start is 0 and then 3, and i runs over 0 to 2 and 3 to 5; a
    // seventh style would make it read past the end.
    for (std::size_t start = 0; start < core::allAppIconStyles.size(); start += 3) {
        std::vector<View> tiles;
        for (std::size_t i = start; i < start + 3; ++i) {
            const AppIconStyle style = core::allAppIconStyles[i];
            // The closure holds its own shared pointer and style, so it stays valid after this
            // view value is gone.
            tiles.push_back(appIconTile(style, style == snapshot.appIcon, p, [model, style] { model->setAppIcon(style); })
                                .frame({.maxWidth = infinity})
                                .id(std::string(core::rawValue(style))));
        }
        rows.push_back(HStack(VerticalAlignment::top, defaultSpacing, ViewList(std::move(tiles))));
    }
    return VStack(HorizontalAlignment::center, 8.0,
                  {SectionLabel("App icon"), VStack(HorizontalAlignment::center, 8.0, ViewList(std::move(rows)))});
}

View LeavingEarlySection::body() const {
    const auto& p = environment().get<PaletteKey>();
    // Both pills build their ids from this one name, with "-hover" and "-selection" added so that
    // they don't match each other.
    auto ns = state<std::string>(newPillNamespace());
    auto highlight = state<HighlightState>(HighlightState{});
    const core::Preferences snapshot = flow->preferences();
    auto model = flow;
    std::vector<View> rows;
    // The meter level is the row's place in allExitModes: the first row gets 1, the fourth 4,
    // against four bar heights. Reordering the modes changes the meters with them.
    int level = 1;
    for (ExitMode mode : core::allExitModes) {
        const bool selected = mode == snapshot.exitMode;
        const std::string raw(core::rawValue(mode));
        const ModeText text = modeText(mode);
        View row = HStack(VerticalAlignment::center, 12.0,
                          {VStack(HorizontalAlignment::leading, 2.0,
                                  {Text(text.title)
                                       .font(Font::system(14, selected ? FontWeight::semibold : FontWeight::regular))
                                       .foreground(selected ? p.accent : p.ink),
                                   Text(text.detail).font(Font::system(12)).foreground(p.sub).fixedSize(false, true)})
                               .frame({.maxWidth = infinity, .alignment = Alignment::leading()}),
                           Meter({.level = level, .on = selected, .heights = {6, 10, 14, 18}, .barWidth = 4, .spacing = 3})})
                       .padding(Edges::vertical, 9)
                       .padding(Edges::horizontal, 12);
        // The hover pill lies in front of the selection pill.
        row = hoverPill(row, highlight->hovered == raw, *ns + "-hover", p.hover, 12);
        row = selectionPill(row, selected, *ns + "-selection", p.selection, 12);
        row = tappable(row.contentShape(Shape::rectangle()), [model, mode] { model->setDefaultExitMode(mode); })
                  .onHover([highlight, raw](bool inside) {
                      // Leaving a row is ignored here. If it cleared the highlight, the pill would
                      // vanish in the 2 pt gap between rows instead of gliding on; the list's own
                      // handler clears it when the pointer leaves the whole list.
                      if (!inside) return;
                      auto copy = *highlight;
                      copy.enter(raw);
                      highlight.set(copy);
                  })
                  .accessibilityElement(ChildrenMode::combine)
                  .accessibilityAddTraits(selected ? traitButton | traitSelected : traitButton)
                  .accessibilityIdentifier("default-exit-" + raw);
        rows.push_back(row.id(raw));
        ++level;
    }
    // Two animations with separate triggers: the hovered row moves its pill with animation only if
    // the highlight says it slides, while a change of exit mode animates whatever the hover state.
    View list = VStack(HorizontalAlignment::center, 2.0, ViewList(std::move(rows)))
                    .onHover([highlight](bool inside) {
                        if (!inside) highlight.set(highlight->left());
                    })
                    .animation(highlight->slides ? Motion::move(0.4) : Animation::none(), highlight->hovered)
                    .animation(Motion::move(0.4), snapshot.exitMode);
    return VStack(HorizontalAlignment::center, 8.0, {SectionLabel(std::string(Copy::leavingEarly)), list});
}

View OpenAtLoginToggle::body() const {
    auto model = flow;
    // The login item's state is kept beside the record, which every change
    // of it saves: reading the record redraws the switch with it.
    (void)flow->preferences();
    return SettingToggle({.label = std::string(Copy::openAtLogin),
                          .detail = std::string(Copy::openAtLoginDetail),
                          .on = flow->openAtLogin(),
                          .flip = [model] { model->setOpenAtLogin(!model->openAtLogin()); }});
}

View RealPreviewsToggle::body() const {
    auto model = flow;
    return SettingToggle({.label = std::string(Copy::realPreviews),
                          .detail = std::string(Copy::realPreviewsDetail),
                          .on = flow->previewsOn(),
                          .flip = [model] {
                              // The branch is taken on the flow's state at the click, not on the
                              // one last drawn. Since the switch draws previewsOn(), opening the
                              // setup leaves it showing off until previews are really on.
                              if (model->previewsOn())
                                  model->turnOffPreviews();
                              else
                                  model->openPreviewsSetup();
                          }});
}

View LoginAndPreviewsSection::body() const {
    return VStack(HorizontalAlignment::center, 0.0, {OpenAtLoginToggle(flow), ruledAbove(RealPreviewsToggle(flow))})
        .padding(Edges::horizontal, 2);
}

}  // namespace tarnhollow::ui
