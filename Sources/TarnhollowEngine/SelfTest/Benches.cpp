/*
 * Carries out the same window and tab operations on three browsers by different means: Safari
 * through JavaScript run by runOSA, Chrome through its driver's snapshots and actions, Firefox
 * through accessibility reads and a driver. Callers get a window id and tab ids from openWindow
 * and pass them back to the other methods. Chrome and Firefox tab ids come from the browser's
 * snapshot, while a Safari tab id is just its position counted from 1, so it shifts when tabs
 * before it come or go. Script and driver errors are turned into BenchFailure, whereas a window
 * missing from a snapshot mostly gives an empty answer or no action.
 */
#include "TarnhollowEngine/SelfTest/Benches.h"

#include <charconv>
#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "Platform/Accessibility/Accessibility.h"
#include "TarnhollowEngine/Foundation/OSAScript.h"

namespace tarnhollow::engine {

namespace ax = platform::accessibility;

namespace {

void pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// Unwraps a driver result or throws its description, so the Chrome methods can be written as
// straight-line code. The result is taken by value, which lets its content be moved out.
template <class T>
T need(ChromeDriver::Result<T> result) {
    if (!result) throw BenchFailure{result.error().description};
    return std::move(*result);
}

// Separate overload because a void result has no value to move out.
void need(ChromeDriver::Result<void> result) {
    if (!result) throw BenchFailure{result.error().description};
}

// Reads the whole text as a decimal number, or gives `otherwise` when it is empty, out of range or
// has anything left over: "12" gives 12, "12x" gives the fallback. std::from_chars doesn't accept
// a leading plus, so that is stepped over first.
std::int64_t number(const std::string& text, std::int64_t otherwise) {
    std::int64_t value = 0;
    const char* begin = text.data();
    if (!text.empty() && text[0] == '+') ++begin;
    auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return otherwise;
    return value;
}

}  // namespace

// ---- Safari ---------------------------------------------------------------------------

std::string SafariBench::js(const std::string& body, const std::vector<std::string>& arguments) const {
    // The process id takes argv[0], so the callers' own arguments start at argv[1]. Addresses and
    // ids travel as arguments, not pasted into the script, so quotes in them need no escaping.
    const std::string script = "function run(argv) { const app = Application(Number(argv[0])); " + body + " }";
    std::vector<std::string> all{std::to_string(pid_)};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const ScriptResult result = runOSA(script, all, 10);
    if (!result.ok) throw BenchFailure{result.error};
    return result.output;
}

// Turns the script's "window|tab count" reply into ids: "412|2" gives window "412" with tabs "1"
// and "2". Empty pieces are dropped and pieces after the second are ignored.
Bench::Opened SafariBench::parseOpened(const std::string& reply) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= reply.size()) {
        const auto bar = reply.find('|', start);
        const std::string piece = reply.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (!piece.empty()) pieces.push_back(piece);
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    // The script always answers both pieces; anything else is not a window.
    if (pieces.empty()) throw BenchFailure{"Safari didn't say which window it opened: \"" + reply + "\""};
    // A missing or unreadable count, or one below 1, is taken as a single tab.
    std::int64_t count = pieces.size() > 1 ? number(pieces[1], 1) : 1;
    if (count < 1) count = 1;
    Opened opened{pieces[0], {}};
    for (std::int64_t i = 1; i <= count; ++i) opened.tabs.push_back(std::to_string(i));
    return opened;
}

Bench::Opened SafariBench::openWindow(const std::vector<std::string>& urls) {
    if (urls.empty()) throw BenchFailure{"a window needs an address"};
    // The parentheses matter: braces could make the library wrap the list in another array. With
    // one address this dumps as "[]", and the script adds no tabs.
    const nlohmann::json rest(std::vector<std::string>(urls.begin() + 1, urls.end()));
    // The new window is recognised by comparing the window ids from before and after the document
    // is made. The first tab is made current at the end, so the first address is the one in front
    // whatever adding the others did.
    const std::string body =
        "const before = app.windows.id().map(String);\n"
        "app.Document().make(); delay(0.5);\n"
        "const id = app.windows.id().map(String).find(i => !before.includes(i));\n"
        "const w = app.windows.byId(Number(id));\n"
        "w.currentTab.url = argv[1];\n"
        "JSON.parse(argv[2]).forEach(u => w.tabs.push(app.Tab({ url: u })));\n"
        "w.currentTab = w.tabs[0];\n"
        "return String(w.id()) + '|' + String(w.tabs.length);";
    return parseOpened(js(body, {urls.front(), rest.dump()}));
}

