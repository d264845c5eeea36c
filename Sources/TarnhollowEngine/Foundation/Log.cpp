/*
 * Takes messages from any thread and writes them out one at a time from a single serial queue.
 * log() and logOnce() note the time and post a job; there emit() cuts web addresses, builds the
 * line and hands it to the LogFile, to syslog and, through a second queue, to the terminal
 * descriptor. The shared LogState is never destroyed, and its plain fields need no lock because
 * only jobs on logQueue touch them. The file path and folder name are worked out once, so the
 * bundle identifier has to be set before the first line is emitted.
 */
#include "TarnhollowEngine/Foundation/Log.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>
#include <unordered_set>

#include <fmt/format.h>

#include "Platform/Dispatch/Queue.h"
#include "Platform/Foundation/URLComponents.h"
#include "Platform/System/Clocks.h"
#include "Platform/System/Folders.h"
#include "Platform/System/Spawn.h"
#include "TarnhollowEngine/Foundation/TextSupport.h"

// Test executables define this marker; its presence sends the log of a test
// run to a file of its own instead of the user's log folder.
extern "C" {
// A weak symbol that nothing defines has a null address. path() tests only that address; the value
// of the marker is never read.
[[gnu::weak]] extern const bool tarnhollow_test_process;
}

namespace tarnhollow::engine {

namespace fs = std::filesystem;
namespace dispatch = platform::dispatch;
namespace sys = platform::system;

// ---- Folder name and paths ------------------------------------------------------

namespace {

struct BundleIdentity {
    std::mutex mutex;
    std::optional<std::string> identifier;
};

// Allocated once and not freed, so the lock can still be taken while static destructors run.
BundleIdentity& bundleIdentity() {
    static auto* identity = new BundleIdentity;
    return *identity;
}

}  // namespace

// The prefix ends in a dot, so the bare release identifier does not match it and gets the plain
// name; only an identifier with something after that dot could get a folder of its own.
std::string AppFolder::name(const std::optional<std::string>& identifier) {
    static constexpr std::string_view release = "io.velmorra.tarnhollow.";
    if (identifier && identifier->starts_with(release)) return "Tarnhollow (" + *identifier + ")";
    return "Tarnhollow";
}

// The fixed texts below are never destroyed: the log queue's thread may still
// read them while the process exits and runs static destructors.
const std::string& AppFolder::name() {
    // The initialiser runs once even if several threads arrive together, and it takes whatever
    // identifier is set at that moment; none set yet means the plain name for the rest of the
    // process.
    static const auto* fixed = new std::string([] {
        std::lock_guard lock(bundleIdentity().mutex);
        return name(bundleIdentity().identifier);
    }());
    return *fixed;
}

void AppFolder::setMainBundleIdentifier(std::optional<std::string> identifier) {
    std::lock_guard lock(bundleIdentity().mutex);
    bundleIdentity().identifier = std::move(identifier);
}

// With a logs root, this call also fixes AppFolder::name(), so it must not come before
// setMainBundleIdentifier(). Without a root the file lands directly in the temporary folder, with
// no per-build folder to keep builds apart.
std::string EngineLog::defaultPath() {
    const fs::path root = sys::logsRoot();
    if (root.empty()) return (sys::temporaryRoot() / "tarnhollow.log").string();
    return (root / AppFolder::name() / "tarnhollow.log").string();
}

// The environment comes in as a function, so the order of the rules can be checked without
// changing the real one. An empty TARNHOLLOW_LOG counts as not set.
std::string EngineLog::resolvePath(const std::function<std::optional<std::string>(const char*)>& environment,
                                   bool testProcess) {
    if (auto explicitPath = environment("TARNHOLLOW_LOG"); explicitPath && !explicitPath->empty()) {
        return *explicitPath;
    }
    if (testProcess) return (sys::temporaryRoot() / "tarnhollow-tests.log").string();
    return defaultPath();
}

const std::string& EngineLog::path() {
    static const auto* fixed = new std::string(resolvePath(sys::environmentValue, &tarnhollow_test_process != nullptr));
    return *fixed;
}

bool EngineLog::fullURLs(const std::function<std::optional<std::string>(const char*)>& environment) {
    return environment("TARNHOLLOW_LOG_URLS") == std::optional<std::string>("1");
}

bool EngineLog::fullURLs() {
    static const bool fixed = fullURLs(sys::environmentValue);
    return fixed;
}

// ---- Address cutting ------------------------------------------------------------

std::string LogPrivacy::site(std::string_view address) {
    const auto parts = platform::foundation::URLComponents::parse(address);
    if (!parts || !parts->scheme) return "<address>";
    const auto host = parts->host();
    if (!host || host->empty()) return *parts->scheme + ":\u2026";
    std::string rest = parts->percentEncodedPath;
    if (parts->percentEncodedQuery) rest += "?" + *parts->percentEncodedQuery;
    if (parts->percentEncodedFragment) rest += "#" + *parts->percentEncodedFragment;
    std::string cut = *parts->scheme + "://" + *host;
    if (parts->port) cut += ":" + std::to_string(*parts->port);
    cut += "/";
    if (!rest.empty() && rest != "/") cut += "\u2026";
    return cut;
}

namespace {

bool isASCIIAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isASCIIDigit(char c) { return c >= '0' && c <= '9'; }
bool isSchemeChar(char c) { return isASCIIAlpha(c) || isASCIIDigit(c) || c == '+' || c == '.' || c == '-'; }
// Word characters for the boundary before an address. Non-ASCII text counts
// as a boundary, so an address right after it is still cut.
bool isWordByte(char c) { return isASCIIAlpha(c) || isASCIIDigit(c) || c == '_'; }

// The end of an address starting at `start` (a letter at a word boundary:
// scheme, "://", then characters other than white space, quotes, "<", ">"),
// or 0 when none starts there. `schemeEnd` gets where the scheme run stopped.
std::size_t addressEnd(std::string_view text, std::size_t start, std::size_t& schemeEnd) {
    std::size_t i = start + 1;
    while (i < text.size() && isSchemeChar(text[i])) ++i;
    schemeEnd = i;
    if (text.substr(i, 3) != "://") return 0;
    i += 3;
    const std::size_t bodyStart = i;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"' || c == '\'' || c == '<' || c == '>') break;
        // Steps by whole code points, so that white space outside ASCII also ends the address.
        const auto cp = text::codePointAt(text, i);
        if (text::isWhiteSpace(cp.value)) break;
        i += cp.length;
    }
    return i > bodyStart ? i : 0;
}

}  // namespace

