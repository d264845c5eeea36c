// The short message of the schedule's editing flow: a dark capsule with up
// to three lines of white text and one button, Undo when the toast offers
// an undo and an undo action is given, else OK. It keeps no state and no
// timer: its host decides when it goes. Each time it is put on screen it
// asks for the message to be spoken.
#pragma once

#include <functional>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/ReservationEditorModel.h"

namespace tarnhollow::ui {

struct EditorToastInputs {
    core::ReservationEditorModel::Toast toast;
    std::function<void()> undo;  // none: no undo
    std::function<void()> dismiss;
};

struct EditorToast final : platform::views::ComponentWith<EditorToast, EditorToastInputs> {
    using ComponentWith::ComponentWith;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
