/*
 * Checks the bundle's two entries, then polls the update centre through a repeating timer and
 * answers whichever window it finds there.
 */
#include "TarnhollowApp/UpdateRehearsal.h"

#include "TarnhollowEngine/Foundation/Log.h"

namespace tarnhollow::app {

bool UpdateRehearsal::wanted(const Bundle& bundle) {
    // The first entry need only be present; a second one that is missing or gives no boolean
    // counts as false.
    return bundle.has("TNUpdateAwaySeconds") && bundle.boolean("TNUpdateRehearseWindow").value_or(false);
}

std::shared_ptr<core::Cancellable> UpdateRehearsal::start(const Bundle& bundle,
                                                          std::weak_ptr<core::UpdateCenter> center,
                                                          core::Scheduler& scheduler) {
    if (!wanted(bundle)) return nullptr;
    engine::log("updates: rehearsing the update window (end-to-end test)");
    // Once the centre is gone, the ticks do nothing.
    return scheduler.every(1.0, [center] {
        if (auto live = center.lock()) tick(*live);
    });
}

void UpdateRehearsal::tick(core::UpdateCenter& center) {
    auto window = center.window();
    if (!window) return;
    using Kind = core::UpdateCenter::Window::Kind;
    // At most one press per tick: a window that becomes ready through install() is answered on a
    // later tick.
    if (window->kind == Kind::available || window->kind == Kind::important) {
        engine::log("updates: the rehearsal presses Install and relaunch");
        center.install();
    } else if (window->kind == Kind::ready) {
        engine::log("updates: the rehearsal presses Relaunch now");
        center.relaunchNow();
    }
}

}  // namespace tarnhollow::app
