/*
 * Converts an allowed app to and from its JSON object, and hashes it over the same two fields that
 * equality compares, so equal values get equal hashes.
 */
#include "TarnhollowCore/Domain/AllowedApp.h"

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Hash.h"

namespace tarnhollow::core {

void to_json(nlohmann::json& json, const AllowedApp& app) {
    json = nlohmann::json::object();
    json["bundleID"] = app.bundleID;
    json["name"] = app.name;
}

void from_json(const nlohmann::json& json, AllowedApp& app) {
    // A missing key or a non-string value throws; if that happens at the name, app already holds
    // the new bundleID.
    app.bundleID = json.at("bundleID").get<std::string>();
    app.name = json.at("name").get<std::string>();
}

}  // namespace tarnhollow::core

std::size_t std::hash<tarnhollow::core::AllowedApp>::operator()(
    const tarnhollow::core::AllowedApp& app) const noexcept {
    return tarnhollow::platform::foundation::hashValues(app.bundleID, app.name);
}
