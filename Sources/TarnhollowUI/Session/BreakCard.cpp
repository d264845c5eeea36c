/*
 * Everything drawn comes from the flow's active session: body() takes the break's end and the
 * current time, formats the difference, and gives the button a call back into the same flow, so
 * the card stores no state of its own.
 */
#include "TarnhollowUI/Session/BreakCard.h"

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Theme/Motion.h"
#include "TarnhollowUI/Theme/Surface.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;

View BreakCard::body() const {
    const auto& active = flow->active();
    // `!active` is tested first, so breakEndsAt is read only from a session that exists.
    if (!active || !active->breakEndsAt) return EmptyView();
    const auto& p = environment().get<PaletteKey>();
    // Seconds left: a break that ends at 1000 with `now` at 760 gives 240.
    const double remaining = *active->breakEndsAt - flow->now();
    // The button's closure copies this shared pointer, so the flow stays alive as long as the
    // closure does.
    auto model = flow;
    View card =
        VStack({.spacing = 10, .horizontal = HorizontalAlignment::leading},
               {Text(std::string(Copy::onABreak)).font(Font::system(13)).foreground(p.sub),
                Text(core::TimeText::clock(remaining))
                    .tracking(-1.32)
                    .font(Typeface::numerals(44, FontWeight::semibold))
                    .accessibilityIdentifier("break-time"),
                Text(Copy::breakNote(active->exit.breaksLeft()))
                    .font(Font::system(13))
                    .lineSpacing(3)
                    .foreground(p.sub)
                    .fixedSize(false, true),
                PrimaryButton({.label = Text(std::string(Copy::backToFocus)).font(Font::system(14, FontWeight::medium)),
                               .action = [model] { model->endBreak(); }})
                    .accessibilityIdentifier("back-to-focus")
                    .padding(Edges::top, 4)});
    card = card.padding(20).frame({.width = 300, .alignment = Alignment::leading()});
    return surface(card, SurfaceStyle::glass, 20)
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("break-card");
}

}  // namespace tarnhollow::ui
