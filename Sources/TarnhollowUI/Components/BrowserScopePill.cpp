#include "TarnhollowUI/Components/BrowserScopePill.h"

#include "Platform/Views/Views.h"
#include "TarnhollowUI/Components/AppIcon.h"
#include "TarnhollowUI/Components/PillSegmented.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

using namespace platform::views;

View BrowserScopePill::body() const {
    const auto& p = environment().get<PaletteKey>();
    const std::string& name = browser.name;
    View label =
        HStack(
            VerticalAlignment::center, 4.0,
            {AppIcon(browser.bundleID, 18), Text(name).font(Font::callout().weighted(FontWeight::medium)).lineLimit(1),
             when(!whole,
                  Symbol(expanded ? "chevron.up" : "chevron.down").font(Font::system(8, FontWeight::semibold)))})
            .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
            .contentShape(Shape::rectangle());
    View namePart = View(Button(edit, label).buttonStyle(std::make_shared<PlainButtonStyle>()))
                        .accessibilityLabel("Edit " + name + " tabs")
                        .accessibilityValue(expanded ? "Expanded" : "Collapsed");

    PillSegmented<bool> scope;
    scope.items = {true, false};
    scope.selected = whole;
    std::string stem = "browser-scope-" + browser.bundleID;
    scope.id = [stem](const bool& w) { return stem + (w ? "-whole" : "-tabs"); };
    scope.label = [](const bool& w) { return std::string(w ? "Whole app" : "Chosen tabs"); };
    auto choose = onWhole;
    scope.choose = [choose](const bool& w) {
        if (choose) choose(w);
    };
    View picker = View(scope)
                      .frame({.width = 174})
                      .accessibilityElement(ChildrenMode::contain)
                      .accessibilityLabel("What stays open in " + name)
                      .accessibilityIdentifier(stem);

    View cross =
        remove
            ? View(
                  Button(remove,
                         Symbol("xmark").font(Font::system(9, FontWeight::semibold)).frame({.width = 20, .height = 20}))
                      .buttonStyle(std::make_shared<PlainButtonStyle>()))
                  .accessibilityLabel("Remove " + name)
            : EmptyView();
    Shape capsule = Shape::capsule();
    return HStack(VerticalAlignment::center, 6.0, {namePart, picker, cross})
        .padding(Edges::horizontal, 8)
        .frame({.height = 36})
        .background(capsule.fill(p.cardTop))
        .overlay(capsule.strokeBorder(expanded ? p.accent.opacity(0.5) : p.hairline, hairlineWidth(p))
                     .allowsHitTesting(false))
        .foreground(p.ink)
        .accessibilityElement(ChildrenMode::contain);
}

}  // namespace tarnhollow::ui
