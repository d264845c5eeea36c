/*
 * Runs many script calls through one long-lived osascript process instead of starting one per
 * call. A request is one line of JSON on the child's input and its answer one line on the child's
 * output, paired only by order, so calls on one worker must not overlap. call() starts the child
 * when needed and gives writing and reading one common deadline. Whenever that exchange breaks
 * down it stops the child, which also drops buffered output, and the next call begins with a fresh
 * process.
 */
#include "TarnhollowEngine/Browsers/ScriptWorker.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/JSON.h"
#include "Platform/System/Spawn.h"
#include "TarnhollowEngine/Browsers/BrowserScripts.h"
#include "TarnhollowEngine/Foundation/Log.h"
#include "TarnhollowEngine/Foundation/TextSupport.h"

namespace tarnhollow::engine {

namespace sys = platform::system;

namespace {

// Monotonic, so setting the wall clock doesn't move a deadline.
std::int64_t uptimeNanos() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Milliseconds left until the deadline, rounded up, at least 1.
int waitMillis(std::int64_t deadline) {
    const std::int64_t left = deadline - uptimeNanos();
    // 1.2 ms left becomes 2. Rounding down would make the last fraction of a millisecond a zero
    // wait, and the poll loops would spin until the deadline.
    const std::int64_t millis = std::max<std::int64_t>(1, (left + 999'999) / 1'000'000);
    return static_cast<int>(std::min<std::int64_t>(millis, INT_MAX));
}

// Decodes one code point of valid UTF-8 at `i`, moving `i` past it.
char32_t nextCodePoint(const std::string& text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    // The lead byte gives the length, and each further byte adds six bits: E2 82 AC gives 2, then
    // 0x82, then 0x20AC.
    int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t value = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
    for (int k = 1; k < length && i + k < text.size(); ++k) value = (value << 6) | (byte(i + k) & 0x3F);
    i += length;
    return value;
}

}  // namespace

ScriptWorker::ScriptWorker(const std::map<std::string, std::string>& functions, std::int64_t maxCalls)
    : program_(program(functions)), maxCalls_(maxCalls) {}

ScriptWorker::~ScriptWorker() { stop(); }

// Joins all scripts into one program: a table from name to function, the runner, then each script
// with its `run` renamed to its table name so that they don't clash. The table may name functions
// declared further down because JavaScript hoists function declarations. Names go in unquoted as
// well, so they must be valid JavaScript identifiers.
std::string ScriptWorker::program(const std::map<std::string, std::string>& functions) {
    std::string text = "ObjC.import(\"Foundation\");\nconst workerFunctions = { ";
    bool first = true;
    for (const auto& [name, script] : functions) {
        text += (first ? "\"" : ", \"") + name + "\": " + name;
        first = false;
    }
    text += " };\n";
    text += BrowserScripts::workerRunner;
    static const std::string heading = "function run(argv)";
    for (const auto& [name, script] : functions) {
        std::string renamed = script;
        for (auto at = renamed.find(heading); at != std::string::npos; at = renamed.find(heading, at)) {
            const std::string replacement = "function " + name + "(argv)";
            renamed.replace(at, heading.size(), replacement);
            // Searching on behind the replacement matters when a function is itself named "run":
            // the replacement then equals the heading and would be found forever.
            at += replacement.size();
        }
        text += renamed + "\n";
    }
    return text;
}

std::string ScriptWorker::ascii(std::string_view json) {
    if (std::none_of(json.begin(), json.end(), [](char c) { return static_cast<unsigned char>(c) > 127; })) {
        return std::string(json);
    }
    const std::string text = text::decodeUTF8Lossy(json);
    std::string out;
    out.reserve(text.size() + 16);
    const auto escape = [&](unsigned unit) { out += fmt::format("\\u{:04x}", unit); };
    for (std::size_t i = 0; i < text.size();) {
        const char32_t code = nextCodePoint(text, i);
        if (code <= 127) {
            out += static_cast<char>(code);
        } else if (code <= 0xFFFF) {
            escape(static_cast<unsigned>(code));
        } else {
            // Beyond 0xFFFF a surrogate pair is needed: 0x1F600 leaves 0xF600, which gives d83d
            // and de00.
            const char32_t v = code - 0x10000;
            escape(0xD800 + static_cast<unsigned>(v >> 10));
            escape(0xDC00 + static_cast<unsigned>(v & 0x3FF));
        }
    }
    return out;
}

// Also reaps a child that has ended and forgets its pid, so stop() can't signal a number the
// system may have given to another process. The pipes stay open until stop() closes them.
bool ScriptWorker::running() {
    if (pid_ <= 0) return false;
    // Ended (reaped now), or no longer our child to wait for: either way gone.
    int status = 0;
    const pid_t reaped = ::waitpid(pid_, &status, WNOHANG);
    if (reaped == 0) return true;
    pid_ = -1;
    return false;
}

bool ScriptWorker::start() {
    stop();
    // Writing to a worker that has died must fail with an error write() can report; by default
    // SIGPIPE would end this process.
    sys::ignoreSigpipe();
    auto child = sys::spawnProcess(sys::SpawnOptions{.path = osaScriptTool(),
                                                     .arguments = {"-l", "JavaScript", "-e", program_},
                                                     .input = sys::Stdio::pipe,
                                                     .output = sys::Stdio::pipe,
                                                     .error = sys::Stdio::null});
    if (!child) return false;
    ++launches_;
    pid_ = child->pid;
    toWorker_ = child->input;
    fromWorker_ = child->output;
    for (int fd : {toWorker_, fromWorker_}) {
        // Close-on-exec keeps later children from inheriting these ends, which could hide the end
        // of a pipe from its reader. Non-blocking mode keeps a full pipe from holding write() past
        // its deadline.
        if (fd < 0) continue;
        ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    return toWorker_ >= 0 && fromWorker_ >= 0;
}

// May be called with no worker running. Clearing pending_ keeps a partial answer of the old
// process from being read as the new one's, and waiting after the kill leaves no zombie.
void ScriptWorker::stop() {
    if (toWorker_ >= 0) ::close(toWorker_);
    if (fromWorker_ >= 0) ::close(fromWorker_);
    toWorker_ = fromWorker_ = -1;
    pending_.clear();
    calls_ = 0;
    if (pid_ > 0) {
        if (!sys::reapIfExited(pid_)) {
            ::kill(pid_, SIGKILL);
            sys::waitForExit(pid_);
        }
    }
    pid_ = -1;
}

ScriptResult ScriptWorker::call(const std::string& name, const std::vector<std::string>& arguments, double timeout) {
    // Replaces the process after maxCalls_ requests; stop() sets the count back to 0.
    if (calls_ >= maxCalls_) stop();
    if (!running() || toWorker_ < 0) {
        if (!start()) return {false, "", "couldn't start osascript"};
    }
    std::string request;
    // dump() throws on text that isn't valid UTF-8. Nothing has been sent by then, so the worker
    // can stay.
    try {
        request = nlohmann::json{{"f", name}, {"a", arguments}}.dump();
    } catch (const nlohmann::json::exception&) {
        return {false, "", "bad request"};
    }
    ++calls_;
    // dump() without indentation escapes line breaks inside strings, so the added one is the only
    // one and marks the request's end.
    const std::string line = ascii(request) + "\n";
    const std::int64_t deadline = uptimeNanos() + static_cast<std::int64_t>(std::max(0.0, timeout) * 1e9);
    if (!write(line, deadline)) {
        stop();
        return {false, "", "couldn't send the request to the script worker"};
    }
    auto answer = readLine(deadline);
    // The worker can't be kept after a time-out: its late answer would be taken for the answer to
    // the next request.
    if (!answer) {
        stop();
        if (answer.error() == LineFailure::tooLong) {
            const std::string refusal =
                fmt::format("the script worker's answer was larger than {} MB; not read", largestScriptOutput >> 20);
            engine::log(refusal);
            return {false, "", refusal};
        }
        return {false, "",
                answer.error() == LineFailure::timedOut ? "timed out after " + formatSeconds(timeout) + " s"
                                                        : "the script worker ended"};
    }
    auto result = answerOf(*answer);
    if (!result) {
        stop();
        return {false, "", "unreadable answer from the script worker"};
    }
    return std::move(*result);
}

// Only a Boolean true in "ok" counts as success, and a missing "out" then gives empty output. A
// script's own failure is still a readable answer, so call() keeps the worker; none means the line
// wasn't a JSON object.
std::optional<ScriptResult> ScriptWorker::answerOf(std::string_view line) {
    const auto parsed = platform::foundation::json::parse(line);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const nlohmann::json& json = *parsed;
    if (auto ok = json.find("ok"); ok != json.end() && ok->is_boolean() && ok->get<bool>()) {
        auto out = json.find("out");
        return ScriptResult{true, out != json.end() && out->is_string() ? text::trimmed(out->get<std::string>()) : "",
                            ""};
    }
    auto err = json.find("err");
    return ScriptResult{false, "", err != json.end() && err->is_string() ? err->get<std::string>() : "script failed"};
}

bool ScriptWorker::write(std::string_view bytes, std::int64_t deadline) {
    while (!bytes.empty()) {
        if (uptimeNanos() >= deadline) return false;
        pollfd ready{toWorker_, POLLOUT, 0};
        const int polled = ::poll(&ready, 1, waitMillis(deadline));
        if (polled < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A wait that ran out goes back to the deadline check, which alone decides on giving up. A
        // partial write goes round again with the rest.
        if (polled == 0) continue;
        const ssize_t written = ::write(toWorker_, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (written == 0) {
            return false;
        } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            return false;
        }
    }
    return true;
}

std::expected<std::string, ScriptWorker::LineFailure> ScriptWorker::readLine(std::int64_t deadline) {
    char buffer[65536];
    for (;;) {
        // Held bytes are looked at before the clock, so a complete line that has already arrived
        // is returned even past the deadline. Bytes after the line break stay for the next call.
        if (auto end = pending_.find('\n'); end != std::string::npos) {
            // One read can bring both the excess and the line break, so a finished line is
            // measured too.
            if (end > largestScriptOutput) return std::unexpected(LineFailure::tooLong);
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        // What is held is all one line so far.
        if (pending_.size() > largestScriptOutput) return std::unexpected(LineFailure::tooLong);
        if (uptimeNanos() >= deadline) return std::unexpected(LineFailure::timedOut);
        pollfd ready{fromWorker_, POLLIN, 0};
        const int polled = ::poll(&ready, 1, waitMillis(deadline));
        if (polled < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(LineFailure::ended);
        }
        if (polled == 0) continue;
        const ssize_t count = ::read(fromWorker_, buffer, sizeof buffer);
        if (count > 0) {
            pending_.append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0) {
            // End of output: an unfinished line still held is not returned as an answer.
            return std::unexpected(LineFailure::ended);
        } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            return std::unexpected(LineFailure::ended);
        }
    }
}

}  // namespace tarnhollow::engine
