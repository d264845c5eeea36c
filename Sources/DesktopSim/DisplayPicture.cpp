#include "DesktopSim/DisplayPicture.h"

#include "Platform/Graphics/PictureDecoder.h"
#include "Platform/System/RegularFile.h"

namespace tarnhollow::desktopsim {

namespace fs = std::filesystem;

std::expected<fs::path, std::string> DisplayPicture::check(const fs::path& file, const fs::path& base) {
    if (file.empty()) return std::unexpected("no picture file named");
    std::error_code error;
    fs::path whole = file.is_absolute() ? file : (base.empty() ? fs::absolute(file, error) : base / file);
    if (error) return std::unexpected("picture " + file.string() + ": " + error.message());
    whole = whole.lexically_normal();
    // Read through one descriptor that is checked first, so what is checked
    // is what was opened, and a pipe is refused without waiting on it.
    auto bytes = platform::system::readRegularFile({.file = whole, .maximumBytes = maximumBytes});
    if (!bytes) {
        using Kind = platform::system::RegularFileFailure::Kind;
        const bool told = bytes.error().kind == Kind::notRegular || bytes.error().kind == Kind::tooLarge;
        return std::unexpected("picture " + whole.string() + (told ? " " : ": ") + bytes.error().reason);
    }
    if (auto header = platform::graphics::PictureDecoder::readHeader(*bytes); !header) {
        return std::unexpected("picture " + whole.string() + ": " + header.error());
    }
    return whole;
}

}  // namespace tarnhollow::desktopsim
