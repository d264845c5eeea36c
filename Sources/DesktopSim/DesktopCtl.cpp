/*
 * Turns one command line into JSON requests to a simulated desktop listening on a socket, and
 * prints the answers. runControl settles which socket to use and looks the first word up in a
 * static table, where an entry either builds one request and judges its answer or runs an exchange
 * of its own; words the table doesn't hold go on to the browser verbs. Both routes send through
 * ask, which opens a fresh connection per request, so nothing carries over between requests on
 * this side. The exit codes are shared: 0 for done, 1 when the desktop can't be reached, refuses
 * or answers unreadably, and 2 for a bad command line.
 */
#include "DesktopSim/DesktopCtl.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>

#include <sys/socket.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include "DesktopSim/BrowserCtl.h"
#include "DesktopSim/ProcessIdentity.h"
#include "Platform/Desktop/Desktop.h"
#include "Platform/Desktop/KeyNames.h"
#include "Platform/Desktop/Protocol.h"
#include "Platform/Desktop/Sockets.h"
#include "Platform/Foundation/JSON.h"

namespace tarnhollow::desktopsim {

namespace desktop = platform::desktop;
namespace protocol = platform::desktop::protocol;
using nlohmann::json;

namespace {

// Thrown when the words of a command are missing or malformed. It isn't derived from
// std::exception, so a handler for that type would miss it; runControl and runSetting catch it by
// name and turn it into exit code 2.
struct UsageError {
    std::string message;
};

// One request, one answer, on a connection of its own.
std::expected<json, std::string> ask(const std::string& path, json request) {
    // An empty path means neither the option nor the environment gave a socket, so the message
    // names both ways to set one.
    if (path.empty()) {
        return std::unexpected(std::string("no socket: pass --socket PATH or set ") + desktop::desktopSocketVariable);
    }
    // From a successful connect on, the descriptor belongs to this function and has no guard
    // object: the failed send, the finished answer and the lost connection each close it by hand,
    // and a new return has to do the same.
    auto connected = desktop::connectToDesktop(path);
    if (!connected) return std::unexpected(connected.error());
    const int fd = *connected;
    // A connection carries a single request, so a fixed id can't clash with another. The request
    // was taken by value, which keeps this out of the caller's copy.
    request["id"] = 1;
    if (!desktop::sendAll(fd, platform::foundation::json::dump(request) + "\n")) {
        ::close(fd);
        return std::unexpected(std::string("couldn't send the request"));
    }
    // Holds what has arrived so far, because one recv may bring just part of an answer: 150000
    // bytes need at least three reads of up to 65536.
    std::string buffer;
    char chunk[65536];
    for (;;) {
        // The newline ends the answer. On the first pass the buffer is empty, so the search fails
        // and the loop goes on to read.
        auto end = buffer.find('\n');
        if (end != std::string::npos) {
            ::close(fd);
            // The view leaves out the newline and whatever follows it, and points into the buffer,
            // which outlives the parse.
            auto parsed = platform::foundation::json::parse(std::string_view(buffer).substr(0, end));
            if (!parsed || !parsed->is_object()) {
                return std::unexpected(std::string("unreadable answer"));
            }
            json& answer = *parsed;
            // An answer without "ok" counts as a refusal, and one without "error" still yields a
            // message.
            if (!answer.value("ok", false)) {
                return std::unexpected(answer.value("error", std::string("refused")));
            }
            // Indexing a mutable object adds a null for a missing key, so an answer without
            // "result" comes back as null. The printers differ on that: printNothing takes null as
            // success, printValue as a refusal.
            return answer["result"];
        }
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        // A signal can interrupt recv before data arrives; that is no failure, so the read is
        // tried again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the other end closed and a negative count is an error. Both end the exchange,
        // and a partial answer in the buffer is dropped.
        if (n <= 0) {
            ::close(fd);
            return std::unexpected(std::string("the simulated desktop closed the connection"));
        }
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

// Reads the whole of a word as a number or throws UsageError; trailing characters such as the "x"
// in "12x" are refused, not skipped. Floating types go through strtod, integers through
// from_chars, which also refuses values too large for the type: 4294967296 fails for a 32-bit
// unsigned number.
template <typename Number>
Number number(const std::string& text) {
    Number value{};
    if constexpr (std::is_floating_point_v<Number>) {
        char* end = nullptr;
        double parsed = std::strtod(text.c_str(), &end);
        // On an empty string strtod stops at the start, which is also the end, so the end test
        // alone would let it pass as zero.
        if (text.empty() || end != text.c_str() + text.size()) {
            throw UsageError{"not a number: " + text};
        }
        return static_cast<Number>(parsed);
    } else {
        int base = 10;
        std::string_view digits = text;
        // from_chars doesn't accept a base prefix, so it is cut off first and chooses the base:
        // "0x1F" becomes "1F" in base 16, giving 31.
        if (digits.starts_with("0x") || digits.starts_with("0X")) {
            base = 16;
            digits.remove_prefix(2);
        }
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
        // The emptiness test covers a bare "0x", which has nothing left after the prefix is
        // removed.
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
            throw UsageError{"not a number: " + text};
        }
        return value;
    }
}

// Bounds-checked access to the words, where index 0 is the verb itself, so a verb's first argument
// is at 1. The result refers into the caller's vector and lives no longer than that.
const std::string& argument(const std::vector<std::string>& words, std::size_t index, const char* what) {
    if (index >= words.size()) {
        throw UsageError{std::string("missing ") + what};
    }
    return words[index];
}

// Takes four words starting at the given index. Braced initialisation evaluates left to right, so
// the first missing word is the one reported: "add-display 0 0 800" says "missing height".
desktop::Rect rect(const std::vector<std::string>& words, std::size_t from) {
    return desktop::Rect{number<double>(argument(words, from, "x")), number<double>(argument(words, from + 1, "y")),
                         number<double>(argument(words, from + 2, "width")),
                         number<double>(argument(words, from + 3, "height"))};
}

// Both numbers go through the integer reader, so a key code may be written 14 or 0x0E. The chord
// becomes JSON in the conversion to the return type.
json chord(const std::vector<std::string>& words, std::size_t from) {
    return desktop::HotKeyChord{number<std::uint32_t>(argument(words, from, "key code")),
                                number<std::uint32_t>(argument(words, from + 1, "modifiers"))};
}

// What a verb asks, and how its answer is printed.
struct Verb {
    // Builds the request from all the words, verb included, and throws UsageError on bad ones. It
    // runs before anything is sent.
    std::function<json(const std::vector<std::string>&)> request;
    std::function<bool(const json&, std::ostream&)> print;  // false: refused
    // Printed after the verb's name when print returns false; verbs with a more telling reason
    // replace it.
    const char* refusal = "refused";
    // A verb that asks more than once runs itself instead.
    std::function<int(const std::string& socket, const std::vector<std::string>&, std::ostream&, std::ostream&)> run;
};

// A verb as the help lists it and the dispatcher finds it.
struct NamedVerb {
    const char* name;
    // Shown in the help after the name. Text that starts with a space is a remark rather than
    // arguments and brings its own spacing, which controlHelp relies on.
    const char* arguments;
    Verb verb;
};

// For verbs with nothing to show: just an explicit false is a refusal. Null, objects and other
// values count as done.
bool printNothing(const json& result, std::ostream&) { return !result.is_boolean() || result.get<bool>(); }

bool printPretty(const json& result, std::ostream& out) {
    out << result.dump(2) << '\n';
    return true;
}

// The running apps, each with its bundle's short version when its bundle
// folder has an information file that tells one (as the platform reads it
// from the bundle, never from what the process says).
bool printApps(const json& result, std::ostream& out) {
    // The answer is const, so the versions are added to a copy.
    json apps = result;
    if (apps.is_array()) {
        for (auto& app : apps) {
            if (!app.is_object() || !app.contains("bundlePath") || !app["bundlePath"].is_string()) continue;
            // Any app may name any folder: a pipe or a device in its place
            // is refused before it is read.
            const auto info = bundleInformation(app["bundlePath"].get<std::string>());
            if (!info) continue;
            if (auto version = info->find("CFBundleShortVersionString"); version != info->end() && version->is_string()) {
                app["version"] = *version;
            }
        }
    }
    return printPretty(apps, out);
}

bool printWindows(const json& result, std::ostream& out) {
    // Decoding and encoding again prints the windows in the form of this program's own window type
    // instead of echoing the answer as it came.
    return printPretty(json(protocol::decodeWindows(result)), out);
}

bool printPid(const json& result, std::ostream& out) {
    // An answer that carries no process id is treated as a refusal, not as an unreadable answer.
    if (!result.is_object() || !result.contains("pid")) {
        return false;
    }
    out << platform::foundation::json::wholeNumberAt<desktop::Pid>(result, "pid") << '\n';
    return true;
}

bool printValue(const json& result, std::ostream& out) {
    if (result.is_null()) {
        return false;
    }
    // Strings are written bare, since dump would put quotes and escapes around them. Zero and
    // false are printed and count as success; null is the one value refused above.
    out << (result.is_string() ? result.get<std::string>() : result.dump()) << '\n';
    return true;
}

json inputRequest(desktop::SyntheticInput input) { return json{{"op", "input"}, {"input", input}}; }

desktop::Point point(const std::vector<std::string>& words, std::size_t from) {
    return {number<double>(argument(words, from, "x")), number<double>(argument(words, from + 1, "y"))};
}

desktop::ScrollPhase phase(const std::string& text) {
    auto value = desktop::scrollPhaseFromText(text);
    if (!value) throw UsageError{"a phase is began, changed, ended, cancelled or mayBegin: " + text};
    return *value;
}

// Modifier names joined by "+" (cmd+shift), or a number of flags.
std::uint64_t modifiers(const std::string& text) {
    auto flags = desktop::parseModifiers(text);
    if (!flags) throw UsageError{flags.error()};
    return *flags;
}

// Changes one field in place and leaves the others alone. It returns true or throws UsageError, so
// the outcome to watch for is the exception, not the return value.
bool setting(desktop::DesktopSettings& settings, const std::string& name, const std::string& value) {
    auto flag = [&](bool& field) {
        // Checked before the assignment, so a bad value leaves the field as it was.
        if (value != "on" && value != "off") throw UsageError{name + " takes on or off"};
        field = value == "on";
        return true;
    };
    if (name == "appearance") {
        auto appearance = desktop::appearanceFromText(value);
        if (!appearance) throw UsageError{"appearance takes light or dark"};
        settings.appearance = *appearance;
        return true;
    }
    if (name == "reduce-motion") return flag(settings.reduceMotion);
    if (name == "reduce-transparency") return flag(settings.reduceTransparency);
    if (name == "increase-contrast") return flag(settings.increaseContrast);
    throw UsageError{"unknown setting " + name +
                     " (appearance, reduce-motion, reduce-transparency, increase-contrast)"};
}

// Shared by the verbs whose sole argument is a process id in word 1; they differ in the operation
// name.
json pidRequest(const char* op, const std::vector<std::string>& words) {
    return {{"op", op}, {"pid", number<desktop::Pid>(argument(words, 1, "process id"))}};
}

// set NAME VALUE: the desktop's settings are read, one is changed, and the
// others go back as they were.
int runSetting(const std::string& socket, const std::vector<std::string>& words, std::ostream&, std::ostream& err) {
    // The change request carries the complete settings, so the current ones have to be fetched
    // first; sending a freshly made object would overwrite the other settings with its defaults.
    auto current = ask(socket, json{{"op", "settings"}});
    if (!current) {
        err << "set: " << current.error() << '\n';
        return 1;
    }
    desktop::DesktopSettings settings;
    try {
        settings = current->get<desktop::DesktopSettings>();
        // The name and value are examined after the first exchange, so bad usage here has already
        // cost a read but changes nothing on the desktop.
        setting(settings, argument(words, 1, "setting name"), argument(words, 2, "value"));
    } catch (const UsageError& error) {
        err << "set: " << error.message << '\n';
        return 2;
    } catch (const json::exception& error) {
        err << "set: unreadable answer: " << error.what() << '\n';
        return 1;
    }
    // Goes out on a second connection, and just once the new value has been accepted.
    if (auto changed = ask(socket, json{{"op", "changeSettings"}, {"settings", settings}}); !changed) {
        err << "set: " << changed.error() << '\n';
        return 1;
    }
    return 0;
}

// The installed apps, asked for page by page (Protocol.h) and printed as one list.
int runInstalled(const std::string& socket, const std::vector<std::string>&, std::ostream& out, std::ostream& err) {
    json apps = json::array();
    // Null serves as the end mark: the loop starts at index 0, takes each page's "next" as the
    // following start and stops when that is null or absent.
    for (json from = 0; !from.is_null();) {
        auto page = ask(socket, json{{"op", "installedAppsPage"}, {"from", from}});
        if (!page) {
            err << "installed: " << page.error() << '\n';
            return 1;
        }
        // Each page but the last moves on, so the pages end.
        const bool readable =
            page->is_object() && (*page)["apps"].is_array() &&
            ((*page)["next"].is_null() || ((*page)["next"].is_number_unsigned() && !(*page)["apps"].empty() &&
                                           (*page)["next"].get<std::uint64_t>() > from.get<std::uint64_t>()));
        // A next index has to be greater than the current one and come with at least one app. From
        // 0, a next of 50 is accepted; a second page that again says 50 is refused, as it would
        // loop for ever.
        if (!readable) {
            err << "installed: unreadable answer\n";
            return 1;
        }
        // Pages are gathered first and printed at the end, so a failure halfway leaves no partial
        // list on the output.
        for (auto& app : (*page)["apps"]) apps.push_back(std::move(app));
        from = (*page)["next"];
    }
    return printPretty(apps, out) ? 0 : 1;
}

// The table is built on the first call and the same vector is returned from then on. runControl
// depends on that, since it compares an iterator from one call with the end from another.
const std::vector<NamedVerb>& verbs() {
    static const std::vector<NamedVerb> table{
        {"launch", "BUNDLE-ID [ARG…]   (prints the process id)",
         {[](const auto& w) {
              // Words from index 2 on are passed to the app. With "launch" alone there is one
              // word, and the minimum keeps the start from going past the end; the missing
              // identifier is then reported by argument.
              std::vector<std::string> extra(w.begin() + std::min<std::ptrdiff_t>(2, std::ssize(w)), w.end());
              return json{{"op", "launch"},
                          {"bundleID", argument(w, 1, "bundle identifier")},
                          {"options", desktop::OpenOptions{true, extra}}};
          },
          printPid}},
        // Stands in for the system's `open`: opens the app at a bundle path,
        // launching it or bringing it forward.
        {"open", "BUNDLE-PATH   (launches the app or brings it forward)",
         {[](const auto& w) {
              return json{{"op", "openApplication"},
                          {"bundlePath", argument(w, 1, "bundle path")},
                          {"options", desktop::OpenOptions{true, {}}}};
          },
          printPid}},
        {"quit", "PID", {[](const auto& w) { return pidRequest("terminate", w); }, printNothing}},
        // Ends the desktop's session: its apps quit in order, then it stops.
        {"end", "", {[](const auto&) { return json{{"op", "endSession"}}; }, printNothing}},
        {"kill", "PID", {[](const auto& w) { return pidRequest("forceTerminate", w); }, printNothing}},
        {"hide", "PID", {[](const auto& w) { return pidRequest("hide", w); }, printNothing}},
        {"unhide", "PID", {[](const auto& w) { return pidRequest("unhide", w); }, printNothing}},
        {"activate", "PID", {[](const auto& w) { return pidRequest("activate", w); }, printNothing}},
        {"apps", "   (each with its bundle's version, when the bundle tells one, and the icon it shows)",
         {[](const auto&) {
              return json{{"op", "runningApps"}, {"icons", true}};
          },
          printApps}},
        {"installed", "", Verb{.run = runInstalled}},
        // Installs an app the desktop can then launch, with one window.
        {"install", "BUNDLE-ID NAME BUNDLE-PATH",
         {[](const auto& w) {
              desktop::InstalledApp app;
              app.bundleID = argument(w, 1, "bundle identifier");
              app.name = argument(w, 2, "name");
              app.bundlePath = argument(w, 3, "bundle path");
              app.windows = {desktop::NewWindow{}};
              return json{{"op", "install"}, {"app", app}};
          },
          printNothing}},
        {"windows", "",
         {[](const auto&) {
              return json{{"op", "windowList"}, {"onScreenOnly", false}, {"excludeDesktopElements", false}};
          },
          printWindows}},
        {"displays", "",
         {[](const auto&) {
              return json{{"op", "displays"}};
          },
          printPretty}},
        // The file of a display's desktop picture, or "none".
        {"desktop-picture", "DISPLAY",
         {[](const auto& w) {
              return json{{"op", "desktopPicture"},
                          {"display", number<desktop::DisplayID>(argument(w, 1, "display id"))}};
          },
          [](const json& result, std::ostream& out) {
              // A display without a picture is a normal result, so an answer that isn't a string
              // prints "none" and the verb succeeds.
              out << (result.is_string() ? result.get<std::string>() : std::string("none")) << '\n';
              return true;
          }}},
        {"dump", "   (the desktop's state, readable)",
         {[](const auto&) {
              return json{{"op", "dump"}};
          },
          [](const json& result, std::ostream& out) {
              // get throws a JSON type error if the answer isn't a string; runControl catches it
              // and reports an unreadable answer. No newline is added to the text.
              out << result.get<std::string>();
              return true;
          }}},
        {"set-idle", "SECONDS [KIND]",
         {[](const auto& w) {
              json request{{"op", "setIdle"}, {"seconds", number<double>(argument(w, 1, "seconds"))}};
              // The kind is optional and is left out of the request when it isn't given, rather
              // than sent as an empty value.
              if (w.size() > 2) {
                  request["kind"] = w[2];
              }
              return request;
          },
          printNothing}},
        {"display-sleep", "on|off",
         {[](const auto& w) {
              const auto& state = argument(w, 1, "on or off");
              // Tested here because the request carries a boolean: without the check, a misspelt
              // word would silently mean off.
              if (state != "on" && state != "off") {
                  throw UsageError{"display-sleep takes on or off"};
              }
              return json{{"op", "setDisplaySleep"}, {"asleep", state == "on"}};
          },
          printNothing}},
        {"sleep", "",
         {[](const auto&) {
              return json{{"op", "sleepSystem"}};
          },
          printNothing}},
        {"wake", "",
         {[](const auto&) {
              return json{{"op", "wakeSystem"}};
          },
          printNothing}},
        {"lock", "",
         {[](const auto&) {
              return json{{"op", "setScreenLocked"}, {"locked", true}};
          },
          printNothing}},
        {"unlock", "",
         {[](const auto&) {
              return json{{"op", "setScreenLocked"}, {"locked", false}};
          },
          printNothing}},
        {"space", "",
         {[](const auto&) {
              return json{{"op", "switchSpace"}};
          },
          printNothing}},
        {"add-display", "[X Y WIDTH HEIGHT]   (prints the new display's id)",
         {[](const auto& w) {
              json request{{"op", "addDisplay"}};
              // With no further words the request has no bounds. One word is enough to require the
              // full four.
              if (w.size() > 1) {
                  request["bounds"] = rect(w, 1);
              }
              return request;
          },
          [](const json& result, std::ostream& out) {
              // The answer must be an object holding the new id; anything else, null included, is
              // a refusal.
              if (!result.is_object()) {
                  return false;
              }
              out << platform::foundation::json::wholeNumberAt<desktop::DisplayID>(result, "id") << '\n';
              return true;
          }}},
        {"remove-display", "DISPLAY",
         {[](const auto& w) {
              return json{{"op", "removeDisplay"},
                          {"display", number<desktop::DisplayID>(argument(w, 1, "display id"))}};
          },
          printNothing}},
        {"move-display", "DISPLAY X Y WIDTH HEIGHT",
         {[](const auto& w) {
              return json{{"op", "moveDisplay"},
                          {"display", number<desktop::DisplayID>(argument(w, 1, "display id"))},
                          {"bounds", rect(w, 2)}};
          },
          printNothing}},
        {"screenshot", "[--display DISPLAY | --window NUMBER] FILE.png",
         // screenshot [--display ID | --window N] FILE.png
         {[](const auto& w) {
              json request{{"op", "screenshot"}};
              // Index of the file name: 1 for "screenshot a.png", 3 for "screenshot --window 12
              // a.png", where the option and its number come first.
              std::size_t at = 1;
              if (w.size() > 1 && (w[1] == "--display" || w[1] == "--window")) {
                  bool display = w[1] == "--display";
                  request[display ? "display" : "window"] =
                      display ? json(number<desktop::DisplayID>(argument(w, 2, "display id")))
                              : json(number<desktop::WindowNumber>(argument(w, 2, "window number")));
                  at = 3;
              }
              // The desktop writes the file: give it a path that does not
              // depend on its working folder.
              request["path"] = std::filesystem::absolute(argument(w, at, "file")).string();
              return request;
          },
          printNothing}},
        // The person at the screen.
        {"move", "X Y",
         {[](const auto& w) { return inputRequest({.kind = desktop::SyntheticInput::Kind::move, .at = point(w, 1)}); },
          printNothing}},
        // click X Y [--right] [--count N] [--modifiers M] (M as for key, held while clicking)
        {"click", "X Y [--right] [--count N] [--modifiers MODIFIERS]",
         {[](const auto& w) {
              desktop::SyntheticInput input{.kind = desktop::SyntheticInput::Kind::click, .at = point(w, 1)};
              // Options start at word 3, after the verb and the two coordinates.
              for (std::size_t i = 3; i < w.size(); ++i) {
                  if (w[i] == "--right") {
                      input.right = true;
                  } else if (w[i] == "--count") {
                      // The increment steps over the option's value so that the loop doesn't read
                      // it as an option. In "click 10 20 --count" the index moves to 4, past the
                      // end, and argument reports the missing count.
                      input.count = number<int>(argument(w, ++i, "count"));
                  } else if (w[i] == "--modifiers") {
                      input.modifiers = modifiers(argument(w, ++i, "modifiers"));
                  } else {
                      throw UsageError{"unknown option " + w[i]};
                  }
              }
              return inputRequest(input);
          },
          printNothing}},
        {"drag", "X Y TO-X TO-Y",
         {[](const auto& w) {
              return inputRequest({.kind = desktop::SyntheticInput::Kind::drag, .at = point(w, 1), .to = point(w, 3)});
          },
          printNothing}},
        // scroll X Y DX DY [--precise] [--phase P] [--momentum P]
        {"scroll", "X Y DX DY [--precise] [--phase PHASE] [--momentum PHASE]",
         {[](const auto& w) {
              desktop::SyntheticInput input{.kind = desktop::SyntheticInput::Kind::scroll, .at = point(w, 1)};
              input.deltaX = number<double>(argument(w, 3, "dx"));
              input.deltaY = number<double>(argument(w, 4, "dy"));
              // The point takes words 1 and 2 and the deltas 3 and 4, so options begin at 5. As
              // for click, an option with a value consumes the word after it.
              for (std::size_t i = 5; i < w.size(); ++i) {
                  if (w[i] == "--precise") {
                      input.precise = true;
                  } else if (w[i] == "--phase") {
                      input.phase = phase(argument(w, ++i, "phase"));
                  } else if (w[i] == "--momentum") {
                      input.momentumPhase = phase(argument(w, ++i, "momentum phase"));
                  } else {
                      throw UsageError{"unknown option " + w[i]};
                  }
              }
              return inputRequest(input);
          },
          printNothing}},
        // key KEY [MODIFIERS]: the key as a person writes it, modifiers in it
        // (cmd+shift+e) or after it, as names or flags
        {"key", "KEY [MODIFIERS]   (cmd+shift+e, return, escape, f, or a key code)",
         {[](const auto& w) {
              auto key = desktop::parseKeyChord(argument(w, 1, "key"));
              if (!key) throw UsageError{key.error()};
              desktop::SyntheticInput input{.kind = desktop::SyntheticInput::Kind::key};
              input.keyCode = key->keyCode;
              // Modifiers inside the key and those after it are combined, not replaced: "key cmd+e
              // shift" presses e with both held.
              input.modifiers = key->modifiers | (w.size() > 2 ? modifiers(w[2]) : 0);
              return inputRequest(input);
          },
          printNothing}},
        {"type", "TEXT",
         {[](const auto& w) {
              return inputRequest({.kind = desktop::SyntheticInput::Kind::type, .text = argument(w, 1, "text")});
          },
          printNothing}},
        // menu: lists the open menu; menu choose ITEM: chooses by identifier or title
        {"menu", "[choose ITEM]   (lists the open menu, or chooses by identifier or title)",
         {[](const auto& w) {
              // The bare word asks for the open menu; "choose" sends a different operation. The
              // printer below tells the two apart by the type of the answer.
              if (w.size() == 1) return json{{"op", "openMenu"}};
              if (w[1] != "choose") throw UsageError{"menu takes nothing or choose ITEM"};
              return json{{"op", "chooseMenuItem"}, {"item", argument(w, 2, "item")}};
          },
          [](const json& result, std::ostream& out) {
              // A boolean is the outcome of choosing an item, whereas listing gives null or a
              // menu. A false and a null both end in this verb's single refusal text.
              if (result.is_boolean()) return result.get<bool>();
              if (result.is_null()) return false;
              auto open = result.get<desktop::OpenMenu>();
              out << "menu " << open.id << " of pid " << open.owner << " (window " << open.window << ")\n";
              for (std::size_t i = 0; i < open.menu.items.size(); ++i) {
                  const auto& item = open.menu.items[i];
                  // Separators are drawn and skipped, but they still take up an index.
                  if (item.separator) {
                      out << "  ----\n";
                      continue;
                  }
                  // The highlighted index counts separators too, because it is compared with the
                  // position in the full list. A value that matches no position, such as -1, marks
                  // nothing.
                  out << (open.highlighted == int(i) ? "> " : "  ") << item.title;
                  if (!item.identifier.empty()) out << "  [" << item.identifier << "]";
                  if (!item.keyEquivalent.empty()) out << "  key " << item.keyEquivalent;
                  if (!item.enabled) out << "  (disabled)";
                  out << '\n';
              }
              return true;
          },
          "no menu is open"}},
        {"clipboard", "[TEXT]",
         {[](const auto& w) {
              // The text is one word, so text with spaces has to arrive quoted from the shell.
              if (w.size() > 1) return json{{"op", "setClipboardText"}, {"text", w[1]}};
              return json{{"op", "clipboardText"}};
          },
          [](const json& result, std::ostream& out) {
              // Reading gives a string, which is printed; for an answer to setting the text, false
              // alone is a failure. A null prints nothing and still succeeds.
              if (result.is_string()) out << result.get<std::string>() << '\n';
              return !result.is_boolean() || result.get<bool>();
          }}},
        // Privacy: trust PID on|off; permission PID KIND STATE [TARGET]; prompts; answer ID allow|deny;
        // settings PAGE
        {"trust", "PID on|off",
         {[](const auto& w) {
              // The state is read before the process id, so "trust" without arguments reports the
              // missing on or off first.
              const auto& state = argument(w, 2, "on or off");
              if (state != "on" && state != "off") throw UsageError{"trust takes on or off"};
              return json{{"op", "setPermission"},
                          {"pid", number<desktop::Pid>(argument(w, 1, "process id"))},
                          {"permission", "accessibility"},
                          {"state", state == "on" ? "granted" : "denied"}};
          },
          printNothing}},
        {"permission", "PID accessibility|screenRecording|automation granted|denied|notDetermined [TARGET-BUNDLE-ID]",
         {[](const auto& w) {
              // Automation is granted towards a particular target app, so it has an operation of
              // its own and needs a fourth argument, the target's identifier. The other kinds go
              // through setPermission without one.
              if (argument(w, 2, "permission") == "automation") {
                  return json{{"op", "setAutomationAccess"},
                              {"pid", number<desktop::Pid>(argument(w, 1, "process id"))},
                              {"state", argument(w, 3, "state")},
                              {"target", argument(w, 4, "target bundle identifier")}};
              }
              return json{{"op", "setPermission"},
                          {"pid", number<desktop::Pid>(argument(w, 1, "process id"))},
                          {"permission", argument(w, 2, "permission")},
                          {"state", argument(w, 3, "state")}};
          },
          printNothing}},
        // As the platform's reset: an app's answers for one service, or all,
        // forgotten, so that it is asked again.
        {"reset", "accessibility|automation|screenRecording|all BUNDLE-ID   (prints how many answers went)",
         {[](const auto& w) {
              return json{{"op", "resetPermissions"},
                          {"service", argument(w, 1, "service")},
                          {"client", argument(w, 2, "bundle identifier")}};
          },
          printValue}},
        {"prompts", "",
         {[](const auto&) {
              return json{{"op", "prompts"}};
          },
          printPretty}},
        {"answer", "PROMPT-ID allow|deny",
         {[](const auto& w) {
              const auto& answer = argument(w, 2, "allow or deny");
              // The request carries a boolean, so without this test a typing mistake would count
              // as deny.
              if (answer != "allow" && answer != "deny") throw UsageError{"answer takes allow or deny"};
              return json{{"op", "answerPrompt"},
                          {"prompt", number<std::uint64_t>(argument(w, 1, "prompt id"))},
                          {"allow", answer == "allow"}};
          },
          printNothing}},
        // The desktop's privacy settings window, opened at a page as a person
        // opens it.
        {"settings", "PAGE   (accessibility, automation or screenRecording)",
         {[](const auto& w) {
              return json{{"op", "openSettings"}, {"page", argument(w, 1, "page")}};
          },
          printNothing}},
        {"press", "KEYCODE MODIFIERS   (a registered hot key, as its owner registered it)",
         {[](const auto& w) {
              return json{{"op", "press"}, {"chord", chord(w, 1)}};
          },
          printValue, "nobody holds that chord"}},
        {"hold-key", "PID KEYCODE MODIFIERS",
         {[](const auto& w) {
              return json{{"op", "holdHotKey"},
                          {"pid", number<desktop::Pid>(argument(w, 1, "process id"))},
                          {"chord", chord(w, 2)}};
          },
          [](const json& result, std::ostream& out) {
              // The status is written before it is judged, so a refused chord still leaves its
              // code on the output while the refusal goes to the error stream.
              out << result.dump() << '\n';
              return result == desktop::hotKeyStatus::ok;
          },
          "the chord is held by another app"}},
        {"set", "appearance light|dark | reduce-motion|reduce-transparency|increase-contrast on|off",
         Verb{.run = runSetting}},
    };
    return table;
}

// A browser verb: one request or several (a key's down and up), each answered
// before the next is sent.
int runBrowserControl(const std::string& socket, const std::vector<std::string>& words, std::ostream& out,
                      std::ostream& err) {
    // Empty means the verb isn't known at all; a known verb with bad arguments throws
    // std::invalid_argument instead. The two get different messages but the same exit code.
    std::optional<BrowserControlRequest> control;
    try {
        control = browserControl(words);
    } catch (const std::invalid_argument& error) {
        err << words[0] << ": " << error.what() << '\n';
        return 2;
    }
    if (!control) {
        err << "unknown verb: " << words[0] << "\n" << controlHelp();
        return 2;
    }
    std::vector<json> requests;
    // A "requests" member holds the steps of a verb that needs several; without it the object
    // itself is the one request.
    if (control->request.contains("requests")) {
        requests = control->request["requests"].get<std::vector<json>>();
    } else {
        requests.push_back(control->request);
    }
    // The steps run in order and stop at the first failure. Those already answered aren't undone,
    // so if the second of three fails, the first has taken effect and the third isn't sent.
    for (auto& request : requests) {
        auto result = ask(socket, std::move(request));
        if (!result) {
            err << words[0] << ": " << result.error() << '\n';
            return 1;
        }
        // Apple-event and accessibility answers carry their own errors.
        if (result->is_object() && result->contains("error")) {
            err << words[0] << ": " << (*result)["error"].dump() << '\n';
            return 1;
        }
        if (result->is_boolean() && !result->get<bool>()) {
            err << words[0] << ": refused\n";
            return 1;
        }
        if (control->printsResult) {
            // Results wrapped in an object show just their "value": {"value": 3} prints 3. Others
            // are shown whole, and with several requests each step's result is printed in turn.
            const json& shown = result->is_object() && result->contains("value") ? (*result)["value"] : *result;
            out << shown.dump(2) << '\n';
        }
    }
    return 0;
}

}  // namespace

// Lists the verbs in the order of dispatch: the desktop's table first, then the browser's. On a
// shared name the desktop's entry would win.
std::vector<ControlVerb> controlVerbs() {
    std::vector<ControlVerb> all;
    for (const auto& named : verbs()) all.push_back({named.name, named.arguments});
    for (const auto& named : browserVerbs()) all.push_back({named.name, named.arguments});
    // Help has no table entry, because runControl answers it before the lookup; it is added by
    // hand so that the list shows it.
    all.push_back({"help", "   (this list)"});
    return all;
}

std::string controlHelp() {
    std::string text = std::string("usage: tarnhollow-desktop ctl [--socket PATH] VERB …   (the socket defaults to ") +
                       desktop::desktopSocketVariable +
                       ")\n"
                       "A KEY is named as it is written: a character (e, 5, ?), return, escape, tab, space,\n"
                       "delete, left, f1 … f20, or a key code of two digits or more; MODIFIERS are cmd, opt,\n"
                       "ctrl, shift and fn joined by +, and a key may carry them: cmd+shift+e.\n"
                       "verbs:\n";
    for (const auto& verb : controlVerbs()) {
        text += "  " + verb.name;
        // A space goes between a name and real arguments, as in "quit PID". Empty arguments would
        // leave it trailing, and remarks already begin with their own.
        if (!verb.arguments.empty() && !verb.arguments.starts_with(' ')) text += ' ';
        text += verb.arguments + '\n';
    }
    return text;
}

int runControl(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    std::vector<std::string> words = arguments;
    std::string socket;
    // getenv gives a null pointer for an unset variable, and a string can't be built from that,
    // hence the test. The option below overrides the variable.
    if (const char* fromEnvironment = std::getenv(desktop::desktopSocketVariable)) {
        socket = fromEnvironment;
    }
    // The option is recognised at the front only, with its path after it. Both words are removed
    // so that word 0 is the verb for the code that follows.
    if (words.size() >= 2 && words[0] == "--socket") {
        socket = words[1];
        words.erase(words.begin(), words.begin() + 2);
    }
    // Covers no arguments and a socket option with nothing after it. The help goes to the error
    // stream here, but to the output when asked for.
    if (words.empty()) {
        err << controlHelp();
        return 2;
    }
    // Answered before the socket is used, so help works with no desktop running.
    if (words[0] == "help" || words[0] == "--help" || words[0] == "-h") {
        out << controlHelp();
        return 0;
    }
    auto named = std::ranges::find_if(verbs(), [&](const NamedVerb& entry) { return words[0] == entry.name; });
    if (named == verbs().end()) {
        return runBrowserControl(socket, words, out, err);
    }
    const Verb& verb = named->verb;
    // Must come before the request is built: entries that run themselves leave request and print
    // empty, and calling an empty std::function throws.
    if (verb.run) return verb.run(socket, words, out, err);
    json request;
    try {
        request = verb.request(words);
    } catch (const UsageError& error) {
        err << words[0] << ": " << error.message << '\n';
        return 2;
    }
    // Reached once the words have been turned into a request, so bad usage of these verbs sends
    // nothing.
    auto result = ask(socket, std::move(request));
    if (!result) {
        err << words[0] << ": " << result.error() << '\n';
        return 1;
    }
    // Printers convert the answer to the types they expect, and a wrong shape makes the JSON
    // library throw. Catching it here spares each printer its own checks.
    try {
        if (!verb.print(*result, out)) {
            err << words[0] << ": " << verb.refusal << '\n';
            return 1;
        }
    } catch (const json::exception& error) {
        err << words[0] << ": unreadable answer: " << error.what() << '\n';
        return 1;
    }
    return 0;
}

}  // namespace tarnhollow::desktopsim
