#pragma once
// One long-lived JavaScript-for-Automation process that holds named scripts
// as functions and runs one per request, so a guard pass costs a pipe round
// trip instead of a process start. Requests and answers are JSON lines:
// {"f": name, "a": [texts]} in, {"ok": true, "out": text} or
// {"ok": false, "err": text} out.
//
// The process starts on the first call and is replaced after `maxCalls`
// requests and after any sign that it is stuck or broken (a failed write, no
// answer before the deadline, end of output, an unreadable answer or one
// longer than largestScriptOutput, which is refused with a line in the log);
// a script's own error keeps it. A late answer can never be taken for a later
// request's: every time-out kills the process and drops what it had sent.
//
// Not thread-safe: one guard's serial queue makes every call and stop().
// call() blocks that queue for at most about its time limit.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TarnhollowEngine/Foundation/OSAScript.h"

namespace tarnhollow::engine {

class ScriptWorker {
public:
    static constexpr std::int64_t defaultMaxCalls = 1000;

    explicit ScriptWorker(const std::map<std::string, std::string>& functions, std::int64_t maxCalls = defaultMaxCalls);
    ~ScriptWorker();
    ScriptWorker(const ScriptWorker&) = delete;
    ScriptWorker& operator=(const ScriptWorker&) = delete;

    ScriptResult call(const std::string& name, const std::vector<std::string>& arguments, double timeout);
    // Kills the process and closes the pipes; the next call starts a new one.
    void stop();

    std::int64_t launches() const { return launches_; }
    std::int64_t calls() const { return calls_; }
    // The running process, or -1.
    int processID() const { return pid_; }

    // The worker's program: the functions, each renamed after its key, and
    // the runner that answers request lines.
    static std::string program(const std::map<std::string, std::string>& functions);
    // The JSON text with every character above ASCII written as \uXXXX escapes.
    static std::string ascii(std::string_view json);
    // The result one answer line gives; none for a line that is no answer
    // (not JSON, nested too deep, not an object).
    static std::optional<ScriptResult> answerOf(std::string_view line);

private:
    bool start();
    bool running();
    bool write(std::string_view bytes, std::int64_t deadline);
    enum class LineFailure { timedOut, ended, tooLong };
    // The next answer line; a line longer than largestScriptOutput is
    // refused as soon as that much of it is held.
    std::expected<std::string, LineFailure> readLine(std::int64_t deadline);

    std::string program_;
    std::int64_t maxCalls_;
    int pid_ = -1;
    int toWorker_ = -1;
    int fromWorker_ = -1;
    std::string pending_;
    std::int64_t launches_ = 0;
    std::int64_t calls_ = 0;
};

}  // namespace tarnhollow::engine
