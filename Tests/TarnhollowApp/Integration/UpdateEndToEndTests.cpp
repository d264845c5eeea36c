// The update centre, the update adapter and the updater together against a
// loopback feed: an update found, downloaded with progress, verified and
// installed into a copy of a bundle; nothing checked during a session; the
// adapter's own idle time and URL opener.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "DesktopSim/InProcessDesktop.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Updater/Integration/UpdateFixtures.h"
#include "Support/EnvironmentScope.h"
#include "Support/TempDir.h"
#include "TarnhollowApp/LiveUpdates.h"
#include "TarnhollowCore/CoreTestDoubles.h"

using namespace tarnhollow::app;
using namespace tarnhollow::testing::updates;
using tarnhollow::platform::dispatch::RunLoop;
namespace core = tarnhollow::core;
namespace fs = std::filesystem;
using Kind = core::UpdateCenter::Window::Kind;

namespace {

// A file that doesn't exist or can't be opened reads as an empty string, so callers can poll for a
// file that another process has yet to write.
std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The order of the members matters: bundle is built from temp, so temp must be declared first, and
// it is destroyed after the members below it, which keeps the folder in place while the updater
// and the server go away.
struct UpdateEndToEnd : ::testing::Test {
    tarnhollow::testing::TempDir temp;
    TestKey key;
    LoopbackServer server;
    fs::path bundle = temp / "Tarnhollow";
    int relaunches = 0;
    std::shared_ptr<core::testing::ManualScheduler> scheduler = std::make_shared<core::testing::ManualScheduler>();
    std::shared_ptr<core::testing::FakeUpdateHost> host = std::make_shared<core::testing::FakeUpdateHost>();
    std::shared_ptr<LiveUpdates> updates;
    std::shared_ptr<core::UpdateCenter> center;

    void SetUp() override {
        fs::create_directories(bundle);
        std::ofstream(bundle / "Info.json") << R"({"CFBundleVersion": "100"})";
        // The installed bundle says version 100 and the archive says 200, so the content of
        // Info.json alone tells whether the new version is in place.
        const std::string body = makeArchive({{"Tarnhollow/Info.json", R"({"CFBundleVersion": "200"})"}});
        server.set("/update.tar.gz", {200, body});
        // The archive has to be built first, because the feed entry states its size and a
        // signature made over exactly these bytes; the matching public key goes into the bundle's
        // SUPublicEDKey below.
        server.set(
            "/appcast.xml",
            {200, appcast("200", "2.0", server.url("/update.tar.gz"), body.size(), key.sign(body)), "application/xml"});
        LiveUpdates::Options options;
        // The updater's work comes back through the main run loop, so nothing moves on unless a
        // test runs that loop, as runUntil does.
        options.post = [](std::function<void()> work) { RunLoop::main().post(std::move(work)); };
        // A relaunch is merely counted, since a real one would end the test process.
        options.relaunch = [this] { ++relaunches; };
        options.workFolder = temp / "work";
        // The feed and the archive are served over plain HTTP on the loopback address, which has
        // to be allowed explicitly.
        options.allowLoopbackHTTP = true;
        updates = LiveUpdates::make(Bundle(bundle, {{"SUFeedURL", server.url("/appcast.xml")},
                                                    {"SUPublicEDKey", key.publicBase64()},
                                                    {"CFBundleShortVersionString", "1.0"},
                                                    {"CFBundleVersion", "100"}}),
                                    options);
        // Stops the set-up here if the adapter couldn't be made, since the lines below use it.
        ASSERT_TRUE(updates);
        // The centre and the adapter refer to each other: the centre is made with the adapter,
        // then handed back to it as the receiver of its events. Both links and the host are in
        // place before start().
        center = core::UpdateCenter::make(updates, scheduler, core::WallClock::fixed("en_US", "Europe/Berlin"), {});
        center->setHost(host);
        updates->setEvents(center);
        center->start();
    }

