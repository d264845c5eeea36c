// The observable geometry the surface controller shares with the views it
// hosts: where the start sheet's rows, the tab panel's tabs and the tour's
// targets lie (written by those views), the height the sheet may grow to
// (written by the controller), and the tour scrim's cut-out (written by the
// controller's layout pass). Values are stored only when they change, so an
// unchanged value wakes nobody. Main thread only.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Graphics/Geometry.h"
#include "TarnhollowCore/Flow/AppFlowTour.h"
#include "TarnhollowCore/Observable.h"

namespace tarnhollow::ui {

class SheetGeometry final : public core::Observable {
public:
    using Rect = platform::graphics::Rect;
    // The key of the tab panel's whole-window entry in `tabTops`.
    static constexpr const char* wholeKey = "whole";

    // From the top of the sheet to each row, by row id.
    const std::map<std::string, double>& rowTops() const { return read(rowTops_, "rowTops"); }
    void setRowTops(std::map<std::string, double> tops) { set(rowTops_, std::move(tops), "rowTops"); }
    // From the top of the tab panel to each tab, by tab id (and `wholeKey`).
    const std::map<std::string, double>& tabTops() const { return read(tabTops_, "tabTops"); }
    void setTabTops(std::map<std::string, double> tops) { set(tabTops_, std::move(tops), "tabTops"); }
    // What each on-sheet tour step points at, in the sheet's own coordinates
    // (origin at its top-left, y downward).
    const std::map<core::TourStep, Rect>& anchors() const { return read(anchors_, "anchors"); }
    void setAnchors(std::map<core::TourStep, Rect> anchors) { set(anchors_, std::move(anchors), "anchors"); }
    double trayHeight() const { return read(trayHeight_, "trayHeight"); }
    void setTrayHeight(double height) { set(trayHeight_, height, "trayHeight"); }
    double availableHeight() const { return read(availableHeight_, "availableHeight"); }
    void setAvailableHeight(double height) { set(availableHeight_, height, "availableHeight"); }

    // The tallest the start sheet's target list may grow: the room under the
    // icon less the sheet's other parts (428 pt) and, while it shows, the
    // tray with its 12-pt gap; never above 300 nor below 150, and 300 when
    // the room is not a number.
    static double listMaxHeight(double available, double tray) {
        double room = available - 428;
        if (tray > 0) room -= 12 + tray;
        if (std::isnan(room)) return 300;
        return std::max(std::min(room, 300.0), 150.0);
    }
    double listMaxHeight() const { return listMaxHeight(availableHeight(), trayHeight()); }

private:
    std::map<std::string, double> rowTops_;
    std::map<std::string, double> tabTops_;
    std::map<core::TourStep, Rect> anchors_;
    double trayHeight_ = 0;
    double availableHeight_ = std::numeric_limits<double>::infinity();
};

class TourGeometry final : public core::Observable {
public:
    using Rect = platform::graphics::Rect;
    // The cut-out in the scrim's own coordinates (origin at the screen's
    // top-left, y downward); none while nothing is pointed at.
    const std::optional<Rect>& hole() const { return read(hole_, "hole"); }
    void setHole(std::optional<Rect> hole) { set(hole_, std::move(hole), "hole"); }
    // The cut-out is a capsule (around the menu-bar icon).
    bool capsule() const { return read(capsule_, "capsule"); }
    void setCapsule(bool capsule) { set(capsule_, capsule, "capsule"); }

private:
    std::optional<Rect> hole_;
    bool capsule_ = false;
};

// The controller's two geometries, put into the environment of every
// surface's view, so the views that write or read them need no other way to
// reach the controller. Outside a controller (a view mounted alone) each read
// gives a fresh geometry that nobody else sees.
struct SheetGeometryKey {
    using Value = std::shared_ptr<SheetGeometry>;
    static Value defaultValue() { return std::make_shared<SheetGeometry>(); }
};
struct TourGeometryKey {
    using Value = std::shared_ptr<TourGeometry>;
    static Value defaultValue() { return std::make_shared<TourGeometry>(); }
};

}  // namespace tarnhollow::ui
