#include "Platform/Updater/Install.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>
#include <vector>

#include <archive.h>
#include <archive_entry.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/JSON.h"
#include "Platform/System/OwnedDescriptor.h"
#include "Platform/System/RegularFile.h"
#include "Platform/Updater/Signature.h"

namespace tarnhollow::platform::updater {

namespace fs = std::filesystem;

namespace {

std::string why(struct archive* handle, const char* fallback) {
    const char* text = archive_error_string(handle);
    return text ? text : fallback;
}

bool isSafeName(const std::string& name) {
    if (name.empty() || name.front() == '/') return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t slash = name.find('/', start);
        if (slash == std::string::npos) slash = name.size();
        if (name.compare(start, slash - start, "..") == 0) return false;
        start = slash + 1;
    }
    return true;
}

// Whether a symbolic link at `name` (inside the target) pointing to `link`
// stays inside the target: a relative target whose ".." never climb above
// the target folder, counted from the link's own folder.
bool isSafeLinkTarget(const std::string& name, const std::string& link) {
    if (link.empty() || link.front() == '/') return false;
    long depth = 0;
    auto walk = [&depth](std::string_view path) {
        std::size_t start = 0;
        while (start <= path.size()) {
            std::size_t slash = path.find('/', start);
            if (slash == std::string_view::npos) slash = path.size();
            const std::string_view part = path.substr(start, slash - start);
            if (part == "..") {
                if (--depth < 0) return false;
            } else if (!part.empty() && part != ".") {
                ++depth;
            }
            start = slash + 1;
        }
        return true;
    };
    const auto slash = name.rfind('/');
    return walk(slash == std::string::npos ? std::string_view() : std::string_view(name).substr(0, slash)) &&
           walk(link);
}

// Whether every symbolic link below `into`, resolved on disk (through the
// links it passes), still lands inside it (the bundle folder, which may be
// one level below the folder the names were checked against).
bool linksStayInside(const fs::path& into) {
    std::error_code error;
    const fs::path root = fs::canonical(into, error);
    if (error) return false;
    for (auto it = fs::recursive_directory_iterator(into, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (!it->is_symlink(error)) continue;
        // Resolved from the link's own folder, so a target that does not
        // exist still counts where it would be.
        const fs::path target = fs::read_symlink(it->path(), error);
        if (error || target.is_absolute()) return false;
        const fs::path resolved = fs::weakly_canonical(it->path().parent_path() / target, error);
        if (error) return false;
        auto [end, _] = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
        if (end != root.end()) return false;
    }
    return !error;
}

Error unarchiveError(const std::string& detail) {
    return Error::updater(Error::unarchivingFailed, "The update could not be unpacked: " + detail);
}

Error workFolderError(const fs::path& folder, const std::string& detail) {
    return Error::updater(Error::installationFailed, "The folder for updates (" + folder.string() + ") " + detail);
}

// Whether a folder on the way to the work folder is safe from other users:
// this user's or root's, and writable by nobody else unless sticky (as
// /tmp is, where only an entry's owner may rename or remove it).
std::optional<std::string> unsafeAncestor(const fs::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return folder.string() + " cannot be read";
    if (!S_ISDIR(info.st_mode)) return folder.string() + " is not a folder";
    if (info.st_uid != ::geteuid() && info.st_uid != 0) return folder.string() + " belongs to another user";
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0) {
        return folder.string() + " may be changed by other users";
    }
    return std::nullopt;
}

std::string sizeText(std::uint64_t bytes) {
    constexpr std::uint64_t KiB = 1024;
    for (const auto& [unit, name] : {std::pair{KiB * KiB * KiB, "GiB"}, {KiB * KiB, "MiB"}, {KiB, "KiB"}}) {
        if (bytes >= unit && bytes % unit == 0) return std::to_string(bytes / unit) + " " + name;
    }
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

bool isAllowedEntryType(struct archive_entry* entry) {
    switch (archive_entry_filetype(entry)) {
        case AE_IFREG:
        case AE_IFDIR:
        case AE_IFLNK: return true;
        default: return archive_entry_hardlink(entry) != nullptr && archive_entry_filetype(entry) == 0;
    }
}

// What an entry of a refused kind is, for the error.
std::string entryKind(struct archive_entry* entry) {
    switch (archive_entry_filetype(entry)) {
        case AE_IFIFO: return "a FIFO";
        case AE_IFCHR: return "a character device";
        case AE_IFBLK: return "a block device";
        case AE_IFSOCK: return "a socket";
        default: return "of an unknown kind";
    }
}

// Unpacks into the folder `into`, which exists and is empty; on a refusal
// what was written so far is left for the caller to remove. The writer
// goes with the return, so the folders' deferred modes are set by then.
std::expected<fs::path, Error> unpackEntries(std::span<const std::uint8_t> archive, const fs::path& into,
                                             const UnpackLimits& limits, const std::function<void(double)>& progress) {
    const auto total = archive.size();

    std::unique_ptr<struct archive, decltype(&archive_read_free)> reader(archive_read_new(), archive_read_free);
    std::unique_ptr<struct archive, decltype(&archive_write_free)> writer(archive_write_disk_new(), archive_write_free);
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_zip(reader.get());
    archive_read_support_format_tar(reader.get());
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM |
                                                     ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS);
    if (archive_read_open_memory(reader.get(), archive.data(), archive.size()) != ARCHIVE_OK) {
        return std::unexpected(unarchiveError(why(reader.get(), "unreadable")));
    }
    const auto tooLarge = [&limits] {
        return unarchiveError("it unpacks to more than " + sizeText(limits.bytes) + ", the most an update may hold");
    };
    const auto stopped = [&limits] { return limits.stop && limits.stop->load(); };
    std::vector<std::string> topLevel;
    std::uint64_t entries = 0;
    std::uint64_t unpacked = 0;  // bytes of the entries written so far
    struct archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        if (stopped()) return std::unexpected(unarchiveError("unpacking was stopped"));
        if (++entries > limits.entries) {
            return std::unexpected(unarchiveError("it holds more than " + std::to_string(limits.entries) +
                                                  " entries, the most an update may hold"));
        }
        // Only files, folders and links: a FIFO blocks whoever reads it, a
        // device is no part of an app.
        if (!isAllowedEntryType(entry)) return std::unexpected(unarchiveError("an entry is " + entryKind(entry)));
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0 &&
            static_cast<std::uint64_t>(archive_entry_size(entry)) > limits.bytes - unpacked) {
            return std::unexpected(tooLarge());
        }
        std::string name = archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "";
        // Entries are written below `into` under their own names, so a name
        // must stay inside: nothing absolute, no "..".
        if (!isSafeName(name)) return std::unexpected(unarchiveError("an entry has no safe name"));
        std::string first = name.substr(0, name.find('/'));
        if (std::find(topLevel.begin(), topLevel.end(), first) == topLevel.end()) topLevel.push_back(first);
        const std::string target = (into / name).string();
        archive_entry_set_pathname(entry, target.c_str());
        if (archive_entry_filetype(entry) == AE_IFLNK) {
            const char* link = archive_entry_symlink(entry);
            if (!link || !isSafeLinkTarget(name, link)) {
                return std::unexpected(unarchiveError("a link points outside the update"));
            }
        }
        if (const char* link = archive_entry_hardlink(entry)) {
            if (!isSafeName(link)) return std::unexpected(unarchiveError("an entry has no safe name"));
            const std::string linked = (into / link).string();
            archive_entry_set_hardlink(entry, linked.c_str());
        }
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK) {
            return std::unexpected(unarchiveError(why(writer.get(), "an entry was refused")));
        }
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        std::uint64_t extent = 0;  // how far into the entry's file its blocks reach (a sparse hole counts)
        int data = ARCHIVE_OK;
        while ((data = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
            if (stopped()) return std::unexpected(unarchiveError("unpacking was stopped"));
            if (offset < 0) return std::unexpected(unarchiveError("damaged data"));
            const std::uint64_t reach = static_cast<std::uint64_t>(offset) + size;
            if (reach > limits.bytes - unpacked) return std::unexpected(tooLarge());
            extent = std::max(extent, reach);
            if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK) {
                return std::unexpected(unarchiveError(why(writer.get(), "write failed")));
            }
        }
        unpacked += extent;
        if (data != ARCHIVE_EOF) {
            return std::unexpected(unarchiveError(why(reader.get(), "damaged data")));
        }
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK) {
            return std::unexpected(unarchiveError(why(writer.get(), "write failed")));
        }
        if (progress && total > 0) {
            progress(std::min(
                1.0, static_cast<double>(archive_filter_bytes(reader.get(), -1)) / static_cast<double>(total)));
        }
    }
    if (status != ARCHIVE_EOF) {
        return std::unexpected(unarchiveError(why(reader.get(), "damaged archive")));
    }
    if (topLevel.empty()) return std::unexpected(unarchiveError("the archive is empty"));
    if (progress) progress(1.0);
    const fs::path bundle =
        topLevel.size() == 1 && fs::is_directory(into / topLevel.front()) ? into / topLevel.front() : into;
    if (!linksStayInside(bundle)) return std::unexpected(unarchiveError("a link points outside the update"));
    return bundle;
}

}  // namespace

