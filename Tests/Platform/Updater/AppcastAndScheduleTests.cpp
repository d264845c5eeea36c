// Reading the update feed, ordering versions, and the background schedule.
#include <gtest/gtest.h>

#include "Platform/Updater/Appcast.h"
#include "Platform/Updater/Updater.h"

using namespace tarnhollow::platform::updater;

namespace {

// Two of the four items are kept. 300 is complete, and 250 lacks an enclosure but is marked
// informational. The third has an enclosure but no version, and 260 has neither an enclosure nor
// the mark. The prefix x is bound to an arbitrary namespace, so the elements can only be found by
// their local names.
TEST(Appcast, ReadsItemsByLocalNameAndSkipsUnusableOnes) {
    auto items = parseAppcast(R"(<?xml version="1.0"?>
<rss xmlns:x="urn:any"><channel>
 <item><x:version>300</x:version><x:shortVersionString>3.0</x:shortVersionString>
  <description>- One</description><link>https://velmorra.io/3</link><x:criticalUpdate/>
  <enclosure url="https://u.velmorra.io/3.tar.gz" length="42" x:edSignature="c2ln"/></item>
 <item><x:version>250</x:version><x:informationalUpdate/><link>https://velmorra.io/250</link></item>
 <item><x:shortVersionString>no build version</x:shortVersionString>
  <enclosure url="https://u.velmorra.io/x.tar.gz" length="1"/></item>
 <item><x:version>260</x:version></item>
</channel></rss>)");
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 2u);
    const AppcastItem& first = (*items)[0];
    EXPECT_EQ(first.version, "300");
    EXPECT_EQ(first.displayVersion, "3.0");
    EXPECT_EQ(first.description, "- One");
    EXPECT_EQ(first.infoURL, "https://velmorra.io/3");
    EXPECT_TRUE(first.critical);
    EXPECT_EQ(first.length, 42u);
    EXPECT_EQ(first.edSignature, "c2ln");
    EXPECT_TRUE((*items)[1].informationOnly);
    // Without a shortVersionString the version itself is displayed.
    EXPECT_EQ((*items)[1].displayVersion, "250");

    EXPECT_FALSE(parseAppcast("<rss><channel>"));
    EXPECT_FALSE(parseAppcast("<feed/>"));
    // A document with a DOCTYPE gives a list with no items, unlike the cut-off document and the
    // foreign root above, which give no list.
    EXPECT_FALSE(parseAppcast(R"(<!DOCTYPE r [<!ENTITY e "x">]><rss><channel/></rss>)").value().size());
}

TEST(Appcast, VersionsCompareByNumberedParts) {
    // Parts compare as numbers, so 10 beats 9 although "1.10" sorts before "1.9" as text. A
    // missing part counts as zero, which makes "1.0" equal to "1".
    EXPECT_GT(compareVersions("1.10", "1.9"), 0);
    EXPECT_EQ(compareVersions("1.0", "1"), 0);
    EXPECT_LT(compareVersions("1.0b", "1.0c"), 0);
    // The list is unsorted on purpose: from 120, both 99 and 110 are older and 130 wins wherever
    // it stands. From 130 nothing is newer, and the result is empty.
    std::vector<AppcastItem> items{{"120"}, {"99"}, {"130"}, {"110"}};
    EXPECT_EQ(bestItem(items, "120")->version, "130");
    EXPECT_FALSE(bestItem(items, "130"));
}

// A driver that ignores what it is shown and counts how often a check is about to start. It
// refuses each one, so the schedule can be tested without a feed.
struct NullDriver final : UpdaterDriver {
    int checks = 0;
    void showUserInitiatedCheck() override {}
    void showUpdateFound(const AppcastItem&, UpdateState, std::function<void(Choice)>) override {}
    void showUpdateNotFound(const Error&, std::function<void()>) override {}
    void showUpdaterError(const Error&, std::function<void()>) override {}
    void showDownloadInitiated() override {}
    void showDownloadExpectedLength(std::uint64_t) override {}
    void showDownloadReceived(std::uint64_t) override {}
    void showExtractionStarted() override {}
    void showExtractionProgress(double) override {}
    void showReadyToInstallAndRelaunch(std::function<void(Choice)>) override {}
    void showInstalling(bool, std::function<void()>) override {}
    void dismissUpdateInstallation() override {}
    std::optional<Error> mayPerformCheck(CheckKind) override {
        ++checks;
        return Error::updater(1, "not now");  // keeps the test off the network
    }
    std::optional<Error> shouldProceed(const AppcastItem&, CheckKind) override { return std::nullopt; }
    void didNotFindUpdate(const Error&) override {}
    void willDownloadUpdate(const AppcastItem&) override {}
    void didFindValidUpdate(const AppcastItem&) override {}
    void willInstallUpdateOnQuit(const AppcastItem&, std::function<void()>) override {}
    bool shouldPostponeRelaunch(const AppcastItem&, std::function<void()>) override { return false; }
    void failedToDownload(const AppcastItem&, const Error&) override {}
    void didAbort(const Error&) override {}
    void willRelaunch() override {}
};

TEST(UpdaterSchedule, BackgroundChecksFollowTheIntervalAndTheShortReset) {
    // A timer that never fires by itself. The test runs `work` by hand, so an hour's interval
    // costs no time.
    struct Timer {
        double seconds;
        std::function<void()> work;
        bool cancelled = false;
    };
    // Entries are shared pointers because a timer's work adds another timer to this vector. Growth
    // then moves only the pointers, while the Timer whose function is running stays where it is.
    auto timers = std::make_shared<std::vector<std::shared_ptr<Timer>>>();
    UpdaterConfig config;
    config.feedURL = "https://updates.velmorra.io/appcast.xml";
    config.publicKey = "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=";
    config.workFolder = std::filesystem::temp_directory_path() / "tarnhollow-updater-schedule-test";
    config.checkInterval = 3600;
    // Posted work runs at once on the calling thread, so its effects can be checked as soon as the
    // call returns.
    config.post = [](std::function<void()> work) { work(); };
    // The returned function cancels the timer by marking it. The entry stays in the vector, where
    // the test can still look at it.
    config.after = [timers](double seconds, std::function<void()> work) -> std::function<void()> {
        auto timer = std::make_shared<Timer>(Timer{seconds, std::move(work)});
        timers->push_back(timer);
        return [timer] { timer->cancelled = true; };
    };
    auto driver = std::make_shared<NullDriver>();
    auto updater = Updater::make(config, driver);
    ASSERT_TRUE(updater);
    ASSERT_TRUE((*updater)->start());
    ASSERT_EQ(timers->size(), 1u);
    EXPECT_EQ(timers->back()->seconds, 3600);

    (*updater)->resetUpdateCycleAfterShortDelay();
    ASSERT_EQ(timers->size(), 2u);
    EXPECT_TRUE((*timers)[0]->cancelled);
    EXPECT_EQ(timers->back()->seconds, 1.0);
    // Firing the short timer leads to one check, which the driver refuses. The refusal must not
    // end the schedule: a new timer of 3600 seconds follows.
    timers->back()->work();
    EXPECT_EQ(driver->checks, 1);
    EXPECT_EQ(timers->back()->seconds, 3600);  // then the usual schedule

    (*updater)->setAutomaticallyChecksForUpdates(false);
    (*updater)->resetUpdateCycleAfterShortDelay();
    // With automatic checks off, a reset must not leave a live timer at the end of the list.
    EXPECT_TRUE(timers->back()->cancelled);
    std::filesystem::remove_all(config.workFolder);
}

}  // namespace
