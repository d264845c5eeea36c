#include "TarnhollowApp/InterfaceIslands.h"

#include <unistd.h>

#include "Platform/Accessibility/Accessibility.h"
#include "TarnhollowApp/ContentTop.h"
#include "TarnhollowUI/Islands/SessionIslands.h"

namespace tarnhollow::app {

namespace {

class InterfaceIslands final : public SessionIslands {
public:
    explicit InterfaceIslands(std::shared_ptr<ui::SessionIslands> islands) : islands_(std::move(islands)) {}
    ~InterfaceIslands() override { islands_->close(); }

    void update(const std::vector<IslandWindow>& windows) override {
        std::vector<ui::IslandWindow> shown;
        shown.reserve(windows.size());
        for (const auto& window : windows) shown.push_back(interfaceIslandWindow(window));
        islands_->update(shown);
    }
    void sentBack(const std::string& url, const std::string& tabWindowID) override {
        islands_->sentBack(url, tabWindowID);
    }
    void close() override { islands_->close(); }

private:
    std::shared_ptr<ui::SessionIslands> islands_;
};

}  // namespace

ui::IslandWindow interfaceIslandWindow(const IslandWindow& window) {
    ui::IslandBrowser browser = ui::IslandBrowser::chromium;
    switch (window.browser) {
        case IslandBrowser::chromium: browser = ui::IslandBrowser::chromium; break;
        case IslandBrowser::safari: browser = ui::IslandBrowser::safari; break;
        case IslandBrowser::firefox: browser = ui::IslandBrowser::firefox; break;
    }
    return ui::IslandWindow{.id = window.id,
                            .pid = window.pid,
                            .browser = browser,
                            .windowNumber = window.windowNumber,
                            .tabs = window.tabs,
                            .front = window.front};
}

IslandsMaker interfaceIslands(std::shared_ptr<platform::desktop::Desktop> desktop, ui::ContentTopReader reader) {
    return [desktop, reader](std::shared_ptr<core::SessionScreen> screen, std::int64_t minutes, std::string level,
                             SessionIslands::OnShow onShow) -> std::shared_ptr<SessionIslands> {
        auto shown = desktop ? desktop : platform::desktop::sharedDesktop();
        ui::SessionIslands::Options options;
        options.environment.desktop = shown;
        options.environment.readContentTop = reader ? reader : content_top::reader(shown);
        options.environment.ownPID = static_cast<std::int32_t>(::getpid());
        options.trusted = [shown] { return platform::accessibility::isProcessTrusted(shown); };
        auto islands = ui::SessionIslands::make(std::move(options), std::move(screen), minutes, std::move(level),
                                                std::move(onShow));
        return std::make_shared<InterfaceIslands>(std::move(islands));
    };
}

}  // namespace tarnhollow::app
