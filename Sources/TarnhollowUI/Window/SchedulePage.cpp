/*
 * Builds the schedule page from the flow's schedule host: the week view, a side panel and, when
 * there is one, a toast over the bottom. The host decides what the panel shows, and the views'
 * callbacks go back to it or to its model.
 */
#include "TarnhollowUI/Window/SchedulePage.h"

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowCore/Flow/ScheduleHost.h"
#include "TarnhollowUI/Schedule/EditorToast.h"
#include "TarnhollowUI/Schedule/ReservationEditorView.h"
#include "TarnhollowUI/Schedule/ScheduleView.h"
#include "TarnhollowUI/Schedule/WeekPanel.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;

namespace {

// Picks the panel in a fixed order: a past block wins over an open editor, and the week overview
// is what remains. `model` shares ownership with the host, so closures that capture only the model
// keep the host alive too.
View schedulePanel(const std::shared_ptr<core::ScheduleHost>& host, const std::shared_ptr<core::ScheduleModel>& model) {
    auto& center = model->center();
    if (auto past = host->pastBlock()) {
        // A copy of its own for the closures, which run long after this function has returned.
        const auto block = *past;
        return PastReservationView({.block = block,
                                    .week = model->week(),
                                    .calendar = center.calendar(),
                                    .onDone = [model] { model->deselect(); },
                                    .onNext = [host, block] { host->selectNextOccurrence(block); }});
    }
    // An editor that is closed but still held by the host counts as none, and the week panel
    // shows.
    if (const auto& editor = host->editor(); editor && !editor->isClosed()) {
        return View(ReservationEditorView(editor)).id(editor->id().uuidString());
    }
    return View(WeekPanelView({.week = model->week(),
                               .calendar = center.calendar(),
                               .heading = model->weekHeading(),
                               .hint = std::string(Copy::scheduleHint),
                               .now = model->now(),
                               .onSelect = [model](const core::ScheduleBlock& block) { model->select(block); }}))
        .padding(16);
}

}  // namespace

View SchedulePage::body() const {
    const auto& schedule = flow->scheduleHost();
    // Without a schedule or a host the page is empty, and nothing below has to check for null.
    auto host = schedule ? schedule->host() : nullptr;
    if (!host) return EmptyView();
    // The model lives as long as its host.
    const std::shared_ptr<core::ScheduleModel> model(host, &host->schedule());
    View toast;
    if (const auto& shown = host->toast()) {
        // The clear rectangle takes the side panel's width, so the toast is laid out in the
        // remaining space, beside the panel. It lies above the panel, and without hit testing
        // turned off it would take the panel's clicks.
        toast = HStack(VerticalAlignment::bottom, 0.0,
                       {View(EditorToast({.toast = *shown,
                                          .undo = [host] { host->undoToast(); },
                                          .dismiss = [host] { host->dismissToast(); }}))
                            .fixedSize(false, true)
                            .padding(16)
                            .frame({.maxWidth = infinity}),
                        Shape::rectangle().fill(Color::clear()).frame({.width = ScheduleView::panelWidth})
                            .allowsHitTesting(false)});
    }
    // A finished drag is reported to the host, whose toast, if it then has one, shows here on the
    // next build.
    return View(ScheduleView({.model = model,
                              .onOutcome = [host](const core::EditOutcome& outcome) { host->dragEnded(outcome); },
                              .panel = schedulePanel(host, model)}))
        .overlay(toast, Alignment::bottom())
        .frame({.maxWidth = infinity, .maxHeight = infinity})
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("window-page-schedule");
}

}  // namespace tarnhollow::ui
