#include "TarnhollowUI/Panels/InterfaceViews.h"

#include "TarnhollowUI/Tour/TourCallout.h"
#include "TarnhollowUI/Tour/TourDemo.h"
#include "TarnhollowUI/Tour/TourScrim.h"
#include "TarnhollowUI/Session/BreakCard.h"
#include "TarnhollowUI/Session/ConfirmCard.h"
#include "TarnhollowUI/Session/HeadsUpCard.h"
#include "TarnhollowUI/Session/SessionMenuView.h"
#include "TarnhollowUI/Session/SummaryCard.h"
#include "TarnhollowUI/Sheet/HoverPreviewView.h"
#include "TarnhollowUI/Sheet/PermissionViews.h"
#include "TarnhollowUI/Sheet/StartSheetView.h"
#include "TarnhollowUI/Sheet/TabPanelView.h"

namespace tarnhollow::ui {

namespace views = platform::views;

SurfaceViews interfaceViews(const std::shared_ptr<core::AppFlow>& flow) {
    SurfaceViews views;
    // One line a screen: views[SurfaceID::…] = [flow] { return …View(flow); };
    views[SurfaceID::tourScrim] = [flow] { return views::View(TourScrim(flow, {})); };
    views[SurfaceID::tourCallout] = [flow] { return views::View(TourCallout(flow)); };
    views[SurfaceID::tourDemo] = [flow] { return views::View(TourDemo(flow, {})); };
    views[SurfaceID::menu] = [flow] { return SessionMenuView(flow); };
    views[SurfaceID::confirm] = [flow] { return ConfirmCard(flow); };
    views[SurfaceID::breakCard] = [flow] { return BreakCard(flow); };
    views[SurfaceID::summary] = [flow] { return SummaryCard(flow); };
    views[SurfaceID::headsUp] = [flow] { return HeadsUpCard(flow); };
    views[SurfaceID::sheet] = [flow] { return views::View(StartSheetView(flow, nullptr)); };
    views[SurfaceID::tabs] = [flow] { return views::View(TabPanelView(flow, nullptr)); };
    views[SurfaceID::permission] = [flow] { return views::View(PermissionView(flow)); };
    views[SurfaceID::preflight] = [flow] { return views::View(PreflightView(flow)); };
    views[SurfaceID::hover] = [flow] {
        return views::View(HoverPreviewHost(flow, [](const HoverPreview& preview) {
            return views::View(HoverPreviewView(preview));
        }));
    };
    return views;
}

}  // namespace tarnhollow::ui
