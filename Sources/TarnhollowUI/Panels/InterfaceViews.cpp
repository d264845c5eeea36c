#include "TarnhollowUI/Panels/InterfaceViews.h"

#include "TarnhollowUI/Tour/TourCallout.h"
#include "TarnhollowUI/Tour/TourDemo.h"
#include "TarnhollowUI/Tour/TourScrim.h"

namespace tarnhollow::ui {

namespace views = platform::views;

SurfaceViews interfaceViews(const std::shared_ptr<core::AppFlow>& flow) {
    SurfaceViews views;
    // One line a screen: views[SurfaceID::…] = [flow] { return …View(flow); };
    views[SurfaceID::tourScrim] = [flow] { return views::View(TourScrim(flow, {})); };
    views[SurfaceID::tourCallout] = [flow] { return views::View(TourCallout(flow)); };
    views[SurfaceID::tourDemo] = [flow] { return views::View(TourDemo(flow, {})); };
    return views;
}

}  // namespace tarnhollow::ui
