/*
 * Builds the editor for one reservation and switches between its two faces: a scrolling form, and
 * a panel with only the toast once the reservation is deleted. These views keep no reservation
 * data; they read the model when built and send button presses back to it, so an undone deletion
 * brings the form back when the model no longer reports the reservation as deleted. The only local
 * state here is the delete button's hover flag.
 */
#include "TarnhollowUI/Schedule/ReservationEditorView.h"

#include "Platform/Views/Views.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Components/LevelButton.h"
#include "TarnhollowUI/Schedule/AppSection.h"
#include "TarnhollowUI/Schedule/EditorTitle.h"
#include "TarnhollowUI/Schedule/EditorToast.h"
#include "TarnhollowUI/Schedule/WhenSection.h"
#include "TarnhollowUI/Theme/Motion.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

using namespace platform::views;
using Editor = core::ReservationEditorModel;

View ReservationEditorView::body() const {
    const auto editor = model;
    View content;
    if (model->isDeleted()) {
        content = DeletedPanel(model);
    } else {
        // Scrolls to the notice when its text changes to a new one, so that a message is seen even
        // if the form was scrolled down. Clearing the text scrolls nothing, and neither does
        // setting an equal text again, since only a change triggers this.
        const auto noticeText = model->noticeText();
        content = ScrollViewReader([editor, noticeText](const ScrollProxy& reader) -> View {
            return ScrollView(View(ReservationEditorForm(editor)).padding(16), Axis::vertical, ScrollIndicators::hidden)
                .onChange(noticeText,
                          std::function<void(const std::optional<std::string>&, const std::optional<std::string>&)>(
                              [reader](const std::optional<std::string>&, const std::optional<std::string>& now) {
                                  if (!now) return;
                                  withAnimation(Motion::reduce() ? Animation::easeInOut(0.15)
                                                                 : Animation::spring(0.3, 0.85),
                                                [reader] {
                                                    reader.scrollTo(std::string(ReservationEditorForm::noticeID),
                                                                    UnitPoint::top());
                                                });
                              }));
        });
    }
    View toast;
    // The deleted panel shows the toast itself, so the overlay leaves it out there; otherwise it
    // would appear twice.
    if (model->toast() && !model->isDeleted()) {
        toast = View(EditorToast({.toast = *model->toast(),
                                  .undo = [editor] { editor->undoDelete(); },
                                  .dismiss = [editor] { editor->dismissToast(); }}))
                    .padding(14);
    }
    return levelGlow(content.overlay(toast, Alignment::bottom()), model->current().difficulty)
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("reservation-editor");
}

View ReservationEditorForm::body() const {
    const auto& p = environment().get<PaletteKey>();
    const auto editor = model;
    ViewList titleGroup;
    titleGroup.append(EditorTitle(model));
    if (auto banner = model->lockBanner()) titleGroup.append(LockBannerView(*banner));
    // Only a notice that is not a clash gets a row here. The row must carry `noticeID`, the target
    // the surrounding scroll view scrolls to.
    if (const auto& notice = model->notice(); notice && !notice->clash) {
        titleGroup.append(View(NoticeRow(notice->message, std::nullopt)).id(std::string(noticeID)));
    }
    const Shape well = Shape::roundedRectangle(12, CornerStyle::continuous);
    View summary = VStack(HorizontalAlignment::leading, 8.0,
                          {Text(model->sentence()).font(Font::body()).foreground(p.sub).fixedSize(false, true),
                           Text(model->headsUpLine())
                               .font(Font::callout())
                               .foreground(p.sub)
                               .accessibilityIdentifier("editor-heads-up")})
                       .padding(12)
                       .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
                       .background(well.fill(p.cardTop.opacity(p.dark ? 0.32 : 0.55)))
                       .overlay(well.strokeBorder(p.divider, 0.5));
    // Without an app the button reads "Cancel" and shows neither status nor level, yet it stays
    // enabled and calls the same `done`. What finishing without an app means is thus left to the
    // model.
    const bool hasApp = !model->current().app.bundleID.empty();
    // Stays an empty view until the model reports the reservation as created; from then on the
    // button is there, but disabled while the model does not allow deletion.
    View deleteButton;
    if (model->isCreated()) {
        deleteButton = View(DeleteReservationButton([editor] { editor->deleteReservation(); }))
                           .disabled(!model->canEdit(Editor::Field::deletion));
    }
    View done = View(LevelButton({.title = hasApp ? "Done" : "Cancel",
                                  .detail = hasApp ? model->statusText() : std::string(),
                                  .level = hasApp ? std::optional(model->current().difficulty) : std::nullopt,
                                  .enabled = true,
                                  .action = [editor] { editor->done(); }}))
                    .accessibilityIdentifier("editor-done");
    return VStack(HorizontalAlignment::leading, 24.0,
                  {VStack(HorizontalAlignment::leading, 12.0, std::move(titleGroup)), WhenSection(model),
                   AppSection(model), DifficultySection(model), summary,
                   HStack(VerticalAlignment::center, 8.0, {deleteButton, done})})
        .frame({.maxWidth = infinity, .alignment = Alignment::leading()});
}

