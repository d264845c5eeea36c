/*
 * Makes and reads a bundle's seal: a JSON file with the SHA-256 digests of Info.json and of the
 * files directly in bin, signed with an Ed25519 key. Sealing and reading both build the signed
 * bytes through signedText, so the two agree only while that text stays the same. readSeal checks
 * the signature with the key the seal itself names; it compares no file with its digest and does
 * not judge who the signer is. signingKeyAt supplies the key and can make one on first use.
 */
#include "Platform/CodeSigning/BundleSeal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/HexText.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/System/Folders.h"
#include "Platform/System/PrivateFile.h"
#include "Platform/System/RegularFile.h"

namespace tarnhollow::platform::codesigning {

namespace fs = std::filesystem;
namespace system = platform::system;
using nlohmann::json;

namespace {

// A seal names a handful of files; a key file is a few hundred bytes.
constexpr std::uintmax_t maximumSeal = 1u << 20;
constexpr std::uintmax_t maximumKeyFile = 64u << 10;

// The view borrows the bytes, which must outlive it.
std::string_view textOf(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::expected<std::string, std::string> digestOf(const fs::path& file) {
    // O_NOFOLLOW makes a symbolic link as the last part of the path an error, so what is hashed is
    // the file itself and not a link's target.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::unexpected(file.string() + ": " + std::strerror(errno));
    auto digest = sha256OfFile(fd);
    ::close(fd);
    if (!digest) return std::unexpected(file.string() + ": " + digest.error());
    return digest;
}

// Written beside its final name and renamed over it, so a reader never sees
// half a seal; readable by all, as the rest of the bundle is.
std::expected<void, std::string> replaceFile(const fs::path& file, const std::string& text) {
    // The temporary file shares the final one's folder because rename cannot cross file systems.
    const fs::path temporary = file.parent_path() / ("." + file.filename().string() + ".new");
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return std::unexpected(temporary.string() + ": " + std::strerror(errno));
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // Kept before close, which may change errno.
    const int error = errno;
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), file.c_str()) != 0) {
        // The rename runs only after a full write, so `written` tells which of the two errors
        // applies. The reason is taken before unlink can overwrite errno.
        const std::string reason = std::strerror(written ? errno : error);
        ::unlink(temporary.c_str());
        return std::unexpected(file.string() + ": " + reason);
    }
    return {};
}

// Takes the length in bytes, two digits each: a 32-byte key must be 64 characters.
bool isHex(const std::string& text, std::size_t bytes) {
    return text.size() == 2 * bytes && foundation::fromHexText(text).has_value();
}

}  // namespace

// These exact bytes are what gets signed, so changing a space, the order or the first line
// invalidates the seals already made. Each file adds one line, its digest, a space and its path,
// such as "bin/tool".
std::string signedText(const BundleSeal& seal) {
    std::string text = "tarnhollow bundle seal 1\nsigner " + seal.signer + "\n";
    for (const auto& [path, digest] : seal.digests) text += digest + " " + path + "\n";
    return text;
}

