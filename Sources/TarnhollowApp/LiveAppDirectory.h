// The apps the user can choose from (always-allowed apps, a reservation's
// app) and the folder of the user's own backdrop picture.
//
// The choice list is the apps installed at the top level of the standard
// application folders ("/Applications", "/System/Applications" and the home
// folder's "Applications"), found once by a scan off the main thread at
// start-up, plus the apps running now, sorted by name (localized, case
// insensitive), without this app. On the simulated desktop the installed
// apps are the desktop's list, placed by their bundle locations. An app found
// in several folders keeps its copy in the earliest.
//
// Pictures are copied in and pruned on the serial queue "tarnhollow.images",
// so a pruning never overtakes an earlier copy.
//
// Main thread only; `installedVersion` and the installed list are observable.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Desktop/Desktop.h"
#include "TarnhollowCore/Observable.h"
#include "TarnhollowCore/Services/Services.h"

namespace tarnhollow::app {

class LiveAppDirectory final : public core::AppDirectory, public core::Observable {
public:
    using Work = std::function<void(std::function<void()>)>;

    struct Options {
        std::shared_ptr<platform::desktop::Desktop> desktop;  // the shared desktop when empty
        Work offload;  // runs the scan away from the main thread; the shared pool when empty
        Work images;   // the picture queue; a serial queue "tarnhollow.images" when empty
        // Where results of off-thread work come back; the main run loop when empty.
        Work toMain;
        std::optional<std::string> ownBundleID;           // the running bundle's when empty
        std::optional<std::filesystem::path> homeFolder;  // the user's when empty
        // Where pictures are kept; <application support>/<app folder> when
        // empty. Set to an empty path for a system that gives none.
        std::optional<std::filesystem::path> imageFolder;
        std::function<void(const std::string&)> log;  // the app's log when empty
    };

    LiveAppDirectory() : LiveAppDirectory(Options{}) {}
    explicit LiveAppDirectory(Options options);
    ~LiveAppDirectory() override;

    std::vector<core::AllowedApp> apps() override;
    std::int64_t installedVersion() const override;
    core::Task<std::optional<std::string>> importImage(std::filesystem::path file) override;
    void keepOnlyImage(const std::string& path) override;

    // The installed apps as found so far (before the scan ends: none).
    const std::vector<core::AllowedApp>& installed() const;

    // The scan's rule over the desktop's installed apps: top level of the
    // three folders only, the first folder's copy of an identifier kept, the
    // name without a trailing ".app".
    static std::vector<core::AllowedApp> scan(const std::vector<platform::desktop::InstalledApp>& installed,
                                              const std::filesystem::path& homeFolder);
    // Localized, case-insensitive order of names.
    static bool before(const core::AllowedApp& a, const core::AllowedApp& b);

private:
    struct SortedCache {
        std::int64_t version = 0;
        std::vector<core::AllowedApp> list;
    };
    const SortedCache& sortedInstalled();
    void finishScan(std::vector<core::AllowedApp> found);

    Options options_;
    std::vector<core::AllowedApp> installed_;
    std::int64_t installedVersion_ = 0;
    std::optional<SortedCache> sortedCache_;
    // Lets the scan's result find the directory only while it lives.
    std::shared_ptr<LiveAppDirectory*> life_;
};

}  // namespace tarnhollow::app