View DeletedPanel::body() const {
    const auto editor = model;
    View toast;
    if (model->toast()) {
        toast = EditorToast({.toast = *model->toast(),
                             .undo = [editor] { editor->undoDelete(); },
                             .dismiss = [editor] { editor->dismissToast(); }});
    }
    // The two spacers centre the toast vertically; without a toast the panel is blank.
    return VStack({Spacer(), toast, Spacer()}).padding(20);
}

namespace {

Shape trashShape(int part) {
    return Shape::custom(
        [part](const Rect& r, const std::vector<double>&) {
            // Coordinates lie on a 24 by 24 grid, scaled by the shorter side and laid out from the
            // top left corner: in a 48 by 36 rectangle s is 1.5, so (10, 11) lands 15 to the right
            // and 16.5 down. Spare width stays on the right, as the drawing is not centred.
            const double s = std::min(r.width, r.height) / 24;
            auto at = [&](double x, double y) { return Point{r.x + x * s, r.y + y * s}; };
            PathData path;
            // The can is left open at the top: its stroke draws no edge there, while a fill closes
            // the path by itself. The lid's line lies 2 units above the opening.
            if (part == 0) {
                path.moveTo(at(5, 8));
                path.lineTo(at(6, 20));
                path.quadTo(at(6, 22), at(8, 22));
                path.lineTo(at(16, 22));
                path.quadTo(at(18, 22), at(18, 20));
                path.lineTo(at(19, 8));
            } else if (part == 1) {
                path.moveTo(at(10, 11));
                path.lineTo(at(10.5, 18));
                path.moveTo(at(14, 11));
                path.lineTo(at(13.5, 18));
            } else {
                // Any part other than 0 and 1 gives the lid, a line from 3 to 21, with the handle
                // standing on it.
                path.moveTo(at(3, 6));
                path.lineTo(at(21, 6));
                path.moveTo(at(9, 6));
                path.lineTo(at(9, 3));
                path.lineTo(at(15, 3));
                path.lineTo(at(15, 6));
            }
            return path;
        },
        {static_cast<double>(part)});
}

}  // namespace

View DeleteReservationButton::body() const {
    const auto& p = environment().get<PaletteKey>();
    auto hover = state<bool>(false);
    // Reduced motion suppresses only the tilt; the circle's tint still appears on hover.
    const bool tilt = *hover && !Motion::reduce();
    const Color ink = p.deleteInk();
    const StrokeStyle round{.lineWidth = 1.8, .lineCap = LineCap::round, .lineJoin = LineJoin::round};
    const StrokeStyle miter{.lineWidth = 1.8, .lineCap = LineCap::round, .lineJoin = LineJoin::miter};
    // The lid is a layer of its own so that it can tilt while the can and its ribs stay put. The
    // pivot (0.125, 0.25) of the 24 point frame is the point (3, 6), the left end of the lid's
    // line, so the lid swings by about 14 degrees as if hinged there.
    View glyph = ZStack({trashShape(0).fill(ink.opacity(0.1)), trashShape(0).stroke(ink, round),
                         trashShape(1).stroke(ink, miter),
                         trashShape(2).stroke(ink, round).rotationEffect(tilt ? -0.244346 : 0, UnitPoint{0.125, 0.25})})
                     .frame({.width = 24, .height = 24})
                     .frame({.width = 52, .height = 52})
                     .background(Shape::circle().fill(p.cardTop).overlay(
                         Shape::circle().fill(ink.opacity(*hover ? 0.1 : 0))))
                     .contentShape(Shape::circle());
    return Button(action, glyph)
        .buttonStyle(PressScale::make(0.94))
        .onHover([hover](bool inside) { hover.set(inside); })
        .animation(Motion::fade(0.25), *hover)
        .accessibilityLabel("Delete reservation")
        .accessibilityIdentifier("editor-delete");
}

}  // namespace tarnhollow::ui
