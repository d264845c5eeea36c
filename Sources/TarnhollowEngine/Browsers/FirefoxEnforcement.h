#pragma once
// The Firefox planner: from one accessibility read of a Firefox process and
// what the guard remembers, what one pass does. Windows that belong to no
// lock and no whole window are minimized (pop-ups and resting windows
// excepted); a locked window's current tab is held to the lock's tabs and
// addresses; a window showing a dialog is left alone; a new window while a
// whole window was in front joins it; at most one lost lock is opened again
// per pass. Also the restore rule and the wait for start pages to settle.

#include <expected>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "TarnhollowEngine/Browsers/FirefoxPlan.h"

namespace tarnhollow::engine::firefox_enforcement {

// One pass. `allowNew` says whether the pass may open a tab or a window.
FirefoxSessionPlan plan(const FirefoxSnapshot& snapshot, const FirefoxSession& session, bool allowNew, LockMoment now);

// Un-minimizes every minimized window not in `keepMinimized`, in snapshot order.
std::vector<FirefoxAction> restore(const FirefoxSnapshot& snapshot, const std::set<std::string>& keepMinimized);

// Reads a tab's address (showing the tab); none when it shows none.
using ReadAddress = std::function<std::expected<std::optional<std::string>, std::string>(const std::string& tabID)>;

// Waits until no locked tab of `lock` is still landing, reading each pending
// tab every 0.1 s and folding what it shows into the lock. Answers the tabs
// whose landed prefix changed, or the first failure of `read` (the changes
// made before it stay).
std::expected<std::vector<LockedTab>, std::string> settleLandings(TabLockState& lock, const ReadAddress& read,
                                                                  const std::function<LockMoment()>& now,
                                                                  const std::function<void(double seconds)>& sleep);

}  // namespace tarnhollow::engine::firefox_enforcement
