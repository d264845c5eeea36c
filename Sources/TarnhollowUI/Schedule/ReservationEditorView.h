// The schedule page's side panel while a reservation is edited or created:
// the editor form in a scroll view (title group, when, apps, difficulty, a
// summary well and the row with delete and Done), the editor's toast at its
// bottom, and the glow of the reservation's difficulty behind it. A message
// notice scrolls into view when it appears. Once the reservation was
// deleted here the panel shows only the toast that can bring it back.
#pragma once

#include <functional>
#include <memory>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/ReservationEditorModel.h"

namespace tarnhollow::ui {

struct ReservationEditorView final : platform::views::ComponentOf<ReservationEditorView> {
    explicit ReservationEditorView(std::shared_ptr<core::ReservationEditorModel> model) : model(std::move(model)) {}
    std::shared_ptr<core::ReservationEditorModel> model;
    platform::views::View body() const override;
};

struct ReservationEditorForm final : platform::views::ComponentOf<ReservationEditorForm> {
    explicit ReservationEditorForm(std::shared_ptr<core::ReservationEditorModel> model) : model(std::move(model)) {}
    std::shared_ptr<core::ReservationEditorModel> model;
    static constexpr const char* noticeID = "editor-notice";
    platform::views::View body() const override;
};

struct DeletedPanel final : platform::views::ComponentOf<DeletedPanel> {
    explicit DeletedPanel(std::shared_ptr<core::ReservationEditorModel> model) : model(std::move(model)) {}
    std::shared_ptr<core::ReservationEditorModel> model;
    platform::views::View body() const override;
};

struct DeleteReservationButton final : platform::views::ComponentOf<DeleteReservationButton> {
    explicit DeleteReservationButton(std::function<void()> action) : action(std::move(action)) {}
    std::function<void()> action;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
