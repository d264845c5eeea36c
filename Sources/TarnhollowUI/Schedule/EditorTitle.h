// The reservation editor's title group: the name as a large editable title
// (typing changes only the field; Return or leaving the field commits it,
// a blank field shows the name made of the apps), a pencil that puts the
// keyboard into it, and the day and times under it; the banner shown
// while the reservation is about to start or runs; and the warning row of
// a dot, a text and an optional action button.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/ReservationEditorModel.h"

namespace tarnhollow::ui {

struct EditorTitle final : platform::views::ComponentOf<EditorTitle> {
    explicit EditorTitle(std::shared_ptr<core::ReservationEditorModel> model) : model(std::move(model)) {}
    std::shared_ptr<core::ReservationEditorModel> model;
    platform::views::View body() const override;
};

struct LockBannerView final : platform::views::ComponentOf<LockBannerView> {
    explicit LockBannerView(core::ReservationEditorModel::LockBanner banner) : banner(std::move(banner)) {}
    core::ReservationEditorModel::LockBanner banner;
    platform::views::View body() const override;
};

struct NoticeAction {
    std::string title;
    std::function<void()> run;
};

struct NoticeRow final : platform::views::ComponentOf<NoticeRow> {
    // Every notice row reads as "editor-notice" to accessibility; the form's
    // message row is told apart by its view identity, the scroll target.
    NoticeRow(std::string text, std::optional<NoticeAction> action)
        : text(std::move(text)), action(std::move(action)) {}
    std::string text;
    std::optional<NoticeAction> action;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
