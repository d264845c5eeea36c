#include "DesktopSim/DisplayPicture.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Graphics/PictureDecoder.h"

namespace tarnhollow::desktopsim {

namespace fs = std::filesystem;

std::expected<fs::path, std::string> DisplayPicture::check(const fs::path& file, const fs::path& base) {
    if (file.empty()) return std::unexpected("no picture file named");
    std::error_code error;
    fs::path whole = file.is_absolute() ? file : (base.empty() ? fs::absolute(file, error) : base / file);
    if (error) return std::unexpected("picture " + file.string() + ": " + error.message());
    whole = whole.lexically_normal();
    // Opened without waiting (a pipe would block an open for reading) and
    // looked at through the descriptor, so what is checked is what was opened.
    const int fd = ::open(whole.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::unexpected("picture " + whole.string() + ": " + std::strerror(errno));
    struct stat facts {};
    const bool stated = ::fstat(fd, &facts) == 0;
    ::close(fd);
    if (!stated || !S_ISREG(facts.st_mode)) return std::unexpected("picture " + whole.string() + " is not a regular file");
    if (std::uintmax_t(facts.st_size) > maximumBytes) {
        return std::unexpected("picture " + whole.string() + " is larger than 64 MB");
    }
    if (auto header = platform::graphics::PictureDecoder::readHeader(whole); !header) {
        return std::unexpected("picture " + whole.string() + ": " + header.error());
    }
    return whole;
}

}  // namespace tarnhollow::desktopsim
