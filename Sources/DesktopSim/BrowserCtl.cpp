/*
 * Turns the words of a command line into JSON requests for a simulated browser and leaves sending
 * them to the caller. browserControl matches the first word against a table of verbs, and the
 * matching row's function reads the other words by position through small checking helpers. Word 0
 * is the verb, so arguments start at 1. A missing word or one that fails its check throws
 * std::invalid_argument, so a half-built request never reaches the caller.
 */
#include "DesktopSim/BrowserCtl.h"

#include <charconv>
#include <stdexcept>

#include "Platform/Desktop/KeyNames.h"
#include "Platform/Foundation/JSON.h"

namespace tarnhollow::desktopsim {

namespace desktop = platform::desktop;
using nlohmann::json;

namespace {

// The result refers into the caller's vector, so it lasts only as long as that vector stays
// unchanged. An empty word counts as present.
const std::string& word(const std::vector<std::string>& words, std::size_t index, const char* what) {
    if (index >= words.size()) throw std::invalid_argument(std::string("missing ") + what);
    return words[index];
}

// The whole word has to be a decimal number that fits 64 bits. A leading minus is accepted; "12x"
// parses 12 but stops before the end and is refused, as is a value out of range.
std::int64_t integer(const std::vector<std::string>& words, std::size_t index, const char* what) {
    const std::string& text = word(words, index, what);
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        throw std::invalid_argument(std::string("not a number for ") + what + ": " + text);
    }
    return value;
}

// Looks at every word instead of a fixed position, so --new-window and --private work in either
// order.
bool hasFlag(const std::vector<std::string>& words, const char* flag) {
    for (const auto& w : words) {
        if (w == flag) return true;
    }
    return false;
}

// Takes word 1 for the process id, which leaves a verb's own arguments starting at word 2.
json person(const char* what, const std::vector<std::string>& words) {
    return json{{"op", "browser"}, {"do", what}, {"pid", integer(words, 1, "process id")}};
}

// Checks only that the word parses; the shape of the value is not examined here.
json document(const std::vector<std::string>& words, std::size_t index, const char* what) {
    auto value = platform::foundation::json::parse(word(words, index, what));
    if (!value) throw std::invalid_argument(std::string(what) + " is not JSON");
    return std::move(*value);
}

// Builds the press and the release as two requests, in that order. BrowserModel::postKey acts on
// the press and merely acknowledges the release.
json keyPress(std::int64_t pid, std::int64_t keyCode, std::int64_t flags, const std::string& chars) {
    json down{{"op", "ax"}, {"pid", pid}, {"keyCode", keyCode}, {"flags", flags}, {"down", true}};
    if (!chars.empty()) down["chars"] = chars;
    // Copied after chars is set, so both halves carry the same text and differ only in "down".
    json up = down;
    up["down"] = false;
    return json::array({down, up});
}

BrowserControlRequest tabRequest(const char* what, const std::vector<std::string>& words) {
    json request = person(what, words);
    request["window"] = integer(words, 2, "window id");
    request["tab"] = integer(words, 3, "tab id");
    return {request, false};
}

BrowserControlRequest windowRequest(const char* what, const std::vector<std::string>& words) {
    json request = person(what, words);
    request["window"] = integer(words, 2, "window id");
    return {request, false};
}

// A key as a person names it ("cmd+l", "return") or a key code, with flags
// added as a number.
BrowserControlRequest keyRequest(const std::vector<std::string>& words) {
    auto pid = integer(words, 1, "process id");
    auto key = desktop::parseKeyChord(word(words, 2, "key"));
    if (!key) throw std::invalid_argument(key.error());
    // The bits are joined with OR, so a modifier given both in the chord and in the number counts
    // once: 8 | 8 stays 8, where a sum would give 16.
    auto flags = static_cast<std::int64_t>(key->modifiers) | (words.size() > 3 ? integer(words, 3, "flags") : 0);
    // No text goes along, because BrowserModel::key recognises shortcuts, Return, Delete and
    // Escape from the key code.
    return {json{{"requests", keyPress(pid, key->keyCode, flags, "")}}, false};
}

const std::vector<BrowserVerb>& verbTable() {
    // Built once, on the first call, and kept until the program ends, which is what keeps the span
    // from browserVerbs valid.
    static const std::vector<BrowserVerb> table{
        {"browser-open", "PID URL [--new-window] [--private]",
         [](const auto& words) {
             json request = person("open", words);
             request["url"] = word(words, 2, "address");
             request["newWindow"] = hasFlag(words, "--new-window");
             request["private"] = hasFlag(words, "--private");
             return BrowserControlRequest{request, true};
         }},
        {"browser-close-tab", "PID WINDOW TAB", [](const auto& words) { return tabRequest("closeTab", words); }},
        {"browser-select-tab", "PID WINDOW TAB", [](const auto& words) { return tabRequest("selectTab", words); }},
        {"browser-navigate", "PID WINDOW TAB URL",
         [](const auto& words) {
             auto control = tabRequest("navigate", words);
             control.request["url"] = word(words, 4, "address");
             return control;
         }},
        {"browser-minimize", "PID WINDOW [--restore]",
         [](const auto& words) {
             auto control = windowRequest("minimize", words);
             control.request["restore"] = hasFlag(words, "--restore");
             return control;
         }},
        {"browser-close-window", "PID WINDOW", [](const auto& words) { return windowRequest("closeWindow", words); }},
        {"browser-raise", "PID WINDOW", [](const auto& words) { return windowRequest("raise", words); }},
        {"browser-full-screen", "PID WINDOW on|off",
         [](const auto& words) {
             auto control = windowRequest("fullScreen", words);
             const std::string& state = word(words, 3, "on or off");
             // Only the exact lower-case words pass; without this check "On" would quietly become
             // false below.
             if (state != "on" && state != "off") throw std::invalid_argument("full screen is on or off");
             control.request["on"] = state == "on";
             return control;
         }},
        {"browser-state", "PID",
         [](const auto& words) {
             return BrowserControlRequest{json{{"op", "browserState"}, {"pid", integer(words, 1, "process id")}},
                                          true};
         }},
        {"browser-knobs", "PID JSON",
         [](const auto& words) {
             json request = person("knobs", words);
             request["knobs"] = document(words, 2, "knobs");
             return BrowserControlRequest{request, false};
         }},
        {"browser-hook", "PID AFTER-READS ACTION-JSON",
         [](const auto& words) {
             json request = person("hook", words);
             request["after"] = integer(words, 2, "number of reads");
             request["action"] = document(words, 3, "action");
             return BrowserControlRequest{request, false};
         }},
        {"browser-permissions", "JSON",
         [](const auto& words) {
             return BrowserControlRequest{
                 json{{"op", "browserPermissions"}, {"permissions", document(words, 1, "permissions")}}, false};
         }},
        {"browser-prompts", "",
         [](const auto&) {
             return BrowserControlRequest{json{{"op", "browserPrompts"}}, true};
         }},
        {"browser-key", "PID KEY [FLAGS]   (KEY as for key: cmd+l, return, or a key code)", keyRequest},
        {"browser-type", "PID TEXT",
         [](const auto& words) {
             auto pid = integer(words, 1, "process id");
             const std::string& text = word(words, 2, "text");
             // The whole text travels in one key press with key code 0 and no flags.
             // BrowserModel::key appends it to the address being typed, provided the address has
             // the focus and the first character is not a control character.
             return BrowserControlRequest{json{{"requests", keyPress(pid, 0, 0, text)}}, false};
         }},
        {"ax", "PID [ELEMENT]",
         [](const auto& words) {
             json request{{"op", "ax"}, {"pid", integer(words, 1, "process id")}, {"tree", true}};
             // Without an element word the tree is asked for from "app".
             request["element"] = words.size() > 2 ? words[2] : std::string("app");
             return BrowserControlRequest{request, true};
         }},
        {"ax-press", "PID ELEMENT",
         [](const auto& words) {
             return BrowserControlRequest{json{{"op", "ax"},
                                               {"pid", integer(words, 1, "process id")},
                                               {"element", word(words, 2, "element")},
                                               {"perform", "AXPress"}},
                                          false};
         }},
    };
    return table;
}

}  // namespace

std::span<const BrowserVerb> browserVerbs() { return verbTable(); }

// An empty list throws for the missing verb, while an unknown verb gives nullopt, so a caller can
// tell the two apart. Errors from a matched verb's arguments pass through as exceptions.
std::optional<BrowserControlRequest> browserControl(const std::vector<std::string>& words) {
    const std::string& verb = word(words, 0, "verb");
    for (const auto& entry : verbTable()) {
        if (verb == entry.name) return entry.request(words);
    }
    return std::nullopt;
}

}  // namespace tarnhollow::desktopsim
