#include "TarnhollowUI/Panels/SurfaceHosts.h"

namespace tarnhollow::ui {

namespace views = platform::views;

views::Size placeholderSize(SurfaceID id) {
    switch (id) {
        case SurfaceID::sheet: return {SurfaceLayout::sheetWidth, 520};
        case SurfaceID::tabs: return {SurfaceLayout::tabPanelWidth, 420};
        case SurfaceID::hover: return {SurfaceLayout::hoverWidth, 240};
        case SurfaceID::permission:
        case SurfaceID::preflight: return {SurfaceLayout::sheetWidth, 300};
        case SurfaceID::menu: return {300, 260};
        case SurfaceID::confirm: return {420, 300};
        case SurfaceID::breakCard: return {360, 220};
        case SurfaceID::summary: return {380, 320};
        case SurfaceID::tourCallout: return {SurfaceLayout::calloutWidth, 160};
        case SurfaceID::feedback:
        case SurfaceID::account: return {SurfaceLayout::sheetWidth, 480};
        case SurfaceID::update: return {480, 360};
        case SurfaceID::headsUp: return {360, 140};
        case SurfaceID::fullScreen:
        case SurfaceID::tourScrim:
        case SurfaceID::tourDemo: return {0, 0};
    }
    return {0, 0};
}

views::View emptySurface(SurfaceID id) {
    const auto size = placeholderSize(id);
    if (size.width == 0 && size.height == 0) return views::EmptyView();
    return views::EmptyView().frame({.width = size.width, .height = size.height});
}

views::View surfaceView(SurfaceID id, const std::shared_ptr<core::AppFlow>& flow, const SurfaceViews& made) {
    auto given = made.find(id);
    SurfaceViewMaker content = given != made.end() && given->second ? given->second : [id] { return emptySurface(id); };
    switch (id) {
        case SurfaceID::feedback: return FeedbackHost(flow, std::move(content));
        case SurfaceID::account: return AccountHost(flow, std::move(content));
        case SurfaceID::hover: return HoverPreviewHost(flow, std::move(content));
        default: return content();
    }
}

views::View FeedbackHost::body() const { return flow->feedbackOverSheet() ? content() : views::EmptyView(); }

views::View AccountHost::body() const { return flow->accountOverSheet() ? content() : views::EmptyView(); }

views::View HoverPreviewHost::body() const {
    // A new row or tab makes a new card (its own entrance, fresh state).
    const auto row = flow->sheet().hoveredRow();
    if (!row) return views::EmptyView();
    const auto tab = flow->sheet().hoveredTab();
    return content().id(row->id() + "/" + (tab ? tab->id : std::string()));
}

}  // namespace tarnhollow::ui
