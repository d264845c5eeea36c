// The app's event chain: local monitors first, in the order added and only for
// the kinds they asked for, each able to change or consume an event of the
// app's own windows; then the subscribers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Desktop/EventMonitors.h"

namespace tarnhollow::platform::desktop {
namespace {

DesktopEvent keyDown(std::string characters) {
    return DesktopEvent{.type = EventType::keyDown, .window = 7, .characters = std::move(characters)};
}

class EventMonitorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        events.addHandler([this](const DesktopEvent& event) { heard.push_back(event); });
    }
    EventMonitors events;
    std::vector<DesktopEvent> heard;
    std::vector<std::string> trail;
};

TEST_F(EventMonitorsTest, MonitorsRunInOrderAndMayChangeOrConsume) {
    events.addMonitor(allEventsMask, [this](const DesktopEvent& event) -> std::optional<DesktopEvent> {
        trail.push_back("first " + event.characters);
        if (event.characters == "x") return std::nullopt;  // consumed here
        DesktopEvent changed = event;
        changed.characters += "!";
        return changed;
    });
    events.addMonitor(eventMask(EventType::keyDown), [this](const DesktopEvent& event) {
        trail.push_back("second " + event.characters);
        return std::optional(event);
    });

    events.deliver(keyDown("a"));
    events.deliver(keyDown("x"));
    EXPECT_EQ(trail, (std::vector<std::string>{"first a", "second a!", "first x"}));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].characters, "a!");
}

TEST_F(EventMonitorsTest, OnlyTheAppsOwnInputOfTheAskedKindsIsMonitored) {
    int seen = 0;
    events.addMonitor(eventMask(EventType::leftMouseDown) | eventMask(EventType::keyDown),
                      [&](const DesktopEvent&) -> std::optional<DesktopEvent> {
                          ++seen;
                          return std::nullopt;
                      });
    struct Case {
        DesktopEvent event;
        bool monitored;
    };
    const Case cases[] = {
        {{.type = EventType::leftMouseDown, .window = 3}, true},
        {keyDown("k"), true},
        {{.type = EventType::leftMouseUp, .window = 3}, false},            // not in the mask
        {{.type = EventType::leftMouseDown, .inOtherApp = true}, false},   // a global monitor's copy
        {{.type = EventType::menuChosen, .window = 3, .menu = 1}, false},  // not input
        {{.type = EventType::settingsChanged}, false},
    };
    for (const auto& c : cases) {
        seen = 0;
        heard.clear();
        events.deliver(c.event);
        EXPECT_EQ(seen, c.monitored ? 1 : 0) << toText(c.event.type);
        EXPECT_EQ(heard.size(), c.monitored ? 0u : 1u) << toText(c.event.type);
    }
}

TEST_F(EventMonitorsTest, RemovalDuringDeliveryTakesEffectAtOnce) {
    std::uint64_t second = 0;
    std::uint64_t first = events.addMonitor(allEventsMask, [&](const DesktopEvent& event) {
        events.remove(second);
        events.remove(first);  // removing itself while running is safe
        return std::optional(event);
    });
    second = events.addMonitor(allEventsMask,
                               [&](const DesktopEvent&) -> std::optional<DesktopEvent> { return std::nullopt; });
    events.deliver(keyDown("a"));
    events.deliver(keyDown("b"));
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_FALSE(events.empty());  // the subscriber stays
}

}  // namespace
}  // namespace tarnhollow::platform::desktop
