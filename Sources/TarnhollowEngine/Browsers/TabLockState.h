#pragma once
// What the browser guard keeps about its locked tabs. For now only the site
// rule, shared with the engine's start-page prefixes (webSite()).

#include <optional>
#include <string>
#include <string_view>

#include "TarnhollowEngine/Foundation/EngineTypes.h"

namespace tarnhollow::engine {

struct TabLockState {
    static std::optional<std::string> site(std::string_view url) { return webSite(url); }
};

}  // namespace tarnhollow::engine
