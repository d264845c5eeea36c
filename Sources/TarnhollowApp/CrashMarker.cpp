/*
 * Leaves a small text file when a fatal signal ends the process, and turns such files into crash
 * reports on a later run. Installing prepares the path, the alternate stack and the handlers in
 * advance, because the handler may use only async-signal-safe calls. The handler writes
 * "key=value" lines and gives the signal back to whoever had it before. Collecting reads each
 * leftover marker under tight limits, removes it, and passes what can be parsed on as a JSON
 * payload. Marker text is treated as untrusted input throughout.
 */
#include "TarnhollowApp/CrashMarker.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <cctype>
#include <map>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/System/Folders.h"
#include "Platform/System/RegularFile.h"
#include "TarnhollowApp/CrashReports.h"
#include "TarnhollowEngine/Foundation/Diagnostics.h"
#include "TarnhollowEngine/Foundation/Log.h"

namespace tarnhollow::app {

namespace fs = std::filesystem;

namespace {

// The handler writes at most 256 bytes.
constexpr std::uintmax_t largestMarker = 4096;

// The order matters: a signal's place here is also the place of its earlier action in
// HandlerState::previous.
constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGABRT};

// Everything the handler reads, prepared before any crash.
struct HandlerState {
    // A fixed buffer, since the handler must not allocate; an ending zero has to fit as well.
    char path[4096] = {};
    struct sigaction previous[std::size(fatalSignals)] = {};
    bool installed = false;
};

// The first call allocates, which a signal handler must not do. install calls it before it sets
// any handler, so inside the handler it only returns the pointer.
HandlerState& handlerState() {
    static auto* state = new HandlerState;  // never destroyed: a crash may come at exit
    return *state;
}

// Appends "key=value\n" with `value` in decimal (or hex); async-signal-safe.
std::size_t appendField(char* out, std::size_t at, std::size_t size, const char* key, std::uint64_t value,
                        bool hex = false, bool negative = false) {
    // Room for the longest value: 20 decimal digits for 64 bits, or 16 in hex.
    char digits[24];
    std::size_t count = 0;
    const unsigned base = hex ? 16 : 10;
    // Digits come out lowest first and are written back to front: 139 is stored as 9, 3, 1. The do
    // loop makes 0 give one digit. Each later write checks `at` against the size, so a full buffer
    // cuts the text short rather than overrunning.
    do {
        digits[count++] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value != 0 && count < sizeof digits);
    for (const char* k = key; *k && at < size; ++k) out[at++] = *k;
    if (at < size) out[at++] = '=';
    if (negative && at < size) out[at++] = '-';
    if (hex && at + 2 < size) {
        out[at++] = '0';
        out[at++] = 'x';
    }
    while (count > 0 && at < size) out[at++] = digits[--count];
    if (at < size) out[at++] = '\n';
    return at;
}

// Returns the array's size for a signal not in the list; callers must test for that before
// indexing.
std::size_t signalIndex(int signo) {
    for (std::size_t i = 0; i < std::size(fatalSignals); ++i) {
        if (fatalSignals[i] == signo) return i;
    }
    return std::size(fatalSignals);
}

// Only async-signal-safe calls from here to the end of the handler.
void onFatalSignal(int signo, siginfo_t* info, void*) {
    // Opening and writing may change errno, which the interrupted code might still read if an
    // earlier handler lets it go on.
    const int savedErrno = errno;
    auto& state = handlerState();
    // O_NOFOLLOW makes the open fail when the path's last part is a symbolic link, so the handler
    // never truncates a link's target. Mode 0600 keeps the marker to this user.
    const int fd = ::open(state.path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        char text[256];
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        std::size_t at = 0;
        at = appendField(text, at, sizeof text, "signal", static_cast<std::uint64_t>(signo));
        const int code = info ? info->si_code : 0;
        // A negative code is written as a minus sign and its size: -6 gives "code=-6". Widening to
        // 64 bits before negating keeps the lowest int from overflowing.
        at = appendField(text, at, sizeof text, "code", static_cast<std::uint64_t>(code < 0 ? -static_cast<std::int64_t>(code) : code),
                         false, code < 0);
        at = appendField(text, at, sizeof text, "address",
                         reinterpret_cast<std::uintptr_t>(info ? info->si_addr : nullptr), true);
        at = appendField(text, at, sizeof text, "time", static_cast<std::uint64_t>(now.tv_sec));
        at = appendField(text, at, sizeof text, "pid", static_cast<std::uint64_t>(::getpid()));
        // write may take only part of the text, so the rest is tried again; an error or a zero
        // result gives up, as the process is ending anyway.
        for (std::size_t written = 0; written < at;) {
            const ssize_t step = ::write(fd, text + written, at - written);
            if (step <= 0) break;
            written += static_cast<std::size_t>(step);
        }
        ::close(fd);
    }
    // The handler that was there before takes the signal: a fault raised by
    // an instruction comes back when the handler returns; one sent by a
    // process (or by abort) is sent again.
    const std::size_t index = signalIndex(signo);
    if (index < std::size(fatalSignals)) {
        ::sigaction(signo, &state.previous[index], nullptr);
    } else {
        ::signal(signo, SIG_DFL);
    }
    errno = savedErrno;
    // Codes of zero or below mark a signal sent by software, which would not recur by itself. The
    // signal is blocked while its handler runs, so the raised one stays pending and reaches the
    // restored action on return.
    if (!info || info->si_code <= 0) ::raise(signo);
}

// The main thread's stack for the handler, so that an overflow of its own
// stack still reaches it.
void useAlternateStack() {
    // sigaltstack covers only the calling thread, so install has to run on the main thread for
    // this to protect it. The memory is kept for the life of the process because a crash can come
    // at any time.
    static constexpr std::size_t size = 64 * 1024;
    static auto* memory = new char[size];
    stack_t alternate{};
    alternate.ss_sp = memory;
    alternate.ss_size = size;
    ::sigaltstack(&alternate, nullptr);
}

// Separate from the signed parser in payload because an address can exceed the signed range, such
// as 0xffff800000000000. strtoull itself would skip leading spaces and accept "-1" as a huge
// number, so those are refused first. Base 0 reads the handler's "0x" form.
std::optional<unsigned long long> unsignedNumber(const std::map<std::string, std::string>& fields, const char* key) {
    auto found = fields.find(key);
    if (found == fields.end() || found->second.empty() || found->second.front() == '-' ||
        found->second.front() == '+' || std::isspace(static_cast<unsigned char>(found->second.front()))) {
        return std::nullopt;
    }
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(found->second.c_str(), &end, 0);
    if (errno != 0 || *end != '\0') return std::nullopt;
    return value;
}

std::string signalName(int signo) {
    switch (signo) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGILL: return "SIGILL";
        case SIGFPE: return "SIGFPE";
        case SIGTRAP: return "SIGTRAP";
        case SIGABRT: return "SIGABRT";
        default: return "signal " + std::to_string(signo);
    }
}

}  // namespace

