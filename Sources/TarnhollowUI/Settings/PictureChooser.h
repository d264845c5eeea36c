// The picture chooser of the gallery's "Your own" backdrop: the picture
// files a person keeps in their Pictures folder and their home folder,
// listed under the choose button; a click on one hands its path on. The
// list holds only regular files with a picture's extension (PNG, JPEG);
// whether a file really is a picture the app can read is checked again when
// its copy is taken, so a file renamed to look like one is still refused.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Views/View.h"

namespace tarnhollow::ui {

// The picture files directly inside each folder (not below), in the order of
// the folders, each folder's in the order a file browser lists names in the
// person's locale (case ignored, numbers by value); hidden files and
// anything but regular files (after links) are left out, and so is a file a
// folder before already listed. At most `limit` in all; folders that do not
// exist or cannot be read add nothing.
std::vector<std::filesystem::path> pictureFilesIn(const std::vector<std::filesystem::path>& folders,
                                                  std::size_t limit = 200);
// The user's Pictures folder, then the home folder.
std::vector<std::filesystem::path> userPictureFolders();

struct PictureChooserInputs {
    std::vector<std::filesystem::path> files;
    std::function<void(const std::filesystem::path&)> choose;
};
// The list ("picture-choices"), a row a file ("picture-<file name>"); a
// line saying there are none when the list is empty.
struct PictureChooser final : platform::views::ComponentWith<PictureChooser, PictureChooserInputs> {
    using ComponentWith::ComponentWith;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
