// The start sheet: the floating panel in which a person picks what stays
// open, the length and the difficulty before a session. `StartSheetView` is
// the root the sheet surface hosts: the main page, with the settings,
// gallery and previews-setup pages laid over it and switched by the flow's
// page with a fade and a 24-pt slide (pages underneath stay in the tree,
// faded, shifted and taking no clicks). The main page carries the header
// (mascot, title, the open-window, settings and close buttons), the Now /
// Scheduled switch, and on Now the search field, the target list, the
// staying-open tray, the length and difficulty rows, the error line and
// the start button. It reports the tour's three sheet anchors and the
// tray's height into the shared geometry, in the "sheet" coordinate space
// whose origin is the main page's top-left corner. Keys reach the sheet
// through the flow only: no view here handles a key.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/AppFlow.h"
#include "TarnhollowUI/Panels/SurfaceGeometry.h"

namespace tarnhollow::ui {

// The pages other parts of the interface lay over the main page, and the
// dropdown menu layer; each absent one shows nothing.
struct StartSheetPages {
    std::function<platform::views::View()> settings;
    std::function<platform::views::View()> gallery;
    std::function<platform::views::View()> previews;
};

struct StartSheetView final : platform::views::ComponentOf<StartSheetView> {
    StartSheetView(std::shared_ptr<core::AppFlow> flow, std::shared_ptr<SheetGeometry> geometry,
                   StartSheetPages pages = {})
        : flow(std::move(flow)), geometry(std::move(geometry)), pages(std::move(pages)) {}
    std::shared_ptr<core::AppFlow> flow;
    // None: the geometry of the environment (the surface controller's).
    std::shared_ptr<SheetGeometry> geometry;
    StartSheetPages pages;
    static constexpr double width = 430;
    platform::views::View body() const override;
};

// The sheet's first page.
struct MainPage final : platform::views::ComponentOf<MainPage> {
    MainPage(std::shared_ptr<core::AppFlow> flow, std::shared_ptr<SheetGeometry> geometry)
        : flow(std::move(flow)), geometry(std::move(geometry)) {}
    std::shared_ptr<core::AppFlow> flow;
    std::shared_ptr<SheetGeometry> geometry;
    platform::views::View body() const override;
};

// A labelled row: the title at the left, the control at the right.
platform::views::View settingRow(const std::string& title, double vertical, platform::views::View control);

// Reports the view's frame in the sheet's space as the anchor of a tour
// step, when it first shows and whenever it changes; the look is unchanged.
platform::views::View tourAnchor(platform::views::View view, core::TourStep step,
                                 std::shared_ptr<SheetGeometry> geometry);

}  // namespace tarnhollow::ui
