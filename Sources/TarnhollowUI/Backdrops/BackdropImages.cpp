#include "TarnhollowUI/Backdrops/BackdropImages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "Platform/Foundation/Text.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/System/Folders.h"
#include "Platform/Graphics/PictureDecoder.h"

namespace tarnhollow::ui {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view prefix = "backdrop-";

// The largest file taken as a picture, as the decoder reads it.
constexpr off_t largestPicture = off_t(platform::graphics::PictureDecoder::maximumFileBytes);

// Copies the file into a new file only this user can read (never over an
// existing one); the reason when it cannot. Only a regular file is read: a
// pipe, a device or a folder chosen by mistake is refused before any read
// (a pipe would block, a device might never end).
std::optional<std::string> copyPrivately(const fs::path& source, const fs::path& destination) {
    const std::string name = source.filename().string();
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (in < 0) return "cannot read " + name;
    struct stat info {};
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(in);
        return name + " isn't a file";
    }
    if (info.st_size > largestPicture) {
        ::close(in);
        return name + " is too large";
    }
    const int fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int saved = errno;
        ::close(in);
        return std::strerror(saved);
    }
    char buffer[65536];
    std::optional<std::string> failure;
    for (off_t total = 0; !failure;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) failure = "cannot read " + name;
        if (got <= 0) break;
        // A file that grows while it is read stops at the limit too.
        total += got;
        if (total > largestPicture) failure = name + " is too large";
        for (ssize_t done = 0; !failure && done < got;) {
            const ssize_t wrote = ::write(fd, buffer + done, std::size_t(got - done));
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) {
                failure = std::strerror(errno);
                break;
            }
            done += wrote;
        }
    }
    ::close(in);
    if (::close(fd) != 0 && !failure) failure = std::strerror(errno);
    if (failure) {
        std::error_code ignored;
        fs::remove(destination, ignored);
    }
    return failure;
}

}  // namespace

bool BackdropImages::decodes(const fs::path& file) {
    // Size limits first (a picture declaring too many pixels is refused
    // before any is decoded), then every row: a cut-short file fails.
    return platform::graphics::PictureDecoder::decodeFile(file, 64).has_value();
}

std::expected<std::string, BackdropImages::Failure> BackdropImages::importCopy(const fs::path& source,
                                                                               const fs::path& folder) {
    // The copies live in a folder only this user can open.
    if (auto made = platform::system::ensurePrivateFolder(folder); !made) return std::unexpected(Failure{made.error()});

    std::string extension = source.extension().string();
    if (!extension.empty()) extension.erase(0, 1);  // the dot
    extension = extension.empty() ? "png" : platform::foundation::text::lowercased(extension);
    const std::string id = platform::foundation::UUID::random().uuidString().substr(0, 8);
    const fs::path destination = folder / (std::string(prefix) + id + "." + extension);

    // Never over an existing file: a name already taken is a failed copy.
    if (auto failure = copyPrivately(source, destination)) return std::unexpected(Failure{*failure});
    if (decodes(destination)) return destination.string();
    std::error_code error;
    fs::remove(destination, error);
    return std::unexpected(Failure{source.filename().string() + " isn't a picture Tarnhollow can read"});
}

void BackdropImages::keepOnly(const std::string& path, const fs::path& folder) {
    const std::string keep = fs::path(path).filename().string();
    std::error_code error;
    std::vector<fs::path> doomed;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.starts_with(prefix) && name != keep) doomed.push_back(entry->path());
    }
    for (const auto& file : doomed) fs::remove(file, error);
}

}  // namespace tarnhollow::ui
