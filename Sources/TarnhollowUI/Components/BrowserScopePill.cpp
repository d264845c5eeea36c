/*
 * Builds the row for one browser: a button with its icon and name, a choice between the whole app
 * and chosen tabs, and a remove button if the caller gave a closure for it. The body keeps no
 * state; what is selected and whether the row is expanded come in as inputs, and a press only
 * calls the caller's closure.
 */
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
    // The chevron appears only while chosen tabs apply, as there is no tab list to open for the
    // whole app. The label takes the width left over, and its rectangular content shape makes the
    // empty space beside the name clickable too.
    View label =
        HStack(VerticalAlignment::center, 4.0,
               {AppIcon({.bundleID = browser.bundleID, .size = 18}),
                Text(name).font(Font::callout().weighted(FontWeight::medium)).lineLimit(1),
                when(!whole,
                     Symbol(expanded ? "chevron.up" : "chevron.down").font(Font::system(8, FontWeight::semibold)))})
            .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
            .contentShape(Shape::rectangle());
    View namePart = View(Button(edit, label).buttonStyle(PlainButtonStyle::make()))
                        .accessibilityLabel("Edit " + name + " tabs")
                        .accessibilityValue(expanded ? "Expanded" : "Collapsed");

    // The bundle identifier keeps the names of several pills apart: org.example.web gives
    // browser-scope-org.example.web, and its segments add -whole or -tabs.
    std::string stem = "browser-scope-" + browser.bundleID;
    // Copied to a local so that the closure below captures the function itself and not `this`, and
    // does not depend on how long this component lives.
    auto choose = onWhole;
    PillSegmented<bool> scope({.items = {true, false},
                               .selected = whole,
                               .idOf = [stem](const bool& w) { return stem + (w ? "-whole" : "-tabs"); },
                               .labelOf = [](const bool& w) { return std::string(w ? "Whole app" : "Chosen tabs"); },
                               .choose =
                                   [choose](const bool& w) {
                                       if (choose) choose(w);
                                   }});
    // The group keeps its segments as separate accessibility elements while carrying a label and
    // identifier of its own.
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
                      .buttonStyle(PlainButtonStyle::make()))
                  .accessibilityLabel("Remove " + name)
            : EmptyView();
    // The same capsule serves as fill and border, so their edges match. The border lies above the
    // buttons and takes no hits; otherwise it could catch clicks meant for them.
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
