#include <gtest/gtest.h>

#include "DesktopSim/InProcessDesktop.h"
#include "Platform/Dispatch/ManualClock.h"
#include "Platform/Dispatch/RunLoop.h"
#include "TarnhollowEngine/Fakes/TestLog.h"
#include "TarnhollowEngine/Foundation/HotKey.h"

namespace tarnhollow::engine {
namespace {

namespace desktop = platform::desktop;
using platform::dispatch::RunLoop;

const desktop::HotKeyChord emergencyChord{14, 0x1B00};
const desktop::HotKeyChord reserveChord{15, 0x0900};

class HotKeyTest : public ::testing::Test {
protected:
    desktop::Pid otherApp() {
        desktop::InstalledApp app;
        app.bundleID = "com.example.Grabber";
        app.name = "Grabber";
        app.bundlePath = "/Applications/Grabber.app";
        desk->install(app);
        auto launched = desk->launch(app.bundleID, {});
        EXPECT_TRUE(launched.has_value());
        return launched ? launched->pid : 0;
    }
    // Presses the chord as the user would and lets the loop deliver it.
    std::optional<desktop::Pid> press(const desktop::HotKeyChord& chord) {
        auto receiver = desk->press(chord);
        RunLoop::main().drain();
        return receiver;
    }

    platform::dispatch::ManualClock clock;
    std::shared_ptr<desktopsim::InProcessDesktop> desk = desktopsim::makeInProcessDesktop();
};

TEST_F(HotKeyTest, ChordHeldByAnotherAppIsRefusedWithOneWarningLine) {
    const std::string warning = "  WARNING: emergency hot key not registered (0, -9878).";
    const auto before = testing::logLinesContaining(warning).size();
    ASSERT_EQ(desk->holdHotKey(otherApp(), emergencyChord), desktop::hotKeyStatus::ok);

    auto key = HotKey::emergency(desk);
    EXPECT_FALSE(key->isRegistered());
    const auto lines = testing::logLinesContaining(warning);
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_TRUE(lines.back().ends_with(warning)) << lines.back();

    bool ran = false;
    key->action = [&] { ran = true; };
    press(emergencyChord);
    EXPECT_FALSE(ran);
}

TEST_F(HotKeyTest, EachPressRunsOnlyTheMatchingAction) {
    auto emergency = HotKey::emergency(desk);
    auto reserve = HotKey::reserve(desk);
    ASSERT_TRUE(emergency->isRegistered());
    ASSERT_TRUE(reserve->isRegistered());
    int emergencies = 0, reservations = 0;
    emergency->action = [&] { ++emergencies; };
    reserve->action = [&] { ++reservations; };

    press(reserveChord);
    EXPECT_EQ(std::pair(emergencies, reservations), std::pair(0, 1));
    press(emergencyChord);
    press(emergencyChord);
    EXPECT_EQ(std::pair(emergencies, reservations), std::pair(2, 1));
}

TEST_F(HotKeyTest, InvalidatedOrDroppedKeyFreesTheChord) {
    auto key = HotKey::emergency(desk);
    ASSERT_TRUE(key->isRegistered());
    bool ran = false;
    key->action = [&] { ran = true; };
    key->invalidate();
    key->invalidate();
    EXPECT_FALSE(press(emergencyChord));
    EXPECT_FALSE(ran);

    auto again = HotKey::emergency(desk);
    EXPECT_TRUE(again->isRegistered());
    again.reset();  // dropped without invalidate(): released all the same
    EXPECT_TRUE(HotKey::emergency(desk)->isRegistered());
    key.reset();  // destroying an invalidated key does no harm
}

TEST_F(HotKeyTest, AnActionMayInvalidateItsOwnKey) {
    // Ending a session from the exit chord drops the key's action while it
    // runs; the captured state must survive to the end of the call.
    auto key = HotKey::emergency(desk);
    auto text = std::make_shared<std::string>("still here");
    std::string seen;
    key->action = [&, text] {
        key->invalidate();
        seen = *text;
    };
    text.reset();
    press(emergencyChord);
    EXPECT_EQ(seen, "still here");
    EXPECT_TRUE(HotKey::emergency(desk)->isRegistered());  // the chord was freed
}

TEST_F(HotKeyTest, PressWithoutActionOrAfterTheKeyIsGoneDoesNothing) {
    auto key = HotKey::reserve(desk);
    EXPECT_TRUE(press(reserveChord));  // no action yet: swallowed

    // A press on its way when the key goes away finds nobody.
    bool ran = false;
    key->action = [&] { ran = true; };
    desk->press(reserveChord);
    key.reset();
    RunLoop::main().drain();
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace tarnhollow::engine
