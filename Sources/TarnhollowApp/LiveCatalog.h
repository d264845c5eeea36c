// What is open now, for the start sheet and the focus-now page: the regular
// apps that have windows, and every running browser with its windows and
// tabs as far as its permission allows. Apps come from the desktop's
// workspace in the order of their front-most window; browsers in the order of
// the engine's browser table. A browser's windows are read off the main
// thread through the reader the app gives (3 seconds at most each), all
// browsers at once; a browser that cannot be read is listed as unreadable,
// or as denied when its automation was refused.
//
// Also the saved-page form of one tab, reading a Firefox tab's hidden
// address first.
//
// Main thread only.
#pragma once

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Desktop/Desktop.h"
#include "TarnhollowApp/EngineLauncher.h"
#include "TarnhollowCore/Services/Services.h"
#include "TarnhollowEngine/Browsers/BrowserCatalog.h"
#include "TarnhollowEngine/Foundation/EngineTypes.h"

namespace tarnhollow::app {

class LiveCatalog final : public core::CatalogService {
public:
    struct ReadFailure {
        std::string description;
        bool notAllowed = false;  // the browser refused automation
    };
    // Lists a browser's windows with their tabs (the catalogue fills in the
    // browser and process of each window). Blocks its thread, at most
    // `timeout` seconds.
    using WindowsRead = std::expected<std::vector<core::WindowItem>, ReadFailure>;
    using WindowsReader =
        std::function<WindowsRead(const engine::BrowserApp& browser, std::int32_t pid, double timeout)>;

    struct Options {
        std::shared_ptr<platform::desktop::Desktop> desktop;  // the shared desktop when empty
        WindowsReader readWindows;                            // the engine's browser catalogue when empty
        EngineLauncher::AddressReader readAddresses;          // Firefox's hidden tab addresses
        std::function<core::BrowserAccess(const std::string& bundleID)> access;  // LivePermissions when empty
        std::function<bool(std::int32_t pid)> isAutomation;  // by the process's launch arguments when empty
        EngineLauncher::Offload offload;                     // the shared pool when empty
        std::function<void(const std::string&)> log;         // the app's log when empty
    };

    LiveCatalog() : LiveCatalog(Options{}) {}
    explicit LiveCatalog(Options options);

    core::Task<core::Catalog> load() override;
    core::Task<std::expected<core::SavedPage, core::LaunchError>> resolvePage(core::WindowItem window,
                                                                              core::TabItem tab) override;

    // The engine's browser catalogue, read and put in the catalogue's terms.
    static WindowsRead readBrowserWindows(const engine::BrowserApp& browser, std::int32_t pid, double timeout);
    static WindowsRead listed(
        const std::expected<std::vector<engine::BrowserWindowInfo>, engine::BrowserCatalogError>& read);

    // Never listed: the system's own shell apps.
    static const std::set<std::string>& excluded();

    // The window list's digest: owners front-most first, counted windows
    // per owner (each window once, on screen or not) and each owner's first
    // titled window.
    struct Windows {
        std::vector<std::int32_t> order;
        std::map<std::int32_t, std::int64_t> count;
        std::map<std::int32_t, std::string> title;
    };
    static Windows digest(const std::vector<platform::desktop::WindowInfo>& onScreen,
                          const std::vector<platform::desktop::WindowInfo>& all);

private:
    // A granted browser's listing with what was read of it.
    void settle(core::BrowserListing& listing, const engine::BrowserApp& browser,
                const std::expected<std::vector<core::WindowItem>, ReadFailure>& read);

    Options options_;
};

}  // namespace tarnhollow::app
