// The browser model's input: key events, posted to the browser's process,
// acted on as a browser does (Command-N, T, W, L, M, typing into the
// address field, Return).
#include "DesktopSim/BrowserModel.h"
#include "DesktopSim/DesktopModel.h"
#include "Platform/Desktop/KeyCodes.h"

namespace tarnhollow::desktopsim {

using nlohmann::json;

AutomationAnswer BrowserModel::postKey(Browser& browser, const json& request) {
    constexpr std::uint64_t command = 0x100000;
    constexpr std::uint64_t shift = 0x20000;
    if (!request.value("down", true)) return AutomationAnswer::ok(nullptr);
    auto key = request.at("keyCode").get<std::uint32_t>();
    auto flags = request.value("flags", std::uint64_t{0});
    std::string chars = request.value("chars", std::string());
    BrowserWindow* w = focusedWindow(browser);
    if (flags & command) {
        switch (key) {
            case 45:  // N
                requestNewWindow(browser, false);
                break;
            case 35:  // P: with shift, a private window
                if (flags & shift) requestNewWindow(browser, true);
                break;
            case 17:  // T
                if (w == nullptr) {
                    openWindow(browser, newTabAddress(browser), false);
                } else {
                    openTab(browser, *w, newTabAddress(browser), true);
                    w->addressFocused = true;
                    w->typed.clear();
                }
                break;
            case 13:  // W
                if (w != nullptr && !w->tabs.empty()) closeTab(browser, *w, w->current);
                break;
            case 37:  // L
                if (w != nullptr) {
                    w->addressFocused = !browser.knobs.pageTakesFocus;
                    w->addressSelected = w->addressFocused;  // the whole address, so typing replaces it
                    w->typed = w->tabs.empty() ? std::string() : w->tabs[w->current].url;
                }
                break;
            case 46:  // M
                if (w != nullptr) setMinimized(browser, *w, true);
                break;
            default: break;
        }
        return AutomationAnswer::ok(nullptr);
    }
    if (w == nullptr) return AutomationAnswer::ok(nullptr);
    if (key == desktop::keyCode::returnKey || key == desktop::keyCode::keypadEnter) {
        if (w->addressFocused && !w->tabs.empty()) {
            w->addressFocused = false;
            navigate(browser, w->tabs[w->current], w->typed);
            retitle(browser, *w);
        } else if (!w->addressFocused) {
            w->pageReturns += 1;  // the page has it: a form may have been sent
        }
    } else if (key == 51) {  // Delete
        if (w->addressFocused && w->addressSelected) {
            w->typed.clear();
            w->addressSelected = false;
        } else if (w->addressFocused && !w->typed.empty()) {
            // Drops the last character, whole UTF-8 sequences at a time.
            std::size_t end = w->typed.size() - 1;
            while (end > 0 && (static_cast<unsigned char>(w->typed[end]) & 0xC0) == 0x80) --end;
            w->typed.erase(end);
        }
    } else if (key == desktop::keyCode::escape) {
        w->addressFocused = false;
    } else if (w->addressFocused) {
        if (w->addressSelected && !chars.empty()) w->typed.clear();
        w->addressSelected = false;
        w->typed += chars;
    }
    return AutomationAnswer::ok(nullptr);
}

}  // namespace tarnhollow::desktopsim
