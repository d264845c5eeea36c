// A recording receiver of update news for the adapter tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "TarnhollowCore/Services/OptionalServices.h"

namespace tarnhollow::app::apptest {

struct RecordingEvents final : core::UpdateEvents {
    bool mayCheck = true;
    core::UpdateAnswer answer = core::UpdateAnswer::install;
    bool mayRelaunch = true;
    std::vector<core::UpdateEvent> events;
    std::vector<std::pair<core::UpdateOffer, bool>> found;
    std::function<void()> relaunch;

    bool mayCheckForUpdates() const override { return mayCheck; }
    core::UpdateAnswer updateFound(const core::UpdateOffer& offer, bool asked) override {
        found.emplace_back(offer, asked);
        return answer;
    }
    void update(const core::UpdateEvent& event) override { events.push_back(event); }
    bool updateMayRelaunch(const std::string&, std::function<void()> action) override {
        relaunch = std::move(action);
        return mayRelaunch;
    }
    std::vector<std::optional<double>> fractions() const {
        std::vector<std::optional<double>> out;
        for (const auto& event : events) {
            if (auto d = event.as<core::UpdateEvent::Downloading>()) out.push_back(d->fraction);
        }
        return out;
    }
};

}  // namespace tarnhollow::app::apptest
