#include "TarnhollowUI/Panels/InterfaceViews.h"

namespace tarnhollow::ui {

SurfaceViews interfaceViews(const std::shared_ptr<core::AppFlow>& flow) {
    SurfaceViews views;
    // One line a screen: views[SurfaceID::…] = [flow] { return …View(flow); };
    (void)flow;
    return views;
}

}  // namespace tarnhollow::ui
