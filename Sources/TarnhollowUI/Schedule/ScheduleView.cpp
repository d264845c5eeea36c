/*
 * Lays out a stretching calendar pane beside a fixed-width side pane and builds the controls above
 * the calendar. One shared schedule model feeds both the header and the grid: the header reads its
 * title and paging limits while it builds, and its buttons hand presses straight back to it. The
 * grid also gets the host's outcome callback, while the side panel arrives as a finished view that
 * is only sized and framed here. The two button types know nothing of the model; they take a plain
 * action and give it a face.
 */
#include "TarnhollowUI/Schedule/ScheduleView.h"

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Components/WindowPanelHeader.h"
#include "TarnhollowUI/Schedule/CalendarGrid.h"
#include "TarnhollowUI/Theme/Palette.h"
#include "TarnhollowUI/Theme/WindowGlass.h"
#include "TarnhollowUI/Window/WindowPanes.h"
#include "TarnhollowUI/Window/WindowShortcut.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;

View ScheduleView::body() const {
    View calendar = VStack(HorizontalAlignment::center, 16.0,
                           {ScheduleHeader(model), CalendarGrid({.model = model, .onOutcome = onOutcome})})
                        .padding(16)
                        .frame({.maxWidth = infinity, .maxHeight = infinity});
    // The two frames do different jobs: the inner one pins the width, the outer one takes the full
    // height and holds a short panel at the top instead of centring it.
    View side = panel.frame({.width = panelWidth})
                    .frame({.maxHeight = infinity, .alignment = Alignment::top()});
    return HStack(VerticalAlignment::center, 16.0,
                  {paneGlass(calendar, PaneTint::clear, 20), windowPane(side, PaneTint::dense)});
}

View ScheduleHeader::body() const {
    // The actions capture this copy of the shared pointer, so they keep the model alive and never
    // refer to the header view itself.
    const auto owner = model;
    View previous = WeekButton({.tooltip = std::string(Copy::schedulePreviousWeek),
                                .enabled = model->canGoBack(),
                                .action = [owner] { owner->previousWeek(); },
                                .label = Symbol("chevron.left")})
                        .accessibilityIdentifier("schedule-previous");
    View today = WeekButton({.tooltip = std::string(Copy::scheduleToday),
                             .enabled = true,
                             .action = [owner] { owner->setWeekOffset(0); },
                             .label = Text(std::string(Copy::scheduleToday))})
                     .accessibilityIdentifier("schedule-this-week");
    View next = WeekButton({.tooltip = std::string(Copy::scheduleNextWeek),
                            .enabled = model->canGoForward(),
                            .action = [owner] { owner->nextWeek(); },
                            .label = Symbol("chevron.right")})
                    .accessibilityIdentifier("schedule-next");
    // The button and the keyboard shortcut share this one closure, so both routes start a
    // reservation in the same way.
    auto reserve = [owner] { owner->reserveAnApp(); };
    View reserveButton = withShortcut(View(ReserveButton(reserve)).accessibilityIdentifier("schedule-reserve"), "n",
                                      modCommand, reserve);
    return HStack(VerticalAlignment::bottom, 8.0,
                  {WindowPanelHeader({.title = std::string(Copy::schedulePage), .subtitle = model->title()})
                       .frame({.maxWidth = infinity, .alignment = Alignment::leading()}),
                   HStack(VerticalAlignment::center, 6.0, {previous, today, next}), reserveButton});
}

// Hover counts only while `enabled` holds: paging can reach its limit with the pointer still on
// the button, and the face must then stop lighting up. The content shape makes the padding around
// a small chevron pressable too, and the tooltip doubles as the spoken label because a bare symbol
// has no words.
View WeekButton::body() const {
    const auto& p = environment().get<PaletteKey>();
    auto hover = state<bool>(false);
    const Shape face = Shape::roundedRectangle(14, CornerStyle::continuous);
    View content = PaneButtonFace{.palette = p, .radius = 14, .rest = 0.66, .hover = *hover && enabled}.apply(
                       label.font(Font::system(13, FontWeight::semibold))
                           .padding(Edges::horizontal, 12)
                           .frame({.minWidth = 28, .minHeight = 28}))
                       .contentShape(face);
    return Button(action, content)
        .buttonStyle(PressScale::make(0.94))
        .disabled(!enabled)
        .opacity(enabled ? 1.0 : 0.4)
        .onHover([hover](bool inside) { hover.set(inside); })
        .help(tooltip)
        .accessibilityLabel(tooltip);
}

View ReserveButton::body() const {
    auto hover = state<bool>(false);
    const Shape face = Shape::roundedRectangle(14, CornerStyle::continuous);
    View label = HStack(VerticalAlignment::center, 6.0, {Symbol("plus"), Text(std::string(Copy::reserveAnApp))})
                     .font(Font::system(13, FontWeight::semibold))
                     .foreground(Color::white())
                     .padding(Edges::horizontal, 16)
                     .frame({.height = 30});
    View content = PrimaryButtonFace{.radius = 14, .edgeLight = true, .glowOpacity = 0.3, .glowRadius = 8, .glowY = 6}
                       .apply(label)
                       .brightness(*hover ? 0.04 : 0)
                       .contentShape(face);
    return Button(action, content)
        .buttonStyle(PressScale::make(0.96))
        .onHover([hover](bool inside) { hover.set(inside); })
        .accessibilityLabel(std::string(Copy::reserveAnApp));
}

}  // namespace tarnhollow::ui
