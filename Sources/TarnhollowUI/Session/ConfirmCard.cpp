/*
 * Picks texts and buttons from the exit mode, the safety flag and the session clock, and stacks
 * them in one column. body() asks confirmOffersSafetyExit once and lets that single answer switch
 * the title, the detail and the extra end button together. confirmModeButton adds the button that
 * belongs to the difficulty. All actions are closures that hold the flow by shared pointer and
 * call back into it.
 */
#include "TarnhollowUI/Session/ConfirmCard.h"

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Session/SessionTime.h"
#include "TarnhollowUI/Session/TypingBox.h"
#include "TarnhollowUI/Theme/Motion.h"
#include "TarnhollowUI/Theme/Surface.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;
using core::ExitMode;

// Easy is left out along with typing: confirmModeButton already gives both an end button, so an
// open exit would put a second one on the card.
bool confirmOffersSafetyExit(ExitMode mode, bool safetyExitOpen) {
    return safetyExitOpen && (mode == ExitMode::breaks || mode == ExitMode::impossible);
}

namespace {

// Fills the safety detail: the reported problem app if there is one, else the plan's app names
// joined, so A and B give "A, B". A plan without names gives an empty string.
std::string confirmAppName(const core::AppFlow::Active& active) {
    if (active.problemApp) return *active.problemApp;
    std::string joined;
    for (const auto& name : active.plan.appNames()) joined += (joined.empty() ? "" : ", ") + name;
    return joined;
}

View confirmOutline(std::string_view title, bool enabled, std::function<void()> action, const char* identifier) {
    return OutlineButton({.label = Text(std::string(title)).font(Font::system(15)),
                          .enabled = enabled,
                          .expand = true,
                          .action = std::move(action)})
        .accessibilityIdentifier(identifier);
}

// The difficulty's own button under "Keep focusing"; nothing in impossible.
View confirmModeButton(const std::shared_ptr<core::AppFlow>& flow, const core::ExitFlow& exit) {
    auto model = flow;
    // Typing and easy share this closure and differ only in when their button is enabled.
    auto end = [model] { model->confirmEnd(); };
    switch (exit.mode()) {
        case ExitMode::breaks: {
            // At 0 breaks left the button stays in its place, disabled and with the other label,
            // rather than disappearing.
            const bool left = exit.breaksLeft() > 0;
            return confirmOutline(
                left ? Copy::takeFiveMinuteBreak : Copy::noBreaksLeft, left, [model] { model->takeBreak(); },
                "take-break");
        }
        case ExitMode::typing: return confirmOutline(Copy::endNow, exit.typingComplete(), end, "end-typed");
        case ExitMode::easy: return confirmOutline(Copy::endNow, true, end, "end-now");
        case ExitMode::impossible: return EmptyView();
    }
    // Each case above returns, so this serves only a value that matches none of them.
    return EmptyView();
}

}  // namespace

View ConfirmCard::body() const {
    const auto& active = flow->active();
    if (!active) return EmptyView();
    const auto& p = environment().get<PaletteKey>();
    const auto& exit = active->exit;
    const ExitMode mode = exit.mode();
    const bool safety = confirmOffersSafetyExit(mode, flow->safetyExitOpen());
    const auto time = sessionTime(active->clock, flow->now());
    auto model = flow;
    auto keep = [model] { model->keepFocusing(); };

    // Title and detail must follow the same flag, or the safety heading could stand above the
    // difficulty's ordinary detail.
    const std::string title = safety ? std::string(Copy::safetyTitle) : Copy::confirmTitle(mode);
    const std::string detail = safety ? Copy::safetyDetail(confirmAppName(*active))
                                      : Copy::confirmDetail(mode, exit.breaksLeft(), flow->endsAtSessionText());
    // The visible button and the hidden one share `keep`, so a click and the key run the same
    // operation.
    View keepFocusing =
        PrimaryButton(
            {.label = Text(std::string(Copy::keepFocusing)).font(Font::system(15, FontWeight::medium)), .action = keep})
            .accessibilityIdentifier("keep-focusing")
            .padding(Edges::top, 8)
            // Escape presses "Keep focusing" wherever the keyboard is in the card.
            .background(Button(keep, EmptyView()).keyboardShortcut(Key::escape).hidden());
    // With the safety exit open, breaks shows three buttons (keep focusing, take break, end), and
    // impossible shows two, as its mode button is empty.
    View card =
        VStack({.spacing = 10, .horizontal = HorizontalAlignment::center},
               {Text(Copy::doneOf(time.minutesDone, active->plan.minutes)).font(Font::system(13)).foreground(p.sub),
                Text(title)
                    .tracking(-0.22)
                    .font(Font::system(22, FontWeight::semibold))
                    .multilineTextAlignment(TextAlignment::center),
                Text(detail)
                    .font(Font::system(13))
                    .lineSpacing(3)
                    .foreground(p.sub)
                    .multilineTextAlignment(TextAlignment::center)
                    .fixedSize(false, true),
                when(mode == ExitMode::typing, TypingBox(flow, exit)), keepFocusing, confirmModeButton(flow, exit),
                when(safety, confirmOutline(
                                 Copy::endNow, true, [model] { model->confirmEnd(); }, "end-safety")),
                Text(std::string(Copy::escKeepFocusing)).font(Typeface::mono(11)).foreground(p.sub)});
    // Typing is the one mode that shows the TypingBox, and it gets the wider card.
    card = card.padding(EdgeInsets{26, 22, 20, 22}).frame({.width = mode == ExitMode::typing ? 460.0 : 340.0});
    return surface(card, SurfaceStyle::card, 20)
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("confirm-" + std::string(core::rawValue(mode)));
}

}  // namespace tarnhollow::ui
