/*
 * Shows the account panel: a header with a back button above one of four stages, which are pick,
 * waiting, check inbox and signed in. AccountView reads the panel from the account flow, or uses
 * an empty pick panel when there is none, and passes it down to the stage views as a plain copy.
 * The stages change nothing themselves; their controls call the account flow, whose next panel
 * decides what is drawn. Whether the form sits in a window comes from the environment and affects
 * the frame and what the Done button does.
 */
#include "TarnhollowUI/Account/AccountView.h"

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Account/AccountPieces.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Components/Switch.h"
#include "TarnhollowUI/Theme/Motion.h"
#include "TarnhollowUI/Window/WindowFormView.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;
using Panel = core::AccountFlow::AccountPanel;
using StageKind = Panel::Stage::Kind;
using Purpose = Panel::Purpose;

namespace {

// The e-mail step that adds an address to the signed-in account.
constexpr std::string_view addEmailTitle = "Add your email";
constexpr std::string_view addEmailDetail = "We’ll send a link to the address. Open it on this Mac.";

// Used for small changes within a stage, such as an error line appearing. Reduce Motion shortens
// it from 0.2 to 0.15 seconds but does not remove it.
Animation accountEase() { return Animation::easeOut(Motion::reduce() ? 0.15 : 0.2); }

// Without an error the result is an empty view, so callers can append it unconditionally.
View accountErrorLine(const std::optional<std::string>& error, const Palette& p) {
    if (!error) return EmptyView();
    return Text(*error)
        .font(Font::system(12.5, FontWeight::medium))
        .foreground(p.warn)
        .multilineTextAlignment(TextAlignment::center)
        .fixedSize(false, true)
        .padding(Edges::horizontal, 8)
        .accessibilityIdentifier("account-error");
}

View accountLink(std::string_view text, std::function<void()> action) {
    // The rectangular content shape makes the gaps between the letters clickable as well. The link
    // trait has to be added here because tappable sets none.
    return tappable(Text(std::string(text)).underline().contentShape(Shape::rectangle()), std::move(action))
        .accessibilityAddTraits(traitLink);
}

// The first stage, in three variants chosen by the panel's purpose. Signing in offers all
// available ways in, whereas changing or adding an address shows just the e-mail field. All
// variants share the header and the place for an error below the controls.
struct PickStage final : ComponentOf<PickStage> {
    PickStage(std::shared_ptr<core::AppFlow> flow, std::shared_ptr<core::AccountFlow> account, Panel panel)
        : flow(std::move(flow)), account(std::move(account)), panel(std::move(panel)) {}
    std::shared_ptr<core::AppFlow> flow;
    std::shared_ptr<core::AccountFlow> account;
    Panel panel;
    View body() const override {
        const auto& p = environment().get<PaletteKey>();
        std::string title, detail;
        // Signing in sets no detail, so the header receives an empty string for it. A new purpose
        // needs a case here, otherwise both texts stay empty.
        switch (panel.purpose) {
            case Purpose::signIn: title = std::string(core::AccountFlow::accountPickTitle()); break;
            case Purpose::change:
                title = std::string(Copy::changeEmailTitle);
                detail = std::string(Copy::changeEmailDetail);
                break;
            case Purpose::add:
                title = std::string(addEmailTitle);
                detail = std::string(addEmailDetail);
                break;
        }
        ViewList items{View(PanelHeader(flow->preferences().appIcon, title, detail)).padding(Edges::bottom, 8)};
        // The choices bring their own error line, so only the other branch appends one; adding it
        // after the branches would show the error twice when signing in.
        if (panel.purpose == Purpose::signIn) {
            items.append(VStack({.spacing = 10, .horizontal = HorizontalAlignment::center}, choices(p)));
        } else {
            items.append(EmailField(account, panel));
            items.append(accountErrorLine(panel.error, p));
        }
        // Tied to the error alone, so an error that comes, goes or changes is eased, while typing
        // an address does not start this animation.
        return VStack({.spacing = 10, .horizontal = HorizontalAlignment::center}, items)
            .animation(accountEase(), panel.error);
    }

