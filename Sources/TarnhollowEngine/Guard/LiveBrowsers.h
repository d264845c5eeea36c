#pragma once
// Puts the real browser machinery in place for this process: the Chrome
// driver and the Firefox reader and driver (for guards and for recovery,
// also in the watcher) and the browser guard as the session engine's default.

#include <memory>

#include "Platform/Desktop/Desktop.h"

namespace tarnhollow::engine {

// With no desktop, the process-wide one (looked up when first needed).
void useLiveBrowsers(std::shared_ptr<platform::desktop::Desktop> desktop = nullptr);

}  // namespace tarnhollow::engine
