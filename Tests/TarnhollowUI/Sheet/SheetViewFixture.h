// The start sheet mounted over the real app flow (its recording fakes, on
// the main loop's manual clock): the sheet is opened through the flow, its
// rows read from the fake catalogue (two Chrome windows, a Safari window and
// Notes, and any apps a case adds), and the sheet view is drawn in a view
// driver with its own shared geometry.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TarnhollowUI/Panels/SurfaceGeometry.h"
#include "TarnhollowUI/Session/SessionViewFixture.h"
#include "TarnhollowUI/Sheet/StartSheetView.h"

namespace tarnhollow::ui::uitest {

struct SheetScene : SessionScene {
    // `calendar`: the flow keeps a real reservation centre (for the
    // Scheduled tab) instead of the recording stand-in.
    explicit SheetScene(int extraApps = 0, bool calendar = false) {
        for (int i = 0; i < extraApps; ++i) {
            const auto n = std::to_string(i);
            f.catalog->catalog.apps.push_back(
                core::AppItem{"com.example.App" + n, "App " + n, 1, std::nullopt, 1000 + i});
        }
        // Clock times as a person reads them.
        f.wall = core::WallClock::fixed("en_US", "UTC");
        if (calendar) {
            f.flow = core::AppFlow::create(
                f.services(), [this](const std::string& line) { f.logLines.push_back(line); },
                core::AppFlow::Neighbours{nullptr, f.updates, f.usage, nullptr, f.account});
        }
        (void)flow();
        f.openSheet();
    }
    ~SheetScene() {
        if (f.flow) f.flow->closeSheet();
        tarnhollow::testing::flow::settle();
    }
    void show(bool dark = false, v::Size size = {StartSheetView::width, 1100}) {
        mount(StartSheetView(shared(), geometry), size, dark);
    }
    core::StartSheetModel& sheet() { return flow().sheet(); }
    bool has(const std::string& id) { return driver->exists(id); }
    std::string text() { return driver->dump(); }
    bool shows(const std::string& words) { return text().find(words) != std::string::npos; }
    void click(const std::string& id) {
        driver->click(id);
        redraw();
    }
    // Lets running animations end.
    void finish() {
        driver->step(1);
        redraw();
    }

    std::shared_ptr<SheetGeometry> geometry = std::make_shared<SheetGeometry>();
    inline static const std::string notes = "a:com.example.Notes";
    inline static const std::string chrome7 = "w:com.google.Chrome/100/7";
    inline static const std::string safari9 = "w:com.apple.Safari/200/9";
};

}  // namespace tarnhollow::ui::uitest
