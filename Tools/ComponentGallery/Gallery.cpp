// Renders the interface's components on one sheet per appearance (light,
// dark, increased contrast) to PNG files; with --reduce-transparency the
// light and dark sheets with solid fills in place of glass; with
// --reduce-motion a hovered chip and a slider caught a tenth of a second into
// a change, with full and with reduced motion side by side.
//
//   tarnhollow-component-gallery [--reduce-transparency] [--reduce-motion] [OUTPUT-FOLDER]

#include <cstdio>
#include <cstring>
#include <string>

#include "Platform/Foundation/Observation.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Text.h"
#include "Platform/Views/DisplayOptions.h"
#include "Platform/Views/Views.h"
#include "TarnhollowUI/Components/AppChip.h"
#include "TarnhollowUI/Components/AppIcon.h"
#include "TarnhollowUI/Components/BrandImages.h"
#include "TarnhollowUI/Components/BrandMark.h"
#include "TarnhollowUI/Components/BrowserScopePill.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Components/ConnectionArt.h"
#include "TarnhollowUI/Components/EscapeDifficultySlider.h"
#include "TarnhollowUI/Components/LetterTile.h"
#include "TarnhollowUI/Components/LevelButton.h"
#include "TarnhollowUI/Components/PillSegmented.h"
#include "TarnhollowUI/Components/SearchField.h"
#include "TarnhollowUI/Components/Switch.h"
#include "TarnhollowUI/Components/WindowPanelHeader.h"
#include "TarnhollowUI/Theme/Palette.h"
#include "TarnhollowUI/Theme/Surface.h"
#include "TarnhollowUI/Theme/WindowGlass.h"
#include "Platform/Dispatch/Queue.h"

using namespace tarnhollow;
using namespace tarnhollow::ui;
using namespace tarnhollow::platform::views;

