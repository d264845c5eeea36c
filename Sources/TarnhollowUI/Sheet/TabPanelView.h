// The card beside the start sheet for the browser row under the sheet's
// cursor: keep the whole window (or the whole app) or pick single tabs,
// filter a long window's tabs, learn why a browser's tabs cannot be listed
// (with a way to allow them), and close. It describes the cursor row only
// and keeps nothing but hover: every control makes one flow or sheet-model
// call. The tab list inside it shows the filtered tabs with a highlight pill
// that slides from row to row, a note on how some browsers are watched, and
// reports each row's top (and the whole choice's) in the panel's own
// "tabpanel" coordinate space, where the surface controller places the
// hover preview.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/AppFlow.h"
#include "TarnhollowUI/Panels/SurfaceGeometry.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

inline constexpr const char* tabPanelSpace = "tabpanel";

struct TabPanelView final : views::ComponentOf<TabPanelView> {
    TabPanelView(std::shared_ptr<core::AppFlow> flow, std::shared_ptr<SheetGeometry> geometry)
        : flow(std::move(flow)), geometry(std::move(geometry)) {}
    std::shared_ptr<core::AppFlow> flow;
    // None: the geometry of the environment (the surface controller's).
    std::shared_ptr<SheetGeometry> geometry;
    static constexpr double width = 360;
    // The whole choice's texts for a cursor row (or none).
    static std::string wholeTitle(const std::optional<core::TargetRow>& row);
    static std::string wholeDetail(const std::optional<core::TargetRow>& row);
    // The filter shows for a window of seven or more tabs, or while in use.
    static bool showsFilter(const std::optional<core::TargetRow>& row, const std::string& filter);
    views::View body() const override;
};

struct TabListInputs {
    std::shared_ptr<core::AppFlow> flow;
    std::shared_ptr<SheetGeometry> geometry;
    bool whole = false;
};
struct TabList final : views::ComponentWith<TabList, TabListInputs> {
    using ComponentWith::ComponentWith;
    static constexpr double rowHeight = 50;
    // Six and a half rows before scrolling.
    static double maxHeight(std::size_t tabs) { return std::min(std::max<double>(tabs, 1) * 52, 338.0); }
    // The note on how a browser is watched, if any.
    static std::optional<std::string> browserNote(const std::optional<core::BrowserRef>& browser);
    // An address the session can hold to (or one read only at the start).
    static bool isWebPage(const core::TabItem& tab);
    views::View body() const override;
};

// The square tick of a tab row: filled when kept, paler when kept only
// because the whole window is.
struct CheckBoxInputs {
    bool on = false;
    bool soft = false;
};
struct CheckBox final : views::ComponentWith<CheckBox, CheckBoxInputs> {
    using ComponentWith::ComponentWith;
    views::View body() const override;
};

}  // namespace tarnhollow::ui
