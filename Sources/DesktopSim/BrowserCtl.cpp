#include "DesktopSim/BrowserCtl.h"

#include <charconv>
#include <stdexcept>

#include "Platform/Foundation/JSON.h"

namespace tarnhollow::desktopsim {

using nlohmann::json;

namespace {

const std::string& word(const std::vector<std::string>& words, std::size_t index, const char* what) {
    if (index >= words.size()) throw std::invalid_argument(std::string("missing ") + what);
    return words[index];
}

std::int64_t integer(const std::vector<std::string>& words, std::size_t index, const char* what) {
    const std::string& text = word(words, index, what);
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        throw std::invalid_argument(std::string("not a number for ") + what + ": " + text);
    }
    return value;
}

bool hasFlag(const std::vector<std::string>& words, const char* flag) {
    for (const auto& w : words) {
        if (w == flag) return true;
    }
    return false;
}

json person(const char* what, const std::vector<std::string>& words) {
    return json{{"op", "browser"}, {"do", what}, {"pid", integer(words, 1, "process id")}};
}

json document(const std::vector<std::string>& words, std::size_t index, const char* what) {
    auto value = platform::foundation::json::parse(word(words, index, what));
    if (!value) throw std::invalid_argument(std::string(what) + " is not JSON");
    return std::move(*value);
}

json keyPress(std::int64_t pid, std::int64_t keyCode, std::int64_t flags, const std::string& chars) {
    json down{{"op", "ax"}, {"pid", pid}, {"keyCode", keyCode}, {"flags", flags}, {"down", true}};
    if (!chars.empty()) down["chars"] = chars;
    json up = down;
    up["down"] = false;
    return json::array({down, up});
}

}  // namespace

const char* browserControlUsage() {
    return "  browser-open PID URL [--new-window] [--private]\n"
           "  browser-close-tab PID WINDOW TAB | browser-select-tab PID WINDOW TAB\n"
           "  browser-navigate PID WINDOW TAB URL\n"
           "  browser-minimize PID WINDOW [--restore] | browser-close-window PID WINDOW | browser-raise PID WINDOW\n"
           "  browser-full-screen PID WINDOW on|off\n"
           "  browser-state PID | browser-knobs PID JSON | browser-hook PID AFTER-READS ACTION-JSON\n"
           "  browser-permissions JSON | browser-prompts\n"
           "  browser-key PID KEYCODE [FLAGS] | browser-type PID TEXT\n"
           "  ax PID [ELEMENT] | ax-press PID ELEMENT\n";
}

std::optional<BrowserControlRequest> browserControl(const std::vector<std::string>& words) {
    const std::string& verb = word(words, 0, "verb");
    if (verb == "browser-open") {
        json request = person("open", words);
        request["url"] = word(words, 2, "address");
        request["newWindow"] = hasFlag(words, "--new-window");
        request["private"] = hasFlag(words, "--private");
        return BrowserControlRequest{request, true};
    }
    if (verb == "browser-close-tab" || verb == "browser-select-tab") {
        json request = person(verb == "browser-close-tab" ? "closeTab" : "selectTab", words);
        request["window"] = integer(words, 2, "window id");
        request["tab"] = integer(words, 3, "tab id");
        return BrowserControlRequest{request, false};
    }
    if (verb == "browser-navigate") {
        json request = person("navigate", words);
        request["window"] = integer(words, 2, "window id");
        request["tab"] = integer(words, 3, "tab id");
        request["url"] = word(words, 4, "address");
        return BrowserControlRequest{request, false};
    }
    if (verb == "browser-minimize" || verb == "browser-close-window" || verb == "browser-raise") {
        const char* what = verb == "browser-minimize" ? "minimize" : verb == "browser-raise" ? "raise" : "closeWindow";
        json request = person(what, words);
        request["window"] = integer(words, 2, "window id");
        if (verb == "browser-minimize") request["restore"] = hasFlag(words, "--restore");
        return BrowserControlRequest{request, false};
    }
    if (verb == "browser-full-screen") {
        json request = person("fullScreen", words);
        request["window"] = integer(words, 2, "window id");
        const std::string& state = word(words, 3, "on or off");
        if (state != "on" && state != "off") throw std::invalid_argument("full screen is on or off");
        request["on"] = state == "on";
        return BrowserControlRequest{request, false};
    }
    if (verb == "browser-state") {
        return BrowserControlRequest{json{{"op", "browserState"}, {"pid", integer(words, 1, "process id")}}, true};
    }
    if (verb == "browser-knobs") {
        json request = person("knobs", words);
        request["knobs"] = document(words, 2, "knobs");
        return BrowserControlRequest{request, false};
    }
    if (verb == "browser-hook") {
        json request = person("hook", words);
        request["after"] = integer(words, 2, "number of reads");
        request["action"] = document(words, 3, "action");
        return BrowserControlRequest{request, false};
    }
    if (verb == "browser-permissions") {
        return BrowserControlRequest{
            json{{"op", "browserPermissions"}, {"permissions", document(words, 1, "permissions")}}, false};
    }
    if (verb == "browser-prompts") return BrowserControlRequest{json{{"op", "browserPrompts"}}, true};
    if (verb == "browser-key") {
        auto pid = integer(words, 1, "process id");
        auto flags = words.size() > 3 ? integer(words, 3, "flags") : 0;
        return BrowserControlRequest{json{{"requests", keyPress(pid, integer(words, 2, "key code"), flags, "")}},
                                     false};
    }
    if (verb == "browser-type") {
        auto pid = integer(words, 1, "process id");
        const std::string& text = word(words, 2, "text");
        return BrowserControlRequest{json{{"requests", keyPress(pid, 0, 0, text)}}, false};
    }
    if (verb == "ax") {
        json request{{"op", "ax"}, {"pid", integer(words, 1, "process id")}, {"tree", true}};
        request["element"] = words.size() > 2 ? words[2] : std::string("app");
        return BrowserControlRequest{request, true};
    }
    if (verb == "ax-press") {
        return BrowserControlRequest{json{{"op", "ax"},
                                          {"pid", integer(words, 1, "process id")},
                                          {"element", word(words, 2, "element")},
                                          {"perform", "AXPress"}},
                                     false};
    }
    return std::nullopt;
}

}  // namespace tarnhollow::desktopsim
