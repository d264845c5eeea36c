/*
 * Takes a snapshot of the user's open apps and browsers, and turns a chosen tab into a page that
 * can be saved. `load` collects the running apps, has `digest` summarise the window lists on
 * another thread, orders the apps by their first window and splits browsers from the rest.
 * Browsers with granted access are then read side by side, and `settle` writes each outcome into
 * its listing. `resolvePage` works later on one window and tab of such a listing, and reads the
 * address separately when the listing had to hide it.
 */
#include "TarnhollowApp/LiveCatalog.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include "Platform/Dispatch/Queue.h"
#include "TarnhollowApp/LivePermissions.h"
#include "TarnhollowCore/Domain/SavedPage.h"
#include "TarnhollowEngine/Foundation/Log.h"
#include "TarnhollowEngine/Foundation/Processes.h"

namespace tarnhollow::app {

namespace desktop = platform::desktop;
namespace dispatch = platform::dispatch;
using core::BrowserAccess;
using core::BrowserListing;
using core::LaunchError;

namespace {

using ReadResult = std::expected<std::vector<core::WindowItem>, LiveCatalog::ReadFailure>;

core::BrowserRef refOf(const engine::BrowserApp& browser) {
    return core::BrowserRef{browser.bundleID, browser.name, browser.fullName};
}

// A window the lists count: an ordinary window of a substantial size.
bool counts(const desktop::WindowInfo& window) {
    // Both limits are inclusive: a window of 100 by 80 counts, one of 99 by 600 does not.
    return window.level == 0 && window.bounds.width >= 100 && window.bounds.height >= 80;
}

// Serves as a sort key: a browser missing from the table gets the table's size and so comes after
// those that are in it.
std::size_t tablePosition(const std::string& bundleID) {
    const auto& table = engine::BrowserApp::all();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].bundleID == bundleID) return i;
    }
    return table.size();
}

}  // namespace

const std::set<std::string>& LiveCatalog::excluded() {
    static const std::set<std::string> names{"com.apple.finder", "com.apple.systempreferences", "com.apple.dock",
                                             "com.apple.loginwindow", "com.apple.controlcenter"};
    return names;
}

// `readAddresses` is given no default here; while it is empty, `resolvePage` answers hidden
// addresses with its error.
LiveCatalog::LiveCatalog(Options options) : options_(std::move(options)) {
    if (!options_.desktop) options_.desktop = desktop::sharedDesktop();
    if (!options_.access) {
        // One permissions object is made here and kept by the closure, so the access questions all
        // go to the same one.
        options_.access = [permissions = std::make_shared<LivePermissions>(LivePermissions::Options{options_.desktop})](
                              const std::string& bundleID) { return permissions->access(bundleID); };
    }
    if (!options_.readWindows) options_.readWindows = readBrowserWindows;
    if (!options_.isAutomation)
        options_.isAutomation = [](std::int32_t pid) { return engine::Processes::isAutomationBrowser(pid); };
    if (!options_.offload) {
        options_.offload = [](std::function<void()> work) { dispatch::globalPool().async(std::move(work)); };
    }
    if (!options_.log) options_.log = [](const std::string& line) { engine::log(line); };
}

LiveCatalog::WindowsRead LiveCatalog::listed(
    const std::expected<std::vector<engine::BrowserWindowInfo>, engine::BrowserCatalogError>& read) {
    // `notAllowed` has to survive the translation, since `settle` uses it to tell a refused
    // permission from a read that merely failed.
    if (!read) return std::unexpected(ReadFailure{read.error().description, read.error().notAllowed});
    std::vector<core::WindowItem> items;
    for (const auto& window : *read) {
        // The item's browser and process are left unset here, because the read does not carry
        // them; `settle` fills them in from the listing.
        core::WindowItem item;
        item.windowID = window.id;
        item.index = window.index;
        item.incognito = window.incognito;
        item.activeTabIndex = window.activeTabIndex;
        for (const auto& tab : window.tabs) {
            item.tabs.push_back(core::TabItem{tab.id, tab.index, tab.title, tab.url, tab.addressHidden});
        }
        items.push_back(std::move(item));
    }
    return items;
}

LiveCatalog::WindowsRead LiveCatalog::readBrowserWindows(const engine::BrowserApp& browser, std::int32_t pid,
                                                         double timeout) {
    return listed(engine::BrowserCatalog::windows(browser, pid, timeout));
}