    // Returns false when the limit of 20 passes before the condition holds, so a stalled update
    // fails an assertion and doesn't hang.
    bool runUntil(const std::function<bool()>& done) { return RunLoop::main().runUntil(done, 20); }
    // The kind of the window the centre would show now, or nothing when it shows none; comparing
    // it with a Kind is false in the empty case.
    std::optional<Kind> shown() const {
        auto window = center->window();
        return window ? std::optional(window->kind) : std::nullopt;
    }
};

// Follows one update through its stages: check, offer, download, ready, relaunch. Each stage is
// awaited before the next is asked for, because the work runs on the main loop.
TEST_F(UpdateEndToEnd, ANewerSignedVersionIsFoundDownloadedAndInstalled) {
    center->checkNow();
    ASSERT_TRUE(runUntil([&] { return center->preferences().offer.has_value(); }));
    EXPECT_EQ(shown(), Kind::available);
    EXPECT_EQ(center->window()->offer.notes, std::vector<std::string>{"Faster starts"});
    EXPECT_EQ(center->window()->offer.consequence, "Fixes a crash.");
    // The offer can appear before the updater has ended the session of the check, so that end is
    // awaited before the install begins.
    ASSERT_TRUE(runUntil([&] { return !updates->updater()->sessionInProgress(); }));

    // Declared before the observation, whose callback writes to it, so it outlives the observation
    // at the end of the test. The values are optional because a download's fraction may be
    // unknown.
    std::vector<std::optional<double>> fractions;
    core::Observation watch = center->observe([&](std::string_view field) {
        if (field == "progress" && center->progress().kind == core::UpdateCenter::Progress::Kind::downloading) {
            fractions.push_back(center->progress().fraction);
        }
    });
    center->install();
    ASSERT_TRUE(runUntil([&] { return shown() == Kind::ready; }));
    // back() on an empty vector is undefined, hence the assertion. It also proves that progress
    // was reported at all before the last value is compared with 1.0.
    ASSERT_FALSE(fractions.empty());
    EXPECT_EQ(fractions.back(), 1.0);
    EXPECT_EQ(readFile(bundle / "Info.json"), R"({"CFBundleVersion": "100"})");  // nothing in place before the relaunch

    // The swap of the bundle belongs to the relaunch: Info.json still says 100 up to here and must
    // say 200 once the relaunch has been called.
    center->relaunchNow();
    ASSERT_TRUE(runUntil([&] { return relaunches == 1; }));
    EXPECT_EQ(readFile(bundle / "Info.json"), R"({"CFBundleVersion": "200"})");
    EXPECT_TRUE(center->preferences().incoming->asked);
}

TEST_F(UpdateEndToEnd, DuringASessionNoBackgroundCheckStartsAndAFoundUpdateWaits) {
    host->moment = core::UpdateMoment::session;
    updates->updater()->checkInBackground();
    // Lets the loop run for a moment, so that a check wrongly started would have time to reach the
    // server before its hits are counted.
    RunLoop::main().runFor(0.2);
    EXPECT_EQ(server.hits("/appcast.xml"), 0);

    EXPECT_TRUE(updates->check());  // the user's own check reads the feed but holds the update
    ASSERT_TRUE(runUntil([&] { return center->preferences().offer.has_value(); }));
    ASSERT_TRUE(runUntil([&] { return !updates->updater()->sessionInProgress(); }));
    // The feed was read but the archive was not fetched, and no window is shown: the update is
    // known and held back.
    EXPECT_EQ(server.hits("/update.tar.gz"), 0);
    EXPECT_FALSE(center->window());
    EXPECT_TRUE(host->logged("updates: 2.0 is out; a session started meanwhile, so not now"));

    // No loop is run between this change and the check below: the centre must answer with the
    // window as soon as the host's moment is quiet again.
    host->moment = core::UpdateMoment::quiet;
    EXPECT_EQ(shown(), Kind::available);
}

// Left unset, the idle time is the desktop's since the person's last input,
// and the download page goes to the app's URL opener (`xdg-open`, found on
// the PATH).
TEST_F(UpdateEndToEnd, TheIdleTimeIsTheDesktopsAndTheDownloadPageGoesToTheURLOpener) {
    // The shared desktop is global to the process, so the current one is kept here and put back at
    // the end for the tests that follow.
    const auto before = tarnhollow::platform::desktop::sharedDesktop();
    auto desk = tarnhollow::desktopsim::makeInProcessDesktop();
    tarnhollow::platform::desktop::setSharedDesktop(desk);
    desk->setIdle(130);
    const auto bin = temp / "bin";
    fs::create_directories(bin);
    const auto opened = temp / "opened.txt";
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\necho \"$1\" >> '" << opened.string() << "'\n";
    // Without the execute permission the script could not be started by name.
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    // The test's folder comes first, so its script is found before an xdg-open the machine may
    // have.
    tarnhollow::testing::EnvironmentScope path("PATH", bin.string() + ":/usr/bin:/bin");

    // The tolerance of 1 leaves room for idle time that keeps growing between setting and reading
    // it.
    EXPECT_NEAR(updates->secondsSinceInput(), 130, 1);
    updates->openDownloadPage();  // nothing offered: the website
    const std::string wanted = "https://velmorra.io/\n";
    // The script is a separate process, so its file is polled. Until it exists readFile gives an
    // empty string, which simply doesn't match yet; the wanted text ends in the line break that
    // echo adds.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return readFile(opened) == wanted; }, 10)) << readFile(opened);
    tarnhollow::platform::desktop::setSharedDesktop(before);
}

}  // namespace
