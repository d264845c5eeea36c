#include "TarnhollowUI/Window/WindowInteractions.h"

#include "TarnhollowCore/Flow/FocusNowModel.h"

namespace tarnhollow::ui {

bool FocusNowSearchActions::handle(Key key) const {
    switch (key) {
        case Key::focus:
            if (focus) focus();
            return true;
        case Key::submit: {
            // An empty query matches every app in name order, so Return
            // then picks (or unpicks) the first of "All apps".
            const auto matches = core::FocusNowModel::matches(flow->focusNowApps(), query.get());
            if (!matches.empty() && pick) pick(matches.front());
            return true;
        }
        case Key::deleteKey: {
            if (!query.get().empty()) return false;
            const auto& order = flow->focusNowPickOrder();
            if (order.empty()) return false;
            flow->removeFocusNowApp(order.back());
            return true;
        }
        case Key::escape: query.set(""); return true;
    }
    return false;
}

}  // namespace tarnhollow::ui
