// Ed25519 keys and signatures and SHA-256 digests, with OpenSSL: what the
// bundle seal (BundleSeal.h) and the updater's archive check are made of.
// Keys travel as their 32 raw bytes; a private key is kept as PEM (PKCS #8),
// which the openssl tool reads too.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>


struct evp_pkey_st;

namespace tarnhollow::platform::codesigning {

using Bytes = std::vector<std::uint8_t>;

class SigningKey {
public:
    // A new random key.
    static std::expected<SigningKey, std::string> generate();
    // A key kept as PEM; anything but an Ed25519 private key is refused.
    static std::expected<SigningKey, std::string> fromPEM(std::string_view text);

    std::string pem() const;
    Bytes publicKey() const;
    Bytes sign(std::span<const std::uint8_t> message) const;

private:
    explicit SigningKey(std::shared_ptr<evp_pkey_st> key) : key_(std::move(key)) {}
    std::shared_ptr<evp_pkey_st> key_;
};

// True only when `signature` (64 bytes) is a valid signature of `message`
// under `publicKey` (32 bytes); any other size is false.
bool verifyEd25519(std::span<const std::uint8_t> message, std::span<const std::uint8_t> signature,
                   std::span<const std::uint8_t> publicKey);

// The SHA-256 digest, in hexadecimal (foundation::hexText), of what an open file holds from its
// current offset to its end; the system's reason when a read fails, and "is
// larger than …" when more than `maximumBytes` follow.
std::expected<std::string, std::string> sha256OfFile(int fd, std::uintmax_t maximumBytes = UINTMAX_MAX);
std::string sha256Text(std::span<const std::uint8_t> bytes);

}  // namespace tarnhollow::platform::codesigning