    // Builds the sign-in list from top to bottom: provider buttons, divider, e-mail field, error
    // line, and the sentence about terms and privacy. Which of the first three appear depends on
    // what the account flow offers at this moment.
    ViewList choices(const Palette& p) const {
        ViewList list;
        const auto providers = account->signInProviders();
        auto offered = [&](core::IdentityProvider provider) {
            return std::find(providers.begin(), providers.end(), provider) != providers.end();
        };
        auto model = account;
        // Walking the fixed list of providers keeps the button order independent of the order in
        // which signInProviders answers. A provider repeated in that answer still gets a single
        // button.
        for (const auto provider : core::allIdentityProviders) {
            // The provider is captured by value, so each button keeps its own one after the loop
            // has moved on.
            if (offered(provider)) list.append(ProviderButton(provider, [model, provider] { model->signIn(provider); }));
        }
        if (account->accountOffersEmail()) {
            // The divider separates two ways of signing in, so it is left out when the e-mail
            // field is the only one.
            if (account->accountOffersProviderButtons()) list.append(OrDivider());
            list.append(EmailField(account, panel));
        }
        list.append(accountErrorLine(panel.error, p));
        // The sentence is put together from four pieces with a gap of 3. The full stop is joined
        // to the last link's text, since as a piece of its own it would stand apart from the word
        // before it.
        list.append(HStack({.spacing = 3, .vertical = VerticalAlignment::center},
                           {Text(std::string(Copy::agreeTo)),
                            accountLink(Copy::terms, [model] { model->openTerms(); }),
                            Text(std::string(Copy::and_)),
                            accountLink(std::string(Copy::privacyPolicy) + ".", [model] { model->openPrivacy(); })})
                        .font(Font::system(11))
                        .foreground(p.sub.opacity(0.8)));
        return list;
    }
};

// Ring and line are combined into one accessibility element, so the stage is presented as a single
// item with the text as its content; the ring is hidden anyway.
View waitingStage(std::string_view line, const Palette& p) {
    return VStack({.spacing = 14, .horizontal = HorizontalAlignment::center},
                  {AccountSpinner(28, p.accent), Text(std::string(line))
                                                     .font(Font::system(14))
                                                     .foreground(p.sub)
                                                     .multilineTextAlignment(TextAlignment::center)
                                                     .fixedSize(false, true)})
        .frame({.maxWidth = infinity})
        .padding(Edges::vertical, 70)
        .accessibilityElement(ChildrenMode::combine)
        .accessibilityIdentifier("account-waiting");
}

View checkInboxStage(const std::shared_ptr<core::AppFlow>& flow, const std::shared_ptr<core::AccountFlow>& account,
                     const std::string& address, const Palette& p) {
    auto model = account;
    // The padding comes before the content shape, so the 6 points above and below the text belong
    // to the clickable area. The trait is button and not link, because the click changes the stage
    // and opens no page.
    View link = tappable(Text(std::string(Copy::useDifferentEmail))
                             .font(Font::system(13, FontWeight::medium))
                             .foreground(p.accent)
                             .underline()
                             .padding(Edges::vertical, 6)
                             .contentShape(Shape::rectangle()),
                         [model] { model->useDifferentEmail(); })
                    .accessibilityAddTraits(traitButton)
                    .accessibilityIdentifier("account-different-email");
    return VStack({.spacing = 14, .horizontal = HorizontalAlignment::center},
                  {View(PanelHeader(flow->preferences().appIcon, std::string(Copy::checkInboxTitle),
                                    Copy::checkInboxDetail(address)))
                       .padding(Edges::horizontal, 8),
                   link})
        .frame({.maxWidth = infinity})
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("account-inbox");
}

}  // namespace

// The sign-in title is used only while somebody is signing in and has not finished. Waiting with
// purpose signIn gives Copy::signIn; picking with purpose change gives Copy::accountTitle, as does
// the signed-in stage with any purpose.
std::string accountPanelTitle(const Panel& panel) {
    const bool account = panel.stage.kind == StageKind::signedIn || panel.purpose != Purpose::signIn;
    return std::string(account ? Copy::accountTitle : Copy::signIn);
}

