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

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "Platform/Updater/UpdaterError.h"

namespace tarnhollow::platform::updater {

// Unpacks `archive` into the new folder `into`, reporting progress 0...1.
// Answers the folder that holds the new bundle (`into` itself, or its one
// top-level folder).
std::expected<std::filesystem::path, Error> unpack(const std::filesystem::path& archive,
                                                   const std::filesystem::path& into,
                                                   const std::function<void(double)>& progress);

// The build version ("CFBundleVersion") in the unpacked bundle's
// information file "Info.json"; none when it is missing or unreadable.
std::optional<std::string> bundleVersion(const std::filesystem::path& bundle);

// Whether the bundle's folder can take a replacement (a writable parent).
std::expected<void, Error> checkInstallable(const std::filesystem::path& bundle);

// Puts `fresh` in place of `bundle`, atomically, and removes the old one.
std::expected<void, Error> replaceBundle(const std::filesystem::path& bundle, const std::filesystem::path& fresh);

}  // namespace tarnhollow::platform::updater
