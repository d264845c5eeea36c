// What each surface hosts. The views of most surfaces belong to other parts
// of the interface and arrive as they are built: until a surface's view is
// given, it shows an empty view of the surface's size, and nothing else
// changes when the view arrives. Three hosts decide from the flow whether
// their view shows at all: the feedback form and the account panel float
// over the sheet only while they are not shown in the main window.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Flow/AppFlow.h"
#include "TarnhollowCore/Flow/Previews.h"
#include "TarnhollowUI/Panels/SurfaceLayout.h"

namespace tarnhollow::ui {

// The size of an empty surface (zero for those that fill the screen, whose
// size comes from the screen).
platform::views::Size placeholderSize(SurfaceID id);
platform::views::View emptySurface(SurfaceID id);

// The views made so far, by surface; each is made once, when its window is.
using SurfaceViewMaker = std::function<platform::views::View()>;
using SurfaceViews = std::map<SurfaceID, SurfaceViewMaker>;

// The view a surface's window hosts: the host of the three hosted surfaces,
// the given view of another, or the empty view of its size.
platform::views::View surfaceView(SurfaceID id, const std::shared_ptr<core::AppFlow>& flow, const SurfaceViews& views);

// The feedback form while it floats over the sheet; nothing otherwise.
struct FeedbackHost final : platform::views::ComponentOf<FeedbackHost> {
    FeedbackHost(std::shared_ptr<core::AppFlow> flow, SurfaceViewMaker content)
        : flow(std::move(flow)), content(std::move(content)) {}
    std::shared_ptr<core::AppFlow> flow;
    SurfaceViewMaker content;
    platform::views::View body() const override;
};

// The account panel while it floats over the sheet; nothing otherwise.
struct AccountHost final : platform::views::ComponentOf<AccountHost> {
    AccountHost(std::shared_ptr<core::AppFlow> flow, SurfaceViewMaker content)
        : flow(std::move(flow)), content(std::move(content)) {}
    std::shared_ptr<core::AppFlow> flow;
    SurfaceViewMaker content;
    platform::views::View body() const override;
};

// What the hover preview card is given for a hovered row (and tab).
struct HoverPreview {
    enum class Hint { previewsOff, frontOnly };
    core::TargetRow row;
    std::optional<core::TabItem> tab;
    core::Thumbnails::Image image;  // the row's cached picture, for its front tab only
    std::optional<Hint> hint;
    // Row id, "/", tab id (nothing after the slash without a tab): a new
    // row or tab makes a new card.
    std::string identity;
};

// `hasTarget`: the row has something that can be previewed at all.
HoverPreview hoverPreview(const core::TargetRow& row, const std::optional<core::TabItem>& tab, bool hasTarget,
                          bool previewsOn, const core::Thumbnails::Image& cached);

using HoverCardMaker = std::function<platform::views::View(const HoverPreview&)>;

// The preview card of the hovered start-sheet row; nothing without one.
struct HoverPreviewHost final : platform::views::ComponentOf<HoverPreviewHost> {
    HoverPreviewHost(std::shared_ptr<core::AppFlow> flow, HoverCardMaker card)
        : flow(std::move(flow)), card(std::move(card)) {}
    std::shared_ptr<core::AppFlow> flow;
    HoverCardMaker card;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