// Digests come first, then the signature over them, then the write, so a failure before the write
// leaves an earlier seal in place. The files must be final by now, as a later change no longer
// matches its digest.
std::expected<BundleSeal, std::string> sealBundle(const fs::path& bundle, const SigningKey& key) {
    BundleSeal seal{.signer = foundation::hexText(key.publicKey())};
    // Info.json is listed without looking for it; when it is missing, digestOf fails and so does
    // the sealing.
    std::vector<std::string> covered{"Info.json"};
    std::error_code error;
    // Goes one level deep: folders inside bin, and symbolic links, are not covered. When bin
    // cannot be opened the loop does not run, and the check after it reports the error.
    for (const auto& entry : fs::directory_iterator(bundle / "bin", error)) {
        if (entry.is_regular_file(error) && !entry.is_symlink(error)) {
            covered.push_back("bin/" + entry.path().filename().string());
        }
    }
    if (error) return std::unexpected((bundle / "bin").string() + ": " + error.message());
    for (const auto& path : covered) {
        auto digest = digestOf(bundle / path);
        if (!digest) return std::unexpected(digest.error());
        seal.digests[path] = *digest;
    }
    // The signature covers this text and not the JSON, so the JSON file's spacing and key order do
    // not matter to it.
    const std::string text = signedText(seal);
    const Bytes signature = key.sign(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (signature.empty()) return std::unexpected(std::string("OpenSSL couldn't sign the seal"));
    const json file{{"format", 1}, {"signer", seal.signer}, {"files", seal.digests}, {"signature", foundation::hexText(signature)}};
    // The seal names every file it covers as JSON text, which holds UTF-8 only.
    std::string sealText;
    try {
        sealText = file.dump(1) + "\n";
    } catch (const json::type_error&) {
        return std::unexpected((bundle / "bin").string() + ": a file's name there is not UTF-8, so no seal can name it");
    }
    if (auto written = replaceFile(bundle / sealFileName, sealText); !written) {
        return std::unexpected(written.error());
    }
    return seal;
}

// The error texts leave out the bundle's name and read as the rest of a sentence about it, such as
// "has no seal".
std::expected<BundleSeal, std::string> readSeal(const fs::path& bundle) {
    auto bytes =
        system::readRegularFile({.file = bundle / sealFileName, .maximumBytes = maximumSeal, .followLinks = false});
    if (!bytes && bytes.error().kind == system::RegularFileFailure::Kind::missing) {
        return std::unexpected(std::string("has no seal"));
    }
    if (!bytes) return std::unexpected("its seal " + bytes.error().reason);
    auto parsed = foundation::json::parse(textOf(*bytes));
    if (!parsed || !parsed->is_object()) return std::unexpected(std::string("its seal is not JSON"));
    BundleSeal seal;
    std::string signature;
    try {
        // Tested before the other fields, so a seal of another format is reported as that and not
        // as one with fields missing.
        if (foundation::json::wholeNumberAt<int>(*parsed, "format") != 1) {
            return std::unexpected(std::string("its seal is of another format"));
        }
        seal.signer = parsed->at("signer").get<std::string>();
        seal.digests = parsed->at("files").get<std::map<std::string, std::string>>();
        signature = parsed->at("signature").get<std::string>();
    } catch (const json::exception& failure) {
        return std::unexpected("its seal can't be read: " + std::string(failure.what()));
    }
    // Either result may be empty here. The length and digit checks that follow must stay ahead of
    // the verification, which dereferences both.
    const auto key = foundation::fromHexText(seal.signer);
    const auto signatureBytes = foundation::fromHexText(signature);
    if (!isHex(seal.signer, 32) || !isHex(signature, 64) ||
        !std::ranges::all_of(seal.digests, [](const auto& entry) { return isHex(entry.second, 32); })) {
        return std::unexpected(std::string("its seal can't be read: a key, digest or signature is not hexadecimal"));
    }
    // Rebuilt from the fields just read, so altering the signer, a path or a single digit of a
    // digest changes the text and the signature no longer holds.
    const std::string text = signedText(seal);
    if (!verifyEd25519(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), *signatureBytes,
                       *key)) {
        return std::unexpected(std::string("its seal's signature does not hold"));
    }
    return seal;
}

fs::path defaultSigningKeyFile() { return system::logsRoot() / "tarnhollow-signing" / "ed25519.pem"; }

// `made` may be null; it is set to true only when the key generated by this call took the file's
// name, and is false on every other return.
std::expected<SigningKey, std::string> signingKeyAt(const fs::path& file, bool makeWhenMissing, bool* made) {
    if (made != nullptr) *made = false;
    auto read = [&]() -> std::expected<SigningKey, std::string> {
        auto bytes = system::readRegularFile({.file = file, .maximumBytes = maximumKeyFile});
        if (!bytes) return std::unexpected(file.string() + " " + bytes.error().reason);
        auto key = SigningKey::fromPEM(textOf(*bytes));
        if (!key) return std::unexpected(file.string() + " " + key.error());
        return key;
    };
    std::error_code error;
    // The status of the name itself is asked, not of a link's target, so a dangling link counts as
    // present and leads to a read error instead of a new key.
    if (!makeWhenMissing || fs::exists(fs::symlink_status(file, error))) return read();
    if (auto folder = system::ensurePrivateFolder(file.parent_path()); !folder) {
        return std::unexpected(file.parent_path().string() + ": " + folder.error());
    }
    auto key = SigningKey::generate();
    if (!key) return std::unexpected(key.error());
    // Made under a name of its own and linked to the key's name, which fails
    // when another build linked its key there first: that one is kept.
    const fs::path temporary = file.parent_path() / ("." + file.filename().string() + "." + std::to_string(::getpid()));
    if (auto written = system::replacePrivateFile(temporary, key->pem()); !written) {
        return std::unexpected(temporary.string() + ": " + written.error());
    }
    const bool linked = ::link(temporary.c_str(), file.c_str()) == 0;
    // Kept before unlink, which may change errno.
    const int linkError = errno;
    ::unlink(temporary.c_str());
    if (!linked && linkError != EEXIST) return std::unexpected(file.string() + ": " + std::strerror(linkError));
    // Another process linked its key first. The key generated here is dropped and the other one
    // read back, so both processes end up with the same key.
    if (!linked) return read();
    if (made != nullptr) *made = true;
    return key;
}

}  // namespace tarnhollow::platform::codesigning
