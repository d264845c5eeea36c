// The loop that keeps the running app's icon on the chosen style: applied
// once when the interface is built, then again only when the chosen style
// differs from the one applied last.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "TarnhollowCore/Domain/Preferences.h"
#include "TarnhollowCore/Flow/AppFlow.h"
#include "TarnhollowUI/Components/BrandImages.h"
#include "TarnhollowUI/Panels/ObservationLoop.h"

namespace tarnhollow::ui {

// Applies `chosen()` through `applier` at once and after every change of
// what `chosen` read; nothing while it gives no style.
std::shared_ptr<ObservationLoop> startAppIconLoop(std::function<std::optional<core::AppIconStyle>()> chosen,
                                                  std::shared_ptr<AppIconApplier> applier);

// The same over the flow's preferences, holding the flow weakly: once the
// flow is gone the loop does nothing.
std::shared_ptr<ObservationLoop> startAppIconLoop(std::weak_ptr<core::AppFlow> flow,
                                                  std::shared_ptr<AppIconApplier> applier);

}  // namespace tarnhollow::ui
