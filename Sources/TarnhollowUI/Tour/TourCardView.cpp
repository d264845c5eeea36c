/*
 * Composes the large tour card for one step, from top to bottom: picture, texts, the list of
 * limits where it applies, and the button row. The texts come from the step's copy, the picture
 * from the brand images, and for the ready step the flow's preferences choose which one. Button
 * presses go back to the flow, which decides the next step; the card itself changes nothing.
 */
#include "TarnhollowUI/Tour/TourCardView.h"

#include "TarnhollowCore/Domain/Copy/CopyTour.h"
#include "TarnhollowCore/Services/Telemetry.h"
#include "TarnhollowUI/Components/BrandImages.h"
#include "TarnhollowUI/Theme/Motion.h"
#include "TarnhollowUI/Theme/Palette.h"
#include "TarnhollowUI/Theme/Surface.h"
#include "TarnhollowUI/Tour/TourButtons.h"

namespace tarnhollow::ui {

using namespace platform::views;
using core::TourStep;

// Looks the style up, then falls back to frost, so a style without a mascot still gets a picture.
// nullopt means that neither is in the map, and picture() then leaves the space out.
std::optional<platform::graphics::Image> readyMascot(core::AppIconStyle chosen) {
    const auto& mascots = BrandImages::mascots();
    if (auto found = mascots.find(chosen); found != mascots.end()) return found->second;
    if (auto frost = mascots.find(core::AppIconStyle::frost); frost != mascots.end()) return frost->second;
    return std::nullopt;
}

View TourCardView::body() const {
    const auto& p = environment().get<PaletteKey>();
    const auto card = core::Copy::tour(step);
    View column = VStack({.spacing = 12, .horizontal = HorizontalAlignment::leading},
                         {
                             picture(),
                             Text(card.eyebrow).font(Typeface::text(13, FontWeight::semibold)).foreground(p.accent),
                             Text(card.title)
                                 .font(Typeface::text(30, FontWeight::semibold))
                                 .tracking(-0.75)
                                 .fixedSize(false, true),
                             Text(card.body)
                                 .font(Typeface::text(16, FontWeight::regular))
                                 .foreground(p.sub)
                                 .lineSpacing(4)
                                 .fixedSize(false, true),
                             when(step == TourStep::limits, limits()),
                             buttons().padding(Edges::top, 12),
                         });
    // The padding is inside the fixed width, so the column is 520 - 34 - 34 = 452 wide and longer
    // texts make the card grow in height. The shadow is stronger in the dark scheme.
    return surface(column.padding(EdgeInsets{34, 34, 28, 34}).frame({.width = 520}), SurfaceStyle::glass, 20)
        .shadow(Color::black().opacity(p.dark ? 0.5 : 0.2), 30, 0, 24)
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("tour-" + std::string(core::caseName(step)));
}

View TourCardView::picture() const {
    if (step == TourStep::welcome) {
        // The welcome card always shows the frost icon, whatever style is chosen.
        const auto& icons = BrandImages::icons();
        auto icon = icons.find(core::AppIconStyle::frost);
        // If the icon is missing, the empty view still gets the 72 by 72 frame below, so the space
        // above the title is kept.
        View image = icon != icons.end() ? View(RasterImage(icon->second).resizable().scaledToFit().interpolation(true))
                                         : EmptyView();
        return image.frame({.width = 72, .height = 72})
            .shadow(Color::rgb8(24, 35, 74).opacity(0.18), 12, 0, 10)
            .padding(Edges::bottom, 6)
            .accessibilityHidden();
    }
    if (step == TourStep::ready) {
        // The style is read from the flow directly, so the flow must not be null on this step,
        // unlike in the button actions, which check first.
        auto mascot = readyMascot(flow->preferences().appIcon);
        if (!mascot) return EmptyView();
        // The negative insets pull the picture up by 10 and towards the leading edge by 8, into
        // the card's own padding.
        return View(RasterImage(*mascot).resizable().scaledToFit().interpolation(true))
            .frame({.width = 106, .height = 106})
            .padding(EdgeInsets{-10, -8, 0, 0})
            .accessibilityHidden();
    }
    return EmptyView();
}

View TourCardView::limits() const {
    const auto& p = environment().get<PaletteKey>();
    std::vector<View> rows;
    int number = 0;
    for (auto limit : core::Copy::honestLimits) {
        // Counted up before use, so badges and identifiers start at 1, the first being
        // "tour-limit-1".
        ++number;
        View badge = Text(std::to_string(number))
                         .font(Typeface::text(11, FontWeight::bold))
                         .foreground(p.accent)
                         .frame({.width = 22, .height = 22})
                         .background(Shape::circle().fill(p.selection));
        // Unlimited width makes the text take what the badge leaves: 452 - 4 for the row's side
        // padding - 22 - 12 = 414. Longer limits wrap and grow downwards.
        View text = Text(std::string(limit))
                        .font(Typeface::text(14, FontWeight::regular))
                        .lineSpacing(2)
                        .fixedSize(false, true)
                        .frame({.maxWidth = infinity, .alignment = Alignment::leading()});
        View row = HStack({.spacing = 12, .vertical = VerticalAlignment::top}, {badge, text})
                       .padding(EdgeInsets{9, 2, 9, 2});
        // The line belongs to the top of each row after the first, so three limits get two lines
        // and none lies above the list. As an overlay it adds no height.
        if (number > 1) {
            row = row.overlay(Shape::rectangle().fill(p.divider).frame({.height = 0.5}), Alignment::top());
        }
        // Combining the children makes the number and its sentence one element for assistive
        // technology.
        rows.push_back(row.accessibilityElement(ChildrenMode::combine).accessibilityIdentifier(
            "tour-limit-" + std::to_string(number)));
    }
    return VStack({.spacing = 2, .horizontal = HorizontalAlignment::leading}, ViewList(std::move(rows)))
        .padding(Edges::top, 4);
}

View TourCardView::buttons() const {
    const auto card = core::Copy::tour(step);
    std::weak_ptr<core::AppFlow> weak = flow;
    // The secondary button steps back on the limits card and ends the tour on the other cards.
    const bool backs = step == TourStep::limits;
    // `skip` is left unset, and an empty function means that TourButtons shows no skip link.
    return TourButtons({.next = card.next,
                        .other = card.other,
                        .large = true,
                        .onNext =
                            [weak] {
                                if (auto f = weak.lock()) f->tourNext();
                            },
                        .onOther =
                            [weak, backs] {
                                // One lock covers the check and the call, so the flow cannot be
                                // destroyed in between. `backs` is captured by value, so the
                                // action does not depend on the card still existing.
                                auto f = weak.lock();
                                if (!f) return;
                                if (backs)
                                    f->tourBack();
                                else
                                    f->endTour();
                            }});
}

}  // namespace tarnhollow::ui
