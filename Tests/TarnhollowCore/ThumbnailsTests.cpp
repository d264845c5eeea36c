/*
 * Drives the window pictures of the start sheet through a fake capture port whose answers the test
 * gives by hand. A run walks the rows in order, skips those without a target and asks for one
 * picture at a time, so the next request appears only after the previous answer. Work is queued on
 * the main run loop: a test must drain it, through settle or answer, before it looks at the
 * recorded calls. A new run, a clear or the release of the model ends the run in progress, and the
 * later tests send late answers to prove it.
 */
#include "TarnhollowCore/Flow/Previews.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Dispatch/RunLoop.h"
#include "StartSheetFixtures.h"

namespace tarnhollow::testing::sheet {
namespace {

namespace dispatch = platform::dispatch;
using core::PreviewTarget;
using core::Thumbnails;
using core::WindowImage;

// A previews port whose captures wait until the test answers them.
class FakePreviews final : public core::PreviewService {
public:
    // One recorded request. The answer is empty until the capture suspends and leaves its
    // continuation there; the token is kept so that a test can see whether the request was
    // withdrawn.
    struct Call {
        PreviewTarget target;
        std::int64_t maxPixels = 0;
        std::optional<dispatch::Continuation<std::optional<WindowImage>>> answer;
        dispatch::CancellationToken cancelled;
    };

    bool isAllowed() const override { return true; }
    void requestAccess() override {}
    void openSettings() override {}
    void relaunch() override {}

    core::Task<std::optional<WindowImage>> capture(PreviewTarget target, std::int64_t maxPixels,
                                                   dispatch::CancellationToken cancelled) override {
        auto& call = calls.emplace_back(Call{target, maxPixels, std::nullopt, std::move(cancelled)});
        // The continuation is stored only when the coroutine suspends, so the call is reached
        // through a pointer. Adding at the end of a deque does not move its elements, which keeps
        // the pointer good while later calls come in.
        auto* slot = &call.answer;
        co_return co_await dispatch::withContinuation<std::optional<WindowImage>>(
            [slot](dispatch::Continuation<std::optional<WindowImage>> c) { slot->emplace(std::move(c)); });
    }

    // Resumes the capture and drains the loop, so the picture is stored and the next request made
    // before this returns. The call must already be waiting: an index out of range throws, but an
    // empty answer is not checked.
    void answer(std::size_t index, std::optional<WindowImage> image) {
        calls.at(index).answer->resume(std::move(image));
        dispatch::RunLoop::main().drain();
    }

    std::deque<Call> calls;  // stable addresses while captures wait
};

// A single opaque pixel; a different shade is enough to tell two pictures apart.
WindowImage picture(std::uint8_t shade) { return WindowImage{1, 1, {shade, shade, shade, 255}}; }

TargetRow appWithTitle(std::string name, std::int32_t pid, std::optional<std::string> title) {
    return TargetRow::app(AppItem{"com.example." + name, name, 1, std::move(title), pid});
}

struct ThumbnailsTest : ::testing::Test {
    dispatch::ManualClock clock;
    std::shared_ptr<FakePreviews> port = std::make_shared<FakePreviews>();
    // Held by pointer so that a test can release the model in the middle of a capture.
    std::unique_ptr<Thumbnails> thumbnails = std::make_unique<Thumbnails>();