// Removes a folder unpacking made, whatever modes its entries gave the
// folders in it (a folder without write permission keeps what is in it).
void removeUnpacked(const fs::path& into) {
    std::error_code error;
    // The archive's own root entry may have given the folder itself such a
    // mode: without it, nothing below could be listed or removed.
    if (fs::is_directory(fs::symlink_status(into, error))) {
        fs::permissions(into, fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow, error);
    }
    for (auto it = fs::recursive_directory_iterator(into, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        std::error_code ignored;
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow,
                            ignored);
        }
    }
    fs::remove_all(into, error);
}

std::expected<fs::path, Error> unpack(std::span<const std::uint8_t> archive, const fs::path& into,
                                      const UnpackLimits& limits, const std::function<void(double)>& progress) {
    std::error_code error;
    if (!fs::create_directory(into, error) || error) return std::unexpected(unarchiveError("no folder to unpack into"));
    auto unpacked = unpackEntries(archive, into, limits, progress);
    if (!unpacked) removeUnpacked(into);
    return unpacked;
}

std::expected<fs::path, Error> unpackVerified(const VerifiedUnpack& input) {
    // Read once; the bytes whose length and signature are checked are the
    // very bytes unpacked, whatever happens to the file meanwhile.
    auto bytes =
        system::readRegularFile({.file = input.archive, .maximumBytes = input.maxLength, .followLinks = false});
    if (!bytes) {
        return std::unexpected(Error::updater(
            Error::validationFailed, "The download cannot be used: it " + system::describeFailure(bytes.error())));
    }
    if (input.length && bytes->size() != *input.length) {
        return std::unexpected(Error::updater(Error::validationFailed, "The download is not the size the feed names."));
    }
    if (!verifyEd25519(*bytes, input.signature, input.publicKey)) {
        return std::unexpected(Error::updater(Error::signatureFailed, "The update's signature does not match."));
    }
    return unpack(*bytes, input.into, input.limits, input.progress);
}

