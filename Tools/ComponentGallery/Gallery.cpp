// Renders the interface's components on one sheet per appearance (light,
// dark, increased contrast) to PNG files.
//
//   tarnhollow-component-gallery [OUTPUT-FOLDER]

#include <cstdio>
#include <string>

#include "Platform/Foundation/Observation.h"
#include "Platform/Views/Views.h"
#include "TarnhollowUI/Components/BrandMark.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Components/LevelButton.h"
#include "TarnhollowUI/Components/PillSegmented.h"
#include "TarnhollowUI/Components/SearchField.h"
#include "TarnhollowUI/Components/Switch.h"
#include "TarnhollowUI/Components/WindowPanelHeader.h"
#include "TarnhollowUI/Theme/Palette.h"

using namespace tarnhollow;
using namespace tarnhollow::ui;
using namespace tarnhollow::platform::views;

namespace {

// A labelled cell of the sheet.
struct Cell final : ComponentOf<Cell> {
    Cell(std::string caption, View content, double width = 200) : caption(std::move(caption)), content(std::move(content)), width(width) {}
    std::string caption;
    View content;
    double width;
    View body() const override {
        const auto& p = environment().get<PaletteKey>();
        return VStack(HorizontalAlignment::leading, 8.0,
                      {Text(caption).font(Font::system(10, FontWeight::medium)).foreground(p.tertiary()), content})
            .frame({.width = width, .alignment = Alignment::topLeading()});
    }
};

View row(std::vector<View> cells) { return HStack(VerticalAlignment::top, 28.0, ViewList(std::move(cells))); }

struct Sheet final : ComponentOf<Sheet> {
    explicit Sheet(std::string title) : title(std::move(title)) {}
    std::string title;
    View body() const override {
        const auto& p = environment().get<PaletteKey>();
        auto text = state<std::string>("");
        auto query = state<std::string>("Safari");
        auto noop = [] {};
        auto seg = [](const char* chosen) {
            PillSegmented<std::string> s;
            s.items = {"Now", "Scheduled"};
            s.selected = chosen;
            s.pillEdge = true;
            s.id = [](const std::string& x) { return "seg-" + x; };
            s.label = [](const std::string& x) { return x; };
            s.choose = [](const std::string&) {};
            return s;
        };
        auto seg3 = seg("Scheduled");
        seg3.items = {"Daily", "Weekdays", "Weekly"};
        seg3.selected = "Weekdays";

        std::vector<View> rows{
            WindowPanelHeader(title, "Every component of the interface, drawn from the palette of this appearance."),
            row({Cell("Primary button", PrimaryButton(true, std::nullopt, noop, Text("Start focus").font(Font::system(14, FontWeight::semibold)))),
                 Cell("Primary, disabled", PrimaryButton(false, std::nullopt, noop, Text("Start focus").font(Font::system(14, FontWeight::semibold)))),
                 Cell("Outline button", HStack({OutlineButton(true, false, noop, Text("Not now").font(Font::system(14, FontWeight::medium))), Spacer()})),
                 Cell("Circle buttons", HStack(VerticalAlignment::center, 10.0,
                                               {CircleButton({.size = 30, .filled = true, .help = "Back"}, noop, ChevronLeftGlyph()),
                                                CircleButton({.size = 30, .filled = true, .help = "Close"}, noop,
                                                             Symbol("xmark").font(Font::system(11, FontWeight::semibold))),
                                                CircleButton({.size = 30, .filled = true, .cornerRadius = 9, .help = "Settings"}, noop,
                                                             Symbol("chevron.down").font(Font::system(11, FontWeight::semibold)))}))}),
            row({Cell("Segmented pills", seg("Now").frame({.width = 200})),
                 Cell("Three segments", seg3.frame({.width = 240}), 240),
                 Cell("Switches", HStack(VerticalAlignment::center, 12.0, {Switch(true), Switch(false), Switch(true, p.ok)})),
                 Cell("Meters", HStack(VerticalAlignment::bottom, 18.0,
                                       {Meter(1, true, {6, 10, 14, 18}, 4, 3), Meter(3, true, {6, 10, 14, 18}, 4, 3),
                                        Meter(2, false, {6, 10, 14, 18}, 4, 3), Meter(4, true, {3, 5, 8, 11}, 3, 2)}))}),
            row({Cell("Search field", SearchField("Search apps", text.binding(), "app-search", 36)),
                 Cell("Search field, with text", SearchField("Search apps", query.binding(), "tab-filter", 36)),
                 Cell("Choice pills", HStack(VerticalAlignment::center, 8.0,
                                             {ChoicePill("25 min", false, noop), ChoicePill("50 min", true, noop),
                                              ChoicePill("90 min", false, noop)}), 230),
                 Cell("Status pills", HStack(VerticalAlignment::center, 8.0,
                                             {StatusPill("Allowed", p.ok), StatusPill("Waiting", p.sub)}), 220)}),
            row({Cell("Level button, no level", LevelButton("Pick an app first", "", std::nullopt, false, noop), 300),
                 Cell("Level button, breaks", LevelButton("Start focus", "until 10:45", core::ExitMode::breaks, true, noop), 300),
                 Cell("Level button, impossible", LevelButton("Start focus", "until 11:30", core::ExitMode::impossible, true, noop), 300)}),
            row({Cell("Fact chips", VStack(HorizontalAlignment::leading, 6.0,
                                           {FactChip("lock.shield", "Only the tabs you pick stay open"),
                                            FactChip("checkmark", "Nothing leaves this computer")}), 250),
                 Cell("Brand mark", HStack(VerticalAlignment::bottom, 14.0, {WrenletMark(56), WrenletMark(32)}), 120),
                 Cell("Pies", HStack(VerticalAlignment::center, 10.0,
                                     {Pie(0.25).fill(p.accent).frame({.width = 24, .height = 24}),
                                      Pie(0.62).fill(p.accent).frame({.width = 24, .height = 24}),
                                      Pie(1).fill(p.accent).frame({.width = 24, .height = 24})}), 120),
                 Cell("Section label and rule", VStack(HorizontalAlignment::leading, 8.0,
                                                       {WindowSectionLabel("Escape difficulty"), Rule(),
                                                        Text("Rows are separated by a rule.").font(Font::system(12)).foreground(p.sub)}), 220),
                 Cell("Level glow", levelGlow(Shape::roundedRectangle(12).strokeBorder(p.hairline, 0.5), core::ExitMode::typing)
                                        .frame({.width = 150, .height = 70}), 150)}),
        };
        return VStack(HorizontalAlignment::leading, 26.0, ViewList(std::move(rows)))
            .padding(32)
            .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading()})
            .background(Shape::rectangle().fill(LinearGradient{stopsOf({p.paneTop(), p.paneBottom()}), UnitPoint::top(), UnitPoint::bottom()}));
    }
};

bool render(const std::string& folder, const std::string& name, const std::string& title, bool dark, bool contrast) {
    EnvironmentValues env;
    env.colorScheme = dark ? ColorScheme::dark : ColorScheme::light;
    env.increaseContrast = contrast;
    ViewDriver d(themed(Sheet(title)), {1180, 760}, env);
    d.settle();
    std::string path = folder + "/" + name;
    if (!d.writePNG(path)) {
        std::fprintf(stderr, "could not write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder = argc > 1 ? argv[1] : ".";
    bool ok = render(folder, "components-light.png", "Components, light", false, false);
    ok = render(folder, "components-dark.png", "Components, dark", true, false) && ok;
    ok = render(folder, "components-contrast.png", "Components, increased contrast", false, true) && ok;
    return ok ? 0 : 1;
}
