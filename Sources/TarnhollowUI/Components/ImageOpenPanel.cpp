/*
 * Opens the desktop's image panel and links its later end event to the caller's callback through a
 * shared panel number.
 */
#include "TarnhollowUI/Components/ImageOpenPanel.h"

#include <memory>

#include "Platform/Desktop/Desktop.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/System/Folders.h"
#include "TarnhollowUI/Panels/UILog.h"

namespace tarnhollow::ui {

namespace desktop = platform::desktop;

void openImagePanel(ImageChosen chosen) {
    auto shared = desktop::sharedDesktop();
    if (!shared) return;
    // Listening before asking, so that no answer can pass unheard; the
    // subscription ends with the answer.
    auto listening = std::make_shared<desktop::Subscription>();
    // Zero means no panel is awaited, both before the number is known and after the answer, so a
    // second end event does nothing.
    auto panel = std::make_shared<std::uint64_t>(0);
    *listening = shared->subscribeEvents([listening, panel, chosen](const desktop::DesktopEvent& event) {
        if (event.type != desktop::EventType::openPanelEnded || *panel == 0 || event.menu != *panel) return;
        *panel = 0;
        // Posted so that the subscription is not cancelled from within its own handler; the
        // capture keeps it alive until then.
        platform::dispatch::RunLoop::main().post([listening] { listening->cancel(); });
        if (!event.identifier.empty() && chosen) chosen(std::filesystem::path(event.identifier));
    });
    auto opened =
        shared->beginOpenPanel({.allowedTypes = {"image"}, .home = platform::system::homeFolder().string()});
    // A refused panel has no answer to wait for, so the subscription is ended here.
    if (!opened) {
        uiLog().error("the open panel was refused: " + opened.error().message);
        listening->cancel();
        return;
    }
    *panel = *opened;
}

}  // namespace tarnhollow::ui
