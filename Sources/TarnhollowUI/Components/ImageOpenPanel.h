// Asking the person for one picture: the desktop's open panel, listing
// image files only, one file at a time, modal for the app. The answer comes
// later on the main thread; a cancelled panel, or one the desktop could not
// show, calls nothing. Views reach it through `ImageOpenPanelKey`, so a test
// can stand in for the person.
#pragma once

#include <filesystem>
#include <functional>

namespace tarnhollow::ui {

using ImageChosen = std::function<void(const std::filesystem::path&)>;
using ImageOpenPanel = std::function<void(ImageChosen chosen)>;

// The desktop's open panel for the process-wide desktop.
void openImagePanel(ImageChosen chosen);

struct ImageOpenPanelKey {
    using Value = ImageOpenPanel;
    static Value defaultValue() { return openImagePanel; }
};

}  // namespace tarnhollow::ui
