/*
 * Lays out the sidebar from top to bottom and builds one button for each entry of the page table.
 * Clicks and shortcuts both go to the flow, and the selected row is read back from the flow's
 * page, so the sidebar never stores a selection. Hover runs through one highlight state shared by
 * the rows: a row writes itself in on entry, and the container clears it when the pointer leaves
 * the sidebar.
 */
#include "TarnhollowUI/Window/WindowSidebar.h"

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Components/PillSegmented.h"
#include "TarnhollowUI/Theme/Motion.h"
#include "TarnhollowUI/Theme/Palette.h"
#include "TarnhollowUI/Window/AccountRow.h"
#include "TarnhollowUI/Window/SidebarUpNext.h"
#include "TarnhollowUI/Window/WindowShortcut.h"

namespace tarnhollow::ui {

using namespace platform::views;
using core::WindowPage;
namespace Copy = core::Copy;

// Built once on first use and kept for the life of the program, so the returned reference stays
// valid.
const std::vector<WindowSidebar::Page>& WindowSidebar::pages() {
    static const std::vector<Page> all{
        {WindowPage::today, std::string(Copy::focusNow), "scope", "today", "1"},
        {WindowPage::schedule, std::string(Copy::schedulePage), "calendar", "schedule", "2"},
    };
    return all;
}

namespace {

// The capsule is an overlay at the leading edge, so it takes no room in the row, and the spacer
// alone pushes the name to the right. It is decoration and is hidden from accessibility.
View sidebarHeader(const Palette& p) {
    View capsule = Shape::capsule(CornerStyle::continuous)
                       .fill(p.cardTop.opacity(0.45))
                       .overlay(Shape::capsule(CornerStyle::continuous).strokeBorder(p.hairline, hairlineWidth(p)))
                       .frame({.width = 76, .height = 26})
                       .accessibilityHidden();
    return HStack({Spacer(), Text(std::string(Copy::appName))
                                 .font(Font::system(13, FontWeight::semibold))
                                 .foreground(p.sub)})
        .padding(EdgeInsets{0, 8, 0, 8})
        .frame({.height = 26})
        .overlay(capsule, Alignment::leading())
        .padding(EdgeInsets{0, 0, 20, 0});
}

}  // namespace

// Compares the pointers, not what the flows hold; a component of another type fails the cast and
// counts as different.
bool WindowSidebar::sameInputs(const Component& other) const {
    const auto* same = dynamic_cast<const WindowSidebar*>(&other);
    return same && same->flow == flow && same->account == account;
}

View WindowSidebar::body() const {
    const auto& p = environment().get<PaletteKey>();
    // One namespace is kept across body runs and handed to the pills of each row, so they belong
    // to the same group.
    auto ns = state<std::string>(newPillNamespace());
    auto highlight = state<HighlightState>(HighlightState{});
    const WindowPage current = flow->window().page();
    ViewList rows;
    for (const auto& page : pages()) {
        const bool selected = current == page.page;
        auto model = flow;
        const WindowPage target = page.page;
        View label = HStack(VerticalAlignment::center, 11.0,
                            {Symbol(page.symbol)
                                 .font(Font::system(18, FontWeight::regular))
                                 .foreground(selected ? p.accent : p.sub)
                                 .frame({.width = 20}),
                             Text(page.title).font(
                                 Font::system(13, selected ? FontWeight::semibold : FontWeight::regular)),
                             Spacer(0)})
                         .padding(EdgeInsets{0, 12, 0, 12})
                         .frame({.height = 36})
                         .contentShape(Shape::rectangle());
        // The button and the shortcut run the same action. Both capture the page by value because
        // the loop's variables are gone when they run.
        View button = withShortcut(View(Button([model, target] { model->openWindow(target); }, label)
                                            .buttonStyle(std::make_shared<PlainButtonStyle>())),
                                   page.shortcut, modCommand, [model, target] { model->openWindow(target); });
        // The title is the hover key, so two pages must not share one. The selected row shows no
        // hover pill even with the pointer on it.
        const bool hovered = !selected && highlight->hovered == page.title;
        button = hoverPill(button, hovered, *ns, p.cardTop.opacity(0.7), 12);
        button = selectionPill(button, selected, *ns, p.cardTop.opacity(0.92), 12);
        button = button
                     .onHover([highlight, title = page.title](bool inside) {
                         // Leaving a row is ignored here, so crossing the gap to the next row does
                         // not drop the highlight; leaving the sidebar clears it.
                         if (!inside) return;
                         // The state is changed on a copy and written back through `set`, so the
                         // change goes through the state handle.
                         auto next = *highlight;
                         next.enter(title);
                         highlight.set(next);
                     })
                     .accessibilityIdentifier("window-nav-" + page.caseName)
                     .accessibilityAddTraits(selected ? traitSelected : traitNone);
        // The animation follows this value. While `slides` is false it is empty whichever row is
        // hovered, so moving between rows then does not set off the animation.
        rows.append(button.animation(Motion::move(0.35), highlight->slides ? highlight->hovered : std::nullopt));
    }
    ViewList items;
    items.append(sidebarHeader(p));
    for (const auto& row : rows.views()) items.append(row);
    items.append(View(SidebarUpNext(flow)).padding(EdgeInsets{24, 0, 0, 0}));
    // Takes up the spare height, which keeps the account row at the bottom.
    items.append(Spacer(0));
    items.append(AccountRow(flow, account));
    return VStack(HorizontalAlignment::center, 3.0, items)
        .padding(EdgeInsets{18, 12, 12, 12})
        .frame({.maxHeight = infinity, .alignment = Alignment::top()})
        .onHover([highlight](bool inside) {
            if (!inside) highlight.set(highlight->left());
        });
}

}  // namespace tarnhollow::ui
