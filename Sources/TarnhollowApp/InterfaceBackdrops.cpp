#include "TarnhollowApp/InterfaceBackdrops.h"

#include "TarnhollowUI/Backdrops/SessionBackdrop.h"
#include "TarnhollowUI/Backdrops/Wallpaper.h"

namespace tarnhollow::app {

namespace {

class InterfaceBackdropHost final : public BackdropHost {
public:
    InterfaceBackdropHost(std::shared_ptr<core::SessionScreen> screen,
                          std::shared_ptr<platform::desktop::Desktop> desktop)
        : host_(std::move(screen), desktop, wallpaperFrom(desktop)) {}

    void attach(engine::WindowNumber window) override { host_.attach(window); }
    void update(const DisplayContext& context) override {
        host_.update(ui::DisplayContext{.size = {context.size.width, context.size.height},
                                        .isPrimary = context.isPrimary,
                                        .isCovered = context.isCovered,
                                        .targetFrames = context.targetFrames,
                                        .targetAnywhere = context.targetAnywhere});
    }

private:
    // The desktop picture of the display the backdrop is on; the host holds
    // the desktop as long as it asks.
    static ui::SessionBackdropHost::WallpaperFor wallpaperFrom(const std::shared_ptr<platform::desktop::Desktop>& desktop) {
        if (!desktop) return {};
        return [raw = desktop.get()](const platform::desktop::Display& display) {
            return ui::wallpaperOf(*raw, display.id);
        };
    }

    ui::SessionBackdropHost host_;
};

}  // namespace

BackdropHostMaker interfaceBackdrops(std::shared_ptr<platform::desktop::Desktop> desktop) {
    return [desktop](std::shared_ptr<core::SessionScreen> screen) -> std::shared_ptr<BackdropHost> {
        auto shown = desktop ? desktop : platform::desktop::sharedDesktop();
        return std::make_shared<InterfaceBackdropHost>(std::move(screen), std::move(shown));
    };
}

}  // namespace tarnhollow::app
