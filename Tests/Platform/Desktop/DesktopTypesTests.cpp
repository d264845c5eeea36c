// The desktop stand-in's value records, level table and handles.

#include <cstdlib>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/Desktop/Desktop.h"
#include "Platform/Desktop/ScreenTypes.h"
#include "Platform/Desktop/WindowLevels.h"

namespace tarnhollow::platform::desktop {
namespace {

TEST(RectTest, IntersectionNeedsAPositiveArea) {
    struct Case {
        Rect a, b, common;
    };
    const Case cases[] = {
        {{0, 0, 100, 100}, {50, 50, 100, 100}, {50, 50, 50, 50}},
        {{0, 0, 100, 100}, {100, 0, 50, 50}, {}},  // touching edges only
        {{0, 0, 100, 100}, {-10, -10, 5, 5}, {}},  // apart
        {{0, 0, 100, 100}, {20, 20, 10, 10}, {20, 20, 10, 10}},
        {{0, 0, 0, 100}, {0, 0, 100, 100}, {}},  // no width
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.intersection(c.b), c.common);
        EXPECT_EQ(c.a.intersects(c.b), !c.common.isEmpty());
    }
}

// The protocol's rectangle keys stay x, y, width and height.
TEST(RectTest, TravelsAsXYWidthAndHeight) {
    nlohmann::json j = Rect{1.5, -2.0, 30.0, 40.25};
    EXPECT_EQ(j, (nlohmann::json{{"x", 1.5}, {"y", -2.0}, {"width", 30.0}, {"height", 40.25}}));
    EXPECT_EQ(j.get<Rect>(), (Rect{1.5, -2.0, 30.0, 40.25}));
}

TEST(WindowLevelsTest, TableHoldsThePlatformsValuesAndNothingElse) {
    const std::pair<int, Level> table[] = {{2, -2147483627}, {4, 0},  {5, 3},    {7, 20},    {8, 24},
                                           {9, 25},          {10, 8}, {11, 101}, {13, 1000}, {14, 2147483631}};
    for (auto [key, level] : table) {
        EXPECT_EQ(levelForKey(key), level) << key;
    }
    EXPECT_EQ(levelForKey(LevelKey::mainMenu) + 2, 26);
    for (int key : {-1, 0, 1, 3, 6, 12, 15}) {
        EXPECT_FALSE(levelForKey(key).has_value()) << key;
    }
}

TEST(DesktopJSONTest, RecordsTravelWithTheirFieldNamesAndAbsentValuesStayAbsent) {
    RunningApp app{42, std::nullopt, "Notes", std::nullopt, ActivationPolicy::accessory, true, false, false};
    nlohmann::json j = app;
    EXPECT_FALSE(j.contains("bundleID"));
    EXPECT_EQ(j["policy"], "accessory");
    EXPECT_EQ(j.get<RunningApp>(), app);

    // An installed app needs only its bundle identifier.
    auto installed = nlohmann::json::parse(R"({"bundleID": "com.example.a"})").get<InstalledApp>();
    EXPECT_EQ(installed.policy, ActivationPolicy::regular);
    EXPECT_TRUE(installed.windows.empty());

    Notification notification{NotificationKind::screenParametersChanged, std::nullopt};
    EXPECT_EQ(nlohmann::json(notification).get<Notification>(), notification);
    EXPECT_THROW(nlohmann::json::parse(R"({"kind": "appExploded"})").get<Notification>(), nlohmann::json::exception);
    EXPECT_THROW(nlohmann::json::parse(R"({"pid": 1, "policy": "loud"})").get<RunningApp>(), nlohmann::json::exception);
}

TEST(DesktopJSONTest, StartTimeTravelsAndIsLenientlyRead) {
    RunningApp app;
    app.pid = 7;
    app.startTime = 123456789012ULL;
    EXPECT_EQ(nlohmann::json(app).get<RunningApp>(), app);
    EXPECT_FALSE(nlohmann::json(RunningApp{}).contains("startTime"));
    // From a peer without start times, or with one that isn't a whole number: unknown.
    for (const char* text : {R"({"pid": 7})", R"({"pid": 7, "startTime": null})", R"({"pid": 7, "startTime": "soon"})",
                             R"({"pid": 7, "startTime": -3})", R"({"pid": 7, "startTime": 1.5})"}) {
        EXPECT_EQ(nlohmann::json::parse(text).get<RunningApp>().startTime, std::nullopt) << text;
    }
}

TEST(HotKeyRegistrationTest, ReleasesExactlyOnceWhereverItWasMoved) {
    int released = 0;
    {
        HotKeyRegistration first(hotKeyStatus::ok, [&] { ++released; });
        HotKeyRegistration second = std::move(first);
        EXPECT_FALSE(first.isRegistered());
        EXPECT_TRUE(second.isRegistered());
        second.release();
        second.release();
        EXPECT_FALSE(second.isRegistered());
    }
    EXPECT_EQ(released, 1);
    HotKeyRegistration refused(hotKeyStatus::exists, nullptr);
    EXPECT_FALSE(refused.isRegistered());
    EXPECT_EQ(refused.status(), hotKeyStatus::exists);
}

// Each event flag becomes its own bit of the event manager's mask; flags
// that name no modifier key of a chord drop out.
TEST(HotKeyChordForTest, EventFlagsBecomeTheEventManagersMask) {
    namespace flag = modifierFlag;
    struct Case {
        std::uint64_t flags;
        std::uint32_t mask;
    };
    const Case cases[] = {
        {0, 0},
        {flag::command, 0x0100},
        {flag::shift, 0x0200},
        {flag::option, 0x0800},
        {flag::control, 0x1000},
        {flag::option | flag::command, 0x0900},
        {flag::control | flag::option | flag::command | flag::shift, 0x1B00},
        {flag::capsLock | flag::function | flag::numericPad | flag::command, 0x0100},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hotKeyChordFor(14, c.flags), (HotKeyChord{14, c.mask})) << std::hex << c.flags;
    }
}

}  // namespace
}  // namespace tarnhollow::platform::desktop
