#include "Platform/Foundation/JSON.h"

namespace tarnhollow::platform::foundation::json {

std::expected<nlohmann::json, Error> parse(std::string_view text) {
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& failure) {
        return std::unexpected(Error{failure.what()});
    }
}

std::string dump(const nlohmann::json& value) {
    // Replace ill-formed UTF-8 rather than throw: a text the user typed must
    // never make a record unwritable.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace tarnhollow::platform::foundation::json
