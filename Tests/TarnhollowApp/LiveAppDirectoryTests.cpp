// The apps to choose from (installed where the scan looks, plus running
// apps, sorted by name, never this app) and the kept backdrop pictures.

#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DesktopSim/InProcessDesktop.h"
#include "Platform/Dispatch/ManualClock.h"
#include "Platform/Dispatch/Task.h"
#include "Platform/Graphics/Image.h"
#include "Support/TempDir.h"
#include "TarnhollowApp/LiveAppDirectory.h"

namespace tarnhollow::app {
namespace {

namespace desktop = platform::desktop;
namespace dispatch = platform::dispatch;
namespace fs = std::filesystem;
using core::AllowedApp;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Builds the record without touching a desktop, so the scan test can pass a plain list while the
// fixture installs the same kind of record into the simulated desktop.
desktop::InstalledApp installed(std::string bundleID, std::string name, std::string path,
                                desktop::ActivationPolicy policy = desktop::ActivationPolicy::regular) {
    desktop::InstalledApp app;
    app.bundleID = std::move(bundleID);
    app.name = std::move(name);
    app.bundlePath = std::move(path);
    app.policy = policy;
    return app;
}

// Of the eight records three remain. The copy of Notes in /Applications wins over the one in the
// home folder although it is listed later, and "Music.app" loses its suffix. Left out are Disk
// Tool (in a subfolder), Tool (under /opt), Plain (a path without .app) and the record with an
// empty bundle ID. The order of the result is not checked.
TEST(LiveAppDirectoryScan, OnlyTopLevelAppsOfTheThreeFoldersEarliestCopyFirst) {
    const std::vector<desktop::InstalledApp> apps{
        installed("com.example.notes", "Notes (home)", "/home/ann/Applications/Notes.app"),
        installed("com.example.notes", "Notes", "/Applications/Notes.app"),
        installed("com.example.music", "Music.app", "/System/Applications/Music.app"),
        installed("com.example.shell", "Shell", "/home/ann/Applications/Shell.app"),
        installed("com.example.disk", "Disk Tool", "/Applications/Utilities/Disk Tool.app"),
        installed("com.example.tool", "Tool", "/opt/Tool.app"),
        installed("com.example.plain", "Plain", "/Applications/Plain"),
        installed("", "Nameless", "/Applications/Nameless.app")};
    EXPECT_THAT(LiveAppDirectory::scan(apps, "/home/ann"),
                UnorderedElementsAre(AllowedApp{"com.example.notes", "Notes"}, AllowedApp{"com.example.music", "Music"},
                                     AllowedApp{"com.example.shell", "Shell"}));
}

class LiveAppDirectoryTest : public ::testing::Test {
protected:
    void install(desktop::InstalledApp app) { ASSERT_TRUE(desk->install(app)); }
    // Installs and then starts the app, so such an app counts both as running and, if its folder
    // is one the scan looks in, as installed.
    void run(desktop::InstalledApp app) {
        install(app);
        ASSERT_TRUE(desk->launch(app.bundleID, desktop::OpenOptions{false, {}}));
    }
    // The scan's work runs at once, inside the constructor call, but its result is put into
    // backOnMain and waits there. A test can thus look at the directory before the result arrives
    // and decide when it does, by calling finishScan().
    std::unique_ptr<LiveAppDirectory> make() {
        auto inline_ = [](std::function<void()> work) { work(); };
        return std::make_unique<LiveAppDirectory>(LiveAppDirectory::Options{
            desk, inline_, inline_, [this](std::function<void()> work) { backOnMain.push_back(std::move(work)); },
            std::string("io.velmorra.tarnhollow"), fs::path("/home/ann"), temp / "support" / "Tarnhollow",
            [this](const std::string& line) { lines.push_back(line); }});
    }
    // The queue is emptied before its work is run, so work that posts more adds to a fresh vector
    // and can't disturb the one being walked.
    void finishScan() {
        for (auto& work : std::exchange(backOnMain, {})) work();
    }
    static std::vector<std::string> names(const std::vector<AllowedApp>& apps) {
        std::vector<std::string> out;
        for (const auto& app : apps) out.push_back(app.name);
        return out;
    }

