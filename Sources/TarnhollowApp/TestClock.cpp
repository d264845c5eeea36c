/*
 * Keeps an offset in seconds, read from a file, and builds a scheduler whose two clocks add it to
 * the machine's. reload() stores the offset in an atomic; the scheduler's clocks load it at each
 * reading, so a new number takes effect without rebuilding the scheduler.
 */
#include "TarnhollowApp/TestClock.h"

#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "Platform/System/Clocks.h"
#include "Platform/System/Folders.h"
#include "Platform/System/RegularFile.h"
#include "TarnhollowEngine/Foundation/Log.h"

namespace tarnhollow::app {

namespace {

// The file holds one number.
constexpr std::uintmax_t largestFile = 4096;

}  // namespace

std::shared_ptr<TestClock> TestClock::shared() {
    // Decided once per process: an empty result is kept too, so setting the variable later has no
    // effect.
    static const std::shared_ptr<TestClock> clock = [] {
        auto named = platform::system::environmentValue(variable);
        if (!named || named->empty()) return std::shared_ptr<TestClock>();
        auto made = std::make_shared<TestClock>(*named);
        made->reload();
        return made;
    }();
    return clock;
}

TestClock::TestClock(std::filesystem::path file) : file_(std::move(file)) {}

double TestClock::parse(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    if (end == begin) return 0;
    while (*end == ' ' || *end == '\n' || *end == '\t' || *end == '\r') ++end;
    // Only whitespace may follow the number: "1500\n" gives 1500, while "1500 s", "inf" and "nan"
    // give 0.
    return *end == '\0' && std::isfinite(value) ? value : 0;
}

bool TestClock::reload() {
    namespace sys = platform::system;
    // Four times a second on the main thread: one open that never waits,
    // of a plain file within the bound, or none.
    auto text = sys::readRegularText({.file = file_, .maximumBytes = largestFile});
    std::string refusal;
    if (!text && text.error().kind != sys::RegularFileFailure::Kind::missing) refusal = sys::describeFailure(text.error());
    // Logs only when the reason changes, not at each reload. A good read or a missing file clears
    // it, so the same failure is logged again if it returns.
    if (refusal != refusal_) {
        refusal_ = refusal;
        if (!refusal.empty()) {
            engine::log(fmt::format("test clock: {} {}; the clocks run as the machine's", file_.string(), refusal));
        }
    }
    const double next = text ? parse(*text) : 0;
    // exchange() hands back the old offset, so storing and comparing are one step: 0 then 1500
    // answers true, 1500 again false.
    return offset_.exchange(next) != next;
}

std::shared_ptr<core::MainScheduler> TestClock::scheduler() {
    // Held weakly so the scheduler doesn't keep the clock alive; once it is gone the offset reads
    // 0.
    std::weak_ptr<TestClock> self = weak_from_this();
    auto offset = [self] {
        auto alive = self.lock();
        return alive ? alive->offsetSeconds() : 0.0;
    };
    return std::make_shared<core::MainScheduler>(
        [offset] {
            // Seconds to whole nanoseconds: 1.5 becomes 1,500,000,000.
            return static_cast<std::int64_t>(platform::system::monotonicNanos()) +
                   static_cast<std::int64_t>(std::llround(offset() * 1e9));
        },
        [offset] { return core::Date::fromUnix(platform::system::wallSeconds() + offset()); });
}

}  // namespace tarnhollow::app
