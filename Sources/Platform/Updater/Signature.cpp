/*
 * Decodes and encodes base64 with OpenSSL, and checks an Ed25519 signature by decoding signature
 * and key before handing the raw bytes to the code signing module's check.
 */
#include "Platform/Updater/Signature.h"

#include <openssl/evp.h>

#include "Platform/CodeSigning/Ed25519.h"

namespace tarnhollow::platform::updater {

namespace {

std::string_view trim(std::string_view text) {
    while (!text.empty() &&
           (text.front() == ' ' || text.front() == '\n' || text.front() == '\r' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text) {
    text = trim(text);
    // Text that is only white space ends here as none, not as zero bytes.
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    for (char c : text) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
                  c == '=';
        if (!ok) return std::nullopt;
    }
    std::vector<std::uint8_t> out(text.size() / 4 * 3);
    int written =
        EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (written < 0) return std::nullopt;
    // OpenSSL decodes padding as zero bytes and counts them, so they are cut off here: "TQ=="
    // gives written 3 and padding 2, and one byte remains.
    std::size_t padding = 0;
    if (text.ends_with("==")) {
        padding = 2;
    } else if (text.ends_with("=")) {
        padding = 1;
    }
    out.resize(static_cast<std::size_t>(written) - padding);
    return out;
}

std::string encodeBase64(const std::vector<std::uint8_t>& bytes) {
    // EVP_EncodeBlock also writes a closing NUL, hence the extra byte, which the resize drops: 4
    // bytes need 4 * 2 + 1 = 9, and 8 characters remain.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int written =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(written));
    return out;
}

bool verifyEd25519(std::span<const std::uint8_t> message, std::string_view signature, std::string_view publicKey) {
    auto key = decodeBase64(publicKey);
    auto sig = decodeBase64(signature);
    return key && sig && codesigning::verifyEd25519(message, *sig, *key);
}

}  // namespace tarnhollow::platform::updater
