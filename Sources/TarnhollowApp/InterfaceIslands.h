// The session's islands shown with the interface's island panels: the
// launcher's maker gives each session a `ui::SessionIslands` over the
// shared desktop, reading content tops through Accessibility on the
// islands' own queue, and trusting the desktop's answer on Accessibility.
//
// Main thread only.
#pragma once

#include <memory>

#include "Platform/Desktop/Desktop.h"
#include "TarnhollowApp/SessionIslands.h"
#include "TarnhollowUI/Islands/IslandController.h"

namespace tarnhollow::app {

// The island window as the interface takes it.
ui::IslandWindow interfaceIslandWindow(const IslandWindow& window);

// The maker the launcher takes; the shared desktop when none is given. A
// reader may stand in for the accessibility walk (tests).
IslandsMaker interfaceIslands(std::shared_ptr<platform::desktop::Desktop> desktop = nullptr,
                              ui::ContentTopReader reader = nullptr);

}  // namespace tarnhollow::app
