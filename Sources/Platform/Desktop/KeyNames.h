// Keys and modifiers as a person writes them: "cmd+shift+e", "return",
// "escape", "f5", "?" — the one name↔code table the control tool reads a
// chord through and the viewer's key mapping is checked against. Names are
// case-insensitive; a chord is modifiers and one key joined by "+". Keys
// that type a character are named by that character (US layout); a shifted
// character ("?", "+") brings shift with it. A number is a key code as is.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarnhollow::platform::desktop {

struct NamedKey {
    std::string_view name;
    std::uint16_t code = 0;
};

// The keys that type no character (or one that is hard to write), each by
// its first name; aliases are read but not listed here.
std::span<const NamedKey> namedKeys();

struct KeyChord {
    std::uint16_t keyCode = 0;
    std::uint64_t modifiers = 0;  // modifierFlag bits
    bool operator==(const KeyChord&) const = default;
};

// One key: a name, a character, or a key code; with the modifiers it brings
// (shift for a shifted character).
std::optional<KeyChord> keyForName(std::string_view name);
// One modifier's flag: cmd/command/super, opt/option/alt, ctrl/control,
// shift, fn/function, caps/capslock.
std::optional<std::uint64_t> modifierForName(std::string_view name);
// Modifier names joined by "+" ("cmd+shift"), or a number of flags.
std::expected<std::uint64_t, std::string> parseModifiers(std::string_view text);
// Modifiers and one key joined by "+" ("cmd+shift+e", "ctrl+opt+cmd+shift+e",
// "return", "cmd++"); the error names the word that is no key or modifier.
std::expected<KeyChord, std::string> parseKeyChord(std::string_view text);

// How a person names a key code: its name, its unshifted character, or the
// number when it has neither.
std::string keyName(std::uint16_t code);

}  // namespace tarnhollow::platform::desktop
