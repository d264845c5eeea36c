// The always-allowed apps block of both settings pages: the apps that stay
// usable in every session, shown as removable chips inside one bordered
// field that ends in a search field. While the field has focus a list of
// matching installed apps opens under it; a click or Return on a match
// allows that app, Backspace in the empty field removes the last chip, and
// Escape closes the list.
//
// Everything but keyboard focus lives in the flow's `AllowedAppsPicker`
// (chips, query, open state, highlight, focus requests), so a section shown
// again finds the list as it was left. Focus and the open state follow each
// other: gaining focus opens the list and losing it closes it; the list
// opened or closed from elsewhere moves focus into or out of the field; a
// raised focus-request counter focuses the field.
//
// The section reports its frame in the host's coordinate space
// "settings-content" through `frame`, so the host can close the list when a
// click lands elsewhere.
#pragma once

#include <memory>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::ui {

// Where a host keeps the section's frame. The host reads it only when a tap
// comes, so a change redraws nothing: a frame that moves while the page
// slides in never starts another layout pass.
struct AllowedFrameHolder {
    std::shared_ptr<platform::views::Rect> frame = std::make_shared<platform::views::Rect>();
    platform::views::Binding<platform::views::Rect> binding() const {
        auto kept = frame;
        return {[kept] { return *kept; }, [kept](platform::views::Rect rect) { *kept = rect; }};
    }
    bool contains(platform::views::Point at) const { return frame->contains(at); }
};

struct AllowedAppsSection final : platform::views::ComponentOf<AllowedAppsSection> {
    // The name of the hosts' coordinate space the frame is measured in.
    static constexpr const char* space = "settings-content";

    AllowedAppsSection(std::shared_ptr<core::AppFlow> flow, platform::views::Binding<platform::views::Rect> frame)
        : flow(std::move(flow)), frame(std::move(frame)) {}
    std::shared_ptr<core::AppFlow> flow;
    platform::views::Binding<platform::views::Rect> frame;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
