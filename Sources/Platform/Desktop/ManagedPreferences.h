#pragma once
// An app's managed preferences: values an administrator's policy sets for
// another app (a browser's "IncognitoModeAvailability"), read by bundle
// identifier through the desktop.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Desktop/Desktop.h"

namespace tarnhollow::platform::desktop {

// The value policy sets for `key` of the app; null when none is set or the
// desktop cannot be reached.
nlohmann::json copyManagedValue(const std::shared_ptr<Desktop>& desktop, const std::string& key,
                                const std::string& bundleID);

}  // namespace tarnhollow::platform::desktop
