// tarnhollow-desktop: the simulated desktop.
//
//   tarnhollow-desktop serve --socket PATH [--scenario FILE] [--owned | --ends-with-app]
//                            [--privacy-store FILE | --no-store] [--believe-claimed-identities]
//                            [--starter-controls] [--system-texts FOLDER]
//     (--owned: standard input is a pipe from the starting process; the
//     server stops when that process closes it or ends. --ends-with-app: an
//     app's own desktop, which outlives a crash of the app and stops once an
//     app quitting in order asked for it; see DesktopServer.h. The privacy
//     answers are kept in $XDG_STATE_HOME/tarnhollow-desktop/privacy.json
//     unless another file or none is named, and what the desktop says of
//     itself also goes to desktop.log beside it; see PrivacyStore.h and
//     DesktopLog.h. A desktop for a test takes registrations from processes
//     outside a bundle, and any platform signature they claim, at their
//     word with --believe-claimed-identities; the process that started
//     it may ask the control tool's verbs with --starter-controls, as an
//     --owned desktop's starter may. Its own words come from FOLDER, by
//     default its bundle's Resources/SystemTexts, in the languages of
//     LANGUAGE, LC_ALL, LC_MESSAGES or LANG; see Platform/Desktop/SystemTexts.h.)
//   tarnhollow-desktop ctl [--socket PATH] VERB …
//   tarnhollow-desktop view [--socket PATH]   (a live window; see DesktopViewer/Viewer.h)
//
// (`placeholder` is the verb the server starts its app processes with.)

#include <algorithm>
#include <climits>
#include <filesystem>
#include <optional>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "DesktopSim/DesktopCtl.h"
#include "DesktopSim/DesktopServer.h"
#include "DesktopSim/PrivacyStore.h"
#include "DesktopViewer/Viewer.h"
#include "Platform/Desktop/SystemTexts.h"
#include "Platform/Dispatch/Queue.h"

namespace {

using tarnhollow::desktopsim::DesktopServer;
using tarnhollow::desktopsim::ServerOptions;

std::optional<std::string> ownExecutable() {
    char path[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return std::nullopt;
    }
    return std::string(path, static_cast<std::size_t>(length));
}

constexpr const char* usage =
    "usage: tarnhollow-desktop serve --socket PATH [--scenario FILE] [--owned | --ends-with-app]\n"
    "                                [--privacy-store FILE | --no-store] [--believe-claimed-identities]\n"
    "                                [--starter-controls] [--system-texts FOLDER]\n";

constexpr const char* verbs =
    "usage: tarnhollow-desktop VERB …\n"
    "  serve --socket PATH …          serves a simulated desktop on a socket (serve --help)\n"
    "  ctl [--socket PATH] VERB …     drives a served desktop as a person would (ctl help lists its verbs)\n"
    "  view [--socket PATH] …         a live window onto a served desktop (view --help)\n"
    "  --version                      prints its version\n";

bool asksForHelp(const std::vector<std::string>& words) {
    return std::ranges::any_of(words, [](const std::string& w) { return w == "--help" || w == "-h"; });
}

int serve(const std::vector<std::string>& words) {
    if (asksForHelp(words)) {
        std::cout << usage
                  << "  Serves a simulated desktop (the scenario's) on PATH until SIGTERM or `ctl end`; with --owned\n"
                     "  until its standard input closes. --ends-with-app: an app's own desktop, which outlives a crash\n"
                     "  of the app and ends when the app quits in order. The privacy answers are kept in FILE (by\n"
                     "  default ${XDG_STATE_HOME:-~/.local/state}/tarnhollow-desktop/privacy.json), and what the\n"
                     "  desktop says of itself in desktop.log beside it as well as on standard error.\n";
        return 0;
    }
    ServerOptions options;
    std::optional<std::filesystem::path> store;
    bool keepsNoStore = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] == "--socket" && i + 1 < words.size()) {
            options.socketPath = words[++i];
        } else if (words[i] == "--scenario" && i + 1 < words.size()) {
            const std::string file = words[++i];
            auto scenario = tarnhollow::desktopsim::checkScenarioFile(file);
            if (!scenario) {
                std::cerr << "tarnhollow-desktop: bad scenario " << tarnhollow::desktopsim::describe(scenario.error(), file)
                          << '\n';
                return 1;
            }
            options.scenario = *scenario;
        } else if (words[i] == "--owned") {
            ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
            options.ownerFD = STDIN_FILENO;
        } else if (words[i] == "--ends-with-app") {
            options.endsWithApp = true;
        } else if (words[i] == "--privacy-store" && i + 1 < words.size() && !keepsNoStore) {
            store = words[++i];
        } else if (words[i] == "--no-store" && !store) {
            keepsNoStore = true;
        } else if (words[i] == "--believe-claimed-identities") {
            options.believesClaimedIdentities = true;
        } else if (words[i] == "--starter-controls") {
            options.starterControls = true;
        } else if (words[i] == "--system-texts" && i + 1 < words.size()) {
            options.systemTexts = std::filesystem::absolute(words[++i]);
        } else {
            std::cerr << usage;
            return 2;
        }
    }
    if (options.socketPath.empty() || (store && !store->is_absolute())) {
        std::cerr << usage;
        return 2;
    }
    if (!keepsNoStore) options.privacyStore = store.value_or(tarnhollow::desktopsim::defaultPrivacyStore());
    options.placeholderExecutable = ownExecutable();
    if (!options.systemTexts && options.placeholderExecutable) {
        options.systemTexts = tarnhollow::platform::desktop::systemTextsBeside(*options.placeholderExecutable);
    }
    options.languages = tarnhollow::platform::desktop::preferredLanguages();
    auto server = DesktopServer::create(std::move(options));
    if (!server) {
        std::cerr << "tarnhollow-desktop: " << server.error().message << '\n';
        return 1;
    }
    std::cout << "ready" << std::endl;
    (*server)->run();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Background queues end before static objects go.
    tarnhollow::platform::dispatch::BackgroundWorkStop stopAtReturn;
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty()) {
        std::cerr << verbs;
        return 2;
    }
    std::string verb = words.front();
    words.erase(words.begin());
    if (verb == "help" || verb == "--help" || verb == "-h") {
        std::cout << verbs;
        return 0;
    }
    if (verb == "--version" || verb == "version") {
        std::cout << "tarnhollow-desktop " << TARNHOLLOW_DESKTOP_VERSION << '\n';
        return 0;
    }
    if (verb == "placeholder") {
        tarnhollow::desktopsim::runPlaceholder();
    }
    if (verb == "serve") {
        return serve(words);
    }
    if (verb == "ctl") {
        return tarnhollow::desktopsim::runControl(words, std::cout, std::cerr);
    }
    if (verb == "view") {
        return tarnhollow::desktopviewer::runViewer(words, std::cout, std::cerr);
    }
    std::cerr << "tarnhollow-desktop: " << (verb.starts_with('-') ? "unknown option " : "unknown verb ") << verb << '\n'
              << verbs;
    return 2;
}
