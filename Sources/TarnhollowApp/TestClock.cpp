#include "TarnhollowApp/TestClock.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Platform/System/Clocks.h"
#include "Platform/System/Folders.h"

namespace tarnhollow::app {

std::shared_ptr<TestClock> TestClock::shared() {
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
    return *end == '\0' && std::isfinite(value) ? value : 0;
}

bool TestClock::reload() {
    std::ifstream in(file_);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    const double next = in ? parse(text.str()) : 0;
    return offset_.exchange(next) != next;
}

std::shared_ptr<core::MainScheduler> TestClock::scheduler() {
    std::weak_ptr<TestClock> self = weak_from_this();
    auto offset = [self] {
        auto alive = self.lock();
        return alive ? alive->offsetSeconds() : 0.0;
    };
    return std::make_shared<core::MainScheduler>(
        [offset] {
            return static_cast<std::int64_t>(platform::system::monotonicNanos()) +
                   static_cast<std::int64_t>(std::llround(offset() * 1e9));
        },
        [offset] { return core::Date::fromUnix(platform::system::wallSeconds() + offset()); });
}

}  // namespace tarnhollow::app
