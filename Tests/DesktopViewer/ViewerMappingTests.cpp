// The viewer's sums between its window and the desktop, and its key table.

#include <gtest/gtest.h>

#include "DesktopViewer/ViewerMapping.h"

namespace tarnhollow::desktopviewer {
namespace {

namespace flag = desktop::modifierFlag;

// Two displays side by side, the second left of the primary one.
const ScreenPicture twoDisplays{{-1280, 0, 2720, 900}, 2720, 900};

TEST(ViewerMapping, PictureIsFittedAndCentred) {
    struct Case {
        int width, height;
        Placement expected;
    };
    const Case cases[] = {
        {1360, 800, {0, 175, 1360, 450}},  // a taller window: bands above and below
        {2720, 450, {680, 0, 1360, 450}},  // a wider one: bands at the sides
        {5440, 1800, {0, 0, 5440, 1800}},  // enlarged to fill
        {0, 600, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fitPicture(twoDisplays, c.width, c.height), c.expected) << c.width << "×" << c.height;
    }
    EXPECT_EQ(fitPicture({}, 800, 600), Placement{});
}

TEST(ViewerMapping, WindowPointsBecomeDesktopPointsAcrossTheArrangement) {
    const Placement placement = fitPicture(twoDisplays, 1360, 800);  // half size, 175 px band on top
    struct Case {
        double x, y;
        std::optional<desktop::Point> expected;
    };
    const Case cases[] = {
        {0, 175, desktop::Point{-1280, 0}},     // the left display's corner
        {640, 175, desktop::Point{0, 0}},       // the primary display's corner
        {1000, 400, desktop::Point{720, 450}},  // inside the primary display
        {1359.5, 624.5, desktop::Point{1439, 899}},
        {100, 100, std::nullopt},  // in the band above the picture
        {100, 625, std::nullopt},  // just below it
    };
    for (const auto& c : cases) {
        EXPECT_EQ(desktopPoint(twoDisplays, placement, c.x, c.y), c.expected) << c.x << "," << c.y;
    }
}

TEST(ViewerMapping, InitialWindowShowsTheWholeDesktopWithinTheRoom) {
    EXPECT_EQ(initialWindowSize({0, 0, 800, 600}, 1600, 1000), std::pair(800, 600));  // never enlarged
    EXPECT_EQ(initialWindowSize({-1280, 0, 2720, 900}, 1360, 1000), std::pair(1360, 450));
    EXPECT_EQ(initialWindowSize({0, 0, 1920, 1080}, 960, 270), std::pair(480, 270));
}

TEST(ViewerMapping, LettersAndDigitsMapToTheirUSLayoutKeys) {
    for (int i = 0; i < 26; ++i) {
        auto code = keyCodeFor(SDL_Scancode(SDL_SCANCODE_A + i));
        ASSERT_TRUE(code.has_value()) << char('a' + i);
        EXPECT_EQ(desktop::charactersForKey(*code, false), std::string(1, char('a' + i)));
    }
    const std::string digits = "1234567890";
    for (int i = 0; i < 10; ++i) {
        auto code = keyCodeFor(SDL_Scancode(SDL_SCANCODE_1 + i));
        ASSERT_TRUE(code.has_value()) << digits[std::size_t(i)];
        EXPECT_EQ(desktop::charactersForKey(*code, false), std::string(1, digits[std::size_t(i)]));
    }
}

TEST(ViewerMapping, KeysWithoutTextHaveTheirCodes) {
    const std::pair<SDL_Scancode, std::optional<std::uint16_t>> cases[] = {
        {SDL_SCANCODE_RETURN, 36},
        {SDL_SCANCODE_ESCAPE, 53},
        {SDL_SCANCODE_BACKSPACE, 51},
        {SDL_SCANCODE_TAB, 48},
        {SDL_SCANCODE_LEFT, 123},
        {SDL_SCANCODE_UP, 126},
        {SDL_SCANCODE_F1, 122},
        {SDL_SCANCODE_DELETE, 117},
        {SDL_SCANCODE_KP_ENTER, 76},
        {SDL_SCANCODE_LGUI, 55},
        {SDL_SCANCODE_UNKNOWN, std::nullopt},
        {SDL_SCANCODE_APPLICATION, std::nullopt},
    };
    for (const auto& [scancode, expected] : cases) EXPECT_EQ(keyCodeFor(scancode), expected) << scancode;
    EXPECT_TRUE(isModifierKey(SDL_SCANCODE_RSHIFT));
    EXPECT_FALSE(isModifierKey(SDL_SCANCODE_A));
}

TEST(ViewerMapping, ModifiersBecomeTheDesktopsFlags) {
    EXPECT_EQ(modifierFlagsFor(KMOD_NONE), 0u);
    EXPECT_EQ(modifierFlagsFor(KMOD_LGUI | KMOD_RSHIFT), flag::command | flag::shift);
    EXPECT_EQ(modifierFlagsFor(KMOD_LCTRL | KMOD_RALT | KMOD_CAPS), flag::control | flag::option | flag::capsLock);
    EXPECT_EQ(modifierFlagsFor(KMOD_NUM), 0u);
}

// What a person types at the viewer is what the app's hot keys registered:
// Ctrl+Alt+Super+Shift+E is the emergency chord and Alt+Super+R the
// reservation chord, from either side's modifier keys, while plain letters
// are left to text input and modifier keys alone send nothing.
TEST(ViewerMapping, TypedChordsAreTheChordsTheHotKeysRegistered) {
    struct Case {
        SDL_Scancode scancode;
        SDL_Keycode symbol;
        std::uint16_t modifiers;
        std::optional<desktop::HotKeyChord> chord;  // none: no key event
    };
    const Case cases[] = {
        {SDL_SCANCODE_E, SDLK_e, KMOD_LCTRL | KMOD_LALT | KMOD_LGUI | KMOD_LSHIFT, desktop::HotKeyChord{14, 0x1B00}},
        {SDL_SCANCODE_E, SDLK_e, KMOD_RCTRL | KMOD_RALT | KMOD_RGUI | KMOD_RSHIFT | KMOD_CAPS,
         desktop::HotKeyChord{14, 0x1B00}},
        {SDL_SCANCODE_R, SDLK_r, KMOD_LALT | KMOD_LGUI, desktop::HotKeyChord{15, 0x0900}},
        {SDL_SCANCODE_E, SDLK_e, KMOD_LSHIFT, std::nullopt},  // types "E"
        {SDL_SCANCODE_LGUI, SDLK_LGUI, KMOD_LGUI | KMOD_LALT, std::nullopt},
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, desktop::HotKeyChord{53, 0}},
    };
    for (const auto& c : cases) {
        auto input = keyDownInput(c.scancode, c.symbol, c.modifiers);
        ASSERT_EQ(input.has_value(), c.chord.has_value()) << c.scancode;
        if (!input) continue;
        EXPECT_EQ(input->kind, desktop::SyntheticInput::Kind::key);
        EXPECT_EQ(desktop::hotKeyChordFor(input->keyCode, input->modifiers), *c.chord) << c.scancode;
    }
}

}  // namespace
}  // namespace tarnhollow::desktopviewer
