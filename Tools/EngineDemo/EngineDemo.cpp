// tarnhollow-engine-demo: a focus session on the simulated desktop, run by
// the session engine, for watching what the engine does.
//
//   tarnhollow-engine-demo [--minutes M] [--seconds S] [--die-after S] [--dry-run] [--browser]
//                          [--desktop EXE] [--tarnhollow EXE]
//   tarnhollow-engine-demo owner …   (the session's process; see DemoOwner.h)
//
// This process starts a private simulated desktop (two displays, a few apps),
// then the session's process (`owner`) in a private recovery folder, with the
// built `tarnhollow` as its recovery watcher. It prints the desktop whenever
// it changes; the owner prints the engine's log, each status and the
// scripted events. Ctrl-C (or SIGTERM) ends the session cleanly, as does its
// deadline (2 minutes unless told otherwise). With --die-after S the owner
// kills itself with SIGKILL S seconds in; this process then shows the watcher
// putting the desktop back and reopening the app, and what the next launch
// finds: nothing left to do. With --browser the session's target is a
// Safari window held to two sites instead of Notes: a tab that wanders off is
// sent back, and a new Safari window is minimized.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include "DemoOwner.h"
#include "DemoScene.h"
#include "Platform/Desktop/DesktopClient.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/System/Folders.h"
#include "Platform/System/ProcessFacts.h"
#include "Platform/System/Spawn.h"
#include "TarnhollowEngine/Recovery/Recovery.h"
#include "Platform/Dispatch/Queue.h"

namespace tarnhollow::tools::demo {

namespace {

namespace fs = std::filesystem;
namespace desktop = platform::desktop;
namespace sys = platform::system;
using platform::dispatch::RunLoop;
using platform::dispatch::SourceHandle;

// How long the watcher may take to put things back after the owner died.
constexpr double watcherPatience = 30.0;

struct DemoOptions {
    double seconds = 0;
    std::optional<double> dieAfter;
    bool dryRun = false;
    bool browser = false;
    std::string desktopExe;
    std::string tarnhollowExe;
    std::string self;
};

std::optional<double> number(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !(value >= 0) || value > 7 * 86400.0) return std::nullopt;
    return value;
}

std::optional<DemoOptions> parse(const std::vector<std::string>& arguments) {
    DemoOptions options;
    options.self = sys::processExecutable(::getpid()).value_or("");
    // Built beside the other executables of this tree: build/<preset>/Tools/EngineDemo/.
    const fs::path root = fs::path(options.self).parent_path().parent_path().parent_path();
    options.desktopExe = (root / "Tarnhollow.app/bin/tarnhollow-desktop").string();
    options.tarnhollowExe = (root / "Tarnhollow.app/bin/tarnhollow").string();
    // Safari's scripts run under the script-runner stand-in of the same tree
    // (the owner and the watcher inherit it).
    ::setenv("TARNHOLLOW_OSASCRIPT", (root / "Tarnhollow.app/bin/osascript").c_str(), 0);
    std::optional<double> minutes;
    std::optional<double> seconds;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (word == "--minutes" && hasValue) {
            minutes = number(arguments[++i]);
            if (!minutes) return std::nullopt;
        } else if (word == "--seconds" && hasValue) {
            seconds = number(arguments[++i]);
            if (!seconds) return std::nullopt;
        } else if (word == "--die-after" && hasValue) {
            options.dieAfter = number(arguments[++i]);
            if (!options.dieAfter) return std::nullopt;
        } else if (word == "--dry-run") {
            options.dryRun = true;
        } else if (word == "--browser") {
            options.browser = true;
        } else if (word == "--desktop" && hasValue) {
            options.desktopExe = arguments[++i];
        } else if (word == "--tarnhollow" && hasValue) {
            options.tarnhollowExe = arguments[++i];
        } else {
            return std::nullopt;
        }
    }
    options.seconds = minutes || seconds ? minutes.value_or(0) * 60 + seconds.value_or(0) : 120;
    if (options.seconds > 7 * 86400.0) return std::nullopt;
    return options;
}

std::optional<std::string> readLine(int fd, double seconds) {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    std::string line;
    while (Clock::now() < until) {
        pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
        if (::poll(&ready, 1, 50) <= 0) continue;
        char c = 0;
        if (::read(fd, &c, 1) != 1) return std::nullopt;
        if (c == '\n') return line;
        line += c;
    }
    return std::nullopt;
}

// The desktop's dump without what changes on its own (the idle times) and
// without the windows that are off screen.
std::string desktopPicture(desktop::Desktop& desk) {
    std::istringstream in(desk.dump());
    std::string picture;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("Idle:") || line.ends_with(" off screen") ||
            line.find(" off screen \"") != std::string::npos) {
            continue;
        }
        picture += "    " + line + "\n";
    }
    return picture;
}

// Reaps every ended child, among them the watcher, which comes to us when
// its owner ends first (we are a subreaper).
void reapChildren() {
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {}
}

class Demo {
public:
    explicit Demo(DemoOptions options) : options_(std::move(options)) {}

