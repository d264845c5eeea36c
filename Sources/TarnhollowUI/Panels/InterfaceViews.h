// The views the floating surfaces host, made from the flow: the one place
// where each screen joins the running app. A surface left out here shows the
// empty view of its size (see SurfaceHosts.h).
#pragma once

#include <memory>

#include "TarnhollowCore/Flow/AccountFlow.h"
#include "TarnhollowCore/Flow/AppFlow.h"
#include "TarnhollowUI/Panels/SurfaceHosts.h"

namespace tarnhollow::ui {

// `account`: the account model the account panel draws; none draws the
// sign-in choices with nothing behind them.
SurfaceViews interfaceViews(const std::shared_ptr<core::AppFlow>& flow,
                            const std::shared_ptr<core::AccountFlow>& account = nullptr);

}  // namespace tarnhollow::ui
