#pragma once
// What the browser self-tests share: the check line and its failure count,
// the closing line and exit status, and the pump that drives one browser
// guard with ticks as the session engine's loop does.
//
// The self-tests run against a browser that is already running (on the
// simulated desktop here) and print one line per check to standard output:
// the mark (U+2714 held, U+2716 not), a blank, the check's name, a blank and,
// for a failed check, an em dash, a blank and the detail. After the last
// check a suite prints an empty line and its closing line, then returns 0
// when every check held and 1 otherwise.

#include <cstdint>
#include <functional>
#include <iostream>
#include <string>
#include <string_view>

#include "Platform/Dispatch/Task.h"
#include "TarnhollowEngine/Browsers/BrowserGuardPort.h"

namespace tarnhollow::engine {

// The line of one check. The detail is asked for only when the check failed.
std::string selfTestCheckLine(std::string_view name, bool held, const std::function<std::string()>& detail = {});

// "\nALL <words> CHECKS PASSED<extra>" or "\n<n> <words> CHECK(S) FAILED<extra>".
std::string selfTestClosingLine(std::int64_t failures, std::string_view words, std::string_view extra = {});

// 0 when nothing failed, else 1 (never the count).
inline std::int32_t selfTestStatus(std::int64_t failures) { return failures == 0 ? 0 : 1; }

// The failure count of one run of one suite, and its printer. Used by that
// run alone.
class SelfTestReport final {
public:
    explicit SelfTestReport(std::ostream& out = std::cout) : out_(out) {}

    // Prints the check's line; a failed check counts one failure.
    void check(std::string_view name, bool held, const std::function<std::string()>& detail = {});
    // Prints a line that is not a check (skips, setup failures).
    void line(std::string_view text);
    // Prints the suite's closing line and answers the exit status.
    std::int32_t close(std::string_view words, std::string_view extra = {});

    std::int64_t failures() const { return failures_; }

private:
    std::ostream& out_;
    std::int64_t failures_ = 0;
};

// Drives `guard` on the main loop for `seconds`: before every tick the
// deadline is checked, then `until`; after each tick it sleeps 0.25 seconds
// on the main loop's clock, which leaves the loop free to apply the guard's
// pass results. A cancelled sleep does not end the pump. Reports nothing.
platform::dispatch::Task<void> pumpPasses(double seconds, BrowserGuardPort& guard, std::function<bool()> until = {});

}  // namespace tarnhollow::engine
