// The schedule page of a real flow, mounted in the main window at 1280 × 820
// (Wednesday 16 December 2026, 14:07 UTC; the week runs Monday 14 to Sunday
// 20), with the points of grid slots in the window's coordinates.
#pragma once

#include <memory>

#include "../Window/WindowFixture.h"
#include "Platform/Views/Pointer.h"
#include "TarnhollowCore/Flow/ScheduleHost.h"
#include "TarnhollowUI/Window/MainWindowView.h"
#include "TarnhollowUI/Window/GridMetrics.h"

namespace tarnhollow::ui::uitest {

struct SchedulePageFixture {
    WindowFlow w;
    std::unique_ptr<WindowMount> mount;

    explicit SchedulePageFixture(bool dark = false, double scale = 1, v::Size size = {1280, 820}) {
        w.flow->openWindow(core::WindowPage::schedule);
        w.settle();
        mount = std::make_unique<WindowMount>(MainWindowView(w.flow), size, dark, scale);
        settle();
    }
    v::ViewDriver& d() { return mount->driver; }
    void settle() {
        w.settle();
        d().settle();
        w.settle();
        d().settle();
    }
    std::shared_ptr<core::ScheduleHost> host() { return w.flow->scheduleHost()->host(); }
    core::ScheduleModel& model() { return host()->schedule(); }
    // The grid canvas in the window (its top is minute 0 of the shown day).
    v::Rect grid() { return d().frame("schedule-grid"); }
    // The window point of a slot: the middle of the day's column, the minute's line.
    v::Point at(std::int64_t day, double minute) {
        const auto g = grid();
        return {g.x + (static_cast<double>(day) + 0.5) * g.width / 7, g.y + minute * GridMetrics::scale};
    }
    void drag(v::Point from, v::Point to, int steps = 8) {
        d().drag(from, to, steps);
        settle();
    }
    // Opens the editor of the reservation's first block in the shown week.
    void open(const platform::foundation::UUID& id) {
        for (const auto& block : model().week().blocks) {
            if (block.reservation == id) {
                model().select(block);
                break;
            }
        }
        settle();
    }
    // Every label and value under an element, joined.
    static std::string texts(const v::AccessibilityNode& node) {
        std::string all = node.label + "|" + node.value + "|";
        for (const auto& child : node.childNodes) all += texts(child);
        return all;
    }
    std::string texts(const std::string& id) { return texts(d().element(id)); }
    const core::Reservation* stored(const platform::foundation::UUID& id) {
        for (const auto& r : w.center().list())
            if (r.id == id) return &r;
        return nullptr;
    }
};

}  // namespace tarnhollow::ui::uitest