// The process id in the name keeps runs that overlap from writing to one file.
fs::path CrashMarker::ownFile(const std::optional<fs::path>& reports) {
    return reports.value_or(engine::Diagnostics::reportsDirectory()) / fmt::format("crash-{}.marker", ::getpid());
}

void CrashMarker::install(const fs::path& marker) {
    auto& state = handlerState();
    (void)platform::system::makeFolders(marker.parent_path());
    const std::string path = marker.string();
    // A path that does not fit leaves things as they were: no handlers on a first call, the
    // earlier path on a later one.
    if (path.size() >= sizeof state.path) return;
    std::memcpy(state.path, path.c_str(), path.size() + 1);
    // A later call only changes the path. Setting the handlers again would record onFatalSignal as
    // its own predecessor, and a crash would then be handed back to it without end.
    if (state.installed) return;
    state.installed = true;
    useAlternateStack();
    for (std::size_t i = 0; i < std::size(fatalSignals); ++i) {
        struct sigaction action {};
        action.sa_sigaction = onFatalSignal;
        // SA_SIGINFO delivers the code and address the marker records; SA_ONSTACK is what makes
        // the handler use the alternate stack.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(fatalSignals[i], &action, &state.previous[i]);
    }
}

int CrashMarker::machException(int signal) {
    switch (signal) {
        case SIGSEGV:
        case SIGBUS: return 1;  // EXC_BAD_ACCESS
        case SIGILL: return 2;  // EXC_BAD_INSTRUCTION
        case SIGFPE: return 3;  // EXC_ARITHMETIC
        case SIGTRAP: return 6;  // EXC_BREAKPOINT
        default: return 10;  // EXC_CRASH: abort and the rest
    }
}

