/*
 * Points the engine log at a folder named after the process id during static initialisation, and
 * removes that folder at exit. Reading back goes through logLinesContaining(), which first waits
 * for a marker line of its own.
 */
#include "TarnhollowEngine/Fakes/TestLog.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

#include "Platform/System/Folders.h"
#include "TarnhollowEngine/Foundation/Log.h"

namespace tarnhollow::engine::testing {

namespace {

namespace fs = std::filesystem;

// Gives the process a private log file before anything logs.
struct PrivateLog {
    fs::path folder;
    PrivateLog() {
        // A log path already set from outside is kept; folder then stays empty and the destructor
        // deletes nothing.
        if (std::getenv("TARNHOLLOW_LOG") != nullptr) return;
        folder = platform::system::temporaryRoot() / ("tarnhollow-engine-tests-" + std::to_string(::getpid()));
        if (!platform::system::ensurePrivateFolder(folder)) return;
        ::setenv("TARNHOLLOW_LOG", (folder / "tarnhollow.log").c_str(), 1);
    }
    ~PrivateLog() {
        std::error_code ignored;
        if (!folder.empty()) fs::remove_all(folder, ignored);
    }
};

const PrivateLog privateLog;

}  // namespace

namespace {

std::vector<std::string> linesContaining(const std::string& needle) {
    std::vector<std::string> lines;
    std::ifstream in(EngineLog::path());
    for (std::string line; std::getline(in, line);) {
        if (line.find(needle) != std::string::npos) lines.push_back(line);
    }
    return lines;
}

}  // namespace

std::vector<std::string> logLinesContaining(const std::string& needle) {
    // flushLog() gives up after a second; a slow (sanitized) build may need
    // more, so wait for a line logged after everything the test logged.
    const std::string sentinel = uniqueMarker("test-log-sentinel");
    log(sentinel);
    // After 60 flushes without the sentinel, the search goes ahead with whatever the file holds.
    for (int attempt = 0; attempt < 60; ++attempt) {
        flushLog();
        if (!linesContaining(sentinel).empty()) break;
    }
    return linesContaining(needle);
}

std::size_t logLinesEndingWith(const std::string& text) {
    // Narrows first, then checks the end: for "saved", a line ending "was saved" counts and "saved
    // twice" does not.
    const auto lines = logLinesContaining(text);
    return static_cast<std::size_t>(
        std::ranges::count_if(lines, [&](const std::string& line) { return line.ends_with(text); }));
}

std::string uniqueMarker(const std::string& stem) {
    // In process 123, stem "a" may give "a-123-0" and then "a-123-1"; the atomic counter keeps
    // threads apart.
    static std::atomic<int> counter{0};
    return stem + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

}  // namespace tarnhollow::engine::testing
