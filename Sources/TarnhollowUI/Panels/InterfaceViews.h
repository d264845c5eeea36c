// The views the floating surfaces host, made from the flow: the one place
// where each screen joins the running app. A surface left out here shows the
// empty view of its size (see SurfaceHosts.h).
#pragma once

#include <memory>

#include "TarnhollowCore/Flow/AppFlow.h"
#include "TarnhollowUI/Panels/SurfaceHosts.h"

namespace tarnhollow::ui {

SurfaceViews interfaceViews(const std::shared_ptr<core::AppFlow>& flow);

}  // namespace tarnhollow::ui
