#pragma once
// Tells the main loop when the system runs short of memory, so that caches
// can let go of what they hold. The source is the kernel's pressure stall
// information: a trigger on /proc/pressure/memory (tasks stalled on memory
// for a share of a short window), or, where that cannot be had, the memory
// events of the process's own control group (its high or max limit reached,
// an out-of-memory kill). Either is a descriptor the run loop watches for
// urgent data, so nothing is polled and an idle process stays asleep.
//
// Where neither source is open to the process, one line is logged and no
// pressure is ever reported. Main thread only; reports arrive on the main
// loop.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Dispatch/RunLoop.h"

namespace tarnhollow::platform::dispatch {

class MemoryPressure {
public:
    // What a watched descriptor says when it wakes the loop.
    enum class Feed {
        stallTrigger,  // every wake-up is pressure
        groupEvents,   // pressure when the limit counters have grown
    };
    // A descriptor to watch, owned (and closed) by the watcher from then on.
    // `urgent` watches for urgent data as the kernel's sources give it; a test
    // may hand in a pipe it makes readable instead.
    struct Source {
        int fd = -1;
        Feed feed = Feed::stallTrigger;
        bool urgent = true;
    };
    struct Options {
        std::function<void()> onPressure;
        std::function<void(const std::string&)> log;
        // None: the system's own source, found as above.
        std::optional<Source> source;
    };

    explicit MemoryPressure(Options options);
    ~MemoryPressure();
    MemoryPressure(const MemoryPressure&) = delete;
    MemoryPressure& operator=(const MemoryPressure&) = delete;

    // Whether a source is being watched.
    bool watching() const { return handle_.active(); }

    // The system's source, or none with the reason why.
    static std::optional<Source> openSystemSource(std::string& whyNot);

    // The trigger written to /proc/pressure/memory: some task stalled for
    // 150 ms within a 2 s window (a window of whole 2 s steps is what the
    // kernel lets an unprivileged process ask for).
    static constexpr std::string_view stallTrigger = "some 150000 2000000";
    // The control group's memory.events file, from /proc/self/cgroup's text
    // (its unified-hierarchy line); none without one.
    static std::optional<std::filesystem::path> groupEventsFile(std::string_view procSelfCgroup);
    // The sum of the counters in a memory.events text that mean the group ran
    // short: high, max, oom and oom_kill.
    static std::uint64_t limitEvents(std::string_view memoryEvents);

private:
    void onWake();

    Options options_;
    Source source_;
    std::uint64_t seenEvents_ = 0;
    SourceHandle handle_;
};

}  // namespace tarnhollow::platform::dispatch
