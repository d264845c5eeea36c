/*
 * Translates between written key names and key codes in both directions. parseKeyChord splits the
 * text with chordWords, reads every word but the last through modifierForName and the last through
 * keyForName, then joins the flags; parseModifiers shares the splitting but takes no key.
 * keyForName tries a single character, then the name tables, then a number. keyName goes the other
 * way and reads only the first table, so aliases are accepted but never produced.
 */
#include "Platform/Desktop/KeyNames.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <vector>

#include "Platform/Desktop/KeyCodes.h"
#include "Platform/Desktop/ScreenTypes.h"

namespace tarnhollow::platform::desktop {

namespace {

// The size must match the entries: a spare slot would hold an empty name with code 0, and
// keyName(0) would answer that empty name.
constexpr std::array<NamedKey, 36> namedKeyTable{{
    {"return", keyCode::returnKey},
    {"tab", keyCode::tab},
    {"space", keyCode::space},
    {"delete", keyCode::deleteBackward},
    {"escape", keyCode::escape},
    {"keypad-enter", keyCode::keypadEnter},
    {"help", keyCode::help},
    {"home", keyCode::home},
    {"page-up", keyCode::pageUp},
    {"forward-delete", keyCode::deleteForward},
    {"end", keyCode::end},
    {"page-down", keyCode::pageDown},
    {"left", keyCode::leftArrow},
    {"right", keyCode::rightArrow},
    {"down", keyCode::downArrow},
    {"up", keyCode::upArrow},
    {"f1", keyCode::functionKeys[0]},
    {"f2", keyCode::functionKeys[1]},
    {"f3", keyCode::functionKeys[2]},
    {"f4", keyCode::functionKeys[3]},
    {"f5", keyCode::functionKeys[4]},
    {"f6", keyCode::functionKeys[5]},
    {"f7", keyCode::functionKeys[6]},
    {"f8", keyCode::functionKeys[7]},
    {"f9", keyCode::functionKeys[8]},
    {"f10", keyCode::functionKeys[9]},
    {"f11", keyCode::functionKeys[10]},
    {"f12", keyCode::functionKeys[11]},
    {"f13", keyCode::functionKeys[12]},
    {"f14", keyCode::functionKeys[13]},
    {"f15", keyCode::functionKeys[14]},
    {"f16", keyCode::functionKeys[15]},
    {"f17", keyCode::functionKeys[16]},
    {"f18", keyCode::functionKeys[17]},
    {"f19", keyCode::functionKeys[18]},
    {"f20", keyCode::functionKeys[19]},
}};

// Other names people write for the same keys.
constexpr std::array<NamedKey, 12> keyAliases{{
    {"enter", keyCode::returnKey},
    {"esc", keyCode::escape},
    {"backspace", keyCode::deleteBackward},
    {"insert", keyCode::help},
    {"pageup", keyCode::pageUp},
    {"pagedown", keyCode::pageDown},
    {"del", keyCode::deleteForward},
    {"left-arrow", keyCode::leftArrow},
    {"right-arrow", keyCode::rightArrow},
    {"down-arrow", keyCode::downArrow},
    {"up-arrow", keyCode::upArrow},
    {"minus", 27},
}};

struct ModifierName {
    std::string_view name;
    std::uint64_t flag = 0;
};

// A spare slot here would let an empty word pass as a modifier with no flags, so that "cmd+" would
// parse in parseModifiers.
constexpr std::array<ModifierName, 14> modifierNames{{
    {"cmd", modifierFlag::command},
    {"command", modifierFlag::command},
    {"super", modifierFlag::command},
    {"opt", modifierFlag::option},
    {"option", modifierFlag::option},
    {"alt", modifierFlag::option},
    {"ctrl", modifierFlag::control},
    {"control", modifierFlag::control},
    {"shift", modifierFlag::shift},
    {"fn", modifierFlag::function},
    {"function", modifierFlag::function},
    {"caps", modifierFlag::capsLock},
    {"capslock", modifierFlag::capsLock},
    {"caps-lock", modifierFlag::capsLock},
}};

std::string lowered(std::string_view text) {
    std::string result(text);
    std::ranges::transform(result, result.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return result;
}

// Reads the whole text as a decimal or 0x number: "0x24" gives 36, while "12ab", "0x" alone and a
// value too large for Number give nothing.
template <typename Number>
std::optional<Number> readNumber(std::string_view text) {
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    Number value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Expects a lower-case name, since the comparison is exact.
std::optional<std::uint16_t> codeNamed(std::string_view name) {
    for (const auto& table : {std::span<const NamedKey>(namedKeyTable), std::span<const NamedKey>(keyAliases)}) {
        for (const auto& key : table) {
            if (key.name == name) return key.code;
        }
    }
    return std::nullopt;
}

// "+" joins a chord's words; a chord ending in "++" (or "+" alone) ends in
// the "+" key. A trailing single "+" leaves an empty last word: no key.
std::vector<std::string_view> chordWords(std::string_view text) {
    // The words are views into the caller's text, which must outlive them. "cmd++" loses its "++",
    // leaves "cmd" and then gains "+" as its last word.
    if (text == "+") return {"+"};
    const bool endsInPlusKey = text.ends_with("++");
    if (endsInPlusKey) text.remove_suffix(2);
    std::vector<std::string_view> words;
    while (!text.empty()) {
        const auto end = text.find('+');
        words.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
        // "cmd+" ends here as "cmd" and an empty word, which parseKeyChord reports as a missing
        // key and parseModifiers as an unknown modifier.
        if (text.empty()) words.emplace_back();
    }
    if (endsInPlusKey) words.emplace_back("+");
    return words;
}

}  // namespace

std::span<const NamedKey> namedKeys() { return namedKeyTable; }

std::optional<KeyChord> keyForName(std::string_view name) {
    if (name.size() == 1) {
        const char c = name[0];
        // Letters are lowered first, so "E" names the same key as "e" and brings no shift; other
        // characters keep the shift their key needs, as "?" does.
        auto key = keyForCharacter(std::isalpha(static_cast<unsigned char>(c))
                                       ? char(std::tolower(static_cast<unsigned char>(c)))
                                       : c);
        if (!key) return std::nullopt;
        return KeyChord{key->first, key->second ? modifierFlag::shift : 0};
    }
    const std::string word = lowered(name);
    // Handled apart from the tables because a NamedKey has no place for the shift flag.
    if (word == "plus") return KeyChord{24, modifierFlag::shift};
    if (auto code = codeNamed(word)) return KeyChord{*code, 0};
    // A key code: two digits or more (a lone digit is that digit's key), or hex.
    if (auto code = readNumber<std::uint16_t>(word); code && *code < 128) return KeyChord{*code, 0};
    // Numbers from 128 up end here along with unknown words: "127" is taken as a code, "128" is
    // not.
    return std::nullopt;
}

std::optional<std::uint64_t> modifierForName(std::string_view name) {
    const std::string word = lowered(name);
    for (const auto& modifier : modifierNames) {
        if (modifier.name == word) return modifier.flag;
    }
    return std::nullopt;
}

std::expected<std::uint64_t, std::string> parseModifiers(std::string_view text) {
    // A leading digit commits the whole text to being a number, so digits and names cannot be
    // mixed: "256+cmd" is an error.
    if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0]))) {
        if (auto flags = readNumber<std::uint64_t>(text)) return *flags;
        return std::unexpected("not a number of modifier flags: " + std::string(text));
    }
    std::uint64_t flags = 0;
    for (auto word : chordWords(text)) {
        auto flag = modifierForName(word);
        if (!flag) return std::unexpected("unknown modifier \"" + std::string(word) + "\"");
        flags |= *flag;
    }
    // Empty text has no words and so gives zero flags, not an error.
    return flags;
}

std::expected<KeyChord, std::string> parseKeyChord(std::string_view text) {
    const auto words = chordWords(text);
    if (words.empty() || words.back().empty()) return std::unexpected("no key in \"" + std::string(text) + "\"");
    std::uint64_t flags = 0;
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        auto flag = modifierForName(words[i]);
        if (!flag) return std::unexpected("unknown modifier \"" + std::string(words[i]) + "\"");
        flags |= *flag;
    }
    auto key = keyForName(words.back());
    if (!key) return std::unexpected("unknown key \"" + std::string(words.back()) + "\"");
    // Or-ing keeps the shift the key itself brought: "cmd+?" ends with both command and shift.
    key->modifiers |= flags;
    return *key;
}

std::string keyName(std::uint16_t code) {
    for (const auto& key : namedKeyTable) {
        if (key.code == code) return std::string(key.name);
    }
    const std::string typed = charactersForKey(code, false);
    // Only a single visible character serves as a name; blanks, control characters and multi-byte
    // text fall through to the number.
    if (typed.size() == 1 && std::isgraph(static_cast<unsigned char>(typed[0]))) return typed;
    return std::to_string(code);
}

}  // namespace tarnhollow::platform::desktop