std::expected<fs::path, Error> preparePrivateFolder(const fs::path& folder) {
    std::error_code error;
    const fs::path absolute = fs::absolute(folder, error);
    if (error || absolute.filename().empty()) return std::unexpected(workFolderError(folder, "has no name."));
    fs::create_directories(absolute.parent_path(), error);
    if (error) return std::unexpected(workFolderError(folder, "cannot be made: " + error.message()));
    const fs::path parent = fs::canonical(absolute.parent_path(), error);
    if (error) return std::unexpected(workFolderError(folder, "cannot be found: " + error.message()));
    for (fs::path above = parent;; above = above.parent_path()) {
        if (auto unsafe = unsafeAncestor(above))
            return std::unexpected(workFolderError(folder, "is not safe: " + *unsafe + "."));
        if (above == above.parent_path()) break;
    }
    const fs::path work = parent / absolute.filename();
    if (::mkdir(work.c_str(), 0700) != 0 && errno != EEXIST) {
        return std::unexpected(workFolderError(folder, std::string("cannot be made: ") + std::strerror(errno)));
    }
    // Judged and tightened through one descriptor, so what is checked is what
    // is changed; a link in its place is not followed.
    const system::OwnedDescriptor opened(::open(work.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (opened.get() < 0) return std::unexpected(workFolderError(folder, "is not a folder of its own."));
    struct stat info {};
    if (::fstat(opened.get(), &info) != 0) return std::unexpected(workFolderError(folder, "cannot be read."));
    if (info.st_uid != ::geteuid()) return std::unexpected(workFolderError(folder, "belongs to another user."));
    // Ours but open to others (as earlier versions left it): made private.
    if ((info.st_mode & 07777) != 0700 && ::fchmod(opened.get(), 0700) != 0) {
        return std::unexpected(workFolderError(folder, "cannot be made private."));
    }
    return work;
}

std::expected<fs::path, Error> makeScratchFolder(const fs::path& work) {
    std::string pattern = (work / "update-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return std::unexpected(Error::updater(
            Error::installationFailed, std::string("No scratch folder for the update: ") + std::strerror(errno)));
    }
    return fs::path(pattern);
}

std::optional<std::string> bundleVersion(const fs::path& bundle) {
    // Never blocks: something other than a plain file there is refused.
    auto text = system::readRegularText({.file = bundle / "Info.json", .maximumBytes = 1024 * 1024});
    if (!text) return std::nullopt;
    auto parsed = foundation::json::parse(*text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const nlohmann::json& info = *parsed;
    auto version = info.find("CFBundleVersion");
    if (version == info.end() || !version->is_string()) return std::nullopt;
    return version->get<std::string>();
}

std::expected<void, Error> checkInstallable(const fs::path& bundle) {
    const fs::path parent = bundle.parent_path();
    if (::access(parent.c_str(), W_OK) != 0 || ::access(bundle.c_str(), W_OK) != 0) {
        return std::unexpected(Error::updater(Error::noWritePermission, "The app's folder cannot be written."));
    }
    return {};
}

std::expected<void, Error> replaceBundle(const fs::path& bundle, const fs::path& fresh) {
    if (auto ok = checkInstallable(bundle); !ok) return ok;
    if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, bundle.c_str(), RENAME_EXCHANGE) != 0) {
        return std::unexpected(
            Error::updater(Error::installationFailed,
                           std::string("The new version could not be put in place: ") + std::strerror(errno)));
    }
    // `fresh` now names the old bundle.
    removeUnpacked(fresh);
    return {};
}

}  // namespace tarnhollow::platform::updater
