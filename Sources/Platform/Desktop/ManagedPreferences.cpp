/*
 * Asks the desktop for one policy value with a JSON request through automate and parses the text
 * it answers.
 */
#include "Platform/Desktop/ManagedPreferences.h"

#include "Platform/Foundation/JSON.h"

namespace tarnhollow::platform::desktop {

nlohmann::json copyManagedValue(const std::shared_ptr<Desktop>& desktop, const std::string& key,
                                const std::string& bundleID) {
    if (!desktop) return nullptr;
    nlohmann::json request{{"op", "managedPreference"}, {"bundleID", bundleID}, {"key", key}};
    auto answer = desktop->automate(request.dump(), 5.0);
    if (!answer) return nullptr;
    // Text that does not parse also gives null.
    return foundation::json::parse(*answer).value_or(nullptr);
}

}  // namespace tarnhollow::platform::desktop
