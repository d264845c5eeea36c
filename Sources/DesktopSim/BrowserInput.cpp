// The browser model's input: what a person does at a browser with the
// desktop's pointer and keyboard, and key events posted to the browser's
// process (the same keys, reaching its front window). A click finds its part
// of the window through BrowserLayout; every change is one the control
// tool's verbs and accessibility presses make too (selectTab, openTab,
// closeTab, load, setMinimized, pressClose, requestNewWindow …), so whoever
// reads the browser sees the same thing whichever way it came.
#include <cctype>

#include "DesktopSim/BrowserModel.h"
#include "DesktopSim/DesktopModel.h"
#include "Platform/Desktop/KeyCodes.h"
#include "Platform/Desktop/ScreenTypes.h"
#include "Platform/Foundation/JSON.h"

namespace tarnhollow::desktopsim {

using nlohmann::json;
namespace modifierFlag = desktop::modifierFlag;

namespace {

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Whether the text opens with a scheme the browser loads as it stands.
bool hasScheme(const std::string& text) {
    if (text.find("://") != std::string::npos) return true;
    const auto colon = text.find(':');
    if (colon == std::string::npos) return false;
    const std::string scheme = text.substr(0, colon);
    for (const char* known : {"about", "chrome", "file", "data", "javascript", "mailto", "view-source", "blob"}) {
        if (scheme == known) return true;
    }
    return false;
}

std::string formEncoded(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            constexpr char digits[] = "0123456789ABCDEF";
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// The tab a Command-digit chooses: 1 to 8 by position, 9 the last.
std::optional<std::size_t> digitTab(const std::string& character, std::size_t count) {
    if (character.size() != 1 || character[0] < '1' || character[0] > '9' || count == 0) return std::nullopt;
    if (character[0] == '9') return count - 1;
    const auto index = static_cast<std::size_t>(character[0] - '1');
    if (index >= count) return std::nullopt;
    return index;
}

bool printable(const std::string& chars) {
    return !chars.empty() && static_cast<unsigned char>(chars[0]) >= 0x20 && chars[0] != 0x7F;
}

}  // namespace

std::string addressForTyped(BrowserKind kind, const std::string& typed) {
    const std::string text = trimmed(typed);
    if (text.empty() || hasScheme(text)) return text;
    const bool oneWord = text.find(' ') == std::string::npos;
    const auto host = text.substr(0, text.find_first_of("/:?#"));
    if (oneWord && (host.find('.') != std::string::npos || host == "localhost") && !host.starts_with('.') &&
        !host.ends_with('.')) {
        return "https://" + text + (text.find('/') == std::string::npos ? "/" : "");
    }
    // Each family's own search page.
    switch (kind) {
        case BrowserKind::safari:
        case BrowserKind::chromium: return "https://www.google.com/search?q=" + formEncoded(text);
        case BrowserKind::firefox: return "https://www.google.com/search?client=firefox-b-d&q=" + formEncoded(text);
    }
    return text;
}

void BrowserModel::focusAddress(Browser& browser, BrowserWindow& window) {
    window.addressFocused = !browser.knobs.pageTakesFocus;
    window.addressSelected = window.addressFocused;  // the whole address, so typing replaces it
    window.typed = window.tabs.empty() ? std::string() : window.tabs[window.current].url;
}

bool BrowserModel::pointerDown(desktop::Pid pid, desktop::WindowNumber number, desktop::Point at,
                               std::uint64_t modifiers) {
    Browser* found = browser(pid);
    if (found == nullptr) return false;
    Browser& b = *found;
    auto windowIt = std::ranges::find_if(b.windows, [&](const BrowserWindow& w) { return w.number == number; });
    if (windowIt == b.windows.end() || b.knobs.hung) return true;
    raise(b, windowIt->id);
    BrowserWindow& w = b.windows.front();
    const BrowserHit hit = browserHit(layoutOf(w), at);
    using Part = BrowserHit::Part;
    switch (hit.part) {
        case Part::close: pressClose(b, w); break;
        case Part::minimize: setMinimized(b, w, true); break;
        case Part::zoom: pressZoom(b, w, (modifiers & modifierFlag::option) != 0); break;
        case Part::tab: selectTab(b, w, hit.tab); break;
        case Part::tabClose: closeTab(b, w, hit.tab); break;
        case Part::newTab:
            openTab(b, w, newTabAddress(b), true);
            focusAddress(b, w);
            break;
        case Part::address:
            // The first click takes the whole address; a click in a field that
            // has the focus puts the caret at the end of its text.
            if (w.addressFocused) {
                w.addressSelected = false;
            } else {
                focusAddress(b, w);
            }
            break;
        case Part::page: w.addressFocused = false; break;
        case Part::none:
        case Part::titleBar:
        case Part::tabStrip:
        case Part::toolbar: break;
    }
    return true;
}

bool BrowserModel::keyDown(desktop::Pid pid, std::optional<desktop::WindowNumber> number, std::uint16_t keyCode,
                           std::uint64_t modifiers, const std::string& characters) {
    Browser* found = browser(pid);
    if (found == nullptr) return false;
    if (found->knobs.hung) return true;
    BrowserWindow* w = nullptr;
    for (auto& window : found->windows) {
        if (number && window.number == *number && !window.minimized) w = &window;
    }
    key(*found, w != nullptr ? w : focusedWindow(*found), keyCode, modifiers, characters);
    return true;
}

AutomationAnswer BrowserModel::postKey(Browser& browser, const json& request) {
    if (!request.value("down", true)) return AutomationAnswer::ok(nullptr);
    auto keyCode = platform::foundation::json::wholeNumberAt<std::uint32_t>(request, "keyCode");
    auto flags = platform::foundation::json::optionalValueAt<std::uint64_t>(request, "flags").value_or(0);
    std::string chars = request.value("chars", std::string());
    key(browser, focusedWindow(browser), keyCode, flags, chars);
    return AutomationAnswer::ok(nullptr);
}

void BrowserModel::key(Browser& browser, BrowserWindow* w, std::uint32_t keyCode, std::uint64_t flags,
                       const std::string& chars) {
    const bool shift = (flags & modifierFlag::shift) != 0;
    if (flags & modifierFlag::command) {
        // Shortcuts go by the key's own character, whatever Shift makes of it.
        const std::string letter = keyCode <= 0xFFFF ? desktop::charactersForKey(static_cast<std::uint16_t>(keyCode), false)
                                                     : std::string();
        if (letter == "n") {
            // Shift: a private window, as Safari and Chrome name it.
            requestNewWindow(browser, shift && browser.kind != BrowserKind::firefox);
        } else if (letter == "p" && shift) {
            requestNewWindow(browser, true);
        } else if (letter == "t") {
            if (w == nullptr) {
                openWindow(browser, newTabAddress(browser), false);
            } else {
                openTab(browser, *w, newTabAddress(browser), true);
                w->addressFocused = true;
                w->addressSelected = false;
                w->typed.clear();
            }
        } else if (w == nullptr) {
            return;
        } else if (letter == "w") {
            if (shift) {
                pressClose(browser, *w);
            } else if (!w->tabs.empty()) {
                closeTab(browser, *w, w->current);
            } else {
                closeWindow(browser, w->id);
            }
        } else if (letter == "l") {
            focusAddress(browser, *w);
        } else if (letter == "m") {
            setMinimized(browser, *w, true);
        } else if (letter == "a" && w->addressFocused) {
            w->addressSelected = true;
        } else if ((letter == "[" || letter == "]") && shift && !w->tabs.empty()) {
            // The tab before or after the current one, round the ends.
            const std::size_t count = w->tabs.size();
            selectTab(browser, *w, letter == "]" ? (w->current + 1) % count : (w->current + count - 1) % count);
        } else if (letter == "[" || letter == "]") {
            travel(browser, *w, letter == "[" ? -1 : 1);
        } else if (auto index = digitTab(letter, w->tabs.size())) {
            selectTab(browser, *w, *index);
        }
        return;
    }
    if (w == nullptr) return;
    if (keyCode == desktop::keyCode::returnKey || keyCode == desktop::keyCode::keypadEnter) {
        if (w->addressFocused && !w->tabs.empty()) {
            w->addressFocused = false;
            const std::string address = addressForTyped(browser.kind, w->typed);
            if (!address.empty()) load(browser, *w, w->current, address);
        } else if (!w->addressFocused) {
            w->pageReturns += 1;  // the page has it: a form may have been sent
        }
    } else if (keyCode == desktop::keyCode::deleteBackward) {
        if (w->addressFocused && w->addressSelected) {
            w->typed.clear();
            w->addressSelected = false;
        } else if (w->addressFocused && !w->typed.empty()) {
            // Drops the last character, whole UTF-8 sequences at a time.
            std::size_t end = w->typed.size() - 1;
            while (end > 0 && (static_cast<unsigned char>(w->typed[end]) & 0xC0) == 0x80) --end;
            w->typed.erase(end);
        }
    } else if (keyCode == desktop::keyCode::escape) {
        w->addressFocused = false;
    } else if (w->addressFocused && printable(chars)) {
        if (w->addressSelected) w->typed.clear();
        w->addressSelected = false;
        w->typed += chars;
    }
}

}  // namespace tarnhollow::desktopsim
