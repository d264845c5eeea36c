#include "TarnhollowEngine/SelfTest/SelfTestReport.h"

#include <fmt/format.h>

#include "Platform/Dispatch/RunLoop.h"

namespace tarnhollow::engine {

namespace dispatch = platform::dispatch;

std::string selfTestCheckLine(std::string_view name, bool held, const std::function<std::string()>& detail) {
    std::string line = held ? "\u2714 " : "\u2716 ";
    line += name;
    line += ' ';
    if (!held) {
        line += "\u2014 ";
        if (detail) line += detail();
    }
    return line;
}

std::string selfTestClosingLine(std::int64_t failures, std::string_view words, std::string_view extra) {
    if (failures == 0) return fmt::format("\nALL {} CHECKS PASSED{}", words, extra);
    return fmt::format("\n{} {} CHECK(S) FAILED{}", failures, words, extra);
}

void SelfTestReport::check(std::string_view name, bool held, const std::function<std::string()>& detail) {
    if (!held) ++failures_;
    line(selfTestCheckLine(name, held, detail));
}

void SelfTestReport::line(std::string_view text) {
    out_ << text << '\n';
    out_.flush();
}

std::int32_t SelfTestReport::close(std::string_view words, std::string_view extra) {
    line(selfTestClosingLine(failures_, words, extra));
    return selfTestStatus(failures_);
}

dispatch::Task<void> pumpPasses(double seconds, BrowserGuardPort& guard, std::function<bool()> until) {
    co_await dispatch::resumeOnMain();
    const auto deadline = dispatch::RunLoop::main().now() + dispatch::secondsToNanos(seconds);
    while (dispatch::RunLoop::main().now() < deadline) {
        if (until && until()) co_return;
        guard.tick();
        // A cancelled sleep ends at once; the pump goes on regardless.
        co_await dispatch::sleepFor(0.25);
    }
}

}  // namespace tarnhollow::engine