// Text before `copied` is already in the output; `i` searches ahead of it. Each address found
// first flushes the untouched text between the two, then adds its site, and the tail follows after
// the loop.
std::string LogPrivacy::redactURLs(std::string_view text) {
    if (text.find("://") == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const bool boundary = i == 0 || !isWordByte(text[i - 1]);
        if (!boundary || !isASCIIAlpha(text[i])) {
            ++i;
            continue;
        }
        std::size_t schemeEnd = i + 1;
        const std::size_t end = addressEnd(text, i, schemeEnd);
        // A later start inside this run would stop at the same schemeEnd and fail the same way, so
        // the whole run can be skipped.
        if (end == 0) {
            // Positions inside the same run of letters have no boundary.
            i = schemeEnd;
            continue;
        }
        out.append(text.substr(copied, i - copied));
        out.append(site(text.substr(i, end - i)));
        copied = i = end;
    }
    out.append(text.substr(copied));
    return out;
}

// ---- Time stamp -------------------------------------------------------------------

std::string logTimestamp(const std::timespec& time) {
    std::tm local{};
    const std::time_t seconds = time.tv_sec;
    localtime_r(&seconds, &local);
    const long millis = time.tv_nsec / 1'000'000;
    std::string stamp = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}", local.tm_year + 1900, local.tm_mon + 1,
                                    local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis);
    const long offset = local.tm_gmtoff;
    if (offset == 0) return stamp + "Z";
    // The sign is split off first, so that division and remainder work on a positive number: an
    // offset of -12600 s gives 12600 / 3600 = 3 and 1800 / 60 = 30, printed as "-03:30".
    const long magnitude = offset < 0 ? -offset : offset;
    return stamp + fmt::format("{}{:02}:{:02}", offset < 0 ? '-' : '+', magnitude / 3600, (magnitude % 3600) / 60);
}

// ---- The log file -------------------------------------------------------------------

LogFile::LogFile(std::string path, std::function<std::uint64_t()> uptime)
    : path_(std::move(path)), uptime_(uptime ? std::move(uptime) : std::function<std::uint64_t()>(sys::uptimeNanos)) {}

LogFile::~LogFile() { close(); }

void LogFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Closing sets fd_ to -1, which makes write() drop lines until the uptime clock reaches retryAt_.
// Uptime is used so that setting the wall clock cannot stretch or shorten the pause.
void LogFile::failFor30Seconds() {
    close();
    retryAt_ = uptime_() + retryDelayNanos;
}

void LogFile::open() {
    const fs::path folder = fs::path(path_).parent_path();
    std::error_code error;
    if (!folder.empty() && !fs::exists(folder, error)) {
        (void)sys::ensurePrivateFolder(folder);  // a failure shows in the open below
    }
    // Append mode puts each write at the current end of the file, and an existing log is
    // continued, not emptied. The mode 0600 applies only when the file is created here.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) failFor30Seconds();
}

// Needs an open descriptor, and may leave fd_ at -1 when reopening fails, so write() tests it
// again afterwards. The local variable `open` hides the method, hence this->open().
void LogFile::checkRotation() {
    struct stat open {};
    if (::fstat(fd_, &open) != 0) {
        failFor30Seconds();
        return;
    }
    struct stat named {};
    if (::stat(path_.c_str(), &named) != 0 || named.st_dev != open.st_dev || named.st_ino != open.st_ino) {
        // Deleted, moved away or replaced: carry on in a new file at the path.
        close();
        this->open();
        return;
    }
    // The older file moves to ".2" first; the other order would overwrite ".1" before it was kept.
    // The descriptor still follows the renamed file, so it has to be closed and the path opened
    // afresh.
    if (open.st_size < maxBytes) return;
    ::rename((path_ + ".1").c_str(), (path_ + ".2").c_str());
    ::rename(path_.c_str(), (path_ + ".1").c_str());
    close();
    this->open();
}

