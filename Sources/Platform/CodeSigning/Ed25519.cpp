/*
 * Makes, loads, writes out and uses Ed25519 keys through OpenSSL's EVP calls, and takes SHA-256
 * digests of files and buffers. A SigningKey comes from generate() or fromPEM(); pem(),
 * publicKey() and sign() then all work on the one EVP_PKEY it holds. verifyEd25519() needs only
 * the raw public bytes. Failures come back as values: a reason in std::expected, empty output from
 * the key's own methods, or false from verification.
 */
#include "Platform/CodeSigning/Ed25519.h"

#include <array>
#include <cerrno>
#include <cstring>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <unistd.h>

#include "Platform/Foundation/HexText.h"
#include "Platform/System/RegularFile.h"

namespace tarnhollow::platform::codesigning {

namespace {

using Key = std::shared_ptr<EVP_PKEY>;

// The deleter travels with the pointer, so copies of a SigningKey share one EVP_PKEY, freed with
// the last of them. A null from OpenSSL becomes an empty Key, which callers test for.
Key owned(EVP_PKEY* key) { return Key(key, EVP_PKEY_free); }

}  // namespace

std::expected<SigningKey, std::string> SigningKey::generate() {
    Key key = owned(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    if (!key) return std::unexpected(std::string("OpenSSL made no Ed25519 key"));
    return SigningKey(std::move(key));
}

std::expected<SigningKey, std::string> SigningKey::fromPEM(std::string_view text) {
    std::unique_ptr<BIO, decltype(&BIO_free)> in(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())),
                                                  BIO_free);
    if (!in) return std::unexpected(std::string("out of memory"));
    Key key = owned(PEM_read_bio_PrivateKey(in.get(), nullptr, nullptr, nullptr));
    if (!key) return std::unexpected(std::string("is no private key in PEM form"));
    // PEM can just as well hold an RSA or EC key. Refusing those here is what lets publicKey() and
    // sign() count on 32 and 64 bytes.
    if (EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) return std::unexpected(std::string("is no Ed25519 key"));
    return SigningKey(std::move(key));
}

std::string SigningKey::pem() const {
    std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), BIO_free);
    // No cipher is passed, so the text holds the private key unencrypted, and whoever stores it
    // must restrict who can read it.
    if (!out || PEM_write_bio_PrivateKey(out.get(), key_.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) return {};
    char* data = nullptr;
    // `data` points into the BIO's own buffer, so the bytes are copied into the string before
    // `out` frees it.
    const long size = BIO_get_mem_data(out.get(), &data);
    return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

Bytes SigningKey::publicKey() const {
    Bytes bytes(32);
    std::size_t size = bytes.size();
    if (EVP_PKEY_get_raw_public_key(key_.get(), bytes.data(), &size) != 1) return {};
    bytes.resize(size);
    return bytes;
}

Bytes SigningKey::sign(std::span<const std::uint8_t> message) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    Bytes signature(64);
    std::size_t size = signature.size();
    // Ed25519 does its own hashing, so the digest argument must stay null, and the message goes in
    // whole through the one-shot call.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
        EVP_DigestSign(context.get(), signature.data(), &size, message.data(), message.size()) != 1) {
        return {};
    }
    signature.resize(size);
    return signature;
}

bool verifyEd25519(std::span<const std::uint8_t> message, std::span<const std::uint8_t> signature,
                   std::span<const std::uint8_t> publicKey) {
    // An empty result from a failed publicKey() or sign() ends here as false.
    if (publicKey.size() != 32 || signature.size() != 64) return false;
    Key key = owned(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey.data(), publicKey.size()));
    if (!key) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    // OpenSSL can answer a negative number for an error as well as 0 for a mismatch, so only
    // exactly 1 counts as valid.
    return EVP_DigestVerify(context.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}

std::expected<std::string, std::string> sha256OfFile(int fd, std::uintmax_t maximumBytes) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        return std::unexpected(std::string("OpenSSL has no SHA-256"));
    }
    std::vector<std::uint8_t> chunk(1 << 20);
    std::uintmax_t total = 0;
    for (;;) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        // A signal that interrupts the read before any data arrives is no failure, so the read is
        // tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::unexpected(std::string(std::strerror(errno)));
        if (got == 0) break;
        total += static_cast<std::uintmax_t>(got);
        // Counts bytes really read, so a file that grows meanwhile is caught too. The limit itself
        // is allowed: with 10, ten bytes pass and an eleventh is refused.
        if (total > maximumBytes) return std::unexpected("is larger than " + system::describeByteCount(maximumBytes));
        EVP_DigestUpdate(context.get(), chunk.data(), static_cast<std::size_t>(got));
    }
    std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    EVP_DigestFinal_ex(context.get(), digest.data(), &size);
    // The array has room for OpenSSL's longest digest; `size` is 32 for SHA-256, and only that
    // part becomes text.
    return foundation::hexText(std::span(digest.data(), size));
}

std::string sha256Text(std::span<const std::uint8_t> bytes) {
    std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr);
    return foundation::hexText(std::span(digest.data(), size));
}

}  // namespace tarnhollow::platform::codesigning
