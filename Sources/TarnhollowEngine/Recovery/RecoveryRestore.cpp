// Putting a record back: unhiding apps, bringing back browser windows, and
// settling the record file afterwards.

#include <fmt/format.h>

#include "Platform/Desktop/Desktop.h"
#include "Platform/System/ProcessFacts.h"
#include "TarnhollowEngine/Foundation/Log.h"
#include "TarnhollowEngine/Recovery/Recovery.h"
#include "TarnhollowEngine/Recovery/RecoveryDetail.h"

namespace tarnhollow::engine::Recovery {

namespace {

using platform::desktop::Workspace;
using HiddenApp = RecoveryRecord::HiddenApp;

bool stillHidden(Workspace& workspace, const HiddenApp& entry) {
    auto app = workspace.app(entry.pid);
    return app && !app->terminated && app->hidden;
}

std::vector<HiddenApp> stillHiddenOf(Workspace& workspace, const std::vector<HiddenApp>& asked) {
    std::vector<HiddenApp> result;
    for (const auto& entry : asked) {
        if (stillHidden(workspace, entry)) result.push_back(entry);
    }
    return result;
}

// A process the workspace doesn't list: gone, or alive but not judged now.
bool mayStillMatter(std::int32_t pid) { return pid > 0 && platform::system::processExists(pid); }

}  // namespace

UnhideResult unhide(const std::vector<HiddenApp>& apps, double settle) {
    Hooks hooks = currentHooks();
    auto workspace = hooks.workspace();
    std::vector<HiddenApp> asked;
    std::vector<HiddenApp> unknown;
    for (const auto& entry : apps) {
        auto app = workspace->app(entry.pid);
        if (!app) {
            if (mayStillMatter(entry.pid)) unknown.push_back(entry);
            continue;
        }
        // A pid that now belongs to another app (or to one without a bundle
        // identifier where there was one) is not ours to touch.
        if (app->terminated || app->bundleID != entry.bundleID || !app->hidden) continue;
        workspace->unhide(entry.pid);
        asked.push_back(entry);
    }

    auto hidden = stillHiddenOf(*workspace, asked);
    std::uint64_t start = hooks.uptimeNanos();
    auto elapsed = [&] { return static_cast<double>(hooks.uptimeNanos() - start) / 1e9; };
    bool askedAgain = false;
    while (!hidden.empty()) {
        if (!(elapsed() < settle)) break;
        hooks.pause(0.1);
        hidden = stillHiddenOf(*workspace, asked);
        if (!askedAgain && elapsed() >= settle / 2) {
            askedAgain = true;
            for (const auto& entry : hidden) workspace->unhide(entry.pid);
        }
    }

    UnhideResult result{.unhidden = static_cast<int>(asked.size()), .stillHidden = std::move(hidden)};
    result.stillHidden.insert(result.stillHidden.end(), unknown.begin(), unknown.end());
    return result;
}

Outcome restore(const RecoveryRecord& record, double settle) {
    Hooks hooks = currentHooks();
    Outcome outcome;
    int unhidden = 0;
    int windows = 0;
    if (record.sameBoot()) {
        auto apps = unhide(record.hidden, settle);
        unhidden = apps.unhidden;
        outcome.unfinishedHidden = std::move(apps.stillHidden);

        std::vector<RecoveryRecord::Browser> browsers;
        if (record.browser) browsers.push_back(*record.browser);
        browsers.insert(browsers.end(), record.pending.begin(), record.pending.end());
        auto workspace = hooks.workspace();
        for (const auto& browser : browsers) {
            auto app = workspace->app(browser.pid);
            if (!app) {
                if (mayStillMatter(browser.pid)) outcome.unfinished.push_back(browser);
                continue;
            }
            if (app->bundleID != browser.bundleID) continue;
            auto restored = hooks.restoreWindows(browser);
            if (!restored) {
                outcome.unfinished.push_back(browser);
                continue;
            }
            windows += *restored;
        }
    }
    // Records written elsewhere may name a shortcut that switched Do Not
    // Disturb off. Nothing here can run one, and the name is never made into
    // a command: it stays in a rewritten record and is otherwise let go.
    if (record.focusOff) {
        logOnce(
            "couldn't turn Do Not Disturb off: the recovery record names a shortcut, and shortcuts can't be run here");
    }

    std::size_t left = outcome.unfinished.size() + outcome.unfinishedHidden.size();
    outcome.summary = fmt::format("unhid {} app(s), restored {} browser window(s)", unhidden, windows);
    if (record.focusOff) outcome.summary += ", couldn't turn Do Not Disturb off";
    if (left > 0) outcome.summary += fmt::format("; {} kept for later (not answering)", left);
    return outcome;
}

Outcome settle(const RecoveryRecord& record, const std::string& folder) {
    Outcome outcome = restore(record, 1.5);
    if (outcome.finished()) {
        clear(record.ownerPID, folder);
        return outcome;
    }
    RecoveryRecord leftovers{
        .ownerPID = record.ownerPID,
        .ownerStart = record.ownerStart,
        .boot = record.boot,
        .bootSession = record.bootSession,
        .hidden = outcome.unfinishedHidden,
        .pending = outcome.unfinished,
        .focusOff = record.focusOff,
    };
    write(leftovers, folder);
    return outcome;
}

}  // namespace tarnhollow::engine::Recovery
