// The main window's views over a real flow: the flow's recording fakes, its
// own reservation centre and schedule host, a wall clock in hours and
// minutes, the manual clock moved to Wednesday 16 December 2026, 14:07 UTC,
// and a catalogue of apps to pick from. Views mount themed in a ViewDriver.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "Platform/Views/ViewDriver.h"
#include "Platform/Views/Views.h"
#include "TarnhollowCore/AppFlowFixture.h"
#include "TarnhollowCore/Flow/ReservationCenter.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui::uitest {

namespace v = platform::views;

// 2026-12-16 14:07 UTC, a Wednesday.
inline constexpr double windowFixtureMoment = 819122820;

struct WindowFlow {
    tarnhollow::testing::flow::FlowFixture f;
    std::shared_ptr<core::AppFlow> flow;

    // `stored`, when given, edits the preferences the flow loads (a log of
    // past occurrences, say) before the flow is made.
    explicit WindowFlow(double moment = windowFixtureMoment,
                        const std::function<void(core::Preferences&)>& stored = {}) {
        if (stored) stored(f.store->stored);
        f.apps->installed = {{"com.example.Notes", "Notes"},     {"com.example.Mail", "Mail"},
                             {"com.example.Figma", "Figma"},     {"com.example.Xcode", "Xcode"},
                             {"com.google.Chrome", "Chrome"},    {"com.apple.Safari", "Safari"},
                             {"com.example.Slack", "Slack"},     {"com.example.Music", "Music"},
                             {"com.example.Calendar", "Calendar"}};
        auto services = f.services();
        services.wallClock = core::WallClock::fixed("en_US", "UTC");
        // The wall clock stands at the moment; the loop's clock is left as it
        // is, so no timer of an earlier test fires for the years between.
        const double shift = moment - f.clock.nowSeconds();
        auto& clock = f.clock;
        services.scheduler = std::make_shared<core::MainScheduler>(
            [&clock] { return clock.now(); }, [&clock, shift] { return core::Date{clock.nowSeconds() + shift}; });
        flow = core::AppFlow::create(
            std::move(services), [this](const std::string& line) { f.logLines.push_back(line); },
            core::AppFlow::Neighbours{nullptr, f.updates, f.usage, nullptr, f.account});
        settle();
    }
    ~WindowFlow() {
        if (flow) flow->closeWindow();
        settle();
    }

    void settle() { tarnhollow::testing::flow::settle(); }
    core::ReservationCenter& center() { return *flow->reservations(); }

    // A reservation of `app` today at `start` (minutes) for `length`.
    core::Reservation reserve(const std::string& name, std::int64_t start, std::int64_t length,
                              core::ExitMode difficulty = core::ExitMode::breaks, std::int64_t daysAhead = 0) {
        core::Reservation r;
        r.id = platform::foundation::UUID::random();
        r.app = core::ReservedApp{"com.example." + name, name, false};
        r.day = core::CalendarDay::of(center().now(), center().calendar()).adding(daysAhead);
        r.firstDay = r.day;
        r.start = start;
        r.length = length;
        r.difficulty = difficulty;
        center().create(r, true);
        center().look(false);
        settle();
        return r;
    }
};

inline v::EnvironmentValues windowEnvironment(bool dark) {
    v::EnvironmentValues env;
    env.colorScheme = dark ? v::ColorScheme::dark : v::ColorScheme::light;
    return env;
}

struct WindowMount {
    // Tests draw at 1× (what they read does not depend on the scale);
    // pictures at 2×.
    WindowMount(v::View view, v::Size size, bool dark = false, double scale = 1)
        : driver(themed(std::move(view)), size, windowEnvironment(dark), scale) {
        driver.settle();
    }
    v::ViewDriver driver;
};

// Whether an element at or under `within` says `text` in its label or value.
inline bool says(const v::AccessibilityNode& within, std::string_view text) {
    return v::findFirst(within, {.where = [text](const v::AccessibilityNode& n) {
                            return n.label.find(text) != std::string::npos || n.value.find(text) != std::string::npos;
                        }}) != nullptr;
}

}  // namespace tarnhollow::ui::uitest
