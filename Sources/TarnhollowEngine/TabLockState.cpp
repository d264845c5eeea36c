/*
 * Reduces a web address to the lower-cased host text that identifies its site.
 */
#include "TarnhollowEngine/TabLockState.h"

#include "TarnhollowEngine/TextSupport.h"

namespace tarnhollow::engine {

std::optional<std::string> TabLockState::site(std::string_view url) {
    const std::string lower = text::asciiLowercased(url);
    std::string_view rest = lower;
    if (rest.starts_with("https://")) {
        rest.remove_prefix(8);
    } else if (rest.starts_with("http://")) {
        rest.remove_prefix(7);
    } else {
        return std::nullopt;
    }
    std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
    if (host.empty()) return std::nullopt;
    if (host.starts_with("www.")) host.remove_prefix(4);
    return std::string(host);
}

}  // namespace tarnhollow::engine
