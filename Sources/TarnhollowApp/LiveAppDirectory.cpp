/*
 * Joins the installed apps, found by one background scan, with the apps running at the moment of
 * the call into one sorted choice list, and hands work on the user's picture to a queue. The
 * constructor fills the empty options and starts the scan; its result comes back through `toMain`
 * to `finishScan`, which stores the list and raises the version. `sortedInstalled` keeps its
 * filtered and sorted copy for as long as that version stands, and `apps` merges the running apps
 * into it on each call.
 */
#include "TarnhollowApp/LiveAppDirectory.h"

#include <algorithm>
#include <map>
#include <set>

#include "Platform/Dispatch/Queue.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Dispatch/Task.h"
#include "Platform/Foundation/NameOrder.h"
#include "Platform/System/Folders.h"
#include "TarnhollowApp/Bundle.h"
#include "TarnhollowEngine/Foundation/Log.h"
#include "TarnhollowUI/Backdrops/BackdropImages.h"

namespace tarnhollow::app {

namespace desktop = platform::desktop;
namespace dispatch = platform::dispatch;
namespace fs = std::filesystem;
using core::AllowedApp;

// The options are filled before the scan is started, because the scan's closure copies them and
// the other methods dereference them without a check. `life_` is the one lasting owner of the
// pointer to this object; the closures hold it weakly, so it expires with the directory.
LiveAppDirectory::LiveAppDirectory(Options options)
    : options_(std::move(options)), life_(std::make_shared<LiveAppDirectory*>(this)) {
    if (!options_.desktop) options_.desktop = desktop::sharedDesktop();
    if (!options_.offload) {
        options_.offload = [](std::function<void()> work) { dispatch::globalPool().async(std::move(work)); };
    }
    if (!options_.images) {
        // The closure owns the queue, so the queue lives as long as some copy of this function
        // does.
        options_.images = [queue = std::make_shared<dispatch::SerialQueue>("tarnhollow.images")](
                              std::function<void()> work) { queue->async(std::move(work)); };
    }
    if (!options_.toMain) {
        options_.toMain = [](std::function<void()> work) { dispatch::RunLoop::main().post(std::move(work)); };
    }
    if (!options_.ownBundleID) {
        options_.ownBundleID = Bundle::main().string("CFBundleIdentifier").value_or("io.velmorra.tarnhollow");
    }
    if (!options_.homeFolder) options_.homeFolder = platform::system::homeFolder();
    // An empty root has to stay an empty path: joining the folder name to it would give a relative
    // path, and the picture methods recognise a missing folder by its being empty.
    if (!options_.imageFolder) {
        const fs::path root = platform::system::applicationSupportRoot();
        options_.imageFolder = root.empty() ? fs::path() : root / engine::AppFolder::name();
    }
    if (!options_.log) options_.log = [](const std::string& line) { engine::log(line); };

    // One scan per process; its result comes back only while this lives.
    options_.offload([desktop = options_.desktop, home = *options_.homeFolder, toMain = options_.toMain,
                      life = std::weak_ptr<LiveAppDirectory*>(life_)] {
        // The scan works on captured copies and touches no member. The life check waits until the
        // work is back on the main side, where the directory is used and destroyed, so the object
        // cannot go between the check and the call.
        auto found = scan(desktop->installedApps(), home);
        toMain([life, found = std::move(found)]() mutable {
            if (auto alive = life.lock()) (*alive)->finishScan(std::move(found));
        });
    });
}

LiveAppDirectory::~LiveAppDirectory() = default;

std::vector<AllowedApp> LiveAppDirectory::scan(const std::vector<desktop::InstalledApp>& installed,
                                               const fs::path& homeFolder) {
    const std::vector<fs::path> folders{"/Applications", "/System/Applications", homeFolder / "Applications"};
    std::vector<AllowedApp> found;
    std::set<std::string> seen;
    for (const auto& folder : folders) {
        // The desktop's list has no order of its own: the folder's entries
        // are taken by name, as a listing would give them.
        std::map<std::string, const desktop::InstalledApp*> entries;
        for (const auto& app : installed) {
            const fs::path location = fs::path(app.bundlePath).lexically_normal();
            // The comparison is on path text alone, without asking the file system:
            // "/Applications/Utilities/X.app" has the parent "/Applications/Utilities" and is
            // passed over.
            if (location.parent_path() != folder.lexically_normal()) continue;  // top level only
            const std::string entry = location.filename().string();
            if (entry.ends_with(".app") && !app.bundleID.empty()) entries.emplace(entry, &app);
        }
        for (const auto& [entry, app] : entries) {
            // `seen` spans all three folders, so the order of `folders` decides which copy of an
            // identifier is kept; within one folder the first entry by file name wins.
            if (!seen.insert(app->bundleID).second) continue;  // an earlier copy wins
            std::string name = app->name.empty() ? entry : app->name;
            // Applies to the desktop's name as well as to the file name used in its place:
            // "Notes.app" loses its last 4 characters and becomes "Notes".
            if (name.ends_with(".app")) name.resize(name.size() - 4);
            found.push_back(AllowedApp{app->bundleID, std::move(name)});
        }
    }
    return found;
}

// The list is stored before the version rises, so whoever reacts to the new version finds the new
// list, and the sorted cache, keyed by the version, is rebuilt from it.
void LiveAppDirectory::finishScan(std::vector<AllowedApp> found) {
    set(installed_, std::move(found), "installed");
    set(installedVersion_, installedVersion_ + 1, "installedVersion");
}

const std::vector<AllowedApp>& LiveAppDirectory::installed() const { return read(installed_, "installed"); }

std::int64_t LiveAppDirectory::installedVersion() const { return read(installedVersion_, "installedVersion"); }

bool LiveAppDirectory::before(const AllowedApp& a, const AllowedApp& b) {
    return platform::foundation::text::localizedCaseInsensitiveCompare(a.name, b.name) < 0;
}

// Before the scan ends, an empty list is cached under version 0; `finishScan` makes the version 1
// and the next call rebuilds. The returned reference holds only until such a rebuild, so it should
// not be kept across calls.
const LiveAppDirectory::SortedCache& LiveAppDirectory::sortedInstalled() {
    const std::int64_t version = installedVersion();
    if (sortedCache_ && sortedCache_->version == version) return *sortedCache_;
    std::map<std::string, AllowedApp> byID;
    for (const auto& app : installed()) {
        if (app.bundleID != *options_.ownBundleID) byID.insert_or_assign(app.bundleID, app);
    }
    SortedCache cache{version, {}};
    for (auto& [id, app] : byID) cache.list.push_back(std::move(app));
    // The map hands the apps over in identifier order, and the stable sort keeps that order among
    // equal names, so the list comes out the same each time.
    std::ranges::stable_sort(cache.list, before);
    sortedCache_ = std::move(cache);
    return *sortedCache_;
}

std::vector<AllowedApp> LiveAppDirectory::apps() {
    const auto& installedList = sortedInstalled().list;
    // Starting with this app's identifier and the installed ones keeps both out of the running
    // list; each insertion below then also drops a second process of the same app.
    std::set<std::string> seen{*options_.ownBundleID};
    for (const auto& app : installedList) seen.insert(app.bundleID);

    std::vector<AllowedApp> running;
    for (const auto& app : options_.desktop->runningApps()) {
        // Only the prohibited policy is ruled out here, so an app without the regular policy can
        // still be chosen.
        if (app.terminated || app.policy == desktop::ActivationPolicy::prohibited) continue;
        if (!app.bundleID || !app.name) continue;
        if (!seen.insert(*app.bundleID).second) continue;
        running.push_back(AllowedApp{*app.bundleID, *app.name});
    }
    if (running.empty()) return installedList;
    std::ranges::stable_sort(running, before);

    // On equal names the installed app comes first.
    std::vector<AllowedApp> merged;
    merged.reserve(installedList.size() + running.size());
    auto next = installedList.begin();
    auto extra = running.begin();
    // Both lists must already be sorted by `before`. With Alpha and Mail installed and Beta
    // running, Beta is not before Alpha, so Alpha goes first; Beta is before Mail and follows;
    // Mail is added after the loop.
    while (next != installedList.end() && extra != running.end()) {
        if (before(*extra, *next)) {
            merged.push_back(*extra++);
        } else {
            merged.push_back(*next++);
        }
    }
    merged.insert(merged.end(), next, installedList.end());
    merged.insert(merged.end(), extra, running.end());
    return merged;
}

// Answers none both when there is no folder and when the copy fails, but only a failed copy is
// logged. The queued work holds copies of the paths and the log and does not reach back into this
// object.
core::Task<std::optional<std::string>> LiveAppDirectory::importImage(fs::path file) {
    const fs::path folder = *options_.imageFolder;
    if (folder.empty()) co_return std::nullopt;
    auto copying = dispatch::withContinuation<std::optional<std::string>>(
        [images = options_.images, log = options_.log, file,
         folder](dispatch::Continuation<std::optional<std::string>> done) {
            images([log, file, folder, done] {
                auto copied = ui::BackdropImages::importCopy(file, folder);
                if (!copied) {
                    log("couldn't keep the image: " + copied.error().message);
                    return done.resume(std::nullopt);
                }
                done.resume(std::move(*copied));
            });
        });
    co_return co_await copying;
}

void LiveAppDirectory::keepOnlyImage(const std::string& path) {
    const fs::path folder = *options_.imageFolder;
    if (folder.empty()) return;
    // Nothing waits for this work and no result comes back to the caller.
    options_.images([path, folder] { ui::BackdropImages::keepOnly(path, folder); });
}

}  // namespace tarnhollow::app
