#pragma once
// The control tool's browser verbs: the person at a simulated browser
// (open, close and select tabs, navigate, minimize, close windows, keys),
// its test behaviours, permissions, and its state and accessibility tree.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarnhollow::desktopsim {

struct BrowserControlRequest {
    nlohmann::json request;     // one request, or several in "requests" for key presses
    bool printsResult = false;  // the answer is shown as JSON
};

// The request for a browser verb; absent when the verb is not one. Throws
// std::invalid_argument with a usage text for missing or bad words.
std::optional<BrowserControlRequest> browserControl(const std::vector<std::string>& words);

// The verbs and their arguments, for the usage text.
const char* browserControlUsage();

}  // namespace tarnhollow::desktopsim
