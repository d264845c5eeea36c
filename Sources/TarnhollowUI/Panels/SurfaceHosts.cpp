/*
 * Chooses the view for a surface's window: a maker given for it, or an empty view of a fixed size.
 * Most makers are called at once, while the feedback and account makers are kept in a host that
 * calls them from body(). The hosts share the flow and read it again whenever body() runs, so
 * showing and hiding follow the flow without another lookup. For hover, the host collects the row,
 * tab and cached picture, and hoverPreview() reduces them to plain data for the card.
 */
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
    // Zero means the surface has no size of its own, so the view stays unframed instead of being
    // held at 0 by 0.
    if (size.width == 0 && size.height == 0) return views::EmptyView();
    return views::EmptyView().frame({.width = size.width, .height = size.height});
}

views::View surfaceView(SurfaceID id, const std::shared_ptr<core::AppFlow>& flow, const SurfaceViews& made) {
    auto given = made.find(id);
    // An entry holding an empty function counts as no entry, since calling one would throw. The
    // fallback copies the id because a host may call it long after this function has returned.
    SurfaceViewMaker content = given != made.end() && given->second ? given->second : [id] { return emptySurface(id); };
    switch (id) {
        case SurfaceID::feedback: return FeedbackHost(flow, std::move(content));
        case SurfaceID::account: return AccountHost(flow, std::move(content));
        case SurfaceID::hover:
            // A given view is the host itself (it makes the card of each preview).
            if (given != made.end() && given->second) return content();
            // The fallback card ignores the preview, but the host still hides it while no row is
            // hovered.
            return HoverPreviewHost(flow, [content = std::move(content)](const HoverPreview&) { return content(); });
        default: return content();
    }
}

views::View FeedbackHost::body() const { return flow->feedbackOverSheet() ? content() : views::EmptyView(); }

views::View AccountHost::body() const { return flow->accountOverSheet() ? content() : views::EmptyView(); }

HoverPreview hoverPreview(const core::TargetRow& row, const std::optional<core::TabItem>& tab, bool hasTarget,
                          bool previewsOn, const core::Thumbnails::Image& cached) {
    // Only a window's front tab has a live picture; other kinds of row have
    // no front tab at all.
    bool front = !tab;
    if (tab) {
        const auto window = row.window();
        const auto active = window ? window->activeTab() : std::nullopt;
        // A row without a window, or a window without an active tab, leaves this false, so the
        // card gets no picture.
        front = active && active->id == tab->id;
    }
    HoverPreview preview{row, tab, nullptr, std::nullopt, row.id() + "/" + (tab ? tab->id : std::string())};
    // Previews being off outranks the front-tab hint, so a back tab with previews off reports only
    // previewsOff. A row without a target gets no hint.
    if (hasTarget && !previewsOn) {
        preview.hint = HoverPreview::Hint::previewsOff;
    } else if (hasTarget && !front) {
        preview.hint = HoverPreview::Hint::frontOnly;
    }
    if (front) preview.image = cached;
    return preview;
}

views::View HoverPreviewHost::body() const {
    const auto row = flow->sheet().hoveredRow();
    if (!row) return views::EmptyView();
    const auto preview = hoverPreview(*row, flow->sheet().hoveredTab(), core::Thumbnails::target(*row).has_value(),
                                      flow->previewsOn(), flow->thumbnails().image(row->id()));
    // A new row or tab makes a new card (its own entrance, fresh state).
    return card(preview).id(preview.identity);
}

}  // namespace tarnhollow::ui
