// The rules around the app's own life: other copies at launch, refused
// locations, the login item's mark and who may make the app quit.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "Platform/Dispatch/RunLoop.h"
#include "TarnhollowApp/AppDelegate.h"
#include "TarnhollowApp/ProcessEntry.h"
#include "TarnhollowApp/SingleInstance.h"
#include "Support/DescriptorsUsedUp.h"
#include "Support/TempDir.h"

namespace tarnhollow::app {
namespace {

namespace desktop = platform::desktop;
using Reply = AppDelegate::Reply;
using ::testing::ElementsAre;

TEST(ProcessEntry, OnlyLiveCopiesThatAreNotWatchersCount) {
    auto app = [](desktop::Pid pid, std::optional<std::string> bundleID, bool terminated = false) {
        desktop::RunningApp running;
        running.pid = pid;
        running.bundleID = std::move(bundleID);
        running.terminated = terminated;
        return running;
    };
    const std::vector<desktop::RunningApp> running{app(10, "io.velmorra.tarnhollow"), app(11, "io.velmorra.tarnhollow"),
                                                   app(12, "io.velmorra.tarnhollow", true), app(13, "com.example.x"),
                                                   app(14, "io.velmorra.tarnhollow")};
    const auto others =
        ProcessEntry::otherCopies(running, "io.velmorra.tarnhollow", 10, [](desktop::Pid pid) { return pid == 14; });
    EXPECT_THAT(others, ElementsAre(11));
}

TEST(ProcessEntry, AQuitSignalNamesTheAppThatSentIt) {
    std::vector<desktop::RunningApp> running(3);
    running[0].pid = 21;
    running[0].bundleID = "org.sparkle-project.Sparkle.Autoupdate";
    running[1].pid = 22;
    running[1].bundleID = "com.apple.systempreferences";
    running[1].terminated = true;  // its number may be another process's now
    running[2].pid = 23;           // no bundle: a plain process
    struct Case {
        desktop::Pid sender;
        ProcessEntry::QuitSender expected;
    };
    const Case cases[] = {
        {0, {}},   // the kernel: a terminal's interrupt key
        {10, {}},  // this process
        {21, {"org.sparkle-project.Sparkle.Autoupdate", true}},
        {22, {std::nullopt, true}},
        {23, {std::nullopt, true}},
        {99, {std::nullopt, true}},  // not an app the desktop knows
    };
    for (const Case& c : cases) EXPECT_EQ(ProcessEntry::quitSender(c.sender, 10, running), c.expected) << c.sender;
}

TEST(ProcessEntry, ReadOnlyVolumesAndTranslocatedCopiesAreRefused) {
    struct Case {
        const char* path;
        bool writable;
        bool refused;
    };
    for (const Case& c :
         {Case{"/Volumes/Tarnhollow/Tarnhollow.app", false, true},
          Case{"/Volumes/External/Tarnhollow.app", true, false},
          Case{"/private/var/folders/AppTranslocation/X/d/Tarnhollow.app", true, true},
          Case{"/Applications/Tarnhollow.app", false, false}, Case{"/Volumes/Tarnhollow/tarnhollow", false, false}}) {
        int asked = 0;
        const bool refused = ProcessEntry::isRefusedLocation(c.path, [&](const std::string&) {
            ++asked;
            return c.writable;
        });
        EXPECT_EQ(refused, c.refused) << c.path;
        EXPECT_LE(asked, std::string(c.path).starts_with("/Volumes/") ? 1 : 0) << c.path;
    }
}

TEST(ProcessEntry, TheLoginItemsMarkIsItsOwnArgument) {
    EXPECT_TRUE(ProcessEntry::markedAsLoginItem({"/opt/tarnhollow", "--launched-at-login"}));
    EXPECT_FALSE(ProcessEntry::markedAsLoginItem({"/opt/tarnhollow"}));
    EXPECT_FALSE(ProcessEntry::markedAsLoginItem({"/opt/tarnhollow", "--launched-at-login=no"}));
}

TEST(QuitPolicy, WhoAskedDecidesWhetherAndHowTheAppQuits) {
    using Request = AppDelegate::QuitRequest;
    using Decision = AppDelegate::QuitDecision;
    const Request running{.launched = true, .phase = "idle"};
    auto with = [&](auto change) {
        Request request = running;
        change(request);
        return request;
    };
    struct Case {
        const char* what;
        Request request;
        Decision decision;
    };
    const Case cases[] = {
        {"own menu, signal or flow", running, {Reply::terminateLater, false, {"asked to quit by Tarnhollow"}}},
        {"before launching finished", with([](Request& r) { r.launched = false; }), {Reply::terminateNow, false, {}}},
        {"a quit under way", with([](Request& r) { r.quitting = true; }), {Reply::ignore, false, {}}},
        {"a quit under way past the shutdown's limit",
         with([](Request& r) {
             r.quitting = true;
             r.shutdownOverdue = true;
             r.sender = "org.sparkle-project.Sparkle.Autoupdate";
             r.updateMayQuitNow = false;
         }),
         {Reply::terminateNow, false, {"quit: the shutdown hasn't finished; quitting without it"}}},
        {"a process without identifier",
         with([](Request& r) { r.fromAnotherProcess = true; }),
         {Reply::terminateLater, false, {"asked to quit by another process"}}},
        {"the updater during a session",
         with([](Request& r) {
             r.sender = "org.sparkle-project.Sparkle.Autoupdate";
             r.updateMayQuitNow = false;
             r.phase = "session";
         }),
         {Reply::cancel,
          false,
          {"asked to quit by org.sparkle-project.Sparkle.Autoupdate",
           "updates: quit refused: Tarnhollow isn't quiet (phase session)"}}},
        {"the updater while quiet",
         with([](Request& r) { r.sender = "org.sparkle-project.Sparkle.Autoupdate"; }),
         {Reply::terminateLater, false, {"asked to quit by org.sparkle-project.Sparkle.Autoupdate"}}},
        {"the system's settings",
         with([](Request& r) { r.sender = "com.apple.systempreferences"; }),
         {Reply::terminateLater, true, {"asked to quit by com.apple.systempreferences"}}},
        {"the previews setup waiting",
         with([](Request& r) { r.previewsWaiting = true; }),
         {Reply::terminateLater, true, {"asked to quit by Tarnhollow"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(AppDelegate::quitPolicy(c.request), c.decision) << c.what;
}

TEST(ProcessEntry, ReadsItsOptionsAndRefusesEveryOtherWordNamingIt) {
    using Arguments = ProcessEntry::Arguments;
    struct Case {
        std::vector<std::string> words;
        std::expected<Arguments, std::string> read;
    };
    const auto refused = [](std::string message) { return std::unexpected(std::move(message)); };
    const Case cases[] = {
        {{"tarnhollow"}, Arguments{}},
        {{"tarnhollow", "--launched-at-login", "--scenario", "/tmp/desk.json"}, Arguments{.scenario = "/tmp/desk.json"}},
        {{"tarnhollow", "--help"}, Arguments{.help = true}},
        {{"tarnhollow", "--version"}, Arguments{.version = true}},
        {{"tarnhollow", "-h", "--bogus"}, refused("unknown option --bogus (tarnhollow --help lists the options)")},
        {{"tarnhollow", "--scenario"}, refused("--scenario needs a file")},
        {{"tarnhollow", "--scenario", ""}, refused("--scenario needs a file")},
        {{"tarnhollow", "desk.json"}, refused("unexpected argument desk.json (tarnhollow --help lists the options)")},
        {{"tarnhollow", "--launched-at-login", "--Scenario", "x"},
         refused("unknown option --Scenario (tarnhollow --help lists the options)")},
    };
    for (const auto& c : cases) EXPECT_EQ(ProcessEntry::readArguments(c.words), c.read) << c.words.back();
    // A watcher's request that was not whole says what it takes.
    const auto watcher = ProcessEntry::readArguments({"tarnhollow", "--recover-after", "12", "--bogus"});
    ASSERT_FALSE(watcher.has_value());
    EXPECT_NE(watcher.error().find("--relaunch BUNDLE-PATH"), std::string::npos) << watcher.error();
}

TEST(SingleInstance, TheControlSocketKnowsTwoShortRequests) {
    struct Case {
        std::string_view line;
        std::optional<ControlRequest> request;
    };
    const Case cases[] = {
        {"reopen", ControlRequest::reopen}, {"quit", ControlRequest::quit}, {"quit\r", ControlRequest::quit},
        {"Quit", std::nullopt},           {" quit", std::nullopt},        {"quit now", std::nullopt},
        {"", std::nullopt},               {"reopen\n", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseControlRequest(c.line), c.request) << c.line;
}

TEST(SingleInstance, TheLockIsHeldByOneHolderAtATimeInAPrivateFolder) {
    tarnhollow::testing::TempDir runtime;
    const InstancePaths paths{runtime.path() / "Tarnhollow"};
    auto first = InstanceLock::tryTake(paths);
    ASSERT_TRUE(first.has_value()) << first.error();
    ASSERT_TRUE(first->has_value());
    auto second = InstanceLock::tryTake(paths);
    ASSERT_TRUE(second.has_value()) << second.error();
    EXPECT_FALSE(second->has_value());
    EXPECT_EQ(std::filesystem::status(paths.folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    first->reset();  // the holder goes
    auto third = InstanceLock::tryTake(paths);
    ASSERT_TRUE(third.has_value()) << third.error();
    EXPECT_TRUE(third->has_value());
}

TEST(SingleInstance, AFolderOthersCanWriteToIsRefused) {
    tarnhollow::testing::TempDir runtime;
    const InstancePaths paths{runtime.path() / "Tarnhollow"};
    std::filesystem::create_directory(paths.folder);
    std::filesystem::permissions(paths.folder, std::filesystem::perms::all);
    EXPECT_FALSE(InstanceLock::tryTake(paths).has_value());
}

// The lock file tells which copy holds it, for a later copy to say.
TEST(SingleInstance, TheLockFileNamesItsHoldersPidAndDesktop) {
    tarnhollow::testing::TempDir config;
    const InstancePaths paths{config.path() / "Tarnhollow"};
    auto taken = InstanceLock::tryTake(paths);
    ASSERT_TRUE(taken.has_value() && taken->has_value());
    EXPECT_FALSE(readRunningCopy(paths).has_value());
    (*taken)->record({.pid = 4242, .desktop = "/run/user/1000/desktop-4242/desktop.sock"});
    (*taken)->record({.pid = 4243});
    auto holder = readRunningCopy(paths);
    ASSERT_TRUE(holder.has_value());
    EXPECT_EQ(holder->pid, 4243);
    EXPECT_EQ(holder->desktop, "");
    (*taken)->record({.pid = 4243, .desktop = "/home/p/.cache/desktop-4243/desktop.sock"});
    EXPECT_EQ(readRunningCopy(paths)->desktop, "/home/p/.cache/desktop-4243/desktop.sock");
}

// A process id no process has: a child that has ended and been reaped.
pid_t endedProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// A socket bound at `path`, listening or not; the descriptor.
int boundSocket(const std::filesystem::path& path, bool listening) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.string().size());
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
    if (listening) {
        EXPECT_EQ(::listen(fd, 1), 0);
    }
    return fd;
}

// Only the folder of a desktop that died with its app goes: not one that
// still serves (its app crashed, the desktop stays), not one whose app
// still runs, nor anything that is not such a desktop's.
TEST(SingleInstance, OnlyTheFolderOfADesktopThatDiedWithItsAppIsCleared) {
    tarnhollow::testing::TempDir root;
    const pid_t gone = endedProcess();
    const pid_t alsoGone = endedProcess();
    const pid_t lastGone = endedProcess();
    auto folderOf = [&](pid_t app) {
        const auto socket = ownDesktopSocket(root.path(), app);
        std::filesystem::create_directories(socket.parent_path());
        return socket;
    };
    ::close(boundSocket(folderOf(gone), false));                   // died: nobody serves it
    const int serving = boundSocket(folderOf(alsoGone), true);     // its app crashed; it serves on
    const int ownDead = boundSocket(folderOf(::getpid()), false);  // its app still runs
    std::ofstream(folderOf(lastGone)) << "not a socket";
    std::filesystem::create_directories(root.path() / "desktop-abc");

    const auto cleared = clearEndedDesktops(root.path());
    EXPECT_THAT(cleared, ElementsAre(root.path() / ("desktop-" + std::to_string(gone))));
    EXPECT_FALSE(std::filesystem::exists(root.path() / ("desktop-" + std::to_string(gone))));
    EXPECT_TRUE(std::filesystem::exists(ownDesktopSocket(root.path(), alsoGone)));
    EXPECT_TRUE(std::filesystem::exists(ownDesktopSocket(root.path(), ::getpid())));
    EXPECT_TRUE(std::filesystem::exists(ownDesktopSocket(root.path(), lastGone)));
    EXPECT_TRUE(std::filesystem::exists(root.path() / "desktop-abc"));
    ::close(serving);
    ::close(ownDead);
}

// Something came from the control socket: an answer, or its end.
bool controlSocketSpoke(int fd) {
    pollfd ready{fd, POLLIN, 0};
    return ::poll(&ready, 1, 0) == 1;
}

TEST(SingleInstance, OutOfDescriptorsTheControlSocketTurnsCallersAwayAndAnswersOnceOneFrees) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' runtime checks memory through a pipe of its own: with
    // every descriptor taken it cannot make one, and takes the run loop's
    // clock for a bad object. The test runs in the builds without them.
    GTEST_SKIP() << "needs descriptors the sanitizers' runtime would take";
#endif
    tarnhollow::testing::TempDir runtime;
    platform::dispatch::RunLoop loop;
    const auto socketPath = runtime.path() / "control.sock";
    auto server = ControlServer::listen(socketPath, loop, [](ControlRequest, pid_t) { return std::string("ok"); });
    ASSERT_TRUE(server.has_value()) << server.error();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.string().size());
    auto connectCaller = [&](int fd) {
        return ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
               ::send(fd, "reopen\n", 7, MSG_NOSIGNAL) == 7;
    };
    const int early = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int later = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_TRUE(connectCaller(early));
    {
        tarnhollow::testing::DescriptorsUsedUp usedUp;
        ASSERT_TRUE(usedUp.exhausted());
        // Left queued, the caller would wait for ever while the loop turns
        // for the listener without pause.
        ASSERT_TRUE(loop.runUntil([&] { return controlSocketSpoke(early); }, 20));
        char byte = 0;
        EXPECT_LE(::recv(early, &byte, 1, MSG_DONTWAIT), 0) << "turned away without an answer";

        usedUp.freeOne();
        ASSERT_TRUE(connectCaller(later));
        ASSERT_TRUE(loop.runUntil([&] { return controlSocketSpoke(later); }, 20));
        char answer[8] = {};
        EXPECT_EQ(::recv(later, answer, sizeof answer, MSG_DONTWAIT), 3);
        EXPECT_STREQ(answer, "ok\n");
    }
    ::close(early);
    ::close(later);
}

}  // namespace
}  // namespace tarnhollow::app
