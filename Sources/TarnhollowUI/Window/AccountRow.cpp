/*
 * Draws the sidebar's account row from two sources read on each redraw: the flow's current page
 * decides the highlight, and the account flow, if there is one, gives the person. Both buttons
 * only ask the flow to open a page; the row stores no selection, so the highlight follows the page
 * however it was reached.
 */
#include "TarnhollowUI/Window/AccountRow.h"

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

using namespace platform::views;
using core::WindowPage;
namespace Copy = core::Copy;

// Wider than the onSettings test in body: feedback and account light the row too, while the
// settings image keeps its quiet colour on them.
bool AccountRow::selected() const {
    const auto page = flow->window().page();
    return page == WindowPage::settings || page == WindowPage::feedback || page == WindowPage::account;
}

std::string AccountRow::avatarText(const std::optional<core::Account>& account) {
    return account ? account->initials() : "TN";
}

std::string AccountRow::nameText(const std::optional<core::Account>& account) {
    return account ? account->displayName() : std::string(Copy::appName);
}

View AccountRow::body() const {
    const auto& p = environment().get<PaletteKey>();
    auto hovered = state<bool>(false);
    // A missing account flow and one with nobody signed in both become an empty optional, so the
    // two text helpers have a single signed-out case.
    const std::optional<core::Account> signedIn = account ? account->account() : std::nullopt;
    const bool onSettings = flow->window().page() == WindowPage::settings;
    // Selection wins over hover: a selected row stays at 0.92 under the pointer, an unselected one
    // goes from 0 to 0.75.
    const double fill = selected() ? 0.92 : (*hovered ? 0.75 : 0);
    auto model = flow;
    View avatar = Text(avatarText(signedIn))
                      .font(Font::system(13, FontWeight::semibold))
                      .foreground(Color::white())
                      .frame({.width = 32, .height = 32})
                      .background(Shape::circle().fill(LinearGradient{
                          stopsOf({p.accent, Palette::blue()}), UnitPoint::topLeading(), UnitPoint::bottomTrailing()}));
    // The rectangular content shape makes the empty space after the name part of the button, not
    // just the avatar and the letters.
    View main = Button([model] { model->openWindow(WindowPage::account); },
                       HStack(VerticalAlignment::center, 10.0,
                              {avatar,
                               Text(nameText(signedIn)).font(Font::system(13, FontWeight::semibold)).lineLimit(1),
                               Spacer(0)})
                           .contentShape(Shape::rectangle()))
                    .buttonStyle(std::make_shared<PlainButtonStyle>());
    View settings = Button([model] { model->openWindow(WindowPage::settings); },
                           Symbol("slider.horizontal.3")
                               .font(Font::system(14, FontWeight::regular))
                               .foreground(onSettings ? p.accent : p.sub)
                               .frame({.width = 28, .height = 28})
                               .contentShape(Shape::rectangle()))
                        .buttonStyle(std::make_shared<PlainButtonStyle>());
    // Hover is watched on the padded row as a whole, so moving between the two buttons does not
    // drop the highlight.
    return HStack(VerticalAlignment::center, 10.0,
                  {main.accessibilityIdentifier("window-account"),
                   settings.help(std::string(Copy::windowSettings))
                       .accessibilityLabel(std::string(Copy::windowSettings))
                       .accessibilityIdentifier("window-settings")})
        .padding(EdgeInsets{9, 10, 9, 10})
        .background(Shape::roundedRectangle(14, CornerStyle::continuous).fill(p.cardTop.opacity(fill)))
        .onHover([hovered](bool inside) { hovered.set(inside); });
}

}  // namespace tarnhollow::ui
