/*
 * Finds picture files in a set of folders and shows them as a list of clickable rows. The search
 * and the view are separate: `pictureFilesIn` reads the disk and returns plain paths, while the
 * chooser draws the paths it is given and hands the clicked one to its callback, so drawing does
 * no file access. The hovered row is the chooser's only state.
 */
#include "TarnhollowUI/Settings/PictureChooser.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "Platform/Foundation/Text.h"
#include "Platform/System/Folders.h"
#include "Platform/Views/Views.h"
#include "TarnhollowUI/Account/AccountPieces.h"
#include "TarnhollowUI/Settings/SettingsControls.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

namespace fs = std::filesystem;
using namespace platform::views;

namespace {

// Only the last extension counts, in either case: "a.JPG" passes, while "a.png.txt" is refused
// because its extension is ".txt".
bool hasPictureExtension(const fs::path& file) {
    const std::string extension = platform::foundation::text::lowercased(file.extension().string());
    return extension == ".png" || extension == ".jpg" || extension == ".jpeg";
}

View pictureRow(const fs::path& file, const std::function<void(const fs::path&)>& choose, bool hovered,
                std::function<void(bool)> hover, const Palette& p) {
    const Shape shape = Shape::roundedRectangle(11);
    View row = HStack(VerticalAlignment::center, 10.0,
                      {Symbol("photo").font(Font::system(13)).foreground(p.sub),
                       Text(file.filename().string())
                           .font(Font::system(13))
                           .foreground(p.ink)
                           .lineLimit(1)
                           .frame({.maxWidth = infinity, .alignment = Alignment::leading()})})
                   .padding(EdgeInsets{0, 10, 0, 10})
                   .frame({.height = 32})
                   .background(shape.fill(hovered ? p.selection : Color::clear()))
                   .contentShape(shape)
                   .onHover(std::move(hover));
    return tappable(row, [choose, file] { choose(file); })
        .accessibilityElement(ChildrenMode::combine)
        .accessibilityAddTraits(traitButton)
        .accessibilityIdentifier("picture-" + file.filename().string());
}

}  // namespace

std::vector<fs::path> pictureFilesIn(const std::vector<fs::path>& folders, std::size_t limit) {
    std::vector<fs::path> found;
    std::set<fs::path> seen;
    for (const auto& folder : folders) {
        std::vector<fs::path> here;
        std::error_code error;
        // The error-code forms don't throw on a failed read. A folder that can't be opened skips
        // the loop, and a failure part way through ends it but keeps the files gathered so far.
        for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
            const fs::path& file = entry->path();
            if (file.filename().string().starts_with('.') || !hasPictureExtension(file)) continue;
            // A separate error code, so one file that can't be examined is skipped without ending
            // the walk through its folder.
            std::error_code statError;
            if (!fs::is_regular_file(file, statError)) continue;  // follows links: a link to a picture counts
            here.push_back(file);
        }
        std::ranges::sort(here, [](const fs::path& a, const fs::path& b) {
            return platform::foundation::text::localizedStandardCompare(a.filename().string(),
                                                                        b.filename().string()) < 0;
        });
        for (auto& file : here) {
            // The limit is applied after sorting, so what falls away is the end of the order and
            // not whatever the disk listed last. Once it is reached, later folders aren't read at
            // all; a limit of 0 gives an empty list.
            if (found.size() >= limit) return found;
            std::error_code canonicalError;
            // The resolved path serves only to spot duplicates, such as a link and its target; the
            // list keeps the path as found. If resolving fails, the plain path is compared
            // instead.
            const fs::path identity = fs::weakly_canonical(file, canonicalError);
            if (!seen.insert(canonicalError ? file : identity).second) continue;
            found.push_back(std::move(file));
        }
    }
    return found;
}

std::vector<fs::path> userPictureFolders() {
    const fs::path home = platform::system::homeFolder();
    // Without this check an empty home would give the relative path "Pictures", which would be
    // looked up in the current working directory.
    if (home.empty()) return {};
    return {home / "Pictures", home};
}

View PictureChooser::body() const {
    const auto& p = environment().get<PaletteKey>();
    auto hovered = state<std::string>(std::string());
    std::vector<View> rows;
    for (const auto& file : files) {
        // The full path is the key, since two folders may hold files of the same name.
        const std::string key = file.string();
        auto hover = [hovered, key](bool inside) {
            if (inside) {
                hovered.set(key);
            } else if (*hovered == key) {
                // Cleared only if this row is still the hovered one: when the next row's enter
                // arrives before this row's leave, the new highlight must survive.
                hovered.set(std::string());
            }
        };
        rows.push_back(pictureRow(file, choose, *hovered == key, hover, p).id(key));
    }
    std::optional<std::string> empty;
    if (rows.empty()) empty = "No pictures in your Pictures or home folder";
    return choiceList(std::move(rows), empty, p, "Pictures", "picture-choices");
}

}  // namespace tarnhollow::ui
