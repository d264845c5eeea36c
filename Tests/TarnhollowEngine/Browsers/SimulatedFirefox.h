#pragma once
// A simulated Firefox in an in-process desktop whose clock moves only when the
// reader or driver pauses, so timed behaviour (a late tree, a late window)
// costs no real time. Every pause is recorded.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "DesktopSim/InProcessDesktop.h"
#include "TarnhollowEngine/Browsers/FirefoxReader.h"

namespace tarnhollow::engine::testing {

class SimulatedFirefox : public ::testing::Test {
protected:
    using json = nlohmann::json;

    // `windows` as a scenario seeds them: [{"tabs": [{"url", "title"}], "current", "minimized", ...}].
    void start(json windows, json knobs = nullptr, json permissions = nullptr) {
        if (knobs.is_null()) knobs = json::object();
        if (permissions.is_null()) permissions = json::object();
        sim =
            desktopsim::makeInProcessDesktop({.clock = [this] { return now; }, .poster = [](std::function<void()>) {}});
        json scenario{{"installed", json::array({{{"bundleID", "org.mozilla.firefox"},
                                                  {"name", "Firefox"},
                                                  {"bundlePath", "/Applications/Firefox.app"}}})},
                      {"running", json::array({{{"bundleID", "org.mozilla.firefox"},
                                                {"browser", {{"windows", windows}, {"knobs", knobs}}}}})},
                      {"permissions", permissions}};
        auto parsed = desktopsim::parseScenario(scenario.dump());
        ASSERT_TRUE(parsed.has_value());
        auto loaded = sim->load(*parsed);
        ASSERT_TRUE(loaded.has_value()) << loaded.error().message;
        for (const auto& app : sim->runningApps()) {
            if (app.bundleID == "org.mozilla.firefox") pid = app.pid;
        }
        ASSERT_NE(pid, 0);
        access = FirefoxAccess{sim, [this](double seconds) {
                                   pauses.push_back(seconds);
                                   now += seconds;
                               }};
    }

    // The person at the browser, or a change of its behaviour.
    json person(json request) {
        request["op"] = "browser";
        request["pid"] = pid;
        auto answer = sim->automate(request.dump(), 5);
        EXPECT_TRUE(answer.has_value());
        return answer ? json::parse(*answer) : json();
    }
    json knobs(json values) { return person({{"do", "knobs"}, {"knobs", std::move(values)}}); }
    // The browser as the simulator holds it: windows front to back with their tabs.
    json state() {
        auto answer = sim->automate(json{{"op", "browserState"}, {"pid", pid}}.dump(), 5);
        return answer ? json::parse(*answer) : json();
    }

    FirefoxSnapshot read() {
        auto snapshot = firefox_reader::live(pid, registry, access);
        EXPECT_TRUE(snapshot.has_value()) << snapshot.error().detail;
        return snapshot.value_or(FirefoxSnapshot{});
    }

    double now = 100.0;
    std::vector<double> pauses;
    std::shared_ptr<desktopsim::InProcessDesktop> sim;
    Pid pid = 0;
    FirefoxRegistry registry;
    FirefoxAccess access;
};

}  // namespace tarnhollow::engine::testing
