/*
 * Builds the adapters and joins them into one services record. Local pointers hold the adapters
 * while the record is put together, and the launcher and updater end up both in the record and
 * beside it, as the same objects. The bundle path and the quit function are copied into what needs
 * them later, so both the updater and the previews can bring the app back after a quit.
 */
#include "TarnhollowApp/LiveServices.h"

#include "Platform/Desktop/Desktop.h"
#include "TarnhollowApp/CrashReports.h"
#include "TarnhollowApp/InterfaceBackdrops.h"
#include "TarnhollowApp/InterfaceIslands.h"
#include "TarnhollowApp/LiveAppDirectory.h"
#include "TarnhollowApp/LiveFeedback.h"
#include "TarnhollowApp/LivePermissions.h"
#include "TarnhollowApp/LivePreflight.h"
#include "TarnhollowApp/LivePreviews.h"
#include "TarnhollowApp/LiveReservationApps.h"
#include "TarnhollowApp/LiveTelemetry.h"
#include "TarnhollowApp/PreferencesFile.h"
#include "TarnhollowApp/TestClock.h"
#include "TarnhollowCore/Services/Scheduler.h"
#include "TarnhollowEngine/Browsers/FirefoxDriver.h"
#include "TarnhollowEngine/Browsers/FirefoxReader.h"
#include "TarnhollowEngine/Foundation/AppInstances.h"

namespace tarnhollow::app {

// The returned function captures nothing, so the launcher and the catalogue can each hold one of
// their own. A failed reading is reduced to its description, the only part a caller gets.
EngineLauncher::AddressReader LiveServices::firefoxAddressReader() {
    return
        [](std::int32_t pid, const std::string& windowID,
           const std::vector<std::string>& tabIDs) -> std::expected<std::map<std::string, std::string>, std::string> {
            engine::FirefoxAccess access{platform::desktop::sharedDesktop(), {}};
            auto read =
                engine::firefox_tabs::addresses(pid, windowID, tabIDs, engine::FirefoxRegistry::shared(), access);
            if (!read) return std::unexpected(read.error().description);
            return std::move(*read);
        };
}

LiveServices LiveServices::make(const Bundle& bundle, Options options) {
    const std::string bundlePath = bundle.path().string();
    auto terminate = options.terminate;
    // Captures copies, because the updater keeps it long after the arguments of make are gone. The
    // reopening is arranged before the quit; with an empty terminate it is arranged and no quit is
    // asked for.
    auto relaunch = [bundlePath, terminate] {
        engine::AppInstances::reopenAfterQuit(bundlePath);
        if (terminate) terminate();
    };

    // In the order the adapters depend on nothing but the bundle.
    auto launcher = EngineLauncher::make(EngineLauncher::Options{
        .readAddresses = firefoxAddressReader(),
        .islands = interfaceIslands(),
        .backdrops = interfaceBackdrops(),
        .relaunchPath = bundlePath,
    });
    std::shared_ptr<core::FeedbackService> feedback = LiveFeedback::make(bundle);
    LiveUpdates::Options updateOptions;
    updateOptions.relaunch = relaunch;
    auto updates = LiveUpdates::make(bundle, std::move(updateOptions));

    LiveCatalog::Options catalogOptions;
    // Browsers' windows: the engine's browser catalogue, the catalogue's default.
    catalogOptions.readAddresses = firefoxAddressReader();
    auto catalog = std::make_shared<LiveCatalog>(std::move(catalogOptions));
    auto permissions = std::make_shared<LivePermissions>();
    auto preflight = std::make_shared<LivePreflight>();
    // On Linux this link names the file of the running program, so by default the login item opens
    // the binary that runs now.
    const std::filesystem::path executable =
        options.executable.value_or(std::filesystem::read_symlink("/proc/self/exe"));
    auto loginItem = std::make_shared<AutostartLoginItem>(executable, AutostartLoginItem::defaultEntry());
    auto store = std::make_shared<PreferencesFile>(PreferencesFile::defaultPath());
    auto apps = std::make_shared<LiveAppDirectory>();
    auto testClock = TestClock::shared();
    // A test clock replaces the scheduler that times the core's work. The wall clock handed to the
    // services below is asked for in the same way in both cases.
    auto scheduler = testClock ? testClock->scheduler() : std::make_shared<core::MainScheduler>();
    // The options not named here take the adapter's own defaults. An empty terminate is replaced
    // there too, unlike in the relaunch function above.
    auto previews =
        std::make_shared<LivePreviews>(LivePreviews::Options{.terminate = terminate, .bundlePath = bundlePath});
    auto diagnostics = std::make_shared<LiveDiagnostics>(bundle);
    // The account client's place: made with its panel model and port.
    AccountServices account = AccountServices::make(bundle);
    auto reservationApps = std::make_shared<LiveReservationApps>();
    auto telemetry = std::make_shared<LiveTelemetry>(bundle);

    // The arguments go by position, so their order has to follow the constructor's. Feedback, the
    // account client and the updates may be empty pointers here.
    core::Services services(catalog, permissions, preflight, launcher, loginItem, store, apps, scheduler,
                            core::WallClock::system(), previews, diagnostics, feedback, account.client, updates,
                            reservationApps, telemetry);
    // The launcher, updates and account are moved only now, after the services record has been
    // built from them.
    return LiveServices{std::move(services), std::move(launcher), std::move(updates), std::move(account)};
}

}  // namespace tarnhollow::app
