/*
 * Builds the alert face from the alert it was given, or from a remembered one when that alert is
 * gone. A change handler fills the memory and the body reads it on later passes, so clearing the
 * model's alert doesn't blank the text.
 */
#include "TarnhollowUI/Islands/IslandAlertFace.h"

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/CopySession.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;
using Alert = core::SessionIsland::Alert;

View AlertFace::body() const {
    const auto& p = environment().get<PaletteKey>();
    auto last = state<std::optional<Alert>>(std::nullopt);
    // The current alert wins, so a new one shows even before the handler below has stored it. The
    // empty Alert covers a face that has never held one.
    const Alert shown = alert.value_or(last->value_or(Alert{}));
    View badge = ZStack({Shape::roundedRectangle(9, CornerStyle::continuous).fill(p.accent.opacity(0.14)),
                         Symbol("lock.fill").font(Font::system(12, FontWeight::semibold)).foreground(p.accent)})
                     .frame({.width = 28, .height = 28});
    // The fixed horizontal size makes the column hug its text instead of stretching to 300 points.
    View lines = VStack({.spacing = 2, .horizontal = HorizontalAlignment::leading},
                        {Text(Copy::notInSession(shown.site))
                             .font(Font::system(12.5, FontWeight::semibold))
                             .lineLimit(1)
                             .accessibilityIdentifier("island-alert-site"),
                         Text(Copy::backOn(shown.back))
                             .font(Font::system(11))
                             .foreground(p.sub)
                             .lineLimit(1)
                             .accessibilityIdentifier("island-alert-back")})
                     .frame({.maxWidth = 300, .alignment = Alignment::leading()})
                     .fixedSize(true, false);
    return HStack({.spacing = 10, .vertical = VerticalAlignment::center}, {badge, lines})
        .padding(Edges::horizontal, 12)
        .frame({.height = 52})
        .onChange(alert, std::function<void(const std::optional<Alert>&, const std::optional<Alert>&)>(
                             [last](const std::optional<Alert>&, const std::optional<Alert>& now) {
                                 // Storing the change to no alert would erase the very text the
                                 // fallback needs.
                                 if (now) last.set(now);
                             }))
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("island-alert");
}

}  // namespace tarnhollow::ui