namespace {

// The window's line art over its ground, as the main window paints it.
View WindowArtBackground(const WindowGlass& glass, bool dark) {
    namespace gg = tarnhollow::platform::graphics;
    // The art becomes a picture of the window's full size, at two pixels a point. The ground is
    // filled first because the lines are painted over it.
    auto picture = gg::render(glass.size, 2, [&](gg::Canvas& c) {
        auto all = gg::Rect::make(0, 0, glass.size.width, glass.size.height);
        c.fill(all, gg::Color::hex(WindowArt::ground(dark)));
        // The shapes setting counts in hundredths and paint is handed a share: 35 would go in as
        // 0.35.
        WindowArt::paint(c, glass.strokes, glass.shapes / 100.0, all);
    });
    return RasterImage(picture).resizable();
}

// A labelled cell of the sheet.
struct Cell final : ComponentOf<Cell> {
    // The parameters bear the members' names and are moved from, so only the members may be used
    // once the object is built.
    Cell(std::string caption, View content, double width = 200)
        : caption(std::move(caption)), content(std::move(content)), width(width) {}
    std::string caption;
    View content;
    // A fixed width, whatever the content needs; components wider than the default pass their own.
    double width;
    View body() const override {
        // Colours come from the environment's palette and not from constants, which lets the same
        // cell serve the light, dark and contrast sheets.
        const auto& p = environment().get<PaletteKey>();
        return VStack(HorizontalAlignment::leading, 8.0,
                      {Text(caption).font(Font::system(10, FontWeight::medium)).foreground(p.tertiary()), content})
            .frame({.width = width, .alignment = Alignment::topLeading()});
    }
};

// The letter may come from the title or the host, but the colour comes from the host alone, so two
// pages of one site share a tint.
View siteTile(const std::string& title, const std::string& host) {
    return LetterTile({.letter = LetterTile::letterFor(title, host), .color = tintFor(host), .size = 28, .radius = 7});
}

// Cells hang from the top so that their captions line up even where the contents differ in height.
// A row has 1180 - 2 × 24 - 2 × 28 = 1076 points to fill; the widest here, 520 + 260 + 220 with
// two gaps of 28, takes 1056. Add up the widths before adding a cell.
View row(std::vector<View> cells) { return HStack(VerticalAlignment::top, 28.0, ViewList(std::move(cells))); }

// The whole sheet in one view. Its body collects rows of cells, first those that can be written in
// place, then those that need values prepared beforehand, and lays them on a glass pane over the
// window art.
struct Sheet final : ComponentOf<Sheet> {
    explicit Sheet(std::string title) : title(std::move(title)) {}
    std::string title;
    View body() const override {
        const auto& p = environment().get<PaletteKey>();
        // Two values of their own for the two search fields, one empty to show the placeholder and
        // one filled to show typed text.
        auto text = state<std::string>("");
        auto query = state<std::string>("Safari");
        // The controls are only drawn here, never operated, so one action that does nothing serves
        // them all.
        auto noop = [] {};
        // Makes the segmented control with the item's text as both label and part of its
        // identifier: "Now" becomes seg-Now. Choosing does nothing, so the selection stays as
        // given.
        auto seg = [](const char* chosen) {
            return PillSegmented<std::string>({.items = {"Now", "Scheduled"},
                                               .selected = chosen,
                                               .pillEdge = true,
                                               .idOf = [](const std::string& x) { return "seg-" + x; },
                                               .labelOf = [](const std::string& x) { return x; },
                                               .choose = [](const std::string&) {}});
        };
        // Starts as a copy of the two-item control to keep its callbacks. Items and selection are
        // then replaced together, because "Scheduled" is not among the new items.
        auto seg3 = seg("Scheduled");
        seg3.items = {"Daily", "Weekdays", "Weekly"};
        seg3.selected = "Weekdays";

        // Each component appears in the states that look different, such as enabled and disabled
        // or on and off, so that one sheet shows them side by side. The captions name the state
        // where it isn't plain to see.
        std::vector<View> rows{
            WindowPanelHeader(
                {.title = title,
                 .subtitle = "Every component of the interface, drawn from the palette of this appearance."}),
            row({Cell("Primary button",
                      PrimaryButton(
                          {.label = Text("Start focus").font(Font::system(14, FontWeight::semibold)), .action = noop})),
                 Cell("Primary, disabled",
                      PrimaryButton({.label = Text("Start focus").font(Font::system(14, FontWeight::semibold)),
                                     .enabled = false,
                                     .action = noop})),
                 Cell("Outline button",
                      HStack({OutlineButton({.label = Text("Not now").font(Font::system(14, FontWeight::medium)),
                                             .action = noop}),
                              Spacer()})),
                 Cell("Circle buttons",
                      HStack(VerticalAlignment::center, 10.0,
                             {CircleButton({.size = 30,
                                            .filled = true,
                                            .tooltip = "Back",
                                            .action = noop,
                                            .label = ChevronLeftGlyph()}),
                              CircleButton({.size = 30,
                                            .filled = true,
                                            .tooltip = "Close",
                                            .action = noop,
                                            .label = Symbol("xmark").font(Font::system(11, FontWeight::semibold))}),
                              CircleButton(
                                  {.size = 30,
                                   .filled = true,
                                   .cornerRadius = 9,
                                   .tooltip = "Settings",
                                   .action = noop,
                                   .label = Symbol("chevron.down").font(Font::system(11, FontWeight::semibold))})}))}),
            row({Cell("Segmented pills", seg("Now").frame({.width = 200})),
                 Cell("Three segments", seg3.frame({.width = 240}), 240),
                 Cell("Switches",
                      HStack(VerticalAlignment::center, 12.0,
                             {Switch({.on = true}), Switch({.on = false}), Switch({.on = true, .tint = p.ok})})),
                 Cell("Meters", HStack(VerticalAlignment::bottom, 18.0,
                                       {Meter({.level = 1, .heights = {6, 10, 14, 18}}),
                                        Meter({.level = 3, .heights = {6, 10, 14, 18}}),
                                        Meter({.level = 2, .on = false, .heights = {6, 10, 14, 18}}),
                                        Meter({.level = 4, .heights = {3, 5, 8, 11}, .barWidth = 3, .spacing = 2})}))}),
            row({Cell("Search field",
                      SearchField({.placeholder = "Search apps", .text = text.binding(), .identifier = "app-search"})),
                 Cell("Search field, with text",
                      SearchField({.placeholder = "Search apps", .text = query.binding(), .identifier = "tab-filter"})),
                 Cell("Choice pills",
                      HStack(VerticalAlignment::center, 8.0,
                             {ChoicePill({.title = "25 min", .action = noop}),
                              ChoicePill({.title = "50 min", .selected = true, .action = noop}),
                              ChoicePill({.title = "90 min", .action = noop})}),
                      230),
                 Cell("Status pills",
                      HStack(VerticalAlignment::center, 8.0,
                             {StatusPill({.text = "Allowed", .color = p.ok}),
                              StatusPill({.text = "Waiting", .color = p.sub})}),
                      220)}),
            row({Cell("Level button, no level",
                      LevelButton({.title = "Pick an app first", .enabled = false, .action = noop}), 300),
                 Cell("Level button, breaks",
                      LevelButton({.title = "Start focus",
                                   .detail = "until 10:45",
                                   .level = core::ExitMode::breaks,
                                   .action = noop}),
                      300),
                 Cell("Level button, impossible",
                      LevelButton({.title = "Start focus",
                                   .detail = "until 11:30",
                                   .level = core::ExitMode::impossible,
                                   .action = noop}),
                      300)}),
            row({Cell("Fact chips",
                      VStack(HorizontalAlignment::leading, 6.0,
                             {FactChip({.symbol = "lock.shield", .text = "Only the tabs you pick stay open"}),
                              FactChip({.symbol = "checkmark", .text = "Nothing leaves this computer"})}),
                      250),
                 Cell("Brand mark", HStack(VerticalAlignment::bottom, 14.0, {WrenletMark(56), WrenletMark(32)}), 120),
                 Cell("Pies",
                      HStack(VerticalAlignment::center, 10.0,
                             {Pie(0.25).fill(p.accent).frame({.width = 24, .height = 24}),
                              Pie(0.62).fill(p.accent).frame({.width = 24, .height = 24}),
                              Pie(1).fill(p.accent).frame({.width = 24, .height = 24})}),
                      120),
                 Cell("Section label and rule",
                      VStack(HorizontalAlignment::leading, 8.0,
                             {WindowSectionLabel("Escape difficulty"), Rule(),
                              Text("Rows are separated by a rule.").font(Font::system(12)).foreground(p.sub)}),
                      220),
                 Cell("Level glow",
                      levelGlow(Shape::roundedRectangle(12).strokeBorder(p.hairline, 0.5), core::ExitMode::typing)
                          .frame({.width = 150, .height = 70}),
                      150)}),
        };
        // The slider starts at breaks, with its floor set to easy.
        auto level = state<core::ExitMode>(core::ExitMode::breaks);
        // Six apps fill the grid's six columns in one row. The chips below take the first four by
        // index, so the order counts and the list can't be cut below four.
        std::vector<core::AllowedApp> apps{{"com.example.safari", "Safari"}, {"com.example.mail", "Mail"},
                                           {"com.example.notes", "Notes"},   {"com.example.figma", "Figma"},
                                           {"com.example.music", "Music"},   {"com.example.xcode", "Xcode"}};
        // One grid shows all its marks at once: two apps selected, Safari with a scope text, Music
        // disabled and Figma as the first match. The scope function answers an empty string for
        // the apps that have none.
        AppPickerGrid grid(
            {.apps = apps,
             .selected = {"com.example.safari", "com.example.notes"},
             .columns = 6,
             .scope =
                 [](const core::AllowedApp& a) { return a.name == "Safari" ? std::string("2 tabs") : std::string(); },
             .isDisabled = [](const core::AllowedApp& a) { return a.name == "Music"; },
             .firstMatch = "com.example.figma",
             .select = [](const core::AllowedApp&) {}});
        // The same pill in its two forms: this one limited in scope, expanded and removable, the
        // next one for the whole browser, closed and given no remove action.
        BrowserScopePill open({.browser = {"com.example.safari", "Safari", "Safari"},
                               .whole = false,
                               .expanded = true,
                               .onWhole = [](bool) {},
                               .edit = [] {},
                               .remove = [] {}});
        BrowserScopePill whole({.browser = {"com.example.chrome", "Chrome", "Google Chrome"},
                                .whole = true,
                                .expanded = false,
                                .onWhole = [](bool) {},
                                .edit = [] {}});
        std::vector<View> icons, mascots;
        // Only the pictures are drawn; the style each belongs to is not needed. The row has as
        // many icons as the map has entries, so a new style widens this cell.
        for (const auto& [style, picture] : BrandImages::icons())
            icons.push_back(View(RasterImage(picture).resizable()).frame({.width = 40, .height = 40}));
        for (const auto& [style, picture] : BrandImages::mascots())
            mascots.push_back(View(RasterImage(picture).resizable()).frame({.width = 48, .height = 48}));
        // The size has to equal the one render gives its ViewDriver, as the background art is
        // drawn to it. The same value goes to the background and into the environment, so that the
        // art and the panes work from one description of the window.
        auto glass = WindowGlass::make({1180, 1240}, 35);
        // Added apart from the first rows because these cells use the apps, pills and state made
        // just above.
        rows.push_back(
            row({Cell("Escape difficulty",
                      EscapeDifficultySlider({.level = level.binding(), .floor = core::ExitMode::easy}), 380),
                 Cell("App chips",
                      VStack(HorizontalAlignment::leading, 10.0,
                             {HStack(VerticalAlignment::center, 8.0,
                                     {AppChip({.app = apps[0], .remove = [] {}, .action = [] {}}),
                                      AppChip({.app = apps[1], .remove = [] {}})}),
                              HStack(VerticalAlignment::center, 8.0,
                                     {AppChip({.app = apps[2], .small = true}),
                                      AppChip({.app = apps[3], .small = true, .remove = [] {}})})}),
                      260),
                 Cell("Browser scope pills", VStack(HorizontalAlignment::leading, 10.0, {open, whole}), 340)}));
        // The connection art is shown in two states, asking and connected, with the same app at
        // its end so that only the state differs.
        rows.push_back(
            row({Cell("App picker grid", grid, 520),
                 Cell("Connection art",
                      VStack(HorizontalAlignment::leading, 12.0,
                             {ConnectionArt({.request = ConnectionArt::State::asking,
                                             .trailing = AppIcon({.bundleID = "com.example.safari", .size = 56})}),
                              ConnectionArt({.request = ConnectionArt::State::connected,
                                             .trailing = AppIcon({.bundleID = "com.example.safari", .size = 56})})}),
                      260),
                 Cell("Letter tiles and thumbnails",
                      VStack(HorizontalAlignment::leading, 12.0,
                             {HStack(VerticalAlignment::center, 8.0,
                                     {siteTile("News", "news.example.org"), siteTile("Docs", "docs.example.com"),
                                      siteTile("Wiki", "wiki.example.net")}),
                              HStack(VerticalAlignment::center, 16.0,
                                     {RowThumbnail({.kind = RowThumbnail::Web{tintFor("news.example.org")},
                                                    .badgeBundleID = "com.example.safari"}),
                                      RowThumbnail({.kind = RowThumbnail::App{"com.example.notes"}})})}),
                      220)}));
        // The four surface styles stand next to each other on the same pane, which makes their
        // differences in fill and edge comparable. The menu has the smaller corner radius, 12
        // against 16.
        rows.push_back(row({Cell("Surfaces: glass, pearl, menu, card",
                                 HStack(VerticalAlignment::center, 14.0,
                                        {surface(Text("Glass").padding(18), SurfaceStyle::glass, 16),
                                         surface(Text("Pearl").padding(18), SurfaceStyle::pearl, 16),
                                         surface(Text("Menu").padding(18), SurfaceStyle::menu, 12),
                                         surface(Text("Card").padding(18), SurfaceStyle::card, 16)}),
                                 420),
                            Cell("Brand icons and mascots",
                                 VStack(HorizontalAlignment::leading, 8.0,
                                        {HStack(VerticalAlignment::center, 6.0, ViewList(icons)),
                                         HStack(VerticalAlignment::center, 6.0, ViewList(mascots))}),
                                 330)}));
        // The padding comes before the frame, so it lies inside the pane; the unbounded width then
        // stretches the pane across the sheet instead of ending it at the widest row.
        View content = VStack(HorizontalAlignment::leading, 26.0, ViewList(std::move(rows)))
                           .padding(28)
                           .frame({.maxWidth = infinity, .alignment = Alignment::topLeading()});
        // The sheet is one frosted pane over the window art.
        return paneGlass(content, PaneTint::dense, 22)
            .padding(24)
            .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading()})
            .background(WindowArtBackground(glass, p.dark))
            .coordinateSpace(WindowGlass::space)
            .environment<WindowGlassKey>(glass);
    }
};

