// The translucent cards as a person sees them on the starter desktop: what
// lies behind a card shows through it blurred past reading. The clipboard
// helper's window (the accessory app that stays on screen) is moved so that
// its title runs from beside a card to under it: beside the card the letters
// stay sharp, under it they are smeared. The usage-count question's card,
// the break card and the session's summary, each in turn, in the light and
// the dark appearance (the app takes the appearance it starts in). A picture
// of each over the helper's window is checked against the committed one
// (the question's with the helper's title running under its "No" button).
#include <gtest/gtest.h>

#include <fstream>

#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Image.h"
#include "TarnhollowCore/Domain/ExitFlow.h"
#include "TarnhollowCore/Domain/Preferences.h"
#include "TarnhollowUI/Integration/AppOnDesktop.h"

namespace tarnhollow::ui {
namespace {

namespace desktop = platform::desktop;
namespace graphics = platform::graphics;

// A returning person who has not answered the usage-count question yet,
// whose sessions take breaks.
std::string translucentPreferences() {
    core::Preferences preferences;
    preferences.tourSeen = true;
    preferences.hasFinishedASession = true;
    preferences.telemetry.asked = false;
    preferences.exitMode = core::ExitMode::breaks;
    auto encoded = preferences.encode();
    return encoded ? encoded->dump() : std::string();
}

// The largest difference of brightness over a rectangle of a picture (in
// its points).
double translucentContrast(const graphics::Image& picture, const desktop::Rect& area) {
    const double k = picture.scale();
    double lowest = 1, highest = 0;
    for (int y = int(area.y * k); y < int(area.maxY() * k); ++y) {
        for (int x = int(area.x * k); x < int(area.maxX() * k); ++x) {
            const graphics::Color c = picture.pixel(x, y);
            const double light = (c.red + c.green + c.blue) / 3;
            lowest = std::min(lowest, light);
            highest = std::max(highest, light);
        }
    }
    return highest - lowest;
}

class TranslucentCardsEndToEnd : public uitest::AppOnDesktop, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        serveSettledStarter();
        if (HasFatalFailure()) return;
        for (const auto& app : desk->runningApps()) {
            if (app.bundleID != "com.example.clipboard") continue;
            for (const auto& info : desk->windowList({.onScreenOnly = false})) {
                if (info.pid == app.pid) helper = info;
            }
        }
        ASSERT_NE(helper.number, 0u) << "no clipboard helper window";
        ctl({"set", "appearance", GetParam()});
    }


    // The helper's window moved so that its title's middle lies at `at`.
    void moveHelperTitleTo(desktop::Point at) {
        helper.bounds.x = at.x - helper.bounds.width / 2;
        helper.bounds.y = at.y - titleMiddle;
        ASSERT_TRUE(desk->moveWindow(helper.number, helper.bounds));
    }

    // A picture of the first display as the desktop composes it now.
    graphics::Image display() {
        const auto file = home.path() / "display.png";
        ctl({"screenshot", "--display", "1", file.string()});
        auto picture = graphics::Image::loadPNG(file.string(), 2);
        EXPECT_TRUE(picture.has_value()) << "no picture of the display";
        return picture.value_or(graphics::Image{});
    }

