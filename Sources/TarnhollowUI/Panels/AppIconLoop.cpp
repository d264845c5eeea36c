/*
 * Ties the chosen icon style to the applier through an observation loop. The general form takes
 * any source of a style, and the other form feeds it from the flow's preferences.
 */
#include "TarnhollowUI/Panels/AppIconLoop.h"

namespace tarnhollow::ui {

std::shared_ptr<ObservationLoop> startAppIconLoop(std::function<std::optional<core::AppIconStyle>()> chosen,
                                                  std::shared_ptr<AppIconApplier> applier) {
    return ObservationLoop::start([chosen = std::move(chosen), applier = std::move(applier)] {
        // The style is read inside the loop's work, which is what makes a later change of it
        // trigger another run. Nothing is compared here: each run that gets a style passes it on.
        if (auto style = chosen()) applier->apply(*style);
    });
}

std::shared_ptr<ObservationLoop> startAppIconLoop(std::weak_ptr<core::AppFlow> flow,
                                                  std::shared_ptr<AppIconApplier> applier) {
    return startAppIconLoop(
        [flow = std::move(flow)]() -> std::optional<core::AppIconStyle> {
            auto strong = flow.lock();
            if (!strong) return std::nullopt;
            return strong->preferences().appIcon;
        },
        std::move(applier));
}

}  // namespace tarnhollow::ui
