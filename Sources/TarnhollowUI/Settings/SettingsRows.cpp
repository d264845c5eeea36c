/*
 * Draws the account row, the feedback row and the footer with the version line and the diagnostics
 * export. The two rows share the mascot lookup and the frame, and both choose their click action
 * the same way: a given `open` callback first, otherwise a call on the flow. The account row has a
 * signed-in and a signed-out form, which differ in content and in how accessibility sees them. The
 * footer holds no export state; its link starts the export, and each build turns the flow's
 * current state into lines.
 */
#include "TarnhollowUI/Settings/SettingsRows.h"

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Components/BrandImages.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Settings/SettingsControls.h"
#include "TarnhollowUI/Theme/Surface.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;

namespace {

// Looks for the style's own picture, then for the frost one, and gives an empty view if neither is
// loaded. The second check is needed because the fallback lookup can fail too, and an end iterator
// must not be dereferenced.
View mascot(core::AppIconStyle style) {
    const auto& mascots = BrandImages::mascots();
    auto found = mascots.find(style);
    if (found == mascots.end()) found = mascots.find(core::AppIconStyle::frost);
    if (found == mascots.end()) return EmptyView();
    // The picture is scaled to fit 40 by 40 without distortion and hidden from accessibility,
    // since the text beside it already names the row.
    return View(RasterImage(found->second).resizable().interpolation(true).scaledToFit())
        .frame({.width = 40, .height = 40})
        .accessibilityHidden();
}

// The hover fill and outline the account and feedback rows share.
View settingsRowFrame(View row, bool hover, const Palette& p) {
    // The fill, the outline and the content shape all use the radius 14; changing only one would
    // let the fill show past the outline or clicks land outside it.
    const Shape shape = Shape::roundedRectangle(14);
    return hairline(row.background(shape.fill(hover ? standardGray().opacity(0.08) : Color::clear())), p.hairline, 14)
        .contentShape(shape);
}

}  // namespace

std::string SettingsAccountRow::providerLine(core::SignInProvider provider) {
    // There is no default case, so a compiler that checks enum switches can point out a provider
    // added later.
    switch (provider) {
        case core::SignInProvider::apple: return "Signed in with Apple";
        case core::SignInProvider::google: return "Signed in with Google";
        case core::SignInProvider::email: return "Signed in with email";
    }
    // Reached only by a value that matches no case; it reads as email, so the line is never blank.
    return "Signed in with email";
}

View SettingsAccountRow::body() const {
    const auto& p = environment().get<PaletteKey>();
    auto hover = state<bool>(false);
    // A missing account flow counts as signed out. The result is taken once, so the content and
    // the accessibility form chosen at the end agree within a build.
    const std::optional<core::Account> signedIn = account ? account->account() : std::nullopt;
    auto model = flow;
    auto accountFlow = account;
    // An empty `open` tests as false, and the row then opens the account page itself, passing
    // `settings` as the origin.
    std::function<void()> action = open ? open : [model] { model->openAccount(core::AccountOrigin::settings); };
    View row;
    if (signedIn) {
        // The initials are hidden from accessibility because the full name stands next to them.
        View avatar = Text(signedIn->initials())
                          .font(Font::system(13, FontWeight::semibold))
                          .foreground(Color::white())
                          .frame({.width = 36, .height = 36})
                          .background(Shape::circle().fill(p.accent))
                          .accessibilityHidden();
        // The padding comes before the content shape, so the whole capsule takes the click and not
        // just the letters.
        View signOut = hairline(Text(std::string(Copy::signOut))
                                    .font(Font::system(12))
                                    .padding(EdgeInsets{5, 12, 5, 12})
                                    .contentShape(Shape::capsule()),
                                p.hairline);
        // Sign-out has its own tap area inside the clickable row. The callback holds a copy of the
        // shared pointer, which keeps the account flow alive for as long as the button can be
        // clicked.
        signOut = tappable(signOut, [accountFlow] {
                      if (accountFlow) accountFlow->signOut();
                  })
                      .accessibilityElement(ChildrenMode::combine)
                      .accessibilityAddTraits(traitButton)
                      .accessibilityIdentifier("settings-sign-out");
        // The middle column takes the free width, which holds the sign-out button at the trailing
        // edge. A long name is cut at its end and does not wrap, so the row keeps its height.
        row = HStack(VerticalAlignment::center, 12.0,
                     {avatar,
                      VStack(HorizontalAlignment::leading, 2.0,
                             {Text(signedIn->displayName())
                                  .font(Font::system(14, FontWeight::medium))
                                  .lineLimit(1)
                                  .truncationMode(Truncation::tail),
                              Text(providerLine(signedIn->via)).font(Font::system(12)).foreground(p.sub).lineLimit(1)})
                          .frame({.maxWidth = infinity, .alignment = Alignment::leading()}),
                      signOut});
    } else {
        row = HStack(VerticalAlignment::center, 12.0,
                     {mascot(flow->preferences().appIcon),
                      VStack(HorizontalAlignment::leading, 2.0,
                             {Text(std::string(Copy::signIn)).font(Font::system(14, FontWeight::medium))})
                          .frame({.maxWidth = infinity, .alignment = Alignment::leading()}),
                      rowChevron(p)});
    }
    // The padding is added before the frame, so the hover fill and the outline enclose it.
    row = settingsRowFrame(row.padding(EdgeInsets{8, 8, 8, 12}), *hover, p).onHover([hover](bool inside) {
        withoutAnimation([&] { hover.set(inside); });
    });
    row = tappable(row, action);
    // The signed-in row contains its parts, since combining them would swallow the sign-out
    // button. The signed-out row holds no second control and is read as one button.
    if (signedIn) return row.accessibilityElement(ChildrenMode::contain).accessibilityIdentifier("settings-account");
    return row.accessibilityElement(ChildrenMode::combine)
        .accessibilityAddTraits(traitButton)
        .accessibilityIdentifier("settings-account");
}