    // With the helper's title running from beside `card` (at its left
    // edge) to under it: sharp beside, smeared under. The title's letters
    // lie within 60 points of its middle.
    void expectBlurredUnder(const desktop::Rect& card, const std::string& what) {
        moveHelperTitleTo({card.x, card.y + 16});
        if (HasFatalFailure()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        const graphics::Image picture = display();
        if (picture.isEmpty()) return;
        const double top = card.y + 16 - 5;
        const double beside = translucentContrast(picture, {card.x - 60, top, 50, 10});
        const double under = translucentContrast(picture, {card.x + 12, top, 48, 10});
        EXPECT_GT(beside, 0.3) << what << ": the helper's title does not show beside the card";
        EXPECT_LT(under, beside / 4) << what << ": the title reads through the card (" << under << " against "
                                     << beside << " beside it)";
    }

    // The part of the display around `card`, checked against the committed
    // picture NAME-APPEARANCE; `masks` in the display's points.
    void checkPicture(const std::string& name, const desktop::Rect& card, std::vector<desktop::Rect> masks = {}) {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        auto still = stillScreen();
        const graphics::Image whole = std::move(still.first);
        if (whole.isEmpty()) return;
        masks.insert(masks.end(), still.second.begin(), still.second.end());
        const double x0 = std::max(0.0, card.x - 90), y0 = std::max(0.0, card.y - 60);
        const double x1 = std::min(whole.size().width, card.maxX() + 90),
                     y1 = std::min(whole.size().height, card.maxY() + 60);
        const graphics::Image part = graphics::render({x1 - x0, y1 - y0}, 2, [&](graphics::Canvas& c) {
            c.drawImage(whole, graphics::Rect::make(-x0, -y0, whole.size().width, whole.size().height),
                        graphics::Interpolation::none);
        });
        for (auto& mask : masks) mask = mask.offsetBy(-x0, -y0);
        EXPECT_TRUE(tarnhollow::testing::matchesCommittedPicture(
            part, {.name = name + "-" + GetParam(), .masks = std::move(masks)}));
    }

    // The settled frame of element `id` on the desktop.
    std::optional<desktop::Rect> settled(const std::string& id) {
        auto found = settledElement(id, 15);
        return found ? std::optional(found->frame) : std::nullopt;
    }

    desktop::WindowInfo helper;
    // A simulated window's title sits in the middle of its 28-point bar.
    static constexpr double titleMiddle = 14;
};

TEST_P(TranslucentCardsEndToEnd, WhatLiesBehindACardIsBlurredPastReading) {
    writePreferences(translucentPreferences());
    launch();

    // The usage-count question, over its scrim.
    auto question = settled("consent-card");
    if (!question) printLog();
    ASSERT_TRUE(question) << "the usage-count question did not come";
    expectBlurredUnder(*question, "the usage-count question");
    auto no = settled("consent-no");
    ASSERT_TRUE(no) << "no answer No";
    // The title's start beside the card, sharp; the rest under the button.
    moveHelperTitleTo({no->x + 10, no->y + no->height / 2});
    // The main window under the question shows the time of day.
    setAppTime(pictureMoment);
    checkPicture("translucent-consent-no", *question);
    clickElement("consent-no");
    ASSERT_TRUE(waitUntil([&] { return !element("consent-card").has_value(); }, 15)) << "the question stayed";

    // A session on Notes from the main window, and a break taken from its menu.
    // Once the scrim has gone: a click while it fades out lands on it.
    ASSERT_TRUE(waitUntil([&] { return !element("tour").has_value(); }, 15)) << "the scrim stayed";
    auto search = settledElement("focus-now-search");
    ASSERT_TRUE(search) << "the main window did not open";
    clickAt(search->centre());
    type("notes");
    const bool found = waitForElement("window-page-focus-now", "1 apps");
    if (!found) screenshot(home.path() / "no-search.png");
    ASSERT_TRUE(found) << "the search found no Notes";
    key(36);
    ASSERT_TRUE(waitForElement("focus-now-start", "Start focus")) << "Notes was not picked";
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    ASSERT_TRUE(pressUntil("focus-now-start", [&] { return hidden("com.example.mail"); })) << "no session started";
    const auto item = frameOf("tarnhollow-status-item");
    clickAt({item.x + item.width / 2, item.y + item.height / 2});
    ASSERT_TRUE(waitForElement("menu-end")) << "the session menu did not open";
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_TRUE(pressUntil("menu-end", [&] { return element("take-break").has_value(); })) << "no way to a break";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(pressUntil("take-break", [&] { return element("break-card").has_value(); })) << "no break card";
    auto pause = settled("break-card");
    ASSERT_TRUE(pause) << "the break card did not settle";
    expectBlurredUnder(*pause, "the break card");
    // The break's time left counts down, on the card and in the menu bar.
    const auto breakTime = settled("break-time");
    ASSERT_TRUE(breakTime) << "the break card shows no time";
    const auto menuItem = frameOf("tarnhollow-status-item");
    checkPicture("translucent-break", *pause,
                 {breakTime->insetBy(-12, -2), desktop::Rect{menuItem.x - 40, menuItem.y, menuItem.width + 40, menuItem.height}});
    ASSERT_TRUE(pressUntil("back-to-focus", [&] { return !element("break-card").has_value(); }))
        << "the break did not end";

    // The session's time runs out, at a moment after the pictures' (the
    // session began a little after it, and is shorter than two hours): its
    // summary.
    const double afterTheSession = pictureMoment + 3 * 3600;
    setAppTime(afterTheSession);
    ASSERT_TRUE(waitForElement("summary", {}, 60)) << "no summary when the time ran out";
    auto summary = settled("summary");
    ASSERT_TRUE(summary) << "the summary did not settle";
    expectBlurredUnder(*summary, "the summary");
    setAppTime(afterTheSession);
    checkPicture("translucent-summary", *summary);
}

INSTANTIATE_TEST_SUITE_P(Appearances, TranslucentCardsEndToEnd, ::testing::Values("light", "dark"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace tarnhollow::ui
