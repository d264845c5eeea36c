// The reservation editor's apps and difficulty.
//
// `AppSection`: the reservation's apps as chips (a remove control each
// while there are two or more), each browser as a scope pill whose picker
// of tabs and pages opens below it (one at a time), the apps also allowed
// during the session, and an inline picker (a search field, a hint line
// and a grid of app tiles) behind "Add or remove". Which browser's picker
// is open is the section's own state; everything else is the model's.
//
// `DifficultySection`: the four-stop slider bound to the reservation's
// difficulty (only raised while the reservation is about to start, off
// while it runs) and, when other reservations differ, a button that gives
// them all this difficulty.
#pragma once

#include <memory>
#include <vector>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/ReservationEditorModel.h"

namespace tarnhollow::ui {

struct AppSection final : platform::views::ComponentOf<AppSection> {
    explicit AppSection(std::shared_ptr<core::ReservationEditorModel> model) : model(std::move(model)) {}
    std::shared_ptr<core::ReservationEditorModel> model;
    // The chosen pages a scope picker lists: those no open tab stands for.
    static std::vector<core::SavedPage> pagesNotOpen(const core::ReservationEditorModel& model);
    platform::views::View body() const override;
};

struct DifficultySection final : platform::views::ComponentOf<DifficultySection> {
    explicit DifficultySection(std::shared_ptr<core::ReservationEditorModel> model) : model(std::move(model)) {}
    std::shared_ptr<core::ReservationEditorModel> model;
    // The lowest level the slider accepts: the saved one while frozen.
    static core::ExitMode floor(const core::ReservationEditorModel& model);
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
