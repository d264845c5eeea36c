// Unpacking a verified archive and putting it in place of the app's bundle
// folder.
//
// Unpacking (libarchive: zip, tar and their compressed forms) refuses
// entries with absolute paths or "..", hard links to such names, and
// symbolic links whose target is absolute or climbs out of the target
// folder (judged from the link's own folder, so "a/b -> ../c" stays inside
// and "a -> ../x" does not), and unpacks into a fresh folder beside the
// bundle, so the replacement is one rename on the same file system. The archive holds the new bundle folder
// (or its contents). Replacing swaps the two folders atomically
// (renameat2 with RENAME_EXCHANGE), so at every moment the bundle path is
// either the whole old bundle or the whole new one; the old one is then
// removed.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Platform/Updater/UpdaterError.h"

namespace tarnhollow::platform::updater {

// How much one archive may unpack to.
struct UnpackLimits {
    std::uint64_t bytes = 1024ull * 1024 * 1024;
    std::uint64_t entries = 100000;
    // Set from another thread: unpacking ends as failed.
    const std::atomic<bool>* stop = nullptr;
};

// Unpacks the archive's bytes into the new folder `into`, reporting
// progress 0...1. Only plain files, folders and links are unpacked (a FIFO,
// a device or a socket is refused), within `limits`: more entries or more
// unpacked bytes (a sparse file counts its full length) than allowed end
// unpacking with an error naming the bound, before the block that would
// pass it is written. Answers the folder that holds the new bundle (`into`
// itself, or its one top-level folder); a refused archive leaves nothing
// behind, not even `into`.
std::expected<std::filesystem::path, Error> unpack(std::span<const std::uint8_t> archive,
                                                   const std::filesystem::path& into, const UnpackLimits& limits,
                                                   const std::function<void(double)>& progress);

// A downloaded archive, what it must be, and where it goes. `maxLength`
// bounds what is read.
struct VerifiedUnpack {
    std::filesystem::path archive;
    std::optional<std::uint64_t> length;  // as the feed names it
    std::uint64_t maxLength = 1024ull * 1024 * 1024;
    std::string signature;  // base64 Ed25519
    std::string publicKey;  // base64 of the 32-byte key
    std::filesystem::path into;
    UnpackLimits limits;
    std::function<void(double)> progress;
};

// Removes a folder unpacking made (or a bundle an update replaced), whatever
// modes its entries gave the folders in it: a folder without write
// permission would keep what is in it.
void removeUnpacked(const std::filesystem::path& into);

// Reads the archive once, from one descriptor (a plain file only, not
// through a final link), and unpacks those same bytes only when their
// length and signature check out, so a file changed after the check
// changes nothing.
std::expected<std::filesystem::path, Error> unpackVerified(const VerifiedUnpack& input);

// Makes `folder` the updater's private work folder: created with mode 0700
// when missing; one that exists must be a folder of this user's (not a
// link), and is made 0700; every folder above it must be this user's or
// root's and writable by no one else unless sticky. Anything else is
// refused. Answers the folder's path with the folders above resolved.
std::expected<std::filesystem::path, Error> preparePrivateFolder(const std::filesystem::path& folder);

// A new folder of mode 0700 under an unguessable name in `work`.
std::expected<std::filesystem::path, Error> makeScratchFolder(const std::filesystem::path& work);

// The build version ("CFBundleVersion") in the unpacked bundle's
// information file "Info.json"; none when it is missing or unreadable.
std::optional<std::string> bundleVersion(const std::filesystem::path& bundle);

// Whether the bundle's folder can take a replacement (a writable parent).
std::expected<void, Error> checkInstallable(const std::filesystem::path& bundle);

// Puts `fresh` in place of `bundle`, atomically, and removes the old one.
std::expected<void, Error> replaceBundle(const std::filesystem::path& bundle, const std::filesystem::path& fresh);

}  // namespace tarnhollow::platform::updater
