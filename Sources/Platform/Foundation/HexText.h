// Bytes as lower-case hexadecimal text, two digits a byte, and back: how
// keys, digests and secrets are written into the JSON files that keep them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnhollow::platform::foundation {

std::string hexText(std::span<const std::uint8_t> bytes);
// Only the form hexText() writes: an even number of 0-9 and a-f.
std::optional<std::vector<std::uint8_t>> fromHexText(std::string_view text);

}  // namespace tarnhollow::platform::foundation