    int run();

private:
    bool startDesktop();
    void startOwner();
    void showDesktop();
    void ownerEnded(int status);
    void watchRecovery();
    void printNewLogLines();
    void nextLaunch();
    void finish(int code);

    DemoOptions options_;
    fs::path folder_;
    std::string socket_;
    std::string recoveryDir_;
    std::string logPath_;
    std::string bundle_;
    pid_t server_ = -1;
    pid_t owner_ = -1;
    std::shared_ptr<desktop::Desktop> desk_;
    std::string lastPicture_;
    std::uintmax_t logOffset_ = 0;
    std::string logPartial_;
    double recoveryWaited_ = 0;
    int code_ = 0;
    std::vector<SourceHandle> sources_;
    SourceHandle poll_;
};

int Demo::run() {
    RunLoop& loop = RunLoop::main();
    // Ctrl-C reaches only this process (the others run in process groups of
    // their own); it is passed on to the session's process, which ends the
    // session cleanly.
    for (int signo : {SIGINT, SIGTERM}) {
        sources_.push_back(loop.onSignal(signo, [this, signo] {
            if (owner_ > 0) {
                ::kill(owner_, signo);
            } else {
                finish(130);
            }
        }));
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    sys::ignoreSigpipe();

    (void)sys::ensurePrivateFolder(sys::temporaryRoot());
    std::string pattern = (sys::temporaryRoot() / "engine-demo-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        say("tarnhollow-engine-demo: no temporary folder\n");
        return 1;
    }
    folder_ = pattern;
    socket_ = (folder_ / "desktop.sock").string();
    recoveryDir_ = (folder_ / "Recovery").string();
    logPath_ = (folder_ / "tarnhollow.log").string();
    bundle_ = (folder_ / "Tarnhollow.app").string();

    if (startDesktop()) {
        sayLine("demo",
                "a simulated desktop with two displays: Notes in front, Mail, Music and a clipboard helper "
                "(an accessory app that can't be hidden) around it");
        showDesktop();
        startOwner();
        poll_ = loop.every(0.2, 0.05, [this] { showDesktop(); });
        if (owner_ > 0) loop.run();
    } else {
        code_ = 1;
    }

    poll_.cancel();
    for (auto& source : sources_) source.cancel();
    desk_.reset();
    if (server_ > 0) {
        ::kill(server_, SIGTERM);
        sys::waitForExit(server_);
    }
    reapChildren();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    return code_;
}

bool Demo::startDesktop() {
    const fs::path scenarioFile = folder_ / "scenario.json";
    std::ofstream(scenarioFile) << scenario(bundle_);
    auto server = sys::spawnProcess({.path = options_.desktopExe,
                                     .arguments = {"serve", "--socket", socket_, "--scenario", scenarioFile.string(), "--no-store", "--believe-claimed-identities", "--starter-controls"},
                                     .output = sys::Stdio::pipe,
                                     .error = sys::Stdio::inherit,
                                     .newProcessGroup = true});
    if (!server) {
        say("tarnhollow-engine-demo: the simulated desktop didn't start: " + server.error() + "\n");
        return false;
    }
    server_ = server->pid;
    const bool ready = readLine(server->output, 10) == "ready";
    ::close(server->output);
    if (!ready) {
        say("tarnhollow-engine-demo: the simulated desktop didn't get ready\n");
        return false;
    }
    // The owner and its watcher find the desktop, the recovery folder and the
    // log through the environment they inherit.
    ::setenv(desktop::desktopSocketVariable, socket_.c_str(), 1);
    ::setenv("TARNHOLLOW_RECOVERY_DIR", recoveryDir_.c_str(), 1);
    ::setenv("TARNHOLLOW_LOG", logPath_.c_str(), 1);
    desk_ = desktop::makeDesktopClient({.socketPath = socket_, .poster = [](std::function<void()>) {}});
    return true;
}

void Demo::startOwner() {
    std::vector<std::string> arguments{"owner",
                                       "--watcher",
                                       options_.tarnhollowExe,
                                       "--relaunch",
                                       bundle_,
                                       "--seconds",
                                       fmt::format("{}", options_.seconds),
                                       "--events"};
    if (options_.dieAfter) {
        arguments.push_back("--die-after");
        arguments.push_back(fmt::format("{}", *options_.dieAfter));
    }
    if (options_.dryRun) arguments.push_back("--dry-run");
    if (options_.browser) arguments.push_back("--browser");
    auto owner = sys::spawnProcess({.path = options_.self,
                                    .arguments = arguments,
                                    .output = sys::Stdio::inherit,
                                    .error = sys::Stdio::inherit,
                                    .newProcessGroup = true});
    if (!owner) {
        say("tarnhollow-engine-demo: the session's process didn't start: " + owner.error() + "\n");
        code_ = 1;
        return;
    }
    owner_ = owner->pid;
    sources_.push_back(RunLoop::main().onProcessExit(owner_, [this] {
        int status = 0;
        if (::waitpid(owner_, &status, 0) != owner_) status = 0;
        ownerEnded(status);
    }));
}

void Demo::showDesktop() {
    if (!desk_) return;
    std::string picture = desktopPicture(*desk_);
    if (picture == lastPicture_) return;
    lastPicture_ = picture;
    say(fmt::format("{}  desktop\n{}", clockText(), picture));
}

void Demo::ownerEnded(int status) {
    const pid_t owner = owner_;
    owner_ = -1;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
        sayLine("demo",
                fmt::format("the session's process (pid {}) was killed; its watcher puts the desktop back", owner));
        std::error_code error;
        logOffset_ = fs::file_size(logPath_, error);
        if (error) logOffset_ = 0;
        poll_.cancel();
        poll_ = RunLoop::main().every(0.1, 0.02, [this, owner] {
            showDesktop();
            printNewLogLines();
            recoveryWaited_ += 0.1;
            const bool watcherGone = !engine::Recovery::watcherHolds(owner, recoveryDir_);
            if (!watcherGone && recoveryWaited_ < watcherPatience) return;
            poll_.cancel();
            showDesktop();
            printNewLogLines();
            if (!watcherGone) {
                sayLine("demo", "the watcher is still at work after 30 s");
                code_ = 1;
            } else {
                sayLine("demo", "the watcher has put the desktop back and left");
            }
            for (const auto& app : desk_->runningApps()) {
                if (app.bundleID == tarnhollowApp && !app.terminated) {
                    sayLine("demo", fmt::format("the watcher reopened Tarnhollow (pid {})", app.pid));
                }
            }
            nextLaunch();
            finish(code_);
        });
        return;
    }

    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (code != 0) code_ = code;
    sayLine("demo", fmt::format("the session's process has ended (exit status {})", code));
    // The watcher leaves once it has read "end" and the record is gone.
    const bool left =
        RunLoop::main().runUntil([&] { return !engine::Recovery::watcherHolds(owner, recoveryDir_); }, 5.0);
    if (!options_.dryRun && code == 0) sayLine("demo", left ? "the watcher has left" : "the watcher is still running");
    showDesktop();
    finish(code_);
}

