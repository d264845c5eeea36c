// The update service of the running app, started from a copy of the built
// bundle whose information names a local feed (an https server on the
// loopback address, with a certificate made for the test that the copy's
// information names as the one to trust) and the test's update key, the
// copy sealed again by a key of the test's: the settings page's update card
// and the update window worked through the desktop's input. A downloaded
// update is put in place once the desktop has had no input for over two
// minutes; "Website" hands the feed's page to the browser opener found on
// the PATH; an update held for the quit is put in place when the app quits.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Platform/CodeSigning/BundleSeal.h"
#include "Platform/Updater/Integration/UpdateFixtures.h"
#include "TarnhollowUI/Integration/AppOnDesktop.h"
#include "TarnhollowUI/Integration/SettledPerson.h"

namespace tarnhollow::ui {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::updates::HttpsFolder;
using testing::updates::TestKey;

std::string fileText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class RunningAppUpdates : public uitest::AppOnDesktop {
protected:
    TestKey updateKey;
    std::unique_ptr<HttpsFolder> feed;
    fs::path bundle;
    fs::path opened;  // what the browser opener was asked to open

    void SetUp() override {
        serveSettledStarter();
        if (HasFatalFailure()) return;
        writePreferences(uitest::preferencesText(uitest::settledPerson()));
        feed = std::make_unique<HttpsFolder>(home.path() / "feed");
        ASSERT_TRUE(feed->running()) << fileText(feed->said());
        bundle = home.path() / "Applications" / "Tarnhollow.app";
        copyTheBuiltBundle();
        if (HasFatalFailure()) return;
        bundledExecutable = bundle / "bin" / "tarnhollow";

        // The browser opener the app finds first on its PATH notes what it was given.
        const fs::path bin = home.path() / "bin";
        fs::create_directories(bin);
        opened = home.path() / "opened.txt";
        std::ofstream(bin / "xdg-open") << "#!/bin/sh\necho \"$@\" >> '" << opened.string() << "'\n";
        fs::permissions(bin / "xdg-open", fs::perms::owner_all);
        launchEnvironment.emplace_back("PATH", bin.string() + ":/usr/bin:/bin");
    }

    // The build's bundle linked file by file under the test's home, its
    // information naming the feed, the update key and the feed's
    // certificate, sealed again with a key of the test's own.
    void copyTheBuiltBundle() {
        const fs::path built = testing::builtExecutable("Tarnhollow.app");
        fs::create_directories(bundle.parent_path());
        std::error_code error;
        fs::copy(built, bundle, fs::copy_options::recursive | fs::copy_options::create_hard_links, error);
        if (error) {
            fs::remove_all(bundle);
            fs::copy(built, bundle, fs::copy_options::recursive);
        }
        fs::remove(bundle / platform::codesigning::sealFileName);
        json info = json::parse(fileText(built / "Info.json"));
        info["SUFeedURL"] = feed->url("appcast.xml");
        info["SUPublicEDKey"] = updateKey.publicBase64();
        info["TNUpdateCertificates"] = feed->certificate().string();
        fs::remove(bundle / "Info.json");  // a link to the build's own: never written through
        std::ofstream(bundle / "Info.json") << info.dump(2);
        const auto sealer = platform::codesigning::SigningKey::generate();
        ASSERT_TRUE(sealer.has_value()) << sealer.error();
        const auto sealed = platform::codesigning::sealBundle(bundle, *sealer);
        ASSERT_TRUE(sealed.has_value()) << sealed.error();
    }

    // The feed offers version 0.2.0: a bundle of the test's, signed with the update key.
    void offerTheNewVersion() {
        const std::string archive = testing::updates::makeArchive(
            {{"Tarnhollow.app/Info.json", R"({"CFBundleName": "Tarnhollow", "CFBundleVersion": "0.2.0"})"},
             {"Tarnhollow.app/Resources/new.txt", "the new version"}});
        feed->put("update.tar.gz", archive);
        feed->put("appcast.xml", testing::updates::appcast("0.2.0", "0.2.0", feed->url("update.tar.gz"),
                                                           archive.size(), updateKey.sign(archive)));
    }
    std::string installedVersion() {
        const auto info = json::parse(fileText(bundle / "Info.json"), nullptr, false);
        return info.is_object() ? info.value("CFBundleVersion", "") : "";
    }
    std::string log() { return fileText(home.path() / "app.log"); }

    // The settings page of the main window, its update card in view.
    void openTheUpdateCard() {
        ASSERT_TRUE(waitOn("main-window", "window-settings", [](const json* node) { return node != nullptr; }))
            << "the main window did not open";
        clickInMain("window-settings");
        ASSERT_TRUE(reveal("main-window", "update-card").has_value()) << "no update card";
    }
    void clickInMain(const std::string& id) {
        auto at = reveal("main-window", id);
        ASSERT_TRUE(at.has_value()) << "the main window shows no " << id;
        clickAt(*at);
    }
    bool cardSays(const std::string& text, int seconds = 30) {
        return waitFor("main-window", "update-line", text, seconds);
    }
    // Whether the app ended within `seconds` (the test then owns no process of it).
    bool ended(int seconds) {
        const bool gone = waitUntil([&] { return ::waitpid(pid, nullptr, WNOHANG) == pid; }, seconds);
        if (gone) pid = -1;
        return gone;
    }
};

TEST_F(RunningAppUpdates, AnUpdateDownloadedByItselfIsPutInPlaceOnceThePersonIsAwayTwoMinutes) {
    offerTheNewVersion();
    launch();
    openTheUpdateCard();
    ASSERT_FALSE(HasFatalFailure());
    clickInMain("toggle-install-automatically");
    ASSERT_TRUE(cardSays("0.2.0 installs when idle")) << log();
    EXPECT_EQ(installedVersion(), "0.1.0");

    // Away for 130 s by the desktop's count: the next look (at most a minute on) installs.
    ctl({"set-idle", "130"});
    EXPECT_TRUE(ended(90)) << "the app did not install and relaunch\n" << log();
    EXPECT_EQ(installedVersion(), "0.2.0") << log();
    EXPECT_NE(log().find("installing 0.2.0 (quiet; away 1"), std::string::npos) << log();
}

TEST_F(RunningAppUpdates, WebsiteHandsTheFeedsPageToTheBrowserOpener) {
    feed->put("appcast.xml", R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:tn="https://velmorra.io/xml-namespaces/updates">
 <channel><title>Tarnhollow</title>
  <item><title>Version 0.2.0</title><tn:version>0.2.0</tn:version>
   <tn:shortVersionString>0.2.0</tn:shortVersionString>
   <link>https://example.org/tarnhollow/0.2.0</link><tn:informationalUpdate/></item>
 </channel>
</rss>)");
    launch();
    openTheUpdateCard();
    ASSERT_FALSE(HasFatalFailure());
    clickInMain("update-check-now");
    ASSERT_TRUE(waitOn("main-window", "update-website", [](const json* node) { return node != nullptr; }))
        << "the card offers no website\n"
        << log();
    clickInMain("update-website");
    EXPECT_TRUE(waitUntil([&] { return fileText(opened) == "https://example.org/tarnhollow/0.2.0\n"; }, 10))
        << "opened: " << fileText(opened) << "\n"
        << log();
}

TEST_F(RunningAppUpdates, AnUpdateHeldForTheQuitIsPutInPlaceWhenTheAppQuits) {
    offerTheNewVersion();
    launch();
    openTheUpdateCard();
    ASSERT_FALSE(HasFatalFailure());
    clickInMain("update-check-now");
    ASSERT_TRUE(waitOn("main-window", "update-install", [](const json* node) { return node != nullptr; }))
        << "the card offers no update\n"
        << log();
    clickInMain("update-install");
    ASSERT_TRUE(waitFor("surface-update", "update-relaunch-when-i-quit")) << "no ready window\n" << log();
    click("surface-update", "update-relaunch-when-i-quit");
    ASSERT_TRUE(cardSays("0.2.0 installs when you quit")) << log();
    EXPECT_EQ(installedVersion(), "0.1.0");

    ::kill(pid, SIGTERM);  // quits in order, as the menu's Quit does
    ASSERT_TRUE(ended(30)) << log();
    EXPECT_EQ(installedVersion(), "0.2.0") << log();
}

}  // namespace
}  // namespace tarnhollow::ui
