#include "TarnhollowApp/AccountServices.h"

namespace tarnhollow::app {

AccountServices AccountServices::make(const Bundle& bundle) { return make(bundle, LiveAccount::appOptions(bundle)); }

AccountServices AccountServices::make(const Bundle& bundle, LiveAccount::Options options) {
    AccountServices made;
    if (auto config = AccountConfig::make(bundle))
        made.client = LiveAccount::make(std::move(*config), std::move(options));
    // The model reads the kept session once, so the client comes first.
    made.model = core::AccountFlow::create(made.client);
    made.port = std::make_shared<core::AccountPanelPort>(made.model);
    return made;
}

}  // namespace tarnhollow::app
