/*
 * Installs the hooks through which the rest of the engine gets its live browser parts. Each hook
 * shares one way of finding the desktop and calls it only when a driver, a reader or a set of
 * guards is wanted, so installing them needs no desktop yet.
 */
#include "TarnhollowEngine/Guard/LiveBrowsers.h"

#include "TarnhollowEngine/Browsers/ChromeDriver.h"
#include "TarnhollowEngine/Browsers/FirefoxDriver.h"
#include "TarnhollowEngine/Guard/BrowserGuard.h"
#include "TarnhollowEngine/Session/SessionEngine.h"

namespace tarnhollow::engine {

void useLiveBrowsers(std::shared_ptr<platform::desktop::Desktop> desktop) {
    auto resolve = [desktop] { return desktop ? desktop : platform::desktop::sharedDesktop(); };
    // Starts from the drivers already registered, so any entry not replaced below stays as it was.
    BrowserDrivers drivers = browserDrivers();
    drivers.chrome = [resolve](Pid pid, double timeout) -> std::unique_ptr<ChromeDriving> {
        return ChromeDriver::make(pid, timeout, resolve());
    };
    drivers.readFirefox = [resolve](Pid pid) {
        return firefox_reader::live(pid, FirefoxRegistry::shared(), FirefoxAccess{resolve(), {}});
    };
    drivers.firefox = [resolve](Pid pid) -> std::unique_ptr<FirefoxDriving> {
        return std::make_unique<FirefoxDriver>(pid, FirefoxRegistry::shared(), FirefoxAccess{resolve(), {}});
    };
    setBrowserDrivers(std::move(drivers));
    SessionEnvironment::setDefaultBrowserGuards(
        [resolve](const BrowserApp& browser, bool dryRun, std::optional<Pid> fixedPID) {
            return liveBrowserGuards(resolve())(browser, dryRun, fixedPID);
        });
}

}  // namespace tarnhollow::engine