    void settle() { dispatch::RunLoop::main().drain(); }
};

TEST_F(ThumbnailsTest, OnlyWindowsThatCanShowGetATarget) {
    struct Case {
        const char* name;
        TargetRow row;
        std::optional<PreviewTarget> target;
    };
    // A browser window gives its process, the title of its front tab and its index; an app gives
    // its own title and index 1. A missing title rules out a browser window but not an app, while
    // a process id of 0 rules out the app.
    const std::vector<Case> cases{
        {"window", windowRow(window("7", {tab("t1"), tab("t2", "", "Docs")}, 2, 100, chrome, 3)),
         PreviewTarget{100, "Docs", 3}},
        {"incognito", windowRow(window("7", {tab("t1")}, 1, 100, chrome, 1, true)), std::nullopt},
        {"untitled front tab", windowRow(window("7", {core::TabItem{"t1", 1, "", "https://a.example", false}})),
         std::nullopt},
        {"no tabs", windowRow(window("7", {})), std::nullopt},
        {"whole browser", browserRow(), std::nullopt},
        {"app", appWithTitle("Notes", 300, "Groceries"), PreviewTarget{300, "Groceries", 1}},
        {"app without a title", appWithTitle("Notes", 300, std::nullopt), PreviewTarget{300, std::nullopt, 1}},
        {"app without a process", appWithTitle("Notes", 0, "Groceries"), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Thumbnails::target(c.row), c.target) << c.name;
}

TEST_F(ThumbnailsTest, CapturesOneWindowAtATimeInRowOrder) {
    std::vector<std::string> told;
    auto watch = thumbnails->observe([&](std::string_view field) { told.emplace_back(field); });
    // Only the first and last of the four rows have a target, so the run makes 2 requests.
    thumbnails->capture({windowRow(window("7", {tab("t1")})), browserRow(),
                         windowRow(window("9", {tab("t1")}, 1, 100, chrome, 1, true)), appRow("Notes")},
                        port);
    EXPECT_TRUE(port->calls.empty());  // the run starts on a later turn of the main loop
    settle();
    ASSERT_EQ(port->calls.size(), 1u);
    EXPECT_EQ(port->calls[0].target.index, 1);
    EXPECT_EQ(port->calls[0].maxPixels, 720);

    port->answer(0, picture(1));
    EXPECT_EQ(*thumbnails->image(w7), picture(1));
    // Observers hear of each stored picture on its own, not once at the end of the run.
    EXPECT_EQ(told, std::vector<std::string>{"images"});
    ASSERT_EQ(port->calls.size(), 2u);
    EXPECT_EQ(port->calls[1].target.pid, 300);  // Notes; the browser row and the private window are skipped

    port->answer(1, picture(2));
    EXPECT_EQ(*thumbnails->image(notes), picture(2));
    EXPECT_EQ(told.size(), 2u);
    EXPECT_EQ(port->calls.size(), 2u);
}

TEST_F(ThumbnailsTest, ANewRunDropsTheOldRunsPendingPicture) {
    const std::vector<TargetRow> rows{windowRow(window("7", {tab("t1")})), appRow("Notes")};
    thumbnails->capture(rows, port);
    settle();
    port->answer(0, picture(1));
    ASSERT_EQ(port->calls.size(), 2u);  // the first run waits for Notes

    EXPECT_FALSE(port->calls[1].cancelled.isCancelled());
    thumbnails->capture(rows, port);
    // The token is cancelled within the call to capture, before the loop turns.
    EXPECT_TRUE(port->calls[1].cancelled.isCancelled()) << "the port is told the picture is no longer wanted";
    settle();
    port->answer(1, picture(9));  // the old run's answer arrives late
    // The late picture must be dropped, or an outdated run could overwrite what the new one
    // stores.
    EXPECT_FALSE(thumbnails->image(notes));
    ASSERT_EQ(port->calls.size(), 3u);
    EXPECT_EQ(port->calls[2].target.pid, 100);  // the new run starts from its first row

    // A window that cannot be captured keeps its earlier picture.
    port->answer(2, std::nullopt);
    EXPECT_EQ(*thumbnails->image(w7), picture(1));
    // An answer without a picture does not end the run: it has gone on to Notes, which is the
    // fourth request.
    port->answer(3, picture(3));
    EXPECT_EQ(*thumbnails->image(notes), picture(3));
}

TEST_F(ThumbnailsTest, ClearStopsTheRunAndTellsOnlyWhenSomethingWasStored) {
    std::vector<std::string> told;
    auto watch = thumbnails->observe([&](std::string_view field) { told.emplace_back(field); });
    thumbnails->clear();
    EXPECT_TRUE(told.empty());

    thumbnails->capture({windowRow(window("7", {tab("t1")})), appRow("Notes")}, port);
    settle();
    port->answer(0, picture(1));
    thumbnails->clear();
    EXPECT_TRUE(thumbnails->images().empty());
    // One entry for storing the first picture and one for clearing it. The clear on an empty model
    // above told nothing.
    EXPECT_EQ(told, (std::vector<std::string>{"images", "images"}));
    port->answer(1, picture(2));  // the stopped run keeps nothing
    EXPECT_TRUE(thumbnails->images().empty());
}

TEST_F(ThumbnailsTest, AModelReleasedDuringACaptureIsLeftAlone) {
    thumbnails->capture({windowRow(window("7", {tab("t1")})), appRow("Notes")}, port);
    settle();
    // The capture is still suspended here, so its continuation outlives the model.
    thumbnails.reset();
    port->answer(0, picture(1));  // must not touch the released model (checked under the sanitizer)
    // Still 1: with the model gone, the run does not go on to ask for Notes.
    EXPECT_EQ(port->calls.size(), 1u);
}

}  // namespace
}  // namespace tarnhollow::testing::sheet
