/*
 * Wraps the platform layer's process queries so that callers get a plain answer for ids that
 * cannot be valid and for queries that yield nothing. The two facts about the boot are read once,
 * on first use, and kept until the program ends. Facts about a process are asked afresh on every
 * call, and the automation check is built on the arguments read that way.
 */
#include "TarnhollowEngine/Foundation/Processes.h"

#include <array>
#include <string_view>

#include "Platform/System/ProcessFacts.h"
#include "TarnhollowEngine/Foundation/TextSupport.h"

namespace tarnhollow::engine {

namespace sys = platform::system;

std::uint64_t Processes::bootTime() {
    static const std::uint64_t value = [] {
        const auto seconds = sys::bootTime();
        // A zero or negative reading counts as unknown; without the test, the cast would turn -1
        // into a huge time.
        return seconds && *seconds > 0 ? static_cast<std::uint64_t>(*seconds) : 0;
    }();
    return value;
}

const std::optional<std::string>& Processes::bootSession() {
    static const std::optional<std::string> value = sys::bootSessionID();
    return value;
}

std::optional<std::uint64_t> Processes::startTime(std::int32_t pid) {
    if (pid <= 0) return std::nullopt;
    return sys::processStartTicks(pid);
}

bool Processes::isTraced(std::int32_t pid) {
    if (pid <= 0) return false;
    return sys::processIsTraced(pid).value_or(false);
}

std::optional<std::vector<std::string>> Processes::arguments(std::int32_t pid) {
    if (pid <= 0) return std::nullopt;
    auto raw = sys::processArguments(pid);
    if (!raw) return std::nullopt;
    for (auto& argument : *raw) argument = text::decodeUTF8Lossy(argument);
    return raw;
}

bool Processes::hasAutomationArgument(const std::vector<std::string>& arguments) {
    static constexpr std::array<std::string_view, 6> flags{
        "--remote-debugging-pipe",
        "--remote-debugging-port",
        "--enable-automation",
        "--headless",
        "--test-type",
        "--marionette",
    };
    for (const auto& argument : arguments) {
        for (auto flag : flags) {
            // A prefix match, so that --remote-debugging-port=9222 counts as well as the bare
            // flag.
            if (argument.starts_with(flag)) return true;
        }
    }
    return false;
}

bool Processes::isAutomationBrowser(std::int32_t pid) {
    const auto args = arguments(pid);
    return args && hasAutomationArgument(*args);
}

}  // namespace tarnhollow::engine
