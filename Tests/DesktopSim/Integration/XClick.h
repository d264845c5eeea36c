// A click as an X server delivers it to a window that another one had the
// focus of: a FocusIn for the window, then a press and a release of the left
// button at a point of it, sent together. Kept apart from the tests' other
// files: Xlib's names would clash with theirs.
#pragma once

#include <string>

namespace tarnhollow::testing {

// At (x, y) of window `window` on X display `display` (":N"); whether the
// events were sent.
bool sendFocusingClick(const std::string& display, unsigned long window, int x, int y);

}  // namespace tarnhollow::testing
