// The seal a build puts on an app's bundle, standing in for a code
// signature: BUNDLE/CodeSignature.json names the public key that sealed it
// and the SHA-256 digest of the bundle's information (Info.json) and of
// every file in its bin folder, with that key's signature over them. The
// key vouches that this code is this app: a copy of the bundle that was
// moved, installed or built again with the same key is the same app
// wherever it lies; a bundle without a seal, one whose files no longer
// match it, or one sealed by another key is not.
//
// The key is the builder's own: by default one made once under the user's
// state folder (defaultSigningKeyFile()), or another the build names.
//
//   {"format": 1, "signer": HEX, "files": {"Info.json": HEX, "bin/NAME": HEX, …}, "signature": HEX}
//
// The signature covers the text signedText() makes of the signer and the
// digests, so that nothing in the file can be changed or added unseen.
#pragma once

#include <expected>
#include <filesystem>
#include <map>
#include <string>

#include "Platform/CodeSigning/Ed25519.h"

namespace tarnhollow::platform::codesigning {

inline constexpr const char* sealFileName = "CodeSignature.json";

struct BundleSeal {
    std::string signer;                          // the public key, in hexadecimal
    std::map<std::string, std::string> digests;  // SHA-256 in hexadecimal, by path in the bundle
    bool operator==(const BundleSeal&) const = default;
};

// What the signature is made over: one line naming the format and the
// signer, then one line a file ("DIGEST PATH"), in the order of their paths.
std::string signedText(const BundleSeal& seal);

// Seals the bundle as it now is (Info.json and the regular files of bin/)
// with `key`, replacing any seal it had.
std::expected<BundleSeal, std::string> sealBundle(const std::filesystem::path& bundle, const SigningKey& key);

// The bundle's seal, when it is well formed and its signature holds under
// the key it names; otherwise why not ("has no seal", "its seal's signature
// does not hold" …). Whether the bundle's files still match it is for the
// caller to check, against the bytes it actually reads and runs.
std::expected<BundleSeal, std::string> readSeal(const std::filesystem::path& bundle);

// ${XDG_STATE_HOME:-~/.local/state}/tarnhollow-signing/ed25519.pem
std::filesystem::path defaultSigningKeyFile();

// The key kept in `file`. With `makeWhenMissing`, a missing file is made
// first: a new key in a 0600 file in a 0700 folder, taken over by a build
// that makes one at the same moment (the first one kept wins) and never
// written over. `made` says whether this call made it.
std::expected<SigningKey, std::string> signingKeyAt(const std::filesystem::path& file, bool makeWhenMissing,
                                                    bool* made = nullptr);

}  // namespace tarnhollow::platform::codesigning
