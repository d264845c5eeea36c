#include "TarnhollowUI/Panels/InterfaceViews.h"

#include "TarnhollowUI/Session/BreakCard.h"
#include "TarnhollowUI/Session/ConfirmCard.h"
#include "TarnhollowUI/Session/HeadsUpCard.h"
#include "TarnhollowUI/Session/SessionMenuView.h"
#include "TarnhollowUI/Session/SummaryCard.h"

namespace tarnhollow::ui {

SurfaceViews interfaceViews(const std::shared_ptr<core::AppFlow>& flow) {
    SurfaceViews views;
    // One line a screen: views[SurfaceID::…] = [flow] { return …View(flow); };
    views[SurfaceID::menu] = [flow] { return SessionMenuView(flow); };
    views[SurfaceID::confirm] = [flow] { return ConfirmCard(flow); };
    views[SurfaceID::breakCard] = [flow] { return BreakCard(flow); };
    views[SurfaceID::summary] = [flow] { return SummaryCard(flow); };
    views[SurfaceID::headsUp] = [flow] { return HeadsUpCard(flow); };
    return views;
}

}  // namespace tarnhollow::ui
