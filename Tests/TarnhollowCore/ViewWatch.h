#pragma once
// Watches a model the way a view does: the reads given at the start are
// tracked like a view's body, and every change the model tells afterwards is
// checked against them. A change to a field no read reported would leave a
// view showing stale state; `unread` lists such changes.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Observation.h"
#include "TarnhollowCore/Observable.h"

namespace tarnhollow::core::testing {

class ViewWatch {
public:
    ViewWatch(Observable& model, const std::function<void()>& reads) : model_(model), tracker_([this] { ++reruns; }) {
        tracker_.track(reads);
        observation_ = model.observe([this](std::string_view field) {
            told.emplace_back(field);
            if (!tracker_.reads(&model_, field)) unread.emplace_back(field);
        });
    }

    int reruns = 0;
    std::vector<std::string> told;
    std::vector<std::string> unread;

private:
    const Observable& model_;
    platform::foundation::ObservationTracker tracker_;
    Observation observation_;
};

}  // namespace tarnhollow::core::testing
