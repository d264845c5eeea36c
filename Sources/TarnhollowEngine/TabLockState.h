#pragma once
// What the browser guard keeps about its locked tabs. For now only the site
// rule the engine's start-page prefixes rely on: an address's web site is its
// host part, lower-cased, with one leading "www." removed; addresses that are
// not http or https, or have an empty host, have none.

#include <optional>
#include <string>
#include <string_view>

namespace tarnhollow::engine {

struct TabLockState {
    static std::optional<std::string> site(std::string_view url);
};

}  // namespace tarnhollow::engine