std::optional<std::string> SafariBench::tabURL(const std::string& window, const std::string& tab) {
    // The script counts tabs from 0 and the ids from 1, so tab "2" reads tabs[1]. A tab without an
    // address answers with an empty string, so the result holds a value unless the script fails.
    return js("return app.windows.byId(Number(argv[1])).tabs[Number(argv[2]) - 1].url() || '';", {window, tab});
}

std::optional<std::string> SafariBench::frontURL(const std::string& window) {
    return js("return app.windows.byId(Number(argv[1])).currentTab.url() || '';", {window});
}

std::optional<std::string> SafariBench::frontTab(const std::string& window) {
    // index() counts from 1, so the answer compares directly with the ids made by parseOpened.
    return js("return String(app.windows.byId(Number(argv[1])).currentTab.index());", {window});
}

bool SafariBench::tabExists(const std::string& window, const std::string& tab) {
    const auto count = number(js("return String(app.windows.byId(Number(argv[1])).tabs.length);", {window}), 0);
    // A position exists when the window has at least that many tabs: "3" is there with three tabs
    // and not with two. The fallbacks, 0 for the count and 1 for the tab, make an unreadable count
    // answer false for a tab id of 1 or more.
    return count >= number(tab, 1);
}

void SafariBench::navigateFront(const std::string& window, const std::string& url) {
    (void)js("app.windows.byId(Number(argv[1])).currentTab.url = argv[2]; return 'ok';", {window, url});
}

std::optional<std::string> SafariBench::addTab(const std::string& window, const std::string& url) {
    // The tab is added at the end, so the new tab count is also its position: added to two tabs,
    // it is "3".
    return js(
        "const w = app.windows.byId(Number(argv[1])); w.tabs.push(app.Tab({ url: argv[2] })); "
        "return String(w.tabs.length);",
        {window, url});
}

void SafariBench::selectTab(const std::string& window, const std::string& tab) {
    (void)js("const w = app.windows.byId(Number(argv[1])); w.currentTab = w.tabs[Number(argv[2]) - 1]; return 'ok';",
             {window, tab});
}

std::optional<bool> SafariBench::minimized(const std::string& window) {
    // Any reply but "true" reads as not minimized, and the result is never empty. A window that is
    // gone can therefore show only as a thrown script failure.
    return js("return String(app.windows.byId(Number(argv[1])).miniaturized());", {window}) == "true";
}

void SafariBench::minimize(const std::string& window) {
    (void)js("app.windows.byId(Number(argv[1])).miniaturized = true; return 'ok';", {window});
}

void SafariBench::unminimize(const std::string& window) {
    (void)js("app.windows.byId(Number(argv[1])).miniaturized = false; return 'ok';", {window});
}

void SafariBench::raise(const std::string& window) {
    (void)js("app.windows.byId(Number(argv[1])).index = 1; app.activate(); return 'ok';", {window});
}

void SafariBench::close(const std::string& window) {
    (void)js("app.windows.byId(Number(argv[1])).close(); return 'ok';", {window});
}

// ---- Chromium ---------------------------------------------------------------------------

std::optional<ChromeSnapshot::Window> ChromeBench::window(const std::string& id) {
    // Takes a new snapshot on every call, so the answer follows changes made by earlier
    // operations. The loop reaches into the temporary directly, which keeps it alive until the
    // loop ends; the matching window is returned as a copy.
    for (auto& w : need(driver_->snapshot()).windows) {
        if (w.id == id) return w;
    }
    return std::nullopt;
}

Bench::Opened ChromeBench::openWindow(const std::vector<std::string>& urls) {
    if (urls.empty()) throw BenchFailure{"a window needs an address"};
    const auto place = need(driver_->openWindow(urls.front()));
    for (std::size_t i = 1; i < urls.size(); ++i) need(driver_->addTab(place.window, urls[i]));
    // Puts the first address back in front after the other tabs were added.
    need(driver_->select(place.window, place.tab));
    Opened opened{place.window, {}};
    // The ids are read back from a snapshot so they come in the window's own tab order. If the
    // window isn't in it, only the first tab is known, and the bench run treats that as too few
    // tabs.
    if (auto w = window(place.window)) {
        for (const auto& tab : w->tabs) opened.tabs.push_back(tab.id);
    } else {
        opened.tabs = {place.tab};
    }
    return opened;
}

std::optional<std::string> ChromeBench::tabURL(const std::string& id, const std::string& tab) {
    // Empty when either the window or the tab isn't in the snapshot; a failed snapshot throws
    // instead.
    if (auto w = window(id)) {
        for (const auto& t : w->tabs) {
            if (t.id == tab) return t.url;
        }
    }
    return std::nullopt;
}

