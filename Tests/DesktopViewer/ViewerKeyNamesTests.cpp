// The viewer's physical keys and the names the control tool reads agree: the
// key a person presses in the viewer and the one they name to `ctl key` are
// the same desktop key code, for every named key and every character key.

#include <cctype>
#include <string>

#include <gtest/gtest.h>

#include "DesktopViewer/ViewerMapping.h"
#include "Platform/Desktop/KeyNames.h"

namespace tarnhollow::desktopviewer {
namespace {

// The key SDL calls `sdlName`, as the viewer sends it.
std::optional<std::uint16_t> viewerCodeForSdlKey(const std::string& sdlName) {
    const SDL_Scancode scancode = SDL_GetScancodeFromName(sdlName.c_str());
    if (scancode == SDL_SCANCODE_UNKNOWN) return std::nullopt;
    return keyCodeFor(scancode);
}

TEST(ViewerKeyNames, EveryNamedKeyIsTheKeyTheViewerSendsForIt) {
    const std::pair<std::string_view, std::string> sdlNames[] = {
        {"return", "Return"},      {"tab", "Tab"},           {"space", "Space"},         {"delete", "Backspace"},
        {"escape", "Escape"},      {"keypad-enter", "Keypad Enter"}, {"help", "Insert"}, {"home", "Home"},
        {"page-up", "PageUp"},     {"forward-delete", "Delete"},     {"end", "End"},     {"page-down", "PageDown"},
        {"left", "Left"},          {"right", "Right"},       {"down", "Down"},           {"up", "Up"},
    };
    for (const auto& key : desktop::namedKeys()) {
        std::string sdlName;
        if (key.name.size() > 1 && key.name[0] == 'f' && std::isdigit(static_cast<unsigned char>(key.name[1]))) {
            sdlName = "F" + std::string(key.name.substr(1));
        } else {
            for (const auto& [name, sdl] : sdlNames) {
                if (name == key.name) sdlName = sdl;
            }
        }
        ASSERT_FALSE(sdlName.empty()) << key.name << " has no SDL key in this test";
        EXPECT_EQ(viewerCodeForSdlKey(sdlName), key.code) << key.name;
    }
}

TEST(ViewerKeyNames, EveryCharacterKeyIsTheKeyTheViewerSendsForIt) {
    // SDL names these keys by their unshifted character (letters in capitals).
    for (const char c : std::string("abcdefghijklmnopqrstuvwxyz0123456789-=[]\\;',./`")) {
        const auto named = desktop::parseKeyChord(std::string(1, c));
        ASSERT_TRUE(named.has_value()) << c;
        const std::string sdlName(1, c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
        EXPECT_EQ(viewerCodeForSdlKey(sdlName), named->keyCode) << c;
    }
}

}  // namespace
}  // namespace tarnhollow::desktopviewer
