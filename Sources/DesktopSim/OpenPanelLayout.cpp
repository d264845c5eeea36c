/*
 * Turns the state of an open panel into a positioned dialog, and reads from the file system the
 * entries and places that such a state holds. openPanelDialog works purely from the view it is
 * given and touches no file, so the reading functions have to fill the view first. Frames come
 * from shared constants, with the origin at the panel's top left and y growing downwards. Rows and
 * places carry identifiers built from their names, which tie a clicked element back to its entry.
 */
#include "DesktopSim/OpenPanelLayout.h"

#include <algorithm>
#include <system_error>

#include "Platform/Desktop/OpenPanel.h"
#include "Platform/Foundation/Text.h"

namespace tarnhollow::desktopsim {

namespace fs = std::filesystem;
using Kind = DialogElement::Kind;
using desktop::Rect;

namespace {

constexpr double panelWidth = 640;
constexpr double titleBar = 28;
constexpr double sidebarWidth = 160;
constexpr double listX = 176;
constexpr double listTop = 70;
constexpr double rowHeight = 22;
constexpr double placeHeight = 24;
// The 70 repeats listTop. With 12 rows of 22 the list takes 264, so the field starts at 70 + 264 +
// 4 + 12 = 350 and the buttons at 386.
constexpr double fieldTop = 70 + openPanelRows * rowHeight + 4 + 12;
constexpr double buttonsTop = fieldTop + 24 + 12;
constexpr double buttonWidth = 96;
constexpr double buttonHeight = 28;

DialogElement element(Kind kind, std::string identifier, std::string label, Rect frame, bool on = false) {
    return DialogElement{
        .kind = kind, .identifier = std::move(identifier), .label = std::move(label), .frame = frame, .on = on};
}

}  // namespace

// The two prefixes keep a folder named Desktop in the list apart from the Desktop place at the
// side.
std::string openPanelItemIdentifier(const std::string& name) { return "open-item:" + name; }
std::string openPanelPlaceIdentifier(const std::string& name) { return "open-place:" + name; }

Dialog openPanelDialog(const OpenPanelView& view) {
    Dialog dialog{.identifier = "open-panel", .title = "Open"};
    auto& elements = dialog.elements;
    elements.push_back(element(Kind::windowTitle, {}, dialog.title, {80, 5, panelWidth - 160, 18}));
    elements.push_back(element(Kind::separator, {}, {}, {0, titleBar, panelWidth, 0.5}));

    elements.push_back(element(Kind::caption, {}, "Places", {16, 42, sidebarWidth - 20, 16}));
    double y = listTop;
    for (const auto& place : view.places) {
        // The place is marked when its path equals the shown folder's as written; links are not
        // resolved here.
        elements.push_back(element(Kind::place, openPanelPlaceIdentifier(place.name), place.name,
                                   {10, y, sidebarWidth - 14, placeHeight}, place.folder == view.folder));
        y += placeHeight;
    }

    const double listWidth = panelWidth - listX - 12;
    elements.push_back(element(Kind::button, openPanelUp, "Up", {listX, 38, 56, 24}));
    elements.push_back(element(Kind::groupLabel, {}, view.shownFolder, {listX + 66, 41, listWidth - 66, 18}));
    elements.push_back(element(Kind::listBox, {}, {}, {listX, listTop - 2, listWidth, openPanelRows * rowHeight + 4}));
    // The end is capped at the list's size: with 30 entries and first at 24, rows 24 to 29 are
    // drawn and the rest stays blank. A first beyond the end draws no row.
    const std::size_t end = std::min(view.entries.size(), view.first + openPanelRows);
    for (std::size_t i = view.first; i < end; ++i) {
        const auto& entry = view.entries[i];
        // Rows are placed relative to the first one in sight, so entry 24 sits at y 70 and entry
        // 25 at 92. An empty selection equals no index.
        elements.push_back(element(entry.folder ? Kind::folderRow : Kind::fileRow,
                                   openPanelItemIdentifier(entry.name), entry.name,
                                   {listX + 4, listTop + double(i - view.first) * rowHeight, listWidth - 8, rowHeight},
                                   view.selected == i));
    }
    // Also shown for a folder that could not be read, since openPanelEntries returns an empty list
    // then.
    if (view.entries.empty()) {
        elements.push_back(
            element(Kind::rowLabel, {}, "Nothing here can be opened.", {listX + 16, listTop + 2, listWidth - 32, 18}));
    }

    DialogElement field = element(Kind::textField, openPanelPath, "Go to", {12, fieldTop, panelWidth - 24, 24});
    field.text = view.typed;
    elements.push_back(std::move(field));
    if (!view.message.empty()) {
        // The width, 640 - 192 - 44 = 404, ends the message at x 416, 12 short of Cancel at 428.
        elements.push_back(element(Kind::caption, {}, view.message, {12, buttonsTop + 6, panelWidth - 2 * buttonWidth - 44, 18}));
    }
    elements.push_back(element(Kind::button, openPanelCancel, "Cancel",
                               {panelWidth - 12 - 2 * buttonWidth - 8, buttonsTop, buttonWidth, buttonHeight}));
    elements.push_back(element(Kind::defaultButton, openPanelOpen, "Open",
                               {panelWidth - 12 - buttonWidth, buttonsTop, buttonWidth, buttonHeight}));
    dialog.size = {panelWidth, buttonsTop + buttonHeight + 16};
    return dialog;
}

std::vector<OpenPanelEntry> openPanelEntries(const fs::path& folder, const std::vector<std::string>& endings,
                                             std::size_t limit) {
    std::vector<OpenPanelEntry> entries;
    std::error_code error;
    std::size_t read = 0;
    // The error-code forms keep an unreadable folder from throwing; a failure midway ends the loop
    // and keeps what was read. The limit counts hidden and unsuitable entries too, and it applies
    // before sorting.
    for (fs::directory_iterator it(folder, error), last; !error && it != last && read < limit; it.increment(error)) {
        ++read;
        const std::string name = it->path().filename().string();
        if (name.empty() || name.starts_with('.')) continue;
        std::error_code statError;
        const auto status = fs::status(it->path(), statError);  // follows links
        // One entry that can't be examined is left out without ending the listing.
        if (statError) continue;
        if (fs::is_directory(status)) {
            entries.push_back({name, true});
        } else if (fs::is_regular_file(status) && desktop::hasAllowedEnding(name, endings)) {
            entries.push_back({name, false});
        }
    }
    std::ranges::sort(entries, [](const OpenPanelEntry& a, const OpenPanelEntry& b) {
        return platform::foundation::text::localizedStandardCompare(a.name, b.name) < 0;
    });
    return entries;
}

std::vector<OpenPanelPlace> openPanelPlaces(const fs::path& home) {
    std::vector<OpenPanelPlace> places;
    if (home.empty()) return places;
    places.push_back({"Home", home});
    for (const char* name : {"Desktop", "Documents", "Downloads", "Pictures"}) {
        std::error_code error;
        // A missing or unreadable folder counts as no directory and is skipped.
        if (fs::is_directory(home / name, error)) places.push_back({name, home / name});
    }
    return places;
}

std::string shownFolder(const fs::path& folder, const fs::path& home) {
    if (!home.empty()) {
        const fs::path relative = folder.lexically_relative(home);
        // A path outside home starts with "..": for home /home/a, /home/b gives ../b and is shown
        // in full, while /home/a/Downloads becomes ~/Downloads. The comparison is by whole
        // components and reads no links.
        if (!relative.empty() && *relative.begin() != "..") {
            return relative == "." ? std::string("~") : "~/" + relative.string();
        }
    }
    return folder.string();
}

}  // namespace tarnhollow::desktopsim
