// Running-app facts and the global hot keys against a served simulated
// desktop: its apps are real processes, its signature facts and exclusive
// hot-key registry are shared with the control tool, a second client.
#include <gtest/gtest.h>

#include <map>

#include "Platform/Dispatch/RunLoop.h"
#include "TarnhollowEngine/Fakes/ServedDesktop.h"
#include "TarnhollowEngine/Fakes/TestLog.h"
#include "TarnhollowEngine/Foundation/AppFacts.h"
#include "TarnhollowEngine/Foundation/HotKey.h"
#include "TarnhollowEngine/Foundation/Processes.h"

namespace tarnhollow::engine {
namespace {

namespace desktop = platform::desktop;
using platform::dispatch::RunLoop;

// The apps keep bundle ID, policy and signature apart. loginwindow is Apple-signed and accessory,
// Safari is Apple-signed but regular, and the Agent has an Apple-style bundle ID without Apple's
// signature. Where no policy is given, the tests expect a regular app.
const char* const factsScenario = R"({
  "installed": [
    {"bundleID": "com.example.Editor", "name": "Editor", "bundlePath": "/Applications/Editor.app"},
    {"bundleID": "com.example.Clock", "name": "Clock", "policy": "accessory"},
    {"bundleID": "com.apple.loginwindow", "name": "loginwindow", "policy": "accessory", "appleSigned": true},
    {"bundleID": "com.apple.security.Agent", "name": "Agent", "appleSigned": false},
    {"bundleID": "com.apple.Safari", "name": "Safari", "appleSigned": true}],
  "running": [
    {"bundleID": "com.example.Clock", "activates": false},
    {"bundleID": "com.apple.loginwindow", "activates": false},
    {"bundleID": "com.apple.security.Agent", "activates": false},
    {"bundleID": "com.apple.Safari", "activates": false},
    {"bundleID": "com.example.Editor"}]
})";

// AppFacts and HotKey are used without being handed a desktop, so the served one is made the
// shared desktop. It is taken back in TearDown, while served still exists.
class DesktopFactsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(served.started());
        desktop::setSharedDesktop(served.client());
    }
    void TearDown() override { desktop::setSharedDesktop(nullptr); }

    testing::ServedDesktop served{factsScenario};
};

// Only loginwindow may come out as essential. The Agent shows that an Apple bundle ID isn't
// enough, and Safari that Apple's signature isn't either.
TEST_F(DesktopFactsTest, RunningAppsAreClassified) {
    AppFacts facts;  // the shared desktop and its signature facts
    const auto listed = facts.refresh();
    ASSERT_EQ(listed.size(), 5u);
    std::map<std::string, std::pair<bool, bool>> seen;  // regular, essential
    for (const auto& fact : listed) {
        seen[*fact.bundleID] = {fact.regular, fact.essential};
        EXPECT_TRUE(Processes::startTime(fact.pid)) << "apps are real processes";
    }
    EXPECT_EQ(seen, (std::map<std::string, std::pair<bool, bool>>{
                        {"com.example.Editor", {true, false}},
                        {"com.example.Clock", {false, false}},
                        {"com.apple.loginwindow", {false, true}},
                        {"com.apple.security.Agent", {true, false}},
                        {"com.apple.Safari", {true, false}},
                    }));
    EXPECT_TRUE(facts.isApple(served.pidOf("com.apple.Safari"), "com.apple.Safari"));
    EXPECT_FALSE(facts.isApple(served.pidOf("com.apple.security.Agent"), "com.apple.security.Agent"));
}

// A chord another process holds is refused; presses reach only their own key.
TEST_F(DesktopFactsTest, EmergencyChordHeldElsewhereIsRefused) {
    const auto grabber = served.pidOf("com.example.Clock");
    // 14 with 6912 is the chord HotKey::emergency asks for, and 15 with 2304 the one for
    // HotKey::reserve; the presses below use the same pairs.
    const auto held = served.control({"hold-key", std::to_string(grabber), "14", "6912"});
    ASSERT_EQ(held.status, 0) << held.output;

    const std::string warning = "  WARNING: emergency hot key not registered (0, -9878).";
    // The log is shared with other tests in the process, so the warning is counted before and
    // after and only the difference matters.
    const auto before = testing::logLinesContaining(warning).size();
    // A refused chord still yields a HotKey object, and isRegistered tells the two cases apart.
    auto refused = HotKey::emergency();
    EXPECT_FALSE(refused->isRegistered());
    EXPECT_EQ(testing::logLinesContaining(warning).size(), before + 1);
    refused->invalidate();

    auto reserve = HotKey::reserve();
    ASSERT_TRUE(reserve->isRegistered());
    int reservations = 0;
    reserve->action = [&] { ++reservations; };
    ASSERT_EQ(served.control({"press", "15", "2304"}).status, 0);
    // The action runs from the main run loop, so the loop has to turn for the press to arrive.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return reservations == 1; }, 10.0));

    // Once the other app is gone the chord is free; a press runs only the emergency action.
    ASSERT_EQ(served.control({"kill", std::to_string(grabber)}).status, 0);
    // A new key is made because registration is tried on creation; the earlier one was refused and
    // has been invalidated.
    auto emergency = HotKey::emergency();
    ASSERT_TRUE(emergency->isRegistered());
    int emergencies = 0;
    emergency->action = [&] { ++emergencies; };
    ASSERT_EQ(served.control({"press", "14", "6912"}).status, 0);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return emergencies == 1; }, 10.0));
    // Leaves time for a stray or repeated delivery, without which the exact counts below would
    // prove little.
    RunLoop::main().runFor(0.2);
    EXPECT_EQ(reservations, 1);
    EXPECT_EQ(emergencies, 1);
}

}  // namespace
}  // namespace tarnhollow::engine