View FeedbackRow::body() const {
    const auto& p = environment().get<PaletteKey>();
    auto hover = state<bool>(false);
    auto model = flow;
    // The same choice as in the account row: the callback of the view that places the row comes
    // before the flow's own feedback page.
    std::function<void()> action = open ? open : [model] { model->openFeedback(std::nullopt); };
    View row = HStack(VerticalAlignment::center, 12.0,
                      {mascot(flow->preferences().appIcon),
                       VStack(HorizontalAlignment::leading, 2.0,
                              {Text(std::string(Copy::sendFeedback)).font(Font::system(14, FontWeight::medium)),
                               Text(std::string(Copy::sendFeedbackDetail)).font(Font::system(12)).foreground(p.sub)})
                           .frame({.maxWidth = infinity, .alignment = Alignment::leading()}),
                       rowChevron(p)})
                   .padding(EdgeInsets{6, 6, 6, 12});
    row = settingsRowFrame(row, *hover, p).onHover([hover](bool inside) {
        withoutAnimation([&] { hover.set(inside); });
    });
    return tappable(row, action)
        .accessibilityElement(ChildrenMode::combine)
        .accessibilityAddTraits(traitButton)
        .accessibilityIdentifier("send-feedback");
}

View DiagnosticsFooter::body() const {
    const auto& p = environment().get<PaletteKey>();
    const auto version = flow->versionLine();
    // Without a version line the whole footer is left out, the export link included.
    if (!version) return EmptyView();
    auto model = flow;
    // `p` can be captured by reference because `link` and `note` are called only within this body.
    // The click comes later, so its callback holds `model` by value.
    auto link = [&p, model](std::string text) {
        return tappable(Text(std::move(text)).font(Font::system(11)).foreground(p.accent).contentShape(Shape::rectangle()),
                        [model] { model->exportDiagnostics(); })
            .accessibilityAddTraits(traitButton)
            .accessibilityIdentifier("export-diagnostics");
    };
    auto note = [&p](std::string text) { return View(Text(std::move(text)).font(Font::system(11)).foreground(p.sub)); };
    std::vector<View> lines{note(*version)};
    const auto& state = flow->diagnosticsExport();
    using Kind = core::AppFlow::DiagnosticsExport::Kind;
    // The version line is already in the list, so idle, working and failed give two lines and
    // saved gives three. While the export is working there is only a note and no link, so it
    // cannot be started again from here. After a failure the message itself is the link, and
    // clicking it tries again.
    switch (state.kind) {
        case Kind::idle: lines.push_back(link(std::string(Copy::exportDiagnostics))); break;
        case Kind::working: lines.push_back(note(std::string(Copy::exportingDiagnostics))); break;
        case Kind::saved:
            lines.push_back(note(Copy::diagnosticsSaved(state.path)).multilineTextAlignment(TextAlignment::center));
            lines.push_back(link(std::string(Copy::exportDiagnostics)));
            break;
        case Kind::failed: lines.push_back(link(std::string(Copy::diagnosticsFailed))); break;
    }
    // The unlimited width lets the short lines sit in the middle of the page's column.
    return VStack(HorizontalAlignment::center, 4.0, ViewList(std::move(lines)))
        .frame({.maxWidth = infinity})
        .padding(Edges::top, 4);
}

}  // namespace tarnhollow::ui