void LogFile::write(std::string_view bytes) {
    if (fd_ < 0) {
        if (uptime_() < retryAt_) return;
        open();
        if (fd_ < 0) return;
    }
    // Looking at the file on every 32nd write saves two stat calls per line, at the price that the
    // log may pass maxBytes by the lines written between two checks.
    if (++writesSinceCheck_ >= 32) {
        writesSinceCheck_ = 0;
        checkRotation();
        if (fd_ < 0) return;
    }
    std::size_t written = 0;
    // A write may take only part of the line, so the loop goes on from what was accepted. An
    // interrupted call is repeated; any other failure gives up the rest of the line and starts the
    // pause.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + written, bytes.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        failFor30Seconds();
        return;
    }
}

// ---- The pipeline --------------------------------------------------------------------

namespace {

struct LogState {
    dispatch::SerialQueue logQueue{"tarnhollow.log"};
    dispatch::SerialQueue stdoutQueue{"tarnhollow.log.stdout"};
    // Used on logQueue only.
    std::unique_ptr<LogFile> file;
    // Holds the texts as the caller passed them, before addresses are cut, so two messages that
    // differ only in a path count as different.
    std::unordered_set<std::string> seenMessages;
    // Raised when a copy is queued and lowered by a job posted back to logQueue once it is
    // written, which keeps the count on one queue without an atomic.
    int pendingStdout = 0;
    bool systemLogOpen = false;
};

// Lives until the process ends, so that logging from late destructors and
// other threads is always safe.
LogState& state() {
    static auto* instance = new LogState;
    return *instance;
}

constexpr int maxPendingStdout = 500;
std::atomic<int> terminalCopy{STDOUT_FILENO};
constexpr std::size_t maxSeenMessages = 5000;

std::timespec now() {
    std::timespec time{};
    ::clock_gettime(CLOCK_REALTIME, &time);
    return time;
}

// Runs on logQueue only. The file is made with the first line, which is also when
// EngineLog::path() becomes fixed.
void emit(std::string message, const std::timespec& time) {
    LogState& s = state();
    if (!s.file) {
        // Writing to a closed standard-output pipe must fail, not kill us.
        sys::ignoreSigpipe();
        s.file = std::make_unique<LogFile>(EngineLog::path());
    }
    // Cutting comes before the line is built, so the file, the system log and the terminal all get
    // the shortened text.
    if (!EngineLog::fullURLs() && message.find("://") != std::string::npos) {
        message = LogPrivacy::redactURLs(message);
    }
    auto line = std::make_shared<std::string>(logTimestamp(time));
    line->append("  ");
    line->append(message);
    line->push_back('\n');

    s.file->write(*line);

    if (!s.systemLogOpen) {
        ::openlog("io.velmorra.tarnhollow", LOG_PID, LOG_USER);
        s.systemLogOpen = true;
    }
    ::syslog(LOG_NOTICE, "[engine] %s", message.c_str());

    const int copyTo = terminalCopy.load();
    // When the terminal reader stalls, copies beyond the limit are dropped, while the file and
    // system log above have already been served.
    if (copyTo < 0 || s.pendingStdout >= maxPendingStdout) return;
    ++s.pendingStdout;
    s.stdoutQueue.async([line, copyTo] {
        [[maybe_unused]] const ssize_t ignored = ::write(copyTo, line->data(), line->size());
        state().logQueue.async([] { --state().pendingStdout; });
    });
}

}  // namespace

// The descriptor is read when a line is emitted, so copies already queued still go to the old one.
void setLogTerminalCopy(int fd) { terminalCopy.store(fd); }

void log(std::string message) {
    const std::timespec time = now();
    state().logQueue.async([message = std::move(message), time]() mutable { emit(std::move(message), time); });
}

void logOnce(std::string message) {
    const std::timespec time = now();
    state().logQueue.async([message = std::move(message), time]() mutable {
        auto& seen = state().seenMessages;
        // A full set is emptied as a whole, after which a text seen earlier is logged once more.
        if (seen.size() >= maxSeenMessages) seen.clear();
        if (!seen.insert(message).second) return;
        emit(std::move(message), time);
    });
}

// The order matters: emit() queues the terminal copies from logQueue, so they are all on
// stdoutQueue once the first signal arrives. The semaphores are shared because a wait may time out
// and return before its job runs.
void flushLog() {
    auto written = std::make_shared<dispatch::Semaphore>();
    state().logQueue.async([written] { written->signal(); });
    written->wait(1.0);
    auto copied = std::make_shared<dispatch::Semaphore>();
    state().stdoutQueue.async([copied] { copied->signal(); });
    copied->wait(0.5);
}

}  // namespace tarnhollow::engine
