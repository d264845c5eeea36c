#include "TarnhollowUI/Panels/InterfaceViews.h"

#include "TarnhollowUI/Settings/FullScreenPreview.h"
#include "TarnhollowUI/Settings/PrivacyViews.h"
#include "TarnhollowUI/Tour/TourCallout.h"
#include "TarnhollowUI/Tour/TourDemo.h"
#include "TarnhollowUI/Tour/TourScrim.h"
#include "TarnhollowUI/Session/BreakCard.h"
#include "TarnhollowUI/Session/ConfirmCard.h"
#include "TarnhollowUI/Session/HeadsUpCard.h"
#include "TarnhollowUI/Session/SessionMenuView.h"
#include "TarnhollowUI/Session/SummaryCard.h"

namespace tarnhollow::ui {

namespace views = platform::views;

SurfaceViews interfaceViews(const std::shared_ptr<core::AppFlow>& flow) {
    SurfaceViews views;
    // One line a screen: views[SurfaceID::…] = [flow] { return …View(flow); };
    views[SurfaceID::tourScrim] = [flow] {
        return views::View(TourScrim(flow, [flow](bool inTour) { return views::View(ConsentCard(flow, inTour)); }));
    };
    views[SurfaceID::tourCallout] = [flow] { return views::View(TourCallout(flow)); };
    views[SurfaceID::tourDemo] = [flow] { return views::View(TourDemo(flow, {})); };
    views[SurfaceID::menu] = [flow] { return SessionMenuView(flow); };
    views[SurfaceID::confirm] = [flow] { return ConfirmCard(flow); };
    views[SurfaceID::breakCard] = [flow] { return BreakCard(flow); };
    views[SurfaceID::summary] = [flow] { return SummaryCard(flow); };
    views[SurfaceID::headsUp] = [flow] { return HeadsUpCard(flow); };
    views[SurfaceID::fullScreen] = [flow] { return FullScreenPreview(flow); };
    return views;
}

}  // namespace tarnhollow::ui