// Works only on its two arguments, so it can run on any thread. With on-screen windows of
// processes 7 and 3, and a full list of 3, 5 and 7, the order becomes 7, 3, 5.
LiveCatalog::Windows LiveCatalog::digest(const std::vector<desktop::WindowInfo>& onScreen,
                                         const std::vector<desktop::WindowInfo>& all) {
    Windows digest;
    // Owners in order of their first window, on-screen ones first; the first
    // titled window of each names it.
    auto visit = [&](const desktop::WindowInfo& window) {
        if (!counts(window)) return;
        if (std::find(digest.order.begin(), digest.order.end(), window.pid) == digest.order.end()) {
            digest.order.push_back(window.pid);
        }
        // The first title stays, so a title from an on-screen window wins over one found only in
        // the full list. Untitled windows are skipped and do not block a later title.
        if (!window.title.empty()) digest.title.try_emplace(window.pid, window.title);
    };
    for (const auto& window : onScreen) visit(window);
    for (const auto& window : all) visit(window);
    // Each window once, whether on screen, on another Space or minimized.
    std::set<desktop::WindowNumber> seen;
    // Only the full list is counted, since on-screen windows appear there too and would otherwise
    // count twice.
    for (const auto& window : all) {
        if (!counts(window) || !seen.insert(window.number).second) continue;
        ++digest.count[window.pid];
    }
    return digest;
}

// The options are used again after each wait, so the catalog object must outlive the task.
core::Task<core::Catalog> LiveCatalog::load() {
    const auto own = static_cast<std::int32_t>(::getpid());
    struct Running {
        std::int32_t pid;
        std::string bundleID;
        std::string name;
    };
    std::vector<Running> running;
    for (const auto& app : options_.desktop->runningApps()) {
        // Only regular apps get through, and this process is left out by its pid, whatever its
        // identifier.
        if (app.policy != desktop::ActivationPolicy::regular || app.terminated || app.pid == own) continue;
        if (!app.bundleID || excluded().contains(*app.bundleID)) continue;
        running.push_back({app.pid, *app.bundleID, app.name.value_or(*app.bundleID)});
    }

    // The window lists, read away from the main thread.
    auto reading = dispatch::withContinuation<Windows>(
        [desk = options_.desktop, offload = options_.offload](dispatch::Continuation<Windows> done) {
            // The two lists are taken one after the other, so a window may open or close in
            // between. An app seen only in the first has a place in the order but no count, which
            // is read as 0 below.
            offload([desk, done]() mutable {
                desktop::WindowListOptions visible;
                desktop::WindowListOptions every;
                every.onScreenOnly = false;
                done.resume(digest(desk->windowList(visible), desk->windowList(every)));
            });
        });
    const Windows windows = co_await reading;

    // An app without a counted window gets the largest possible position and goes last; the stable
    // sort leaves such apps in the order the desktop gave them.
    auto position = [&](std::int32_t pid) {
        auto found = std::find(windows.order.begin(), windows.order.end(), pid);
        return found == windows.order.end() ? std::numeric_limits<std::size_t>::max()
                                            : static_cast<std::size_t>(found - windows.order.begin());
    };
    std::stable_sort(running.begin(), running.end(),
                     [&](const Running& a, const Running& b) { return position(a.pid) < position(b.pid); });

    core::Catalog catalog;
    struct BrowserRun {
        engine::BrowserApp browser;
        std::int32_t pid;
        std::int64_t windowCount;
    };
    std::vector<BrowserRun> browsers;
    for (const auto& app : running) {
        const auto found = windows.count.find(app.pid);
        const std::int64_t count = found == windows.count.end() ? 0 : found->second;
        // Browsers are picked out before the count is tested, so a browser is listed even with no
        // window, while any other app needs at least one.
        if (auto browser = engine::BrowserApp::with(app.bundleID)) {
            // A copy started by an automation tool is not the user's.
            if (!options_.isAutomation(app.pid)) browsers.push_back({*browser, app.pid, count});
            // Also reached for an automated browser, which therefore does not turn up among the
            // ordinary apps either.
            continue;
        }
        if (count < 1) continue;
        const auto title = windows.title.find(app.pid);
        catalog.apps.push_back(core::AppItem{app.bundleID, app.name, count,
                                             title == windows.title.end() ? std::nullopt : std::optional(title->second),
                                             app.pid});
    }

    // Every granted browser is read at once, each away from the main thread.
    std::vector<BrowserListing> listings;
    std::vector<std::size_t> toRead;
    for (const auto& each : browsers) {
        listings.push_back(BrowserListing{
            refOf(each.browser), each.pid, options_.access(each.browser.bundleID), each.windowCount, {}, false});
        // `toRead` holds indices valid for both `listings` and `browsers`, which grow in step;
        // neither may be reordered until the results are settled. A browser without granted access
        // is not read and keeps an empty window list.
        if (listings.back().access == BrowserAccess::granted) toRead.push_back(listings.size() - 1);
    }
    // One failure for each browser to be read, so that the settling loop finds an entry for every
    // index even when no reader has run.
    std::vector<ReadResult> reads(toRead.size(), std::unexpected(ReadFailure{"no reader for its windows", false}));
    // With no jobs the wait must be skipped: it is resumed by the last job to finish, so with none
    // it would never end.
    if (options_.readWindows && !toRead.empty()) {
        std::vector<std::pair<engine::BrowserApp, std::int32_t>> jobs;
        for (auto index : toRead) jobs.emplace_back(browsers[index].browser, browsers[index].pid);
        auto reading = dispatch::withContinuation<std::vector<ReadResult>>(
            [offload = options_.offload, reader = options_.readWindows,
             jobs](dispatch::Continuation<std::vector<ReadResult>> done) {
                // Shared by the jobs, because they can still be running after the function that
                // queued them has returned. The mutex guards the results and the count of
                // unfinished jobs.
                struct Batch {
                    std::mutex mutex;
                    std::vector<ReadResult> results;
                    std::size_t left;
                };
                auto batch = std::make_shared<Batch>();
                batch->results.assign(jobs.size(), std::unexpected(ReadFailure{}));
                // The count is set in full before the first job is handed over; counting up while
                // queueing could let an early job reach zero and resume with results still to
                // come.
                batch->left = jobs.size();
                for (std::size_t i = 0; i < jobs.size(); ++i) {
                    offload([reader, job = jobs[i], i, batch, done]() mutable {
                        // The reader runs outside the lock, so that one slow browser does not hold
                        // up the others; each gets its own time limit of 3.0.
                        auto result = reader(job.first, job.second, 3.0);
                        std::unique_lock lock(batch->mutex);
                        // Each job writes to its own slot, so the results line up with `toRead`
                        // whichever job ends first. With three jobs `left` goes 2, 1, 0, and only
                        // the one that brings it to 0 resumes the wait.
                        batch->results[i] = std::move(result);
                        if (--batch->left > 0) return;
                        auto results = std::move(batch->results);
                        // The lock is released first, so the mutex is not held while the waiting
                        // code is resumed.
                        lock.unlock();
                        done.resume(std::move(results));
                    });
                }
            });
        reads = co_await reading;
    }
    for (std::size_t i = 0; i < toRead.size(); ++i) settle(listings[toRead[i]], browsers[toRead[i]].browser, reads[i]);

    catalog.browsers = std::move(listings);
    // The sort comes after settling, which relies on the old indices. Being stable, it keeps
    // several processes of one browser in their window order.
    std::stable_sort(catalog.browsers.begin(), catalog.browsers.end(),
                     [](const BrowserListing& a, const BrowserListing& b) {
                         return tablePosition(a.browser.bundleID) < tablePosition(b.browser.bundleID);
                     });
    co_return catalog;
}

