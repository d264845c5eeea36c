// The settings views over a real flow with its own reservation and
// usage-count centres (a fake usage-count service behind the latter), a
// catalogue of installed apps, and the fakes of the flow fixture. Views
// mount themed in a ViewDriver at 1×.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "Platform/Views/ViewDriver.h"
#include "Platform/Views/Views.h"
#include "TarnhollowCore/AppFlowFixture.h"
#include "TarnhollowCore/CoreTestDoubles.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui::settingstest {

namespace v = platform::views;

struct SettingsFlow {
    tarnhollow::testing::flow::FlowFixture f;
    std::shared_ptr<tarnhollow::core::testing::FakeTelemetryService> telemetry =
        std::make_shared<tarnhollow::core::testing::FakeTelemetryService>();
    std::shared_ptr<core::AppFlow> flow;

    // `before` adjusts the fixture (the stored record, say) before the flow
    // is made.
    explicit SettingsFlow(bool withDiagnostics = false,
                          const std::function<void(tarnhollow::testing::flow::FlowFixture&)>& before = {}) {
        f.apps->installed = {{"com.example.Notes", "Notes"},   {"com.example.Mail", "Mail"},
                             {"com.example.Maps", "Maps"},     {"com.example.Figma", "Figma"},
                             {"com.example.Slack", "Slack"},   {"com.example.Music", "Music"},
                             {"com.example.Calendar", "Calendar"}};
        if (withDiagnostics) f.diagnostics = std::make_shared<tarnhollow::testing::flow::FakeDiagnostics>();
        if (before) before(f);
        auto services = f.services();
        services.telemetry = telemetry;
        flow = core::AppFlow::create(
            std::move(services), [this](const std::string& line) { f.logLines.push_back(line); },
            core::AppFlow::Neighbours{nullptr, f.updates, nullptr, nullptr, f.account});
        settle();
    }
    void settle() { tarnhollow::testing::flow::settle(); }
    const core::Preferences& stored() const { return f.store->stored; }
};

inline v::EnvironmentValues settingsEnvironment(bool dark) {
    v::EnvironmentValues env;
    env.colorScheme = dark ? v::ColorScheme::dark : v::ColorScheme::light;
    return env;
}

struct SettingsMount {
    SettingsMount(v::View view, v::Size size, bool dark = false, double scale = 1)
        : driver(themed(std::move(view)), size, settingsEnvironment(dark), scale) {
        driver.settle();
    }
    v::ViewDriver driver;
    // Runs what the change queued and lets its animations end, so the
    // pointer finds every view where it rests.
    void settle() {
        tarnhollow::testing::flow::settle();
        driver.settle();
        driver.step(0.6);
    }
    // Every label and value under the element, joined.
    std::string texts(const std::string& identifier) { return joined(driver.element(identifier)); }
    static std::string joined(const v::AccessibilityNode& node) {
        std::string all = node.label + "|" + node.value + "|";
        for (const auto& child : node.childNodes) all += joined(child);
        return all;
    }
};

}  // namespace tarnhollow::ui::settingstest
