#include "Platform/System/PrivateFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/System/Folders.h"
#include "Platform/System/OwnedDescriptor.h"

namespace tarnhollow::platform::system {

namespace {

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::unexpected<std::string> failure(const std::filesystem::path& file, int error) {
    return std::unexpected(file.string() + ": " + std::strerror(error));
}

// Puts the temporary file in place of an existing plain file by exchanging
// their names in one step, then removes the old content: readers see the old
// file or the new one, as with a rename. A rename over an existing file
// makes ext4 write the new content out first (its "auto_da_alloc", a
// stand-in for the sync a careful writer makes), which waits for the disk;
// an exchange does not. False when there is no plain file to exchange with
// or the file system cannot exchange: the caller renames.
bool swappedIn(const std::string& temporary, const std::filesystem::path& file) {
    struct stat target {};
    if (::lstat(file.c_str(), &target) != 0 || !S_ISREG(target.st_mode)) return false;
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, file.c_str(), RENAME_EXCHANGE) != 0) return false;
    (void)::unlink(temporary.c_str());
    return true;
}

}  // namespace

std::expected<void, std::string> writePrivateFile(const std::filesystem::path& file, std::string_view bytes) {
    if (auto made = makeFolders(file.parent_path()); !made) return std::unexpected(made.error());
    return replacePrivateFile(file, bytes);
}

std::expected<void, std::string> replacePrivateFile(const std::filesystem::path& file, std::string_view bytes,
                                                    Durability durability) {
    const bool sync = durability == Durability::synced;
    const std::filesystem::path folder = file.parent_path();
    std::string temporary = file.string() + ".XXXXXX";
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return failure(file, errno);
    // The content must be on disk before the name points at it, or a crash
    // right after the rename could leave an empty file in place of the old one.
    if (::fchmod(fd, 0600) != 0 || !writeAll(fd, bytes) || (sync && ::fsync(fd) != 0)) {
        int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        return failure(file, error);
    }
    ::close(fd);
    if (!sync && swappedIn(temporary, file)) return {};
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        return failure(file, error);
    }
    if (!sync) return {};
    // Makes the rename itself durable; the new content is already in place.
    int folderFD = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFD >= 0) {
        (void)::fsync(folderFD);
        ::close(folderFD);
    }
    return {};
}

std::expected<std::filesystem::path, std::string> renameAside(
    const std::filesystem::path& file, const std::function<std::filesystem::path(int attempt)>& name) {
    int error = 0;
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const std::filesystem::path aside = name(attempt);
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
        error = errno;
        if (error != EEXIST) break;
    }
    return std::unexpected(std::string(std::strerror(error)));
}

std::expected<bool, std::string> makeOwnerOnly(const std::filesystem::path& file) {
    const OwnedDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    struct stat facts {};
    if (fd.get() < 0 || ::fstat(fd.get(), &facts) != 0) return std::unexpected(std::string(std::strerror(errno)));
    if (!S_ISREG(facts.st_mode) || facts.st_uid != ::geteuid())
        return std::unexpected(std::string("not a file of yours"));
    if ((facts.st_mode & 077) == 0) return false;
    if (::fchmod(fd.get(), facts.st_mode & 0700) != 0) return std::unexpected(std::string(std::strerror(errno)));
    return true;
}

}  // namespace tarnhollow::platform::system
