/*
 * Finds a descriptor that signals memory shortage, has the main run loop watch it, and turns its
 * wake-ups into calls of the pressure callback. The constructor takes the caller's source or opens
 * the system's, trying the stall trigger before the control group's events. Each wake-up reads the
 * descriptor out; for group events the counter sum is also compared with the last one seen, and
 * the callback runs when it has grown.
 */
#include "Platform/Dispatch/MemoryPressure.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace tarnhollow::platform::dispatch {

namespace {

// What the descriptor holds now, read from its start: a kernel file keeps
// saying it changed until it is read again, and a pipe until it is emptied.
std::string readPressureSource(int fd) {
    ::lseek(fd, 0, SEEK_SET);  // a pipe cannot seek, and has nothing to rewind
    std::string text;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, std::size_t(n));
            continue;
        }
        // A signal that interrupts the read is no end of data. End of file and any other error,
        // such as EAGAIN from an emptied pipe, return what was gathered.
        if (n < 0 && errno == EINTR) continue;
        return text;
    }
}

std::optional<MemoryPressure::Source> openStallTrigger(std::string& whyNot) {
    const int fd = ::open("/proc/pressure/memory", O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        whyNot = std::string("no pressure stall information (") + std::strerror(errno) + ")";
        return std::nullopt;
    }
    // The kernel reads the trigger up to its terminating zero.
    const std::string trigger = std::string(MemoryPressure::stallTrigger) + '\0';
    if (::write(fd, trigger.data(), trigger.size()) != ssize_t(trigger.size())) {
        whyNot = std::string("no memory stall trigger (") + std::strerror(errno) + ")";
        ::close(fd);
        return std::nullopt;
    }
    // The descriptor stays open because the kernel ties the trigger to it: closing it would remove
    // the trigger.
    return MemoryPressure::Source{.fd = fd, .feed = MemoryPressure::Feed::stallTrigger};
}

std::optional<MemoryPressure::Source> openGroupEvents(std::string& whyNot) {
    std::ifstream cgroup("/proc/self/cgroup");
    std::stringstream text;
    text << cgroup.rdbuf();
    const auto file = MemoryPressure::groupEventsFile(text.str());
    if (!file) {
        // Appended, since the text already holds the reason the stall trigger failed; the log line
        // then gives both.
        whyNot += ", no unified control group";
        return std::nullopt;
    }
    const int fd = ::open(file->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        whyNot += ", no " + file->string() + " (" + std::strerror(errno) + ")";
        return std::nullopt;
    }
    return MemoryPressure::Source{.fd = fd, .feed = MemoryPressure::Feed::groupEvents};
}

}  // namespace

std::optional<MemoryPressure::Source> MemoryPressure::openSystemSource(std::string& whyNot) {
    if (auto trigger = openStallTrigger(whyNot)) return trigger;
    return openGroupEvents(whyNot);
}

// For example, "0::/app/one" gives /sys/fs/cgroup/app/one/memory.events, while lines such as
// "4:memory:/app" are passed over.
std::optional<std::filesystem::path> MemoryPressure::groupEventsFile(std::string_view procSelfCgroup) {
    constexpr std::string_view unified = "0::";
    std::size_t start = 0;
    while (start < procSelfCgroup.size()) {
        std::size_t end = procSelfCgroup.find('\n', start);
        if (end == std::string_view::npos) end = procSelfCgroup.size();
        const std::string_view line = procSelfCgroup.substr(start, end - start);
        start = end + 1;
        if (!line.starts_with(unified)) continue;
        const std::string_view path = line.substr(unified.size());
        if (!path.starts_with('/')) return std::nullopt;
        // The leading slash has to go first: joining an absolute path would replace /sys/fs/cgroup
        // instead of extending it.
        return std::filesystem::path("/sys/fs/cgroup") / std::filesystem::path(path).relative_path() / "memory.events";
    }
    return std::nullopt;
}

// Reads name and count pairs, so "low 7 high 3 max 1" gives 4: low is not counted. Reading stops
// at the first pair that does not parse.
std::uint64_t MemoryPressure::limitEvents(std::string_view memoryEvents) {
    std::istringstream lines{std::string(memoryEvents)};
    std::string name;
    std::uint64_t count = 0, sum = 0;
    while (lines >> name >> count) {
        if (name == "high" || name == "max" || name == "oom" || name == "oom_kill") sum += count;
    }
    return sum;
}

MemoryPressure::MemoryPressure(Options options) : options_(std::move(options)) {
    std::string whyNot;
    auto source = options_.source ? options_.source : openSystemSource(whyNot);
    if (!source) {
        if (options_.log) options_.log("Memory pressure is not watched: " + whyNot + ".");
        return;
    }
    source_ = *source;
    // Every read must come back at once, whatever the caller handed in.
    ::fcntl(source_.fd, F_SETFL, ::fcntl(source_.fd, F_GETFL) | O_NONBLOCK);
    // The counters are running totals, so the sum at the start is the baseline; without it, old
    // events would be reported as new pressure at the first wake-up.
    if (source_.feed == Feed::groupEvents) seenEvents_ = limitEvents(readPressureSource(source_.fd));
    auto wake = [this] { onWake(); };
    handle_ = source_.urgent ? RunLoop::main().onUrgent(source_.fd, wake) : RunLoop::main().onReadable(source_.fd, wake);
    if (!handle_.active() && options_.log) {
        options_.log("Memory pressure is not watched: its source cannot be waited on.");
    }
}

MemoryPressure::~MemoryPressure() {
    // Cancelled before the close, so that the loop never watches a closed descriptor number, which
    // the system may hand out again.
    handle_.cancel();
    if (source_.fd >= 0) ::close(source_.fd);
}

void MemoryPressure::onWake() {
    // Read for either feed, even where the text goes unused, because the reading is what quiets
    // the descriptor.
    const std::string text = readPressureSource(source_.fd);
    if (source_.feed == Feed::groupEvents) {
        const std::uint64_t events = limitEvents(text);
        const bool grew = events > seenEvents_;
        // Stored even when the sum did not grow. With 4 seen, a wake-up at 4 is silent and one at
        // 6 reports once, not twice.
        seenEvents_ = events;
        if (!grew) return;
    }
    if (options_.onPressure) options_.onPressure();
}

}  // namespace tarnhollow::platform::dispatch
