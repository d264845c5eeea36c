#include "Platform/Desktop/ManagedPreferences.h"

namespace tarnhollow::platform::desktop {

nlohmann::json copyManagedValue(const std::shared_ptr<Desktop>& desktop, const std::string& key,
                                const std::string& bundleID) {
    if (!desktop) return nullptr;
    nlohmann::json request{{"op", "managedPreference"}, {"bundleID", bundleID}, {"key", key}};
    auto answer = desktop->automate(request.dump(), 5.0);
    if (!answer) return nullptr;
    nlohmann::json value = nlohmann::json::parse(*answer, nullptr, false);
    return value.is_discarded() ? nlohmann::json(nullptr) : value;
}

}  // namespace tarnhollow::platform::desktop