// A refusal during the read overrides the access noted earlier and makes it denied; any other
// failure leaves it granted and marks the listing unreadable. Both leave the windows empty, though
// the window count from the desktop stays.
void LiveCatalog::settle(BrowserListing& listing, const engine::BrowserApp& browser,
                         const std::expected<std::vector<core::WindowItem>, ReadFailure>& read) {
    if (!read) {
        options_.log("couldn't read " + browser.name + "'s tabs: " + read.error().description);
        if (read.error().notAllowed) {
            listing.access = BrowserAccess::denied;
        } else {
            listing.unreadable = true;
        }
        return;
    }
    for (auto window : *read) {
        // Each window carries its own browser and process, since `resolvePage` gets the window
        // without its listing and needs both.
        window.browser = listing.browser;
        window.pid = listing.pid;
        listing.windows.push_back(std::move(window));
    }
}

// The window and tab are taken by value, so they stay valid while the task is suspended. An
// address that is not hidden is settled from the tab alone, without waiting.
core::Task<std::expected<core::SavedPage, LaunchError>> LiveCatalog::resolvePage(core::WindowItem window,
                                                                                 core::TabItem tab) {
    if (!tab.addressHidden) {
        if (auto page = core::SavedPage::parse(tab.url)) co_return *page;
        co_return std::unexpected(LaunchError("This tab has no web page to keep open."));
    }
    const LaunchError unreadable("Can\u2019t read " + window.browser.name +
                                 "\u2019s tab. Allow Tarnhollow under Accessibility, or choose Whole app.");
    if (!options_.readAddresses) co_return std::unexpected(unreadable);
    using Addresses = std::expected<std::map<std::string, std::string>, std::string>;
    auto reading = dispatch::withContinuation<Addresses>([offload = options_.offload, reader = options_.readAddresses,
                                                          pid = window.pid, windowID = window.windowID,
                                                          id = tab.id](dispatch::Continuation<Addresses> done) {
        // Asks for this one tab only; the answer maps tab identifiers to addresses.
        offload([reader, pid, windowID, id, done]() mutable { done.resume(reader(pid, windowID, {id})); });
    });
    const Addresses read = co_await reading;
    // A failed read, a tab missing from the answer and an address that does not parse all fall
    // through to the same error, which names the browser.
    if (read) {
        if (auto found = read->find(tab.id); found != read->end()) {
            if (auto page = core::SavedPage::parse(found->second)) co_return *page;
        }
    }
    co_return std::unexpected(unreadable);
}

}  // namespace tarnhollow::app
