// The app's modal alert, as the platform draws one: the app's icon, a bold
// title, an informative text and one default button, on a window centred
// across the primary display a little above its middle, in front of every
// other app's windows. It is used before the rest of the interface exists
// (a copy of the app started from where it must not run), so it needs
// nothing but the desktop.
//
// `runModalAlert` shows it and runs the main loop until the button is
// pressed (a click, Return, or a press through accessibility) or something
// else stops the loop (a quit asked from outside). The window is gone when
// it returns. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Platform/Desktop/Desktop.h"
#include "Platform/Views/View.h"

namespace tarnhollow::ui {

struct AlertInputs {
    std::string title;
    std::string text;
    std::string button;
    std::function<void()> action;
};

// The alert's face. Identifiers: "alert-title", "alert-text", "alert-button".
struct AlertView final : platform::views::ComponentWith<AlertView, AlertInputs> {
    using ComponentWith::ComponentWith;
    platform::views::View body() const override;
};

// The name the alert's window publishes its elements under.
inline constexpr const char* alertWindowIdentifier = "alert";

void runModalAlert(std::shared_ptr<platform::desktop::Desktop> desktop, const std::string& title,
                   const std::string& text, const std::string& button);

class SurfaceWindow;
// Puts a window where the platform puts an alert with no window to sit on:
// centred across the primary display, its top a third of the free height
// down, at the level of modal panels.
void placeAsAlert(SurfaceWindow& window, platform::desktop::Desktop& desktop);

}  // namespace tarnhollow::ui
