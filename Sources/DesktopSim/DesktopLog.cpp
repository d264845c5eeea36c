/*
 * Routes each line, under one process-wide mutex, either to an installed capture sink or to
 * standard error and then the log file, if one is set. The once-only entry point filters by exact
 * text before taking that same route. The log file is opened, checked and closed for each line, so
 * no descriptor outlives a call.
 */
#include "DesktopSim/DesktopLog.h"

#include <cstdio>
#include <ctime>
#include <deque>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnhollow::desktopsim {

namespace {

// A desktop says a few lines a day; a hostile client's drops stay within it.
constexpr off_t largestLog = 1 << 20;
constexpr std::size_t rememberedTexts = 5000;

struct LogState {
    std::mutex mutex;
    std::optional<std::filesystem::path> file;
    std::function<void(const std::string&)> sink;
    std::set<std::string> seen;
    std::deque<std::string> seenOrder;
};

LogState& state() {
    // Never deleted, so destructors of other static objects can still log during exit.
    static auto* instance = new LogState;
    return *instance;
}

std::string utcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return stamp;
}

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written <= 0) return;  // a log that can't be written loses the line, nothing more
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Appends one line; the caller holds the lock.
void append(const std::filesystem::path& file, const std::string& line) {
    // O_NONBLOCK keeps open() from hanging on a FIFO at this path; the fstat check below then
    // turns away anything but a regular file.
    constexpr int flags = O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    int fd = ::open(file.c_str(), flags, 0600);
    struct stat facts {};
    if (fd >= 0 && (::fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode))) {
        ::close(fd);
        return;
    }
    // The size is tested before the write, so a file of exactly 1048576 bytes still takes one more
    // line and the next call renames it.
    if (fd >= 0 && facts.st_size > largestLog) {
        ::close(fd);
        const std::string older = file.string() + ".1";
        (void)::rename(file.c_str(), older.c_str());
        fd = ::open(file.c_str(), flags, 0600);
    }
    if (fd < 0) return;
    writeAll(fd, utcStamp() + " " + line + "\n");
    ::close(fd);
}

}  // namespace

void desktopLog(const std::string& line) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.sink) {
        // The sink runs with the mutex held, so it must not log or change the log settings itself.
        s.sink(line);
        return;
    }
    const std::string shown = "tarnhollow-desktop: " + line + "\n";
    writeAll(STDERR_FILENO, shown);
    if (s.file) append(*s.file, line);
}

void desktopLogOnce(const std::string& line) {
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        if (!s.seen.insert(line).second) return;
        s.seenOrder.push_back(line);
        // The 5001st distinct text pushes out the oldest, which would then be logged again.
        if (s.seenOrder.size() > rememberedTexts) {
            s.seen.erase(s.seenOrder.front());
            s.seenOrder.pop_front();
        }
    }
    // Called after the block has released the mutex, which desktopLog() takes again and which
    // isn't recursive.
    desktopLog(line);
}

void setDesktopLogFile(std::optional<std::filesystem::path> file) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.file = std::move(file);
}

std::filesystem::path desktopLogBeside(const std::filesystem::path& store) {
    return store.parent_path() / "desktop.log";
}

DesktopLogCapture::DesktopLogCapture(std::function<void(const std::string&)> sink) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    previous_ = std::exchange(s.sink, std::move(sink));
}

// Puts back the sink found at construction, so nested captures must end in reverse order.
DesktopLogCapture::~DesktopLogCapture() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.sink = std::move(previous_);
}

}  // namespace tarnhollow::desktopsim