void Demo::printNewLogLines() {
    std::ifstream in(logPath_, std::ios::binary);
    if (!in) return;
    in.seekg(static_cast<std::streamoff>(logOffset_));
    std::string fresh((std::istreambuf_iterator<char>(in)), {});
    logOffset_ += fresh.size();
    logPartial_ += fresh;
    std::string lines;
    for (auto end = logPartial_.find('\n'); end != std::string::npos; end = logPartial_.find('\n')) {
        lines += logPartial_.substr(0, end + 1);
        logPartial_.erase(0, end + 1);
    }
    if (!lines.empty()) say(lines);
}

// What the next launch of the app would do: launch-time recovery over the
// same folder.
void Demo::nextLaunch() {
    const auto counts = engine::Recovery::recoverStale(recoveryDir_);
    std::error_code error;
    int records = 0;
    for (const auto& entry : fs::directory_iterator(recoveryDir_, error)) {
        if (entry.path().extension() == ".json") ++records;
    }
    if (counts.restored == 0 && counts.failed == 0 && records == 0) {
        sayLine("launch", "the next launch finds nothing left to do: no recovery record, nothing to put back");
    } else {
        sayLine("launch", fmt::format("the next launch had to settle {} record(s) ({} failed); {} left",
                                      counts.restored, counts.failed, records));
        code_ = 1;
    }
}

void Demo::finish(int code) {
    if (code != 0) code_ = code;
    RunLoop::main().stop();
}

}  // namespace
}  // namespace tarnhollow::tools::demo

int main(int argc, char** argv) {
    // Background queues end before static objects go.
    tarnhollow::platform::dispatch::BackgroundWorkStop stopAtReturn;
    using namespace tarnhollow::tools::demo;
    std::vector<std::string> words(argv + 1, argv + argc);
    if (!words.empty() && words.front() == "owner") return runOwner({words.begin() + 1, words.end()});
    constexpr const char* usage =
        "usage: tarnhollow-engine-demo [--minutes M] [--seconds S] [--die-after S] [--dry-run] [--browser] "
        "[--desktop EXE] [--tarnhollow EXE]\n";
    if (std::ranges::any_of(words, [](const std::string& w) { return w == "--help" || w == "-h"; })) {
        say(usage);
        say("  A focus session on Notes (two minutes unless told otherwise) run by the session engine alone, on a\n"
            "  simulated desktop of its own: it prints the engine's log, each status and the desktop as it changes.\n"
            "  --die-after S    the session's process kills itself S seconds in; the watcher puts the desktop back\n"
            "  --dry-run        only logs what the session would do\n"
            "  --browser        holds a Safari window to two sites instead of Notes\n"
            "  Ctrl-C ends the session cleanly.\n");
        return 0;
    }
    auto options = parse(words);
    if (!options) {
        say(usage);
        return 2;
    }
    return Demo(std::move(*options)).run();
}
