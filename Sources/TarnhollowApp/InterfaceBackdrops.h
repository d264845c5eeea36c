// The engine's backdrop windows shown with the interface's backdrop views:
// each new backdrop window gets a `ui::SessionBackdropHost` over the
// session's screen model, drawn into that window on the desktop.
//
// Main thread only.
#pragma once

#include <memory>

#include "Platform/Desktop/Desktop.h"
#include "TarnhollowApp/SessionIslands.h"

namespace tarnhollow::app {

// The maker the launcher takes; the shared desktop when none is given.
BackdropHostMaker interfaceBackdrops(std::shared_ptr<platform::desktop::Desktop> desktop = nullptr);

}  // namespace tarnhollow::app
