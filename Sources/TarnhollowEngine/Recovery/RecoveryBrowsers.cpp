// Bringing back the browser windows a session minimized, by family: the
// Chromium driver, the Firefox reader and driver, or a script run against
// Safari. Each answers how many windows came back, or nothing when the
// browser can't be handled now (it stays a leftover).

#include <charconv>
#include <set>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "TarnhollowEngine/Browsers/BrowserDrivers.h"
#include "TarnhollowEngine/Foundation/OSAScript.h"
#include "TarnhollowEngine/Recovery/Recovery.h"

namespace tarnhollow::engine::Recovery {

// argv[0]: the Safari process id; argv[1]: the window ids to leave minimized,
// joined with ",". Returns how many windows it brought back; throws when a
// window could not be handled (the others are still restored).
const char* const safariRestoreScript = R"JXA(function run(argv) {
  var pid = Number(argv[0]);
  var keepText = argv.length > 1 && argv[1] !== undefined ? String(argv[1]) : "";
  var keep = keepText.split(",").filter(function (piece) { return piece.length > 0; });
  var safari = Application(pid);
  var ids = safari.windows.id();
  var restored = 0;
  var failed = 0;
  for (var i = 0; i < ids.length; i++) {
    var id = ids[i];
    if (id !== undefined && id !== null && keep.indexOf(String(id)) >= 0) continue;
    try {
      var window = safari.windows.byId(id);
      if (window.miniaturized()) {
        window.miniaturized = false;
        restored++;
      }
    } catch (error) {
      failed++;
    }
  }
  if (failed > 0) throw new Error("couldn't restore " + failed + " window(s)");
  return String(restored);
})JXA";

namespace {

constexpr double replyTimeout = 5.0;

// The reply as a decimal integer; 0 when it is empty or not one.
int replyCount(std::string_view reply) {
    if (reply.starts_with('+')) reply.remove_prefix(1);
    int value = 0;
    auto [end, error] = std::from_chars(reply.data(), reply.data() + reply.size(), value);
    if (error != std::errc{} || end != reply.data() + reply.size()) return 0;
    return value;
}

std::optional<int> restoreSafari(const RecoveryRecord::Browser& browser) {
    if (!browser.keepMinimized) return 0;
    auto keep = fmt::format("{}", fmt::join(*browser.keepMinimized, ","));
    auto result = runOSA(safariRestoreScript, {std::to_string(browser.pid), keep}, replyTimeout);
    if (!result.ok) return std::nullopt;
    return replyCount(result.output);
}

std::optional<int> restoreChromium(const RecoveryRecord::Browser& browser) {
    std::set<std::string> targets(browser.restore.begin(), browser.restore.end());
    if (targets.empty()) return 0;
    auto driver = browserDrivers().chrome(browser.pid, replyTimeout);
    if (!driver) return std::nullopt;
    auto noTabs = [](const std::string&) { return false; };
    auto snapshot = driver->snapshot(noTabs, false);
    if (!snapshot) snapshot = driver->snapshot(noTabs, false);
    if (!snapshot) return std::nullopt;
    std::vector<ChromeAction> plan;
    for (const auto& window : snapshot->windows) {
        if (window.minimized && targets.contains(window.id)) plan.push_back(ChromeAction::unminimize(window.id));
    }
    if (!driver->apply(plan)) return std::nullopt;
    return static_cast<int>(plan.size());
}

// Firefox: every minimized window of the process comes back, whatever the
// record's lists say.
std::optional<int> restoreFirefox(const RecoveryRecord::Browser& browser) {
    auto drivers = browserDrivers();
    auto snapshot = drivers.readFirefox(browser.pid);
    if (!snapshot) return std::nullopt;
    auto plan = firefoxRestoreActions(*snapshot, {});
    auto driver = drivers.firefox(browser.pid);
    if (!driver || !driver->apply(plan)) return std::nullopt;
    return static_cast<int>(plan.size());
}

}  // namespace

std::optional<int> restoreWindows(const RecoveryRecord::Browser& browser) {
    if (browser.chromium) return restoreChromium(browser);
    if (browser.firefox.value_or(false)) return restoreFirefox(browser);
    return restoreSafari(browser);
}

}  // namespace tarnhollow::engine::Recovery
