// The start sheet's list of what can be kept: one 49-pt row per browser
// window, browser and app the sheet shows (after its search), in the
// model's order. A click on a row opens a browser row's tab panel or toggles
// any other row's pick; the tick of a browser row toggles the whole pick.
// Picked neighbours draw as one joined block with tinted seams; the lit row
// (under the pointer, or the keyboard cursor in cursor mode) and the panel
// row lose their separators. The list feeds the pointer to the model's
// hover, reports each row's top in the sheet's coordinates, and grows with
// its rows up to the height the shared geometry allows, then scrolls.
// It keeps only the id of the row the pointer last entered.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/AppFlow.h"
#include "TarnhollowUI/Panels/SurfaceGeometry.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

// The named coordinate space of the sheet's main page (origin at its
// top-left corner), in which rows and tour anchors are reported.
inline constexpr const char* sheetSpace = "sheet";

struct TargetListLook {
    static constexpr double rowHeight = 49;
    static constexpr double hairlineInset = 53;

    // Whether the rows either side of a picked row are picked too (both
    // false for an unpicked row).
    struct Joins {
        bool above = false, below = false;
        friend bool operator==(const Joins&, const Joins&) = default;
    };
    static Joins joins(const std::vector<bool>& picked, std::size_t index);

    // The separator under the row at `index`: none under the last row; a
    // tinted seam inside a picked block; a divider between two unpicked
    // rows neither of which is hovered or the panel row.
    struct Separator {
        bool exists = false;
        bool shown = false;
        bool tinted = false;
        friend bool operator==(const Separator&, const Separator&) = default;
    };
    struct RowFacts {
        std::string id;
        bool picked = false;
        bool panelRow = false;
    };
    static Separator separator(const std::vector<RowFacts>& rows, std::size_t index,
                               const std::optional<std::string>& hovered);

    // The fill behind a row, by pick and light.
    static Color fill(const Palette& p, bool picked, bool lit);
    // The tick's tooltip and the named action's label.
    static std::string wholePickLabel(const core::TargetRow& row, bool picked);
    // How tall the list may be for a number of shown rows.
    static double maxHeight(std::size_t rows, double listMaxHeight) {
        return std::min(rowHeight * static_cast<double>(rows), listMaxHeight);
    }
};

struct TargetListInputs {
    std::shared_ptr<core::AppFlow> flow;
    std::shared_ptr<SheetGeometry> geometry;
    // The body reads nothing else but observed models (the flow's sheet,
    // the geometry): the same two keep it when the page around it runs
    // again (opening the sheet changes the flow's phase), so its rows are
    // not reconciled once more.
    friend bool operator==(const TargetListInputs&, const TargetListInputs&) = default;
};
struct TargetList final : views::ComponentWith<TargetList, TargetListInputs> {
    using ComponentWith::ComponentWith;
    views::View body() const override;
};

// One row: icon, name with its window label, second line, tick and chevron
// (whose click toggles the whole pick through `flow`). Rows compare, so a
// change of the light leaves every row it did not touch as it was.
struct TargetRowViewInputs {
    core::TargetRow row = core::TargetRow::app({});
    std::string subtitle;
    bool picked = false;
    bool offered = false;
    bool panelOpen = false;
    std::shared_ptr<core::AppFlow> flow;
    friend bool operator==(const TargetRowViewInputs&, const TargetRowViewInputs&) = default;
};
struct TargetRowView final : views::ComponentWith<TargetRowView, TargetRowViewInputs> {
    using ComponentWith::ComponentWith;
    views::View body() const override;
    views::View tick(bool tickHover, const std::function<void(bool)>& hoverTick) const;
    views::View chevron() const;
};

// The round tick of a row: an empty ring while offered or pressed, the
// filled check popping in when picked.
struct PickCheckInputs {
    bool on = false;
    bool offered = false;
    bool pressing = false;
    friend bool operator==(const PickCheckInputs&, const PickCheckInputs&) = default;
};
struct PickCheck final : views::ComponentWith<PickCheck, PickCheckInputs> {
    using ComponentWith::ComponentWith;
    views::View body() const override;
};

}  // namespace tarnhollow::ui