// Shows who is signed in, followed by the ways on: Done, sign out and delete. The details come
// from the account copy in signedIn, while the confirmation state and the error come from the
// panel, so the card itself remembers nothing between draws.
View SignedInCard::body() const {
    const auto& p = environment().get<PaletteKey>();
    const bool inWindow = environment().get<FormInWindowKey>();
    auto model = account;
    const Shape cardShape = Shape::roundedRectangle(18, CornerStyle::continuous);
    // Colours are swapped with the palette: dark initials on a light disc in dark mode, light ones
    // on a dark disc otherwise. Hidden from accessibility, since the name stands right beside it.
    View badge = Text(signedIn.initials())
                     .font(Font::system(15, FontWeight::semibold))
                     .foreground(p.dark ? Color::rgb8(10, 16, 32) : Color::white())
                     .frame({.width = 44, .height = 44})
                     .background(Shape::circle().fill(p.dark ? Color::rgb8(220, 227, 250) : Color::rgb8(24, 35, 74)))
                     .accessibilityHidden();
    // Both lines are limited to one row so that the card keeps its height. A long name loses its
    // end, whereas the detail is cut in the middle and keeps its beginning and its end. Taking the
    // full free width pushes the tag to the right edge.
    View names = VStack({.spacing = 2, .horizontal = HorizontalAlignment::leading},
                        {Text(signedIn.displayName())
                             .font(Font::system(15, FontWeight::semibold))
                             .lineLimit(1)
                             .truncationMode(Truncation::tail),
                         Text(signedIn.detail())
                             .font(Font::system(12))
                             .foreground(p.sub)
                             .lineLimit(1)
                             .truncationMode(Truncation::middle)})
                     .frame({.maxWidth = infinity, .alignment = Alignment::leading()});
    View tag = hairline(Text(std::string(core::name(signedIn.via)))
                            .font(Font::system(11, FontWeight::medium))
                            .foreground(p.sub)
                            .padding(Edges::horizontal, 9)
                            .padding(Edges::vertical, 3),
                        p.hairline);
    View card = HStack({.spacing = 12, .vertical = VerticalAlignment::center}, {badge, names, tag})
                    .padding(EdgeInsets{14, 14, 14, 16})
                    .background(cardShape.fill(Color::white(1, p.dark ? 0.08 : 0.7)))
                    .overlay(cardShape.strokeBorder(p.hairline, 0.5).allowsHitTesting(false))
                    .accessibilityElement(ChildrenMode::combine)
                    .accessibilityIdentifier("account-card");
    View signOut = tappable(Text(std::string(Copy::signOut))
                                .font(Font::system(13))
                                .foreground(p.sub)
                                .contentShape(Shape::rectangle()),
                            [model] { model->signOut(); })
                       .accessibilityAddTraits(traitButton)
                       .accessibilityIdentifier("account-sign-out");
    // Every click makes the same call to deleteAccount, and this view does not count clicks. The
    // flow's confirmingDelete flag only switches wording and colour here, so the step from asking
    // to deleting has to be decided in the flow.
    View remove = tappable(Text(std::string(confirmingDelete ? Copy::deleteAccountConfirm : Copy::deleteAccount))
                               .font(Font::system(11))
                               .foreground(confirmingDelete ? p.warn : p.sub.opacity(0.75))
                               .contentShape(Shape::rectangle()),
                           [model] { model->deleteAccount(); })
                      .accessibilityAddTraits(traitButton)
                      .accessibilityIdentifier("account-delete");
    View errorRow = error ? View(Text(*error)
                                   .font(Font::system(12.5, FontWeight::medium))
                                   .foreground(p.warn)
                                   .fixedSize(false, true)
                                   .padding(Edges::horizontal, 8))
                        : EmptyView();
    return VStack({.spacing = 14, .horizontal = HorizontalAlignment::leading},
                  {HStack({.spacing = 12, .vertical = VerticalAlignment::center},
                          {Mascot(flow->preferences().appIcon, 64),
                           Text(std::string(Copy::signedInTitle))
                               .font(Font::system(24, FontWeight::semibold))
                               .tracking(-0.48)})
                       .padding(Edges::top, 4),
                   card, errorRow,
                   BlueButton(std::string(Copy::done), "account-continue",
                              [model, inWindow] {
                                  // In a window of its own, Done closes the account form;
                                  // elsewhere it lets the surrounding flow continue. The flag is
                                  // captured by value because the click comes after this body has
                                  // returned.
                                  if (inWindow) {
                                      model->closeAccount();
                                  } else {
                                      model->continueFromAccount();
                                  }
                              }),
                   VStack({.spacing = 8, .horizontal = HorizontalAlignment::center}, {signOut, remove})
                       .frame({.maxWidth = infinity})})
        .animation(accountEase(), confirmingDelete);
}