// Splits the text into fields and builds the report from them; only a valid signal is required.
// "signal=11" on Linux gives exception type 1 and the name SIGSEGV. Lines without "=" are passed
// over, a repeated key keeps its last value, and a last line without a newline still counts.
std::optional<nlohmann::json> CrashMarker::payload(const std::string& markerText) {
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    while (start < markerText.size()) {
        std::size_t end = markerText.find('\n', start);
        if (end == std::string::npos) end = markerText.size();
        const std::string line = markerText.substr(start, end - start);
        if (auto equals = line.find('='); equals != std::string::npos) {
            fields[line.substr(0, equals)] = line.substr(equals + 1);
        }
        start = end + 1;
    }
    // The whole value must be a number in range: "12x" or an empty text gives nothing, and the
    // field is then left out.
    auto number = [&](const char* key) -> std::optional<long long> {
        auto found = fields.find(key);
        if (found == fields.end() || found->second.empty()) return std::nullopt;
        errno = 0;
        char* end = nullptr;
        const long long value = std::strtoll(found->second.c_str(), &end, 0);
        if (errno != 0 || *end != '\0') return std::nullopt;
        return value;
    };
    const auto signal = number("signal");
    // Linux signals run from 1 to 64; checking here also makes the casts to int below lossless.
    if (!signal || *signal <= 0 || *signal >= 65) return std::nullopt;
    nlohmann::json meta = {{"exceptionType", machException(static_cast<int>(*signal))},
                           {"signal", *signal},
                           {"signalName", signalName(static_cast<int>(*signal))}};
    if (auto code = number("code")) meta["signalCode"] = *code;
    // The handler writes the address as a number; anything else in its place
    // (a damaged or planted marker) is left out rather than copied.
    if (auto address = unsignedNumber(fields, "address")) meta["faultAddress"] = fmt::format("{:#x}", *address);
    if (auto pid = number("pid")) meta["pid"] = *pid;
    nlohmann::json payload = {{"crashDiagnostics", nlohmann::json::array({{{"diagnosticMetaData", meta}}})}};
    if (auto time = number("time")) payload["timeStampEnd"] = *time;
    return payload;
}

int CrashMarker::collect(const std::optional<fs::path>& reports) {
    const fs::path folder = reports.value_or(engine::Diagnostics::reportsDirectory());
    const fs::path own = ownFile(folder);
    // Names are gathered before anything is removed, because changing a folder during its
    // iteration leaves unspecified which entries turn up.
    std::vector<fs::path> markers;
    std::error_code error;
    // With the error code given, a folder that is missing or can't be opened yields no entries,
    // and the result is 0.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // This run's own marker is left alone. Both paths are built from the same `folder`, so
        // comparing them as paths is enough.
        if (name.starts_with("crash-") && name.ends_with(".marker") && entry.path() != own) {
            markers.push_back(entry.path());
        }
    }
    for (const auto& marker : markers) {
        // One open that never waits, of a plain file of this user's within
        // the bound: a pipe, a device, a link or a huge file in its place is
        // removed unread rather than holding up the launch.
        auto text = platform::system::readRegularText(
            {.file = marker, .maximumBytes = largestMarker, .followLinks = false, .owner = ::getuid()});
        // Removed before the result is looked at, so a bad marker is not met again at the next
        // launch. The text is already in memory by then.
        fs::remove(marker, error);
        if (!text) {
            engine::log(fmt::format("crash report: removed a crash marker that {}: {}",
                                    platform::system::describeFailure(text.error()), marker.filename().string()));
            continue;
        }
        auto made = payload(*text);
        if (!made) {
            engine::log("crash report: removed a crash marker that can't be read: " + marker.filename().string());
            continue;
        }
        CrashReports::didReceive({*made}, folder);
        const auto& meta = (*made)["crashDiagnostics"][0]["diagnosticMetaData"];
        engine::log(fmt::format("crash report: an earlier run ended on {}; saved it with the reports",
                                meta["signalName"].get<std::string>()));
    }
    // Counts the markers found, not the reports saved: two markers of which one is damaged give 2.
    return static_cast<int>(markers.size());
}

}  // namespace tarnhollow::app
