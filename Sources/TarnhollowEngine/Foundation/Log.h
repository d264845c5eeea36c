#pragma once
// The engine's one logging facility, used from any thread by the engine, the
// recovery watcher, the browser guard and drivers and the app shell.
//
// A call only takes the time and hands the message to a private serial queue
// ("tarnhollow.log"); it never waits for disk or standard output. There each
// line gets its time stamp and goes to a size-rotated log file, to the system
// log (syslog) and to standard output (through "tarnhollow.log.stdout",
// bounded to 500 pending lines). Web addresses in a line are cut down to their
// site unless TARNHOLLOW_LOG_URLS is "1".
//
// The one rule a caller must know: flushLog() blocks (briefly) and must not be
// called from the log's own queues.
//
// Also here: the per-build folder name (AppFolder) under which the log, the
// recovery records and the session lock live.

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tarnhollow::engine {

// Logs one message, stamped with the time of this call.
void log(std::string message);
// Logs a message only the first time this exact text is seen (memory of the
// last 5,000 texts at most); for conditions that would repeat on every pass.
void logOnce(std::string message);
// Waits until the lines logged before the call are written: at most 1.0 s for
// the file and the system log, then at most 0.5 s for standard output.
void flushLog();
// Where each line's copy for the terminal goes: standard output unless a
// tool whose standard output is its result moves it (to standard error), or
// -1 for no copy.
void setLogTerminalCopy(int fd);

// The per-build folder name: "Tarnhollow" for the release identifier (or
// none), "Tarnhollow (<identifier>)" for builds with an identifier of their
// own beneath "io.velmorra.tarnhollow.".
struct AppFolder {
    // Of the main bundle's identifier; fixed at first use.
    static const std::string& name();
    static std::string name(const std::optional<std::string>& identifier);
    // The app shell tells the engine its bundle identifier (read from the
    // bundle's information file) before anything logs; later calls after the
    // name was fixed change nothing.
    static void setMainBundleIdentifier(std::optional<std::string> identifier);
};

struct EngineLog {
    // The log file path, fixed at first use: TARNHOLLOW_LOG when set and not
    // empty; else, in a test process, "tarnhollow-tests.log" in the per-user
    // temporary folder; else defaultPath().
    static const std::string& path();
    // <logs root>/<AppFolder.name>/tarnhollow.log, worked out at each call.
    static std::string defaultPath();
    // TARNHOLLOW_LOG_URLS is exactly "1"; fixed at first use.
    static bool fullURLs();
    static bool fullURLs(const std::function<std::optional<std::string>(const char*)>& environment);

    // The path rule itself, for a given environment and test-process flag.
    static std::string resolvePath(const std::function<std::optional<std::string>(const char*)>& environment,
                                   bool testProcess);
};

// Cutting web addresses down to their site.
struct LogPrivacy {
    // "https://host:8080/a?b" → "https://host:8080/…"; a bare host or host
    // and "/" keep no ellipsis; "file:///x" → "file:…"; unreadable → "<address>".
    static std::string site(std::string_view address);
    // Every address in the text replaced by its site, the rest unchanged.
    static std::string redactURLs(std::string_view text);
};

// The time stamp of a log line: local time with milliseconds and the UTC
// offset ("2024-03-05T09:05:07.123+01:00", or "…Z" at offset zero).
std::string logTimestamp(const std::timespec& time);

// The open log file with its rotation. One instance serves the process's log;
// it is only used from the log queue. Tests make their own.
class LogFile {
public:
    static constexpr std::int64_t maxBytes = 2'000'000;
    static constexpr int keep = 2;  // ".1" and ".2"
    static constexpr std::uint64_t retryDelayNanos = 30'000'000'000ULL;

    // `uptime` reads the clock that paces reopening (nanoseconds).
    explicit LogFile(std::string path, std::function<std::uint64_t()> uptime = nullptr);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Appends one line; drops it while the file is broken (for 30 s of uptime).
    void write(std::string_view bytes);
    const std::string& path() const { return path_; }
    bool isOpen() const { return fd_ >= 0; }

private:
    void open();
    void checkRotation();
    void close();
    void failFor30Seconds();

    std::string path_;
    std::function<std::uint64_t()> uptime_;
    int fd_ = -1;
    std::uint64_t retryAt_ = 0;
    int writesSinceCheck_ = 0;
};

}  // namespace tarnhollow::engine
