/*
 * Starts an app as a child process with a home folder of its own, waits for the desktop that the
 * app brings up, then reads and drives the app as a client of that desktop. Looking goes from the
 * window list to the accessibility trees of showing windows, then to a matching node and its frame
 * on the desktop. Pressing waits for that frame to hold still, acts, and polls the caller's
 * condition. launch() must succeed first, since the rest leans on the process id, socket path and
 * client it sets; quit() clears the process id and the client.
 */
#include "LiveApp.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "Platform/Desktop/DesktopClient.h"

extern char** environ;

namespace tarnhollow::tools {

namespace fs = std::filesystem;
namespace desktop = platform::desktop;
using nlohmann::json;

namespace {

void sleepFor(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

const json* findNode(const json& node, const std::string& id, const std::string& text);

// Joins the label and value of a node and its descendants, parent first. The bars keep
// neighbouring texts apart, so a search for "ab" can't match an "a" followed by a "b". A node
// labelled "Save" with one child of value "3" gives "Save|||3|".
std::string textsUnder(const json& node) {
    if (!node.is_object()) return "";
    std::string all = node.value("label", "") + "|" + node.value("value", "") + "|";
    for (const auto& child : node.value("children", json::array())) all += textsUnder(child);
    return all;
}

// A star counts only as the last character: "row-*" matches "row-3" and also "row-", while "*"
// alone matches any identifier, even an empty one.
bool identifierMatches(const std::string& own, const std::string& id) {
    if (id.ends_with('*')) return own.starts_with(std::string_view(id).substr(0, id.size() - 1));
    return own == id;
}

// Searches depth first, a node before its children, so the outermost match wins. Since `text` is
// looked for in the whole subtree, a row is found by the words of a label inside it. The pointer
// leads into the tree passed in and is valid only as long as that tree is.
const json* findNode(const json& node, const std::string& id, const std::string& text) {
    if (!node.is_object()) return nullptr;
    if (identifierMatches(node.value("identifier", ""), id) &&
        (text.empty() || textsUnder(node).find(text) != std::string::npos))
        return &node;
    auto children = node.find("children");
    if (children == node.end() || !children->is_array()) return nullptr;
    for (const auto& child : *children) {
        if (const json* found = findNode(child, id, text)) return found;
    }
    return nullptr;
}

// Runs `words` with their own argument vector (no shell), its output dropped.
int runQuietly(const std::vector<std::string>& words) {
    // These pointers borrow from `words`, which must stay unchanged until the spawn has returned.
    std::vector<char*> argv;
    for (const auto& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    // The first word must be a path, as posix_spawn does not search PATH. It returns an error
    // number instead of setting errno, so any nonzero result means that no child was started.
    const int failed = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return -1;
    int status = 0;
    // A signal can interrupt the wait before the child has ended; without the retry, `status`
    // would be read while still 0 and pass for success.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal has no exit code and gives -1, the same as one that never started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A list of cores as `taskset -c` takes it ("10-11", "3,5,8-9"); none when
// a part of it is not a core number or range.
std::optional<cpu_set_t> coreSet(const std::string& list) {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::size_t at = 0;
    while (at < list.size()) {
        // After the last comma find() gives npos, which min() turns into the end of the list.
        const std::size_t end = std::min(list.find(',', at), list.size());
        const std::string part = list.substr(at, end - at);
        const std::size_t dash = part.find('-');
        try {
            std::size_t used = 0;
            const int first = std::stoi(part.substr(0, dash), &used);
            // stoi stops quietly at the first character it can't use, so the count of characters
            // read must equal the part's length. "3x" reads 1 of 2 and is refused; "8-9" reads 1
            // up to the dash and 1 after it, and passes.
            if (used != (dash == std::string::npos ? part.size() : dash)) return std::nullopt;
            int last = first;
            if (dash != std::string::npos) {
                last = std::stoi(part.substr(dash + 1), &used);
                if (used != part.size() - dash - 1) return std::nullopt;
            }
            // A cpu_set_t has room for cores 0 to CPU_SETSIZE - 1. A backward range such as "9-8"
            // is refused too.
            if (first < 0 || last < first || last >= CPU_SETSIZE) return std::nullopt;
            for (int core = first; core <= last; ++core) CPU_SET(core, &set);
        } catch (const std::exception&) {
            // stoi throws on an empty part, as in "3,,5" or "-3", and on a number too big for an
            // int.
            return std::nullopt;
        }
        at = end + 1;
    }
    // An empty list never enters the loop and ends here.
    if (CPU_COUNT(&set) == 0) return std::nullopt;
    return set;
}

}  // namespace

// A node's frame is counted from its window's corner. With the window at (100, 50), a frame of
// [10, 20, 80, 30] becomes (110, 70) with size 80 by 30, and centre() gives (150, 85). A node
// without a usable frame stands for its whole window.
desktop::Rect LiveElement::frame() const {
    if (!node.contains("frame") || !node["frame"].is_array() || node["frame"].size() != 4) return windowFrame;
    const auto& f = node["frame"];
    return {windowFrame.x + f[0].get<double>(), windowFrame.y + f[1].get<double>(), f[2].get<double>(),
            f[3].get<double>()};
}

desktop::Point LiveElement::centre() const {
    const auto f = frame();
    return {f.x + f.width / 2, f.y + f.height / 2};
}

std::string LiveElement::texts() const { return textsUnder(node); }

// `seconds` limits the wait for the desktop's socket, not the whole launch. On failure the error
// text says which step went wrong.
std::expected<std::unique_ptr<LiveApp>, std::string> LiveApp::launch(const LiveAppOptions& options,
                                                                     double seconds) {
    std::unique_ptr<LiveApp> live(new LiveApp());
    live->options_ = options;
    std::error_code error;
    fs::create_directories(options.home / ".config", error);
    if (error) return std::unexpected("can't make " + options.home.string() + ": " + error.message());
    // The desktop's socket lies in the runtime folder, whose path must stay
    // short for a socket address: the home's own when it is short enough.
    const fs::path runtime = options.home / "run";
    fs::create_directories(runtime, error);
    ::chmod(runtime.c_str(), 0700);

    std::vector<std::string> words{options.app.string()};
    words.insert(words.end(), options.arguments.begin(), options.arguments.end());
    // Parsed before the fork, so that a bad list comes back as an error text while there is still
    // no child to clean up.
    std::optional<cpu_set_t> cores;
    if (!options.cores.empty() && !(cores = coreSet(options.cores))) {
        return std::unexpected("no cores named by " + options.cores);
    }
    const pid_t child = ::fork();
    if (child < 0) return std::unexpected("can't start the app");
    if (child == 0) {
        // logTail() picks the log by the same rule; the two must agree.
        const fs::path log = options.log.empty() ? options.home / "app.log" : options.log;
        // Appending keeps what earlier runs wrote, so a log used again holds their lines as well.
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        // Inherited by the desktop the app starts, and by that desktop's apps.
        if (cores && ::sched_setaffinity(0, sizeof *cores, &*cores) != 0) ::_exit(126);
        ::setenv("HOME", options.home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (options.home / ".config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (options.home / ".cache").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (options.home / ".local/share").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (options.home / ".local/state").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("TARNHOLLOW_DESKTOP_TOOL", options.desktopTool.c_str(), 1);
        // The app starts a desktop of its own.
        ::unsetenv(desktop::desktopSocketVariable);
        std::vector<char*> argv;
        for (auto& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // From here on, an early return destroys `live`, and its destructor ends the child.
    live->pid_ = child;
    // The folder's name holds the child's process id, so the path is known only after the fork. An
    // app with id 412 is expected to serve at run/desktop-412/desktop.sock.
    live->socket_ = runtime / ("desktop-" + std::to_string(child)) / "desktop.sock";
    // The wait also ends when the app has died, so a crash at the start is reported without
    // sitting out the full time. That is why running() is asked again below.
    const bool serving = live->waitUntil(
        [&] { return fs::exists(live->socket_) || !live->running(); }, seconds);
    if (!serving || !live->running()) {
        return std::unexpected("the app's desktop did not start (its log: " + live->logTail(10) + ")");
    }
    // Work posted by the client runs at once, on the thread that posts it.
    live->desk_ = desktop::makeDesktopClient(
        {.socketPath = live->socket_.string(), .poster = [](std::function<void()> work) { work(); }});
    // A background process, as a driver is: it reads and presses through
    // Accessibility and is no app a person could pick or keep in a session.
    auto registered = live->desk_->registerSelf(
        {.bundleID = "io.example.walk", .name = "Walk", .policy = desktop::ActivationPolicy::prohibited});
    if (!registered) return std::unexpected("can't register on the app's desktop: " + registered.error().message);
    if (!live->ctl({"trust", std::to_string(::getpid()), "on"})) {
        return std::unexpected("can't trust the driver for Accessibility on the app's desktop");
    }
    return live;
}

LiveApp::~LiveApp() { quit(); }

// Reaps the child once it has ended and forgets its id, which the system may then give to another
// process. The exit status is dropped here, so a later quit() returns 0.
bool LiveApp::running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

// Gives the accessibility entries of the app's windows that are on screen and not fully
// transparent.
std::vector<json> LiveApp::showingTrees() {
    if (!desk_ || pid_ <= 0) return {};
    // A surface fading out keeps its elements until it is gone: only windows
    // that show count.
    std::set<desktop::WindowNumber> showing;
    for (const auto& info : desk_->windowList({.onScreenOnly = true, .excludeDesktopElements = false, .owner = pid_})) {
        if (info.pid == pid_ && info.onScreen && info.alpha > 0) showing.insert(info.number);
    }
    return treesOf(showing);
}

// Any failure to read or parse gives an empty list, so callers can't tell it from an app that
// shows nothing. Those that poll simply look again.
std::vector<json> LiveApp::treesOf(const std::set<desktop::WindowNumber>& showing) {
    if (!desk_ || pid_ <= 0) return {};
    auto tree = desk_->readAccessibility(pid_);
    if (!tree) return {};
    // With the last argument false, bad JSON gives a discarded value instead of an exception.
    auto parsed = json::parse(*tree, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("windows")) return {};
    std::vector<json> trees;
    for (auto& entry : parsed["windows"]) {
        if (!entry.is_object() || !entry.contains("tree") || !entry["tree"].is_object()) continue;
        if (!showing.contains(entry.value("window", desktop::WindowNumber(0)))) continue;
        trees.push_back(std::move(entry));
    }
    return trees;
}

// Judges by the window numbers the caller hands in and does not ask again which windows show.
bool LiveApp::showsAmong(const std::string& id, const std::set<desktop::WindowNumber>& showing) {
    return std::ranges::any_of(treesOf(showing),
                               [&](const json& entry) { return findNode(entry["tree"], id, {}) != nullptr; });
}

// Returns the first match in the order of the trees. `window` must equal the root's identifier
// exactly, with no star, and an empty one allows any window.
std::optional<LiveElement> LiveApp::element(const std::string& id, const std::string& text,
                                            const std::string& window) {
    for (const auto& entry : showingTrees()) {
        const std::string name = entry["tree"].value("identifier", "");
        if (!window.empty() && name != window) continue;
        if (const json* node = findNode(entry["tree"], id, text)) {
            return LiveElement{name, entry["frame"].get<desktop::Rect>(), *node};
        }
    }
    return std::nullopt;
}

// Looks about every 0.05 seconds and once more after the deadline, so a condition is tested even
// when `seconds` is 0. A slow condition is not cut short and can stretch the wait.
bool LiveApp::waitUntil(const std::function<bool()>& condition, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        sleepFor(0.05);
    }
    return condition();
}

// Waits until three looks in a row give the same frame, so that a click doesn't land where a
// moving element used to be. Frames A, B, B, B settle on the fourth look.
std::optional<LiveElement> LiveApp::waitSteady(const std::string& id, double seconds, const std::string& window) {
    std::deque<desktop::Rect> frames;
    std::optional<LiveElement> last;
    waitUntil(
        [&] {
            last = element(id, {}, window);
            if (!last) {
                // An element that vanished starts afresh; frames from before and after the gap
                // must not add up to three.
                frames.clear();
                return false;
            }
            frames.push_back(last->frame());
            if (frames.size() > 3) frames.pop_front();
            return frames.size() == 3 && frames[0] == frames[1] && frames[1] == frames[2];
        },
        seconds);
    // When time runs out this is the last look: empty if the element was missing, otherwise an
    // element that may still be moving.
    return last;
}

// Clicks again when `done` stays false for `seconds`, so the action must bear being repeated.
// `done` is tested before the first click, and if it already holds nothing is pressed.
bool LiveApp::press(const std::string& id, const std::function<bool()>& done, double seconds,
                    const std::string& window, int attempts) {
    for (int attempt = 0; attempt < attempts && !done(); ++attempt) {
        auto found = waitSteady(id, 10, window);
        // A missing element is not yet a failure: an earlier click may have taken effect late and
        // removed it, so `done` has the last word.
        if (!found) break;
        if (!clickAt(found->centre())) return false;
        if (waitUntil(done, seconds)) return true;
    }
    return done();
}

// Works like press(), but names the element to the desktop instead of clicking a point, tries at
// most three times and looks in all showing windows.
bool LiveApp::axPress(const std::string& id, const std::function<bool()>& done, double seconds) {
    for (int attempt = 0; attempt < 3 && !done(); ++attempt) {
        if (!waitSteady(id, 10)) break;
        // An element was just found, which proves that desk_ is set: showingTrees() yields nothing
        // without it.
        if (!desk_->pressAccessibility(pid_, id)) return false;
        if (waitUntil(done, seconds)) return true;
    }
    return done();
}

// `at` is in the same coordinates as the window frames, as LiveElement::centre() gives it. True
// means that the desktop accepted the input, not that the app has reacted.
bool LiveApp::clickAt(desktop::Point at) {
    return desk_ && desk_->input({.kind = desktop::SyntheticInput::Kind::click, .at = at}).has_value();
}

bool LiveApp::key(std::uint16_t code, std::uint64_t modifiers) {
    return desk_ &&
           desk_->input({.kind = desktop::SyntheticInput::Kind::key, .keyCode = code, .modifiers = modifiers})
               .has_value();
}

bool LiveApp::type(const std::string& text) {
    return desk_ && desk_->input({.kind = desktop::SyntheticInput::Kind::type, .text = text}).has_value();
}

// False also stands for an app that isn't running, so it doesn't prove that the app is visible.
bool LiveApp::hidden(const std::string& bundleID) {
    if (!desk_) return false;
    for (const auto& app : desk_->runningApps()) {
        if (app.bundleID == bundleID) return app.hidden;
    }
    return false;
}

std::set<std::string> LiveApp::hiddenApps() {
    std::set<std::string> hidden;
    if (!desk_) return hidden;
    for (const auto& app : desk_->runningApps()) {
        if (app.hidden && app.bundleID) hidden.insert(*app.bundleID);
    }
    return hidden;
}

// A display counts as covered when one showing window of the app has exactly its bounds; several
// windows that cover it together do not count.
int LiveApp::displaysCovered() {
    if (!desk_ || pid_ <= 0) return 0;
    const auto windows = desk_->windowList({.onScreenOnly = true, .excludeDesktopElements = false});
    int covered = 0;
    for (const auto& display : desk_->displays()) {
        for (const auto& info : windows) {
            if (info.pid == pid_ && info.onScreen && info.alpha > 0 && info.bounds == display.bounds) {
                ++covered;
                // Two full windows on one display still count once.
                break;
            }
        }
    }
    return covered;
}

// Takes one snapshot, a line for each on-screen window with number, bounds and alpha. Two equal
// snapshots mean that nothing moved, faded or changed place in the list between them. Fully
// transparent windows are included, unlike in showingTrees().
std::string LiveApp::windowsAtRest() {
    if (!desk_ || pid_ <= 0) return {};
    std::string state;
    for (const auto& info : desk_->windowList({.onScreenOnly = true, .excludeDesktopElements = false})) {
        if (info.pid != pid_ || !info.onScreen) continue;
        state += json{{"n", info.number}, {"b", info.bounds}, {"a", info.alpha}}.dump() + "\n";
    }
    return state;
}

std::optional<desktop::Rect> LiveApp::windowFrame(const std::string& window) {
    // The name serves as both window and element: the root of the matching tree carries it, so the
    // search ends there at once.
    auto found = element(window, {}, window);
    if (!found) return std::nullopt;
    return found->windowFrame;
}

// Unlike element(), this takes a trailing star in the window's name.
std::vector<desktop::WindowNumber> LiveApp::windowsShowing(const std::string& window) {
    std::vector<desktop::WindowNumber> numbers;
    for (const auto& entry : showingTrees()) {
        if (identifierMatches(entry["tree"].value("identifier", ""), window)) {
            numbers.push_back(entry.value("window", desktop::WindowNumber(0)));
        }
    }
    return numbers;
}

// Gives the bytes of the picture file, or an empty string when the tool fails or leaves no file.
std::string LiveApp::windowPicture(desktop::WindowNumber number) {
    // The desktop writes the picture; it is read back and left in the home folder.
    const fs::path file = options_.home / "window.png";
    std::error_code error;
    // Removes the last picture first, so that an old one can't be taken for the new.
    fs::remove(file, error);
    if (!ctl({"screenshot", "--window", std::to_string(number), file.string()})) return {};
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the desktop tool against this app's socket and blocks until it ends. Its output is dropped,
// so exit code 0 is the only sign of success.
bool LiveApp::ctl(const std::vector<std::string>& words) {
    std::vector<std::string> command{options_.desktopTool.string(), "ctl", "--socket", socket_.string()};
    command.insert(command.end(), words.begin(), words.end());
    return runQuietly(command) == 0;
}

// Asks the app to end, waits up to `seconds`, then kills it. Returns its exit code, or 128 plus
// the signal's number: 137 after SIGKILL, which is 9. With no child left it does nothing and
// returns 0, so the destructor may follow an explicit call.
int LiveApp::quit(double seconds) {
    if (pid_ <= 0) return 0;
    ::kill(pid_, SIGTERM);
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    pid_t done = 0;
    while ((done = ::waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end) sleepFor(0.05);
    // Zero means that the child was still running at the deadline. The wait after the kill blocks,
    // so the child is reaped before its id is forgotten.
    if (done == 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
    desk_.reset();
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Reads the log from the start and keeps a sliding window of its last lines: with `lines` at 10,
// the eleventh pushes out the first. A log that can't be opened gives an empty string.
std::string LiveApp::logTail(int lines) const {
    const fs::path log = options_.log.empty() ? options_.home / "app.log" : options_.log;
    std::ifstream in(log);
    std::deque<std::string> kept;
    for (std::string line; std::getline(in, line);) {
        kept.push_back(line);
        if (static_cast<int>(kept.size()) > lines) kept.pop_front();
    }
    std::string all;
    for (const auto& line : kept) all += line + "\n";
    return all;
}

}  // namespace tarnhollow::tools
