#include "Platform/Updater/Install.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

#include <archive.h>
#include <archive_entry.h>
#include <nlohmann/json.hpp>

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

}  // namespace

std::expected<fs::path, Error> unpack(std::span<const std::uint8_t> archive, const fs::path& into,
                                      const UnpackLimits&, const std::function<void(double)>& progress) {
    std::error_code error;
    if (!fs::create_directory(into, error) || error) return std::unexpected(unarchiveError("no folder to unpack into"));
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
    std::vector<std::string> topLevel;
    struct archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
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
        int data = ARCHIVE_OK;
        while ((data = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
            if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK) {
                return std::unexpected(unarchiveError(why(writer.get(), "write failed")));
            }
        }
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

std::expected<fs::path, Error> unpackVerified(const VerifiedUnpack& input) {
    std::error_code ignored;
    if (input.length && fs::file_size(input.archive, ignored) != *input.length) {
        return std::unexpected(Error::updater(Error::validationFailed, "The download is not the size the feed names."));
    }
    if (!verifyEd25519(input.archive, input.signature, input.publicKey)) {
        return std::unexpected(Error::updater(Error::signatureFailed, "The update's signature does not match."));
    }
    std::ifstream in(input.archive, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return unpack(bytes, input.into, input.limits, input.progress);
}

std::expected<fs::path, Error> preparePrivateFolder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return std::unexpected(Error::updater(Error::installationFailed, "No scratch folder for updates."));
    return folder;
}

std::optional<std::string> bundleVersion(const fs::path& bundle) {
    std::ifstream in(bundle / "Info.json");
    if (!in) return std::nullopt;
    auto info = nlohmann::json::parse(in, nullptr, false);
    if (!info.is_object()) return std::nullopt;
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
    std::error_code ignored;
    fs::remove_all(fresh, ignored);
    return {};
}

}  // namespace tarnhollow::platform::updater
