// Checking a downloaded archive's Ed25519 signature against the bundle's
// public key (both base64, the key its 32 raw bytes), with OpenSSL.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnhollow::platform::updater {

// Strict base64 (padding required, white space around allowed); none when
// the text is not base64.
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text);
std::string encodeBase64(const std::vector<std::uint8_t>& bytes);

// True only when `signature` is a valid Ed25519 signature of `message`
// under `publicKey`. A key or signature that does not decode is false.
bool verifyEd25519(std::span<const std::uint8_t> message, std::string_view signature, std::string_view publicKey);

}  // namespace tarnhollow::platform::updater
