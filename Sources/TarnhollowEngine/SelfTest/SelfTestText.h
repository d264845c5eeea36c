#pragma once
// Readable one-line dumps of the values the browser self-tests put into the
// detail of a failed check: every field with its value, in field order.
// Texts and ids are quoted; an absent optional is "nil".

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TarnhollowEngine/Browsers/BrowserDrivers.h"
#include "TarnhollowEngine/Browsers/ChromePlan.h"
#include "TarnhollowEngine/Browsers/FirefoxPlan.h"
#include "TarnhollowEngine/Browsers/TabLockState.h"

namespace tarnhollow::engine::selftest_text {

std::string quoted(const std::string& text);
std::string text(const Rect& rect);
std::string text(const LockVerdict& verdict);
std::string text(const std::vector<LockVerdict>& verdicts);
std::string text(const ChromeAction& action);
std::string text(const FirefoxAction& action);
std::string text(const ChromePlan& plan);
std::string text(const FirefoxPlan& plan);
std::string text(const ChromeSnapshot::Tab& tab);
std::string text(const ChromeSnapshot::Window& window);
std::string text(const ChromeSnapshot& snapshot);
std::string text(const FirefoxSnapshot::Window& window);
std::string text(const FirefoxSnapshot& snapshot);
std::string text(const OpenedTab& opened);
std::string text(const EngineProblem& problem);
std::string text(const std::vector<std::string>& list);
std::string text(const std::map<std::string, std::string>& map);

// "Optional(<value>)" for a value, "nil" for none; texts inside are quoted.
std::string optional(const std::optional<std::string>& value);
template <class T>
std::string optional(const std::optional<T>& value) {
    return value ? "Optional(" + text(*value) + ")" : "nil";
}

}  // namespace tarnhollow::engine::selftest_text