namespace g = tarnhollow::platform::graphics;

// Icons of the sample apps: a tinted tile with the app's initial.
std::optional<g::Image> sampleIcon(const std::string& bundleID, int pixels) {
    // Takes what follows the last dot, so com.example.figma gives figma. An ID without a dot is
    // used whole, because npos + 1 wraps round to 0.
    return letterIcon(bundleID.substr(bundleID.rfind('.') + 1), pixels);
}

// Draws one sheet in one appearance and writes it. False means the file couldn't be written; the
// caller goes on with the other sheets.
bool render(const std::string& folder, const std::string& name, const std::string& title, bool dark, bool contrast,
            bool reduceTransparency = false) {
    // The arguments are motion, transparency and contrast, in that order. It must be a named
    // object declared before the driver, so that it is still there for as long as the views are.
    ScopedDisplayOptions options(false, reduceTransparency, contrast);
    EnvironmentValues env;
    env.colorScheme = dark ? ColorScheme::dark : ColorScheme::light;
    // Contrast and transparency are given twice, in the display options above and in the
    // environment here. Keep the two in step, or parts of the sheet could follow different
    // settings.
    env.increaseContrast = contrast;
    env.reduceTransparency = reduceTransparency;
    // Holds the glass still, as a sheet is a single frame.
    env.set<FreezeGlassKey>(true);
    // The theme stands around the sheet because the sheet's body already reads the palette from
    // its environment.
    ViewDriver d(themed(Sheet(title)), {1180, 1240}, env);
    d.settle();
    std::string path = folder + "/" + name;
    if (!d.writePNG(path)) {
        std::fprintf(stderr, "could not write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

// What moves: a chip lifted by the pointer, the difficulty slider sent from
// breaks to impossible, the connection art's marching dashes.
struct MotionScene final : ComponentOf<MotionScene> {
    // Takes the level by pointer so that motionFrame can change it from outside while the scene is
    // shown.
    MotionScene(std::string title, platform::foundation::ObservedValue<core::ExitMode>* level)
        : title(std::move(title)), level(level) {}
    std::string title;
    // Not owned and not checked for null: whoever makes the scene keeps the value alive for as
    // long as the views that read it.
    platform::foundation::ObservedValue<core::ExitMode>* level;
    View body() const override {
        const auto& p = environment().get<PaletteKey>();
        // A local copy of the pointer, so that the two functions below capture it and not this;
        // they stay usable even if this component value is gone before the binding.
        auto* l = level;
        // Reading and writing both go to the shared value, so a level set by motionFrame reaches
        // the slider just as a drag would.
        Binding<core::ExitMode> binding([l] { return l->get(); }, [l](core::ExitMode m) { l->set(m); });
        // Only the first chip carries an identifier, the one motionFrame hovers; the second stays
        // at rest beside it for comparison.
        return VStack(
                   HorizontalAlignment::leading, 18.0,
                   {WindowSectionLabel(title),
                    HStack(VerticalAlignment::center, 8.0,
                           {AppChip({.app = {"com.example.safari", "Safari"}}).accessibilityIdentifier("hovered-chip"),
                            AppChip({.app = {"com.example.notes", "Notes"}})}),
                    EscapeDifficultySlider({.level = binding, .floor = core::ExitMode::easy}),
                    ConnectionArt({.request = ConnectionArt::State::asking,
                                   .trailing = AppIcon({.bundleID = "com.example.safari", .size = 56})})})
            .padding(24)
            .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading()})
            .background(Shape::rectangle().fill(p.cardTop));
    }
};

// Gives the scene a tenth of a second after a change. Called once with full and once with reduced
// motion, it differs only in that setting and in the title, so the two frames can be compared.
g::Image motionFrame(bool reduced) {
    ScopedDisplayOptions options(reduced, false, false);
    // Declared before the driver, so it is destroyed after the views that hold its address.
    platform::foundation::ObservedValue<core::ExitMode> level(core::ExitMode::breaks);
    EnvironmentValues env;
    env.reduceMotion = reduced;
    env.set<FreezeGlassKey>(true);
    ViewDriver d(themed(MotionScene(reduced ? "Reduced motion, 0.1 s in" : "Full motion, 0.1 s in", &level)),
                 {430, 310}, env);
    // Lets the scene come to rest at breaks first. Without this the new level would simply be the
    // one the slider starts with, and there would be no change to catch.
    d.settle();
    // The hover and the new level both come before the single step, so the two changes are caught
    // at the same age. The identifier has to match the one given in MotionScene.
    d.hover("hovered-chip");
    level.set(core::ExitMode::impossible);
    // A step of a fixed length and not a settle, as the frame is to show the change under way.
    d.step(0.1);
    // A copy, because the driver that holds the image goes when this function returns.
    return d.host().image().copy();
}

bool renderMotion(const std::string& folder) {
    // The frames are made one after the other, and the display options of the first end with its
    // call, before those of the second are set.
    g::Image full = motionFrame(false), reduced = motionFrame(true);
    // Twice the scene's width of 430, at the same height: full motion on the left, reduced on the
    // right. A new scene size has to be carried over to these numbers.
    g::Image both = g::render({860, 310}, 2, [&](g::Canvas& c) {
        c.drawImage(full, g::Rect::make(0, 0, 430, 310));
        c.drawImage(reduced, g::Rect::make(430, 0, 430, 310));
        // A thin line centred on the seam, from 429.5 to 430.5, drawn last so that neither frame
        // covers it.
        c.fill(g::Rect::make(429.5, 0, 1, 310), g::Color::black(0.12));
    });
    std::string path = folder + "/components-motion.png";
    if (!both.writePNG(path)) {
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
    std::string folder = ".";
    bool reduceTransparency = false, reduceMotion = false;
    for (int i = 1; i < argc; ++i) {
        // The known options are tested before the check for a leading dash, which refuses
        // everything else that looks like an option. What remains is the folder, and the last one
        // given counts.
        if (std::strcmp(argv[i], "--reduce-transparency") == 0) {
            reduceTransparency = true;
        } else if (std::strcmp(argv[i], "--reduce-motion") == 0) {
            reduceMotion = true;
        } else if (argv[i][0] == '-') {
            std::fprintf(stderr, "usage: %s [--reduce-transparency] [--reduce-motion] [OUTPUT-FOLDER]\n", argv[0]);
            return 2;
        } else {
            folder = argv[i];
        }
    }
    // Set before the first sheet, because the sheets ask for icons as they are drawn. The sample
    // IDs stand for no real app, so their icons are made here from their names.
    IconCache::setIconSource(sampleIcon);
    bool ok = true;
    if (reduceTransparency) {
        // The flags are dark, contrast and reduced transparency, in that order. The call stands
        // left of the && so that the dark sheet is tried even when the light one fails.
        ok = render(folder, "components-solid-light.png", "Components, reduced transparency", false, false, true) && ok;
        ok = render(folder, "components-solid-dark.png", "Components, reduced transparency, dark", true, false, true) &&
             ok;
    }
    // Independent of the block above: with both options given, the solid sheets and the motion
    // picture are all written.
    if (reduceMotion) ok = renderMotion(folder) && ok;
    // The three plain sheets belong to a run without options; either option replaces them with its
    // own pictures.
    if (!reduceTransparency && !reduceMotion) {
        ok = render(folder, "components-light.png", "Components, light", false, false) && ok;
        ok = render(folder, "components-dark.png", "Components, dark", true, false) && ok;
        ok = render(folder, "components-contrast.png", "Components, increased contrast", false, true) && ok;
    }
    // One failed picture is enough for an exit code of 1, though the others have been written; 2
    // is kept for wrong usage.
    return ok ? 0 : 1;
}