std::optional<std::string> ChromeBench::frontURL(const std::string& id) {
    auto w = window(id);
    // A window can be listed without an active tab, so both are checked before the pointer is
    // used.
    if (!w || !w->activeTab()) return std::nullopt;
    return w->activeTab()->url;
}

std::optional<std::string> ChromeBench::frontTab(const std::string& id) {
    auto w = window(id);
    if (!w || !w->activeTab()) return std::nullopt;
    return w->activeTab()->id;
}

bool ChromeBench::tabExists(const std::string& id, const std::string& tab) {
    auto w = window(id);
    return w && std::ranges::any_of(w->tabs, [&](const auto& t) { return t.id == tab; });
}

void ChromeBench::navigateFront(const std::string& id, const std::string& url) {
    auto w = window(id);
    // With nothing in front to send anywhere this returns quietly; the caller learns of it by
    // reading the front address afterwards.
    if (!w || !w->activeTab()) return;
    (void)need(driver_->apply({ChromeAction{ChromeAction::SetURL{id, w->activeTab()->id, url}}}));
}

std::optional<std::string> ChromeBench::addTab(const std::string& id, const std::string& url) {
    // The new tab's id is found by difference, wherever the browser puts it: with a and b before
    // and a, c, b after, the answer is c.
    std::set<std::string> before;
    if (auto w = window(id)) {
        for (const auto& tab : w->tabs) before.insert(tab.id);
    }
    need(driver_->addTab(id, url));
    auto w = window(id);
    if (!w) return std::nullopt;
    for (const auto& tab : w->tabs) {
        if (!before.contains(tab.id)) return tab.id;
    }
    return std::nullopt;
}

void ChromeBench::selectTab(const std::string& id, const std::string& tab) { need(driver_->select(id, tab)); }

std::optional<bool> ChromeBench::minimized(const std::string& id) {
    auto w = window(id);
    // Empty means the window is no longer listed, which the bench run reads as closed.
    return w ? std::optional(w->minimized) : std::nullopt;
}

void ChromeBench::minimize(const std::string& id) { (void)need(driver_->apply({ChromeAction::minimize(id)})); }

void ChromeBench::unminimize(const std::string& id) { (void)need(driver_->apply({ChromeAction::unminimize(id)})); }

void ChromeBench::raise(const std::string& id) {
    auto w = window(id);
    if (!w || !w->activeTab()) return;
    // Selecting the tab that is already active leaves the tabs as they were and relies on select
    // to bring the window forward.
    need(driver_->select(id, w->activeTab()->id));
}

void ChromeBench::close(const std::string& id) {
    (void)need(driver_->apply({ChromeAction{ChromeAction::CloseWindow{id}}}));
}

// ---- Firefox ----------------------------------------------------------------------------

namespace {

// Finds the accessibility element behind an id handed out earlier. Empty when the registry doesn't
// know the id or its node isn't a live one.
std::optional<ax::AXElement> elementOf(const std::string& id) {
    auto live = std::dynamic_pointer_cast<const LiveFirefoxNode>(FirefoxRegistry::shared().node(id));
    if (!live) return std::nullopt;
    return live->element();
}

}  // namespace

// Reader, driver and elementOf share one registry, so an id from any of them means the same
// element to the others. The driver is built from access_, which must therefore be declared before
// it in the class.
FirefoxBench::FirefoxBench(Pid pid, std::shared_ptr<platform::desktop::Desktop> desktop)
    : pid_(pid), access_{std::move(desktop), {}}, driver_(pid, FirefoxRegistry::shared(), access_) {}

std::optional<FirefoxSnapshot::Window> FirefoxBench::window(const std::string& id) {
    // Reads the windows anew each time. A failed read throws, while a window that just isn't there
    // gives an empty result.
    auto read = firefox_reader::live(pid_, FirefoxRegistry::shared(), access_);
    if (!read) throw BenchFailure{read.error().detail};
    for (auto& w : read->windows) {
        if (w.id == id) return w;
    }
    return std::nullopt;
}

std::optional<OpenedTab> FirefoxBench::apply(const FirefoxAction& action) {
    // Runs a single action. Success may still come without an opened tab, so callers that need one
    // check for it.
    auto done = driver_.apply({action});
    if (!done) throw BenchFailure{done.error()};
    return *done;
}

