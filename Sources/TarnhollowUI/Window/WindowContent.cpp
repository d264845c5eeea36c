#include "TarnhollowUI/Window/WindowContent.h"

#include "Platform/Views/Views.h"
#include "TarnhollowUI/Window/FocusNowView.h"
#include "TarnhollowUI/Window/SchedulePage.h"
#include "TarnhollowUI/Window/WindowFormView.h"
#include "TarnhollowUI/Window/WindowPanes.h"
#include "TarnhollowUI/Window/WindowSettingsView.h"

namespace tarnhollow::ui {

using namespace platform::views;
using core::WindowPage;

bool WindowContent::sameInputs(const Component& other) const {
    const auto* same = dynamic_cast<const WindowContent*>(&other);
    return same && same->flow == flow && same->account == account;
}

View WindowContent::body() const {
    const WindowPage page = flow->window().page();
    const bool reduce = environment().reduceMotion;
    View shown;
    switch (page) {
        case WindowPage::today: shown = FocusNowView(flow); break;
        case WindowPage::schedule: shown = flow->scheduleHost() ? View(SchedulePage(flow)) : EmptyView(); break;
        case WindowPage::settings: shown = windowPane(WindowSettingsView(flow, account), PaneTint::regular); break;
        case WindowPage::feedback:
        case WindowPage::account: shown = windowPane(WindowFormView(flow, account), PaneTint::regular); break;
    }
    const Transition transition = reduce ? Transition::identity().combined(Transition::opacity())
                                         : Transition::offset(0, 8).combined(Transition::opacity());
    const Animation animation = reduce ? Animation::easeOut(0.15) : Animation::spring(0.4, 0.85);
    // The animation rides on the transition alone: an animation keyed on the
    // page would also animate the arriving page's frames from nothing, and
    // those frames never settled (the page stayed blank until a resize).
    return ZStack({shown.id(static_cast<int>(page)).transition(transition.animation(animation))})
        .frame({.maxWidth = infinity, .maxHeight = infinity});
}

}  // namespace tarnhollow::ui
