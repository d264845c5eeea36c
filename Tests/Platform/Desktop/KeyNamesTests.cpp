// Keys and chords as a person writes them, read into the desktop's key codes
// and modifier flags, and key codes named back.

#include <gtest/gtest.h>

#include "Platform/Desktop/KeyCodes.h"
#include "Platform/Desktop/KeyNames.h"
#include "Platform/Desktop/ScreenTypes.h"

namespace tarnhollow::platform::desktop {
namespace {

namespace flag = modifierFlag;

TEST(KeyNames, ChordsAreReadAsAPersonWritesThem) {
    struct Case {
        const char* text;
        std::expected<KeyChord, std::string> read;
    };
    const auto refused = [](const char* message) { return std::unexpected(std::string(message)); };
    const Case cases[] = {
        {"cmd+shift+e", KeyChord{14, flag::command | flag::shift}},
        {"ctrl+opt+cmd+shift+e", KeyChord{14, flag::control | flag::option | flag::command | flag::shift}},
        {"Control+Alt+Super+Shift+E", KeyChord{14, flag::control | flag::option | flag::command | flag::shift}},
        {"option+command+r", KeyChord{15, flag::option | flag::command}},
        {"return", KeyChord{keyCode::returnKey, 0}},
        {"Enter", KeyChord{keyCode::returnKey, 0}},
        {"escape", KeyChord{keyCode::escape, 0}},
        {"esc", KeyChord{keyCode::escape, 0}},
        {"f", KeyChord{3, 0}},
        {"F", KeyChord{3, 0}},  // a letter's case is no shift
        {"f5", KeyChord{96, 0}},
        {"fn+f12", KeyChord{111, flag::function}},
        {"shift+tab", KeyChord{keyCode::tab, flag::shift}},
        {"space", KeyChord{keyCode::space, 0}},
        {"backspace", KeyChord{keyCode::deleteBackward, 0}},
        {"page-down", KeyChord{keyCode::pageDown, 0}},
        {"left", KeyChord{keyCode::leftArrow, 0}},
        {"cmd+1", KeyChord{18, flag::command}},  // a lone digit is its key
        {"?", KeyChord{44, flag::shift}},       // a shifted character brings shift
        {"cmd++", KeyChord{24, flag::command | flag::shift}},
        {"+", KeyChord{24, flag::shift}},
        {"plus", KeyChord{24, flag::shift}},
        {"cmd+,", KeyChord{43, flag::command}},
        {"36", KeyChord{36, 0}},  // key codes are still taken
        {"05", KeyChord{5, 0}},
        {"0x35", KeyChord{53, 0}},
        {"cmd+53", KeyChord{53, flag::command}},
        {"cmd+", refused("no key in \"cmd+\"")},
        {"", refused("no key in \"\"")},
        {"cmd+shift", refused("unknown key \"shift\"")},
        {"hyper+e", refused("unknown modifier \"hyper\"")},
        {"cmd+returnn", refused("unknown key \"returnn\"")},
        {"200", refused("unknown key \"200\"")},
    };
    for (const auto& c : cases) EXPECT_EQ(parseKeyChord(c.text), c.read) << c.text;
}

TEST(KeyNames, ModifiersAreNamesJoinedByPlusOrANumberOfFlags) {
    struct Case {
        const char* text;
        std::expected<std::uint64_t, std::string> read;
    };
    const Case cases[] = {
        {"command+shift", flag::command | flag::shift},
        {"CMD+Opt+Ctrl", flag::command | flag::option | flag::control},
        {"fn", flag::function},
        {"capslock", flag::capsLock},
        {"1179648", flag::command | flag::shift},
        {"0x100000", flag::command},
        {"cmd+meta", std::unexpected(std::string("unknown modifier \"meta\""))},
        {"12x", std::unexpected(std::string("not a number of modifier flags: 12x"))},
    };
    for (const auto& c : cases) EXPECT_EQ(parseModifiers(c.text), c.read) << c.text;
}

TEST(KeyNames, EveryCodeIsNamedSoThatItsNameReadsBackToIt) {
    for (std::uint16_t code = 0; code < 128; ++code) {
        const std::string name = keyName(code);
        const auto read = parseKeyChord(name);
        ASSERT_TRUE(read.has_value()) << code << " named " << name << ": " << read.error();
        EXPECT_EQ(read->keyCode, code) << name;
        EXPECT_EQ(read->modifiers, 0u) << name;
    }
    EXPECT_EQ(keyName(keyCode::returnKey), "return");
    EXPECT_EQ(keyName(14), "e");
    EXPECT_EQ(keyName(keyCode::functionKeys[19]), "f20");
}

}  // namespace
}  // namespace tarnhollow::platform::desktop
