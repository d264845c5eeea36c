#pragma once
// The desktop's open panel as it is shown: the person's usual places down
// its side, the folder it shows with an "Up" button, that folder's list
// (folders, and the files of the kinds the app allows), a field for a typed
// path, and "Cancel" and "Open". Laid out as a `Dialog` (SystemDialogs.h),
// so that its picture, its clicks and its accessibility tree agree, and read
// from the file system by `openPanelEntries`.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "DesktopSim/SystemDialogs.h"

namespace tarnhollow::desktopsim {

struct OpenPanelPlace {
    std::string name;
    std::filesystem::path folder;
    bool operator==(const OpenPanelPlace&) const = default;
};

struct OpenPanelEntry {
    std::string name;
    bool folder = false;
    bool operator==(const OpenPanelEntry&) const = default;
};

// What the panel shows now.
struct OpenPanelView {
    std::filesystem::path folder;
    std::string shownFolder;  // the folder as the person reads it ("~/Downloads")
    std::vector<OpenPanelEntry> entries;
    std::optional<std::size_t> selected;
    std::size_t first = 0;  // the first entry in sight
    std::vector<OpenPanelPlace> places;
    std::string typed;    // the path being typed
    std::string message;  // why the last Open did nothing, if it did nothing
    bool operator==(const OpenPanelView&) const = default;
};

// How many entries the list shows at once.
inline constexpr std::size_t openPanelRows = 12;

// Identifiers of the panel's elements.
inline constexpr const char* openPanelUp = "open-up";
inline constexpr const char* openPanelPath = "open-path";
inline constexpr const char* openPanelCancel = "open-cancel";
inline constexpr const char* openPanelOpen = "open-open";
// "open-item:" + the entry's name; "open-place:" + the place's name.
std::string openPanelItemIdentifier(const std::string& name);
std::string openPanelPlaceIdentifier(const std::string& name);

Dialog openPanelDialog(const OpenPanelView& view);

// What a folder lists: its folders, and its files whose names end in one of
// `endings` (every file when empty), in the order a file browser lists
// names (case ignored, numbers by value); hidden entries are left out, links
// are followed, and at most `limit` are read.
std::vector<OpenPanelEntry> openPanelEntries(const std::filesystem::path& folder,
                                             const std::vector<std::string>& endings, std::size_t limit = 5000);
// The person's home and the usual folders in it that exist.
std::vector<OpenPanelPlace> openPanelPlaces(const std::filesystem::path& home);
// A folder as the person reads it: "~" for the home folder.
std::string shownFolder(const std::filesystem::path& folder, const std::filesystem::path& home);

}  // namespace tarnhollow::desktopsim