Bench::Opened FirefoxBench::openWindow(const std::vector<std::string>& urls) {
    if (urls.empty()) throw BenchFailure{"a window needs an address"};
    const auto opened = apply(FirefoxAction{FirefoxAction::OpenWindow{urls.front()}});
    if (!opened) throw BenchFailure{"no window"};
    for (std::size_t i = 1; i < urls.size(); ++i)
        (void)apply(FirefoxAction{FirefoxAction::OpenTab{opened->window, urls[i]}});
    // Pressing the first tab brings it back in front of those opened after it; the pause comes
    // before the tabs are read so the read doesn't follow straight on the press.
    if (auto pressed = driver_.press(opened->tab); !pressed) throw BenchFailure{pressed.error().description};
    pause(0.5);
    Opened result{opened->window, {}};
    if (auto w = window(opened->window)) {
        for (const auto& tab : w->tabs) result.tabs.push_back(tab.id);
    } else {
        result.tabs = {opened->tab};
    }
    return result;
}

std::optional<std::string> FirefoxBench::tabURL(const std::string& id, const std::string& tab) {
    // Two layers are unwrapped: the outer one is the driver's error, the inner one is empty when
    // no address could be read. Both throw, so unlike the Chrome bench this never returns an empty
    // result. Note that the driver takes the tab before the window.
    auto address = driver_.address(tab, id);
    if (!address) throw BenchFailure{address.error().description};
    if (!*address) throw BenchFailure{"couldn't read the address of a Firefox tab"};
    return **address;
}

std::optional<std::string> FirefoxBench::frontURL(const std::string& id) {
    auto w = window(id);
    return w ? std::optional(w->url) : std::nullopt;
}

std::optional<std::string> FirefoxBench::frontTab(const std::string& id) {
    auto w = window(id);
    // `selected` is itself optional, so an empty answer can mean no such window or no selected
    // tab.
    return w ? w->selected : std::nullopt;
}

bool FirefoxBench::tabExists(const std::string& id, const std::string& tab) {
    auto w = window(id);
    return w && std::ranges::any_of(w->tabs, [&](const auto& t) { return t.id == tab; });
}

void FirefoxBench::navigateFront(const std::string& id, const std::string& url) {
    if (auto typed = driver_.navigate(id, url, true); !typed) throw BenchFailure{typed.error().description};
}

std::optional<std::string> FirefoxBench::addTab(const std::string& id, const std::string& url) {
    auto opened = apply(FirefoxAction{FirefoxAction::OpenTab{id, url}});
    return opened ? std::optional(opened->tab) : std::nullopt;
}

// The window isn't needed, since the driver finds the tab by its own id.
void FirefoxBench::selectTab(const std::string&, const std::string& tab) {
    if (auto pressed = driver_.press(tab); !pressed) throw BenchFailure{pressed.error().description};
}

std::optional<bool> FirefoxBench::minimized(const std::string& id) {
    auto w = window(id);
    return w ? std::optional(w->minimized) : std::nullopt;
}

void FirefoxBench::minimize(const std::string& id) { (void)apply(FirefoxAction::minimize(id)); }

void FirefoxBench::unminimize(const std::string& id) { (void)apply(FirefoxAction::unminimize(id)); }

// Activates the app, asks for the window to be main and raised, then waits until it really has the
// focus. The results of those requests are ignored because the loop below is what decides.
void FirefoxBench::raise(const std::string& id) {
    auto element = elementOf(id);
    if (!element) return;
    if (access_.desktop) (void)access_.desktop->activate(pid_);
    (void)element->setAttribute("AXMain", true);
    (void)element->performAction("AXRaise");
    const auto app = ax::AXElement::application(pid_, access_.desktop);
    // The focus can arrive some time after the requests, so it is polled: 40 looks with 0.05 s
    // between them allow about 2 s plus the reads. When the first look already matches there is no
    // pause. This wait is part of the time a caller measures.
    for (int attempt = 0; attempt < 40; ++attempt) {
        if (auto focused = app.copyAttribute("AXFocusedWindow")) {
            if (auto window = app.element(*focused); window && *window == *element) return;
        }
        pause(0.05);
    }
    throw BenchFailure{"the test couldn't bring Firefox window " + id + " to the front"};
}

// Presses the window's own close button. A missing element or button, or a press that fails,
// raises no error, so a caller has to look again to know whether the window went.
void FirefoxBench::close(const std::string& id) {
    auto element = elementOf(id);
    if (!element) return;
    if (auto button = element->copyAttribute("AXCloseButton")) {
        if (auto pressable = element->element(*button)) (void)pressable->performAction("AXPress");
    }
}

}  // namespace tarnhollow::engine
