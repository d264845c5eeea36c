// The desktop's open panel: shown for one app at a time, it lists the
// folder the person browses to and hands back the one file they open, or
// nothing when they cancel. Its layout is OpenPanelLayout.h's; here is what
// its buttons, rows, places, typed path and keys do.

#include <algorithm>
#include <cmath>
#include <system_error>

#include "DesktopSim/DesktopModel.h"
#include "Platform/Desktop/KeyCodes.h"
#include "Platform/Desktop/WindowLevels.h"
#include "Platform/System/Folders.h"

namespace tarnhollow::desktopsim {

namespace fs = std::filesystem;
using desktop::DesktopError;
using desktop::DesktopEvent;
using desktop::EventType;
using desktop::Pid;
namespace keyCode = desktop::keyCode;

namespace {

fs::path withoutTrailingSlash(fs::path path) {
    path = path.lexically_normal();
    if (path.has_relative_path() && !path.has_filename()) path = path.parent_path();
    return path;
}

}  // namespace

std::expected<std::uint64_t, DesktopError> DesktopModel::beginOpenPanel(Pid owner,
                                                                        const desktop::OpenPanelOptions& options) {
    if (openPanel_) return std::unexpected(DesktopError{"an open panel is already open"});
    if (displays_.empty()) return std::unexpected(DesktopError{"no display to show an open panel on"});
    OpenPanelState state;
    state.home = platform::system::homeFolder();
    if (options.home && fs::path(*options.home).is_absolute()) state.home = withoutTrailingSlash(*options.home);
    state.endings = desktop::openPanelEndings(options.allowedTypes);
    state.shown.id = nextOpenPanel_++;
    state.shown.owner = owner;
    state.shown.view.places = openPanelPlaces(state.home);
    fs::path start = options.folder ? fs::path(*options.folder) : state.home / "Pictures";
    std::error_code error;
    if (!start.is_absolute() || !fs::is_directory(start, error)) start = state.home;
    if (start.empty()) start = "/";
    // A window of the desktop's own like its prompts, at the pop-up-menu
    // level: above the app's floating panels and sheets.
    auto number = showDialog(openPanelDialog(state.shown.view), 110, 0);
    if (!number) return std::unexpected(DesktopError{"no window for the open panel"});
    setLevel(*number, desktop::levelForKey(desktop::LevelKey::popUpMenu));
    state.shown.window = *number;
    openPanel_ = std::move(state);
    showOpenPanelFolder(withoutTrailingSlash(start));
    return openPanel_->shown.id;
}

std::optional<DesktopModel::ShownOpenPanel> DesktopModel::openPanel() const {
    if (!openPanel_) return std::nullopt;
    return openPanel_->shown;
}

void DesktopModel::showOpenPanelFolder(const fs::path& folder) {
    auto& view = openPanel_->shown.view;
    view.folder = folder;
    view.shownFolder = shownFolder(folder, openPanel_->home);
    view.entries = openPanelEntries(folder, openPanel_->endings);
    view.selected.reset();
    view.first = 0;
    openPanel_->scrolled = 0;
    view.message.clear();
}

// A folder opens in the panel; a file of an allowed kind is the choice.
void DesktopModel::openOpenPanelPath(const fs::path& path) {
    std::error_code error;
    const auto status = fs::status(path, error);
    if (!error && fs::is_directory(status)) {
        showOpenPanelFolder(withoutTrailingSlash(path));
        openPanel_->shown.view.typed.clear();
        return;
    }
    auto& view = openPanel_->shown.view;
    if (error || !fs::exists(status)) {
        view.message = "No file or folder at " + path.string() + ".";
    } else if (!fs::is_regular_file(status) || !desktop::hasAllowedEnding(path.filename().string(), openPanel_->endings)) {
        view.message = "\u201C" + path.filename().string() + "\u201D can\u2019t be opened here.";
    } else {
        endOpenPanel(path);
    }
}

void DesktopModel::pressOpenPanel(const std::string& identifier) {
    auto& view = openPanel_->shown.view;
    if (identifier == openPanelCancel) {
        endOpenPanel(std::nullopt);
    } else if (identifier == openPanelUp) {
        if (view.folder.has_parent_path() && view.folder.parent_path() != view.folder) {
            const fs::path from = view.folder;
            showOpenPanelFolder(view.folder.parent_path());
            // The folder just left stays selected, as a file browser does.
            auto& entries = openPanel_->shown.view.entries;
            auto left = std::ranges::find(entries, OpenPanelEntry{from.filename().string(), true});
            if (left != entries.end()) openPanel_->shown.view.selected = std::size_t(left - entries.begin());
        }
    } else if (identifier == openPanelOpen) {
        if (!view.typed.empty()) {
            fs::path typed = view.typed;
            if (view.typed == "~" || view.typed.starts_with("~/")) {
                typed = openPanel_->home / view.typed.substr(std::min<std::size_t>(2, view.typed.size()));
            } else if (typed.is_relative()) {
                typed = view.folder / typed;
            }
            openOpenPanelPath(typed);
        } else if (view.selected && *view.selected < view.entries.size()) {
            openOpenPanelPath(view.folder / view.entries[*view.selected].name);
        }
    } else if (identifier.starts_with("open-place:")) {
        for (const auto& place : view.places) {
            if (openPanelPlaceIdentifier(place.name) == identifier) {
                showOpenPanelFolder(place.folder);
                break;
            }
        }
    } else if (identifier.starts_with("open-item:")) {
        // The first press selects an entry, a press of the selected one opens it.
        for (std::size_t i = 0; i < view.entries.size(); ++i) {
            if (openPanelItemIdentifier(view.entries[i].name) != identifier) continue;
            if (view.selected == i) {
                view.typed.clear();
                openOpenPanelPath(view.folder / view.entries[i].name);
            } else {
                view.selected = i;
                view.message.clear();
            }
            break;
        }
    }
    if (!openPanel_) return;
    // The selection stays in sight.
    auto& shown = openPanel_->shown.view;
    if (shown.selected) {
        if (*shown.selected < shown.first) shown.first = *shown.selected;
        if (*shown.selected >= shown.first + openPanelRows) shown.first = *shown.selected + 1 - openPanelRows;
    }
}

void DesktopModel::clickOpenPanel(const DialogElement& element, int count) {
    const bool row = element.kind == DialogElement::Kind::folderRow || element.kind == DialogElement::Kind::fileRow;
    // A click selects a row and a double click opens it; the rest press.
    if (!row || !element.on) pressOpenPanel(element.identifier);
    if (row && count >= 2 && openPanel_) pressOpenPanel(element.identifier);
}

// Up and Down move the selection, Return opens, Escape cancels,
// Command-Up goes to the enclosing folder and Command-Down opens; what is
// typed goes into the path field (Delete takes a character back,
// Command-V pastes the clipboard).
void DesktopModel::openPanelKey(std::uint16_t code, std::uint64_t modifiers, const std::string& characters) {
    using namespace desktop::modifierFlag;
    auto& view = openPanel_->shown.view;
    const bool commandHeld = (modifiers & command) != 0;
    if (code == keyCode::escape && characters.empty()) {
        pressOpenPanel(openPanelCancel);
    } else if ((code == keyCode::returnKey || code == keyCode::keypadEnter) && characters.empty()) {
        pressOpenPanel(openPanelOpen);
    } else if (code == keyCode::upArrow && commandHeld) {
        pressOpenPanel(openPanelUp);
    } else if (code == keyCode::downArrow && commandHeld) {
        view.typed.clear();
        pressOpenPanel(openPanelOpen);
    } else if (code == keyCode::upArrow || code == keyCode::downArrow) {
        if (view.entries.empty()) return;
        const std::size_t last = view.entries.size() - 1;
        std::size_t at = view.selected.value_or(code == keyCode::downArrow ? 0 : last);
        if (view.selected) at = code == keyCode::downArrow ? std::min(last, at + 1) : (at == 0 ? 0 : at - 1);
        view.selected = at;
        view.message.clear();
        pressOpenPanel({});  // keeps the selection in sight
    } else if (code == keyCode::deleteBackward && characters.empty()) {
        // A whole character, however many bytes it takes.
        while (!view.typed.empty() && (static_cast<unsigned char>(view.typed.back()) & 0xC0) == 0x80) view.typed.pop_back();
        if (!view.typed.empty()) view.typed.pop_back();
    } else if (commandHeld) {
        if (desktop::charactersForKey(code, false) == "v" && clipboard_) {
            for (char c : *clipboard_) {
                if (c != '\n' && c != '\r') view.typed += c;
            }
        }
    } else {
        const std::string typed =
            characters.empty() ? desktop::charactersForKey(code, (modifiers & shift) != 0) : characters;
        if (!typed.empty() && static_cast<unsigned char>(typed[0]) >= 0x20 && typed != "\x7f") view.typed += typed;
    }
}

void DesktopModel::scrollOpenPanel(double deltaY, bool precise) {
    constexpr double rowPoints = 22;
    auto& state = *openPanel_;
    auto& view = state.shown.view;
    // A wheel turned up (a positive delta) shows the rows above.
    state.scrolled += precise ? deltaY : deltaY * 3 * rowPoints;
    const double rows = std::trunc(state.scrolled / rowPoints);
    state.scrolled -= rows * rowPoints;
    const std::size_t most = view.entries.size() > openPanelRows ? view.entries.size() - openPanelRows : 0;
    const double first = std::clamp(double(view.first) - rows, 0.0, double(most));
    view.first = static_cast<std::size_t>(first);
}

void DesktopModel::endOpenPanel(std::optional<fs::path> chosen, bool tell) {
    if (!openPanel_) return;
    const ShownOpenPanel shown = openPanel_->shown;
    openPanel_.reset();
    closeWindow(shown.window);
    if (!tell) return;
    DesktopEvent event;
    event.type = EventType::openPanelEnded;
    event.menu = shown.id;
    event.screenLocation = pointer_;
    if (chosen) event.identifier = chosen->string();
    emit(shown.owner, 0, event);
}

}  // namespace tarnhollow::desktopsim
