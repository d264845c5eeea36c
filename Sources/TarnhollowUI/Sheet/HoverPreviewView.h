// The card beside the sheet (or the tab panel) while the pointer rests on a
// row or a tab: the window's live picture when there is one, else a drawn
// sketch of the browser window (its tab strip and page), the browser or the
// app; a caption naming the window or tab; and a hint when no live picture
// can show (real previews off, or a tab behind the front one). A pure
// function of its inputs, with no controls; its one accessibility
// identifier is its hint's, "hover-hint".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/AppFlow.h"
#include "TarnhollowUI/Panels/SurfaceHosts.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

struct HoverPreviewView final : views::ComponentOf<HoverPreviewView> {
    explicit HoverPreviewView(HoverPreview preview) : preview(std::move(preview)) {}
    HoverPreview preview;
    static constexpr double width = 350;

    struct Caption {
        std::string name, sub, count;
        friend bool operator==(const Caption&, const Caption&) = default;
    };
    static Caption caption(const core::TargetRow& row, const std::optional<core::TabItem>& tab);
    // The tabs the sketch's strip shows: all of up to three, else three
    // around the shown tab (with its left neighbour), never past the end.
    static std::vector<core::TabItem> strip(const std::vector<core::TabItem>& tabs,
                                            const std::optional<core::TabItem>& showing);
    views::View body() const override;
};

}  // namespace tarnhollow::ui