View AccountView::body() const {
    const auto& p = environment().get<PaletteKey>();
    const bool inWindow = environment().get<FormInWindowKey>();
    // A missing account flow and a flow without a panel are treated alike: both give a plain pick
    // panel. With no account flow the pick stage draws nothing, which leaves just the header.
    const Panel panel = account ? account->accountPanel().value_or(Panel(Panel::Stage::pick(), {}, std::nullopt))
                                : Panel(Panel::Stage::pick(), {}, std::nullopt);
    auto model = flow;
    // Going back is asked of the app flow, not the account flow, so the button does not depend on
    // an account flow being present.
    View back = CircleButton({.size = 32,
                              .filled = false,
                              .rotatesOnHover = false,
                              .tooltip = "Back",
                              .action = [model] { model->accountBack(); },
                              .label = ChevronLeftGlyph()})
                    .accessibilityIdentifier("account-back");
    // Title and button lie on top of each other instead of side by side. That keeps the title
    // centred on the full width; in one row the button would push it to the right.
    View header = ZStack({Text(accountPanelTitle(panel)).font(Font::system(17, FontWeight::semibold)).tracking(-0.17),
                          HStack({back, Spacer()})})
                      .frame({.height = 32})
                      .padding(Edges::horizontal, 2);
    // Under Reduce Motion the offset is 0, and the slide becomes a plain fade.
    const double rise = Motion::reduce() ? 0 : 10;
    const Transition slide = Transition::opacity().combined(Transition::offset(0, rise));
    // One slot a stage, so the stage that leaves fades in its slot while
    // the new one comes in in its own.
    auto stageView = [&](StageKind kind) -> View {
        switch (kind) {
            case StageKind::pick: return account ? View(PickStage(flow, account, panel)).transition(slide) : EmptyView();
            case StageKind::waiting:
                return waitingStage(core::waitingLine(panel.stage.provider), p).transition(Transition::opacity());
            case StageKind::checkInbox:
                return checkInboxStage(flow, account, panel.stage.address, p).transition(slide);
            case StageKind::signedIn: {
                // The conditional yields a temporary optional, whose life is extended by the const
                // reference to the end of this case. The account is then copied into the card.
                const auto& signedIn = account ? account->account() : std::nullopt;
                // A signed-in stage without an account, for example just after signing out, shows
                // an empty slot instead of reading an empty optional.
                return signedIn ? View(SignedInCard(flow, account, *signedIn, panel.confirmingDelete, panel.error))
                                      .transition(slide)
                                : EmptyView();
            }
        }
        return EmptyView();
    };
    ViewList items{header};
    // The order of this list fixes the slot of each stage, so it should stay the same from draw to
    // draw. At most one condition is true, and the other slots are empty.
    for (const auto kind : {StageKind::pick, StageKind::waiting, StageKind::checkInbox, StageKind::signedIn}) {
        items.append(when(panel.stage.kind == kind, stageView(kind)));
    }
    View content = VStack({.spacing = 14, .horizontal = HorizontalAlignment::center}, items)
                       .animation(Motion::move(0.45), panel.stage)
                       .padding(EdgeInsets{20, 18, 18, 18});
    return formPanel(content, true, inWindow)
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("account");
}

}  // namespace tarnhollow::ui
