/*
 * Fills the table from surface to view factory that the floating windows draw from. Each entry is
 * a closure that builds its view only when called, so making the table builds no screen. Some
 * entries also hand their view a builder for a nested part, such as the consent card, the live
 * backdrop or the sheet's pages, which joins those parts here and not inside the views.
 */
#include "TarnhollowUI/Panels/InterfaceViews.h"

#include "TarnhollowUI/Backdrops/BackdropView.h"
#include "TarnhollowUI/Backdrops/Wallpaper.h"
#include "TarnhollowUI/Settings/FullScreenPreview.h"
#include "TarnhollowUI/Settings/GalleryPage.h"
#include "TarnhollowUI/Settings/SettingsPage.h"
#include "TarnhollowUI/Guide/PreviewsGuideView.h"
#include "TarnhollowUI/Settings/PrivacyViews.h"
#include "TarnhollowUI/Tour/TourCallout.h"
#include "TarnhollowUI/Tour/TourDemo.h"
#include "TarnhollowUI/Tour/TourScrim.h"
#include "TarnhollowUI/Session/BreakCard.h"
#include "TarnhollowUI/Session/ConfirmCard.h"
#include "TarnhollowUI/Session/HeadsUpCard.h"
#include "TarnhollowUI/Session/SessionMenuView.h"
#include "TarnhollowUI/Session/SummaryCard.h"
#include "TarnhollowUI/Account/AccountView.h"
#include "TarnhollowUI/Feedback/FeedbackView.h"
#include "TarnhollowUI/Update/UpdateLines.h"
#include "TarnhollowUI/Update/UpdateWindowView.h"
#include "TarnhollowUI/Sheet/HoverPreviewView.h"
#include "TarnhollowUI/Sheet/PermissionViews.h"
#include "TarnhollowUI/Sheet/StartSheetView.h"
#include "TarnhollowUI/Sheet/TabPanelView.h"

namespace tarnhollow::ui {

namespace views = platform::views;

// The closures copy the shared pointers, because the parameters are references that may be gone
// when a factory is called. Each copy also keeps the flow alive as long as the table's entries
// live. A null account is passed on unchanged to the account and settings views.
SurfaceViews interfaceViews(const std::shared_ptr<core::AppFlow>& flow,
                            const std::shared_ptr<core::AccountFlow>& account) {
    // This variable has the same name as the namespace alias above. The two don't clash: a name
    // before "::" is looked up among namespaces and types only, so views::View still means the
    // platform's type, while views[...] means this table.
    SurfaceViews views;
    // One line a screen: views[SurfaceID::…] = [flow] { return …View(flow); };
    views[SurfaceID::tourScrim] = [flow] {
        // The scrim gets a builder for the consent card and tells it through the flag whether the
        // card is shown within the tour.
        return views::View(TourScrim(flow, [flow](bool inTour) { return views::View(ConsentCard(flow, inTour)); }));
    };
    views[SurfaceID::tourCallout] = [flow] { return views::View(TourCallout(flow)); };
    views[SurfaceID::tourDemo] = [flow] {
        // The demo shows the backdrop a session would, live, across the whole surface.
        auto backdrop = [](const core::BackdropProps& props) {
            return views::View(
                BackdropView({.props = props, .layout = BackdropLayout::full(), .wallpaper = mainWallpaper()}));
        };
        return views::View(TourDemo(flow, backdrop));
    };
    views[SurfaceID::menu] = [flow] { return SessionMenuView(flow); };
    views[SurfaceID::confirm] = [flow] { return ConfirmCard(flow); };
    views[SurfaceID::breakCard] = [flow] { return BreakCard(flow); };
    views[SurfaceID::summary] = [flow] {
        // The update line is built from the model and offer the card hands over, so this closure
        // needs no capture of its own.
        return SummaryCard(flow, [](const std::shared_ptr<core::AppFlow>& model, const core::UpdateOffer& offer) {
            return views::View(SummaryUpdateLine(model, offer));
        });
    };
    views[SurfaceID::headsUp] = [flow] { return HeadsUpCard(flow); };
    views[SurfaceID::update] = [flow] { return views::View(UpdateWindowView(flow)); };
    views[SurfaceID::feedback] = [flow] { return views::View(FeedbackView(flow)); };
    views[SurfaceID::account] = [flow, account] { return views::View(AccountView(flow, account)); };
    views[SurfaceID::sheet] = [flow, account] {
        // The pages are passed as closures, so none is built by making the sheet itself; the sheet
        // calls for the one it needs. They hold their own copies of the pointers and so may
        // outlive this call.
        StartSheetPages pages{
            .settings = [flow, account] { return views::View(SettingsPage(flow, account)); },
            .gallery =
                [flow] { return views::View(GalleryPage(flow)); },
            .previews = [flow] { return views::View(PreviewsSetupPage(flow)); },
        };
        return views::View(StartSheetView(flow, nullptr, std::move(pages)));
    };
    views[SurfaceID::tabs] = [flow] { return views::View(TabPanelView(flow, nullptr)); };
    views[SurfaceID::permission] = [flow] { return views::View(PermissionView(flow)); };
    views[SurfaceID::preflight] = [flow] { return views::View(PreflightView(flow)); };
    views[SurfaceID::hover] = [flow] {
        // The host follows the flow and calls the inner builder with a preview, so the preview
        // view itself needs no access to the flow.
        return views::View(HoverPreviewHost(flow, [](const HoverPreview& preview) {
            return views::View(HoverPreviewView(preview));
        }));
    };
    views[SurfaceID::fullScreen] = [flow] { return FullScreenPreview(flow); };
    return views;
}

}  // namespace tarnhollow::ui
