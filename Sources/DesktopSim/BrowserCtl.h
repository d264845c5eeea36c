#pragma once
// The control tool's browser verbs: the person at a simulated browser
// (open, close and select tabs, navigate, minimize, close windows, keys),
// its test behaviours, permissions, and its state and accessibility tree.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarnhollow::desktopsim {

struct BrowserControlRequest {
    nlohmann::json request;     // one request, or several in "requests" for key presses
    bool printsResult = false;  // the answer is shown as JSON
};

// One browser verb: its name, its arguments as the help shows them, and its
// request, which throws std::invalid_argument naming a missing or bad word.
struct BrowserVerb {
    const char* name;
    const char* arguments;
    std::function<BrowserControlRequest(const std::vector<std::string>&)> request;
};
std::span<const BrowserVerb> browserVerbs();

// The request for a browser verb; absent when the verb is not one.
std::optional<BrowserControlRequest> browserControl(const std::vector<std::string>& words);

}  // namespace tarnhollow::desktopsim
