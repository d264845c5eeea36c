#pragma once
// Helpers shared by the recovery files (store, putting back, watcher, launch
// recovery). Not for use outside recovery.

#include <cstdint>
#include <optional>
#include <string_view>

#include "TarnhollowEngine/Recovery/Recovery.h"

namespace tarnhollow::engine::Recovery::detail {

// A decimal Int32: an optional sign, then digits only, within range.
std::optional<std::int32_t> parsePid(std::string_view text);

}  // namespace tarnhollow::engine::Recovery::detail
