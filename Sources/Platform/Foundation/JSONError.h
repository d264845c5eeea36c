// The failure every JSON reader and writer here reports, on its own so that a
// header declaring such a reader needs neither the JSON library nor the
// helpers (with <nlohmann/json_fwd.hpp> for the value type).
#pragma once

#include <string>

namespace tarnhollow::platform::foundation::json {

struct Error {
    std::string message;
    friend bool operator==(const Error&, const Error&) = default;
};

}  // namespace tarnhollow::platform::foundation::json
