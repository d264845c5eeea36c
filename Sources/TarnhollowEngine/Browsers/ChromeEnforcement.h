#pragma once
// The Chromium-family planner: from one read of the browser and what the
// guard remembers, what one pass does. Chosen tabs stay in front and on their
// sites; tabs opened during the session are closed (a blank new tab after a
// short grace), a new tab on a locked tab's site moves into that tab; the
// user's own windows are minimized, never closed; windows opened during the
// session are closed, except pop-ups of a window kept whole, which join it.
// Pure functions: the same inputs always give the same plan.

#include <vector>

#include "TarnhollowEngine/Browsers/ChromePlan.h"

namespace tarnhollow::engine::chrome_enforcement {

// How long a blank new tab may stay before it is closed.
inline constexpr double blankGraceSeconds = 1.0;

// One pass. `allowNew` says whether the pass may open a replacement window.
ChromeSessionPlan plan(const ChromeSnapshot& snapshot, const ChromeSession& session, bool allowNew, LockMoment now);

// What to give back when the session ends: the user's windows minimized
// during it (not those minimized before it).
std::vector<ChromeAction> restore(const ChromeSnapshot& snapshot, const ChromeSession& session);

}  // namespace tarnhollow::engine::chrome_enforcement
