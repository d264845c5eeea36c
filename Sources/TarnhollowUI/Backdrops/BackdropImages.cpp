#include "TarnhollowUI/Backdrops/BackdropImages.h"

#include <system_error>

#include "Platform/Foundation/Text.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/Graphics/Image.h"

namespace tarnhollow::ui {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view prefix = "backdrop-";
}

bool BackdropImages::decodes(const fs::path& file) {
    // The pictures the app draws are the ones its graphics layer decodes;
    // a cut-short file fails to decode.
    auto image = platform::graphics::Image::loadPNG(file.string());
    return image && !image->isEmpty();
}

std::expected<std::string, BackdropImages::Failure> BackdropImages::importCopy(const fs::path& source,
                                                                               const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return std::unexpected(Failure{error.message()});

    std::string extension = source.extension().string();
    if (!extension.empty()) extension.erase(0, 1);  // the dot
    extension = extension.empty() ? "png" : platform::foundation::text::lowercased(extension);
    const std::string id = platform::foundation::UUID::random().uuidString().substr(0, 8);
    const fs::path destination = folder / (std::string(prefix) + id + "." + extension);

    // Never over an existing file: a name already taken is a failed copy.
    fs::copy_file(source, destination, fs::copy_options::none, error);
    if (error) return std::unexpected(Failure{error.message()});
    if (decodes(destination)) return destination.string();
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
