// The previews guide's pictures of the desktop's windows say the words of
// the desktop's own tables (the folder the desktop names), in this process's
// language: read once in the life of a process, away from the main thread.
// Among the integration
// tests, as each runs in a process of its own, which reads them afresh.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "DesktopSim/InProcessDesktop.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Views/ViewDriver.h"
#include "Support/EnvironmentScope.h"
#include "Support/TempDir.h"
#include "TarnhollowUI/Guide/PreviewsGuideView.h"

namespace tarnhollow::ui {
namespace {

namespace v = platform::views;

// Every text the display list draws, a line each.
std::string drawnTexts(const v::DisplayList& list) {
    std::string all;
    for (const auto& op : list.ops) {
        if (op.kind != v::DrawOp::Kind::text) continue;
        for (const auto& run : op.text.runs) all += run.text + "\n";
    }
    return all;
}

TEST(PreviewsGuideTexts, TheWindowsSayTheWordsOfTheDesktopsTables) {
    testing::TempDir folder;
    std::filesystem::create_directories(folder / "Prompts");
    std::ofstream(folder / "Prompts" / "SecurityWarning.loctable")
        << R"({"en": {"933.title": "Open"}, "de": {"933.title": "Einstellungen \u00f6ffnen", "940.title": "Ablehnen"}})";
    testing::EnvironmentScope language("LANGUAGE", "de_AT");
    auto sim = desktopsim::makeInProcessDesktop();
    sim->setSystemTexts(folder.path(), {});
    const auto before = platform::desktop::sharedDesktop();
    platform::desktop::setSharedDesktop(sim);

    v::ViewDriver driver(PreviewsGuideView(false, 0, std::nullopt, 1.0), {420, 320});
    bool read = false;
    for (int turn = 0; turn < 300 && !read; ++turn) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        platform::dispatch::RunLoop::main().drain();
        driver.settle();
        read = drawnTexts(driver.host().displayList()).find("Einstellungen \u00f6ffnen") != std::string::npos;
    }
    platform::desktop::setSharedDesktop(before);
    const std::string drawn = drawnTexts(driver.host().displayList());
    EXPECT_TRUE(read) << drawn;
    EXPECT_NE(drawn.find("Ablehnen"), std::string::npos);
    EXPECT_NE(drawn.find(ScreenRecordingText::english("Tarnhollow").promptTitle), std::string::npos)
        << "a table the desktop lacks leaves English";
}

}  // namespace
}  // namespace tarnhollow::ui