    dispatch::ManualClock clock;
    std::shared_ptr<desktopsim::InProcessDesktop> desk = desktopsim::makeInProcessDesktop();
    std::vector<std::function<void()>> backOnMain;
    std::vector<std::string> lines;
    testing::TempDir temp;
};

// The cases for merging and sorting: "apple" in lower case must land between "Alpha" and "Banana",
// which a plain byte comparison would not do. This app is both installed and running and must
// still be missing. The accessory app Clock is listed, the prohibited one is not.
TEST_F(LiveAppDirectoryTest, ScanAddsInstalledAppsAllSortedByNameWithoutThisApp) {
    install(installed("com.example.banana", "Banana", "/Applications/Banana.app"));
    install(installed("com.example.alpha", "Alpha", "/Applications/Alpha.app"));
    install(installed("com.example.apple", "apple", "/Applications/apple.app"));
    run(installed("io.velmorra.tarnhollow", "Tarnhollow", "/Applications/Tarnhollow.app"));
    run(installed("com.example.menu", "Clock", "/opt/Clock.app", desktop::ActivationPolicy::accessory));
    run(installed("com.example.agent", "Agent", "/opt/Agent.app", desktop::ActivationPolicy::prohibited));
    // Same name as the installed Banana but another bundle ID, so both must stay in the list.
    // Being under /opt, this one is known through running alone.
    run(installed("com.example.twin", "Banana", "/opt/Banana.app"));

    auto directory = make();
    // Counts the announcements of this one field by adding the comparison's result, 0 or 1;
    // changes to other fields don't count.
    int told = 0;
    auto watching = directory->observe([&](std::string_view field) { told += field == "installedVersion"; });
    // The scan has already run, but its result is still queued, so the version is 0 and the list
    // holds running apps. Delivering it must raise the version once and announce it once.
    EXPECT_EQ(directory->installedVersion(), 0);
    EXPECT_THAT(names(directory->apps()), ElementsAre("Banana", "Clock")) << "before the scan: running apps only";

    finishScan();
    EXPECT_EQ(directory->installedVersion(), 1);
    EXPECT_EQ(told, 1);
    const auto apps = directory->apps();
    EXPECT_THAT(names(apps), ElementsAre("Alpha", "apple", "Banana", "Banana", "Clock"));
    EXPECT_EQ(apps[2].bundleID, "com.example.banana") << "on equal names the installed app comes first";
    for (const auto& app : apps) EXPECT_NE(app.bundleID, "io.velmorra.tarnhollow");
}

TEST_F(LiveAppDirectoryTest, AScanEndingAfterTheDirectoryIsGoneChangesNothing) {
    install(installed("com.example.alpha", "Alpha", "/Applications/Alpha.app"));
    // The directory is destroyed while the result of its scan is still in backOnMain. The queued
    // work must therefore notice that its directory is gone and not use it.
    make().reset();
    finishScan();  // must not touch the destroyed directory
    SUCCEED();
}

TEST_F(LiveAppDirectoryTest, AnImportedPictureIsTheOneKept) {
    auto directory = make();
    // The extension is in capitals on purpose: the picture must be accepted all the same.
    const fs::path source = temp / "Beach.PNG";
    ASSERT_TRUE(platform::graphics::Image::create(4, 4).writePNG(source.string()));
    std::vector<std::string> stored;
    for (int copy = 0; copy < 2; ++copy) {
        // Two layers of optional: the outer one says whether the task has stored a result, the
        // inner one holds the path, or nothing if the picture was refused.
        std::optional<std::optional<std::string>> path;
        bool done = false;
        auto importing = directory->importImage(source);
        dispatch::detail::storeResult(std::move(importing), &path, &done).detach();
        // The import is detached, so settling the clock is what lets it run to its end; done is
        // looked at after that.
        clock.settle();
        ASSERT_TRUE(done && path && *path);
        stored.push_back(**path);
    }
    // The same picture was imported twice; after this call the folder may hold the path of the
    // last import and nothing else.
    directory->keepOnlyImage(stored.back());
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(temp / "support" / "Tarnhollow"))
        left.push_back(entry.path().string());
    EXPECT_THAT(left, ElementsAre(stored.back()));

    // The name says PNG but the content is text, so the refusal has to come from reading the file
    // and not from its extension.
    std::ofstream(temp / "notes.png") << "not a picture";
    std::optional<std::optional<std::string>> refused;
    bool done = false;
    auto importing = directory->importImage(temp / "notes.png");
    dispatch::detail::storeResult(std::move(importing), &refused, &done).detach();
    clock.settle();
    ASSERT_TRUE(done);
    EXPECT_EQ(*refused, std::nullopt);
    // The exact match also shows that the two good imports logged nothing.
    EXPECT_THAT(lines, ElementsAre("couldn't keep the image: notes.png isn't a picture Tarnhollow can read"));
}

// An empty folder path means there is nowhere to keep pictures. The import must still finish, with
// no path as its result, even though offload throws away the work it is given here.
TEST_F(LiveAppDirectoryTest, WithoutAPictureFolderNothingIsKept) {
    auto directory = std::make_unique<LiveAppDirectory>(
        LiveAppDirectory::Options{.desktop = desk, .offload = [](std::function<void()>) {}, .imageFolder = fs::path()});
    std::optional<std::optional<std::string>> path;
    bool done = false;
    auto importing = directory->importImage(temp / "any.png");
    dispatch::detail::storeResult(std::move(importing), &path, &done).detach();
    clock.settle();
    ASSERT_TRUE(done);
    EXPECT_EQ(*path, std::nullopt);
}

}  // namespace
}  // namespace tarnhollow::app
