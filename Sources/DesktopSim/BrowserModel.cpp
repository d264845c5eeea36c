// The browser model's windows and tabs: which apps are browsers, opening,
// closing, selecting and navigating tabs and windows (every way in ends in
// these), the timed changes (late windows, redirects), seeding from a
// scenario, the person at the browser (`ctl browser-*`), its state and the
// dump. Scripting replies are in BrowserScripting.cpp, the accessibility
// tree in BrowserAccessibility.cpp, permissions in BrowserPermissions.cpp and
// key and pointer input in BrowserInput.cpp.
#include "DesktopSim/BrowserModel.h"

#include <algorithm>

#include <fmt/format.h>

#include "DesktopSim/BrowserValues.h"
#include "DesktopSim/DesktopModel.h"
#include "Platform/Foundation/JSON.h"

namespace tarnhollow::desktopsim {

using nlohmann::json;
using browservalues::idValue;
using browservalues::rectJSON;

namespace {

// The size openWindow gives a new window. A seeded window can replace it with its own "bounds",
// and windows adopted from the desktop keep the frame they had.
constexpr double defaultWidth = 1200;
constexpr double defaultHeight = 800;

// A request that cannot be carried out as asked, with the platform's number.
struct Refusal {
    // person() hands on just the message and passes 0 for the number in its own refusals.
    int number;
    std::string message;
};

std::string hostOf(const std::string& url) {
    auto scheme = url.find("://");
    if (scheme == std::string::npos) return url;
    auto start = scheme + 3;
    auto end = url.find_first_of("/?#", start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

// Matches the bundle identifier exactly, case included. An empty result means the app is no
// browser, and browser() then keeps no state for it.
std::optional<BrowserKind> browserKind(const std::string& bundleID) {
    static const std::map<std::string, BrowserKind> table{
        {"com.apple.Safari", BrowserKind::safari},        {"com.apple.SafariTechnologyPreview", BrowserKind::safari},
        {"com.google.Chrome", BrowserKind::chromium},     {"com.google.Chrome.beta", BrowserKind::chromium},
        {"com.google.Chrome.dev", BrowserKind::chromium}, {"com.google.Chrome.canary", BrowserKind::chromium},
        {"org.mozilla.firefox", BrowserKind::firefox},    {"org.mozilla.firefoxdeveloperedition", BrowserKind::firefox},
        {"org.mozilla.nightly", BrowserKind::firefox},
    };
    auto found = table.find(bundleID);
    if (found == table.end()) return std::nullopt;
    return found->second;
}

// Accepts exactly the three spellings that toText writes. Any other text gives an empty result,
// which configure reports as an unknown permission, except that it takes "person" as a prompt
// answer.
std::optional<Permission> permissionFromText(const std::string& text) {
    if (text == "granted") return Permission::granted;
    if (text == "denied") return Permission::denied;
    if (text == "notDetermined") return Permission::notDetermined;
    return std::nullopt;
}

std::string toText(Permission permission) {
    switch (permission) {
        case Permission::granted: return "granted";
        case Permission::denied: return "denied";
        case Permission::notDetermined: return "notDetermined";
    }
    // Reached just by a value outside the enumerators; without this return such a value would run
    // off the end of the function.
    return "notDetermined";
}

// A nonzero error decides the form: the reply then carries number and message, and any value set
// beside them is left out.
json AutomationAnswer::toJSON() const {
    if (error != 0) return json{{"error", {{"number", error}, {"message", message}}}};
    return json{{"value", value}};
}

// Due times of late windows and redirects, and the wait before the accessibility tree shows, are
// all measured on this clock, so delays are in its unit.
BrowserModel::BrowserModel(DesktopModel& desktop, Clock clock) : desktop_(desktop), clock_(std::move(clock)) {}

// Browsers and their windows --------------------------------------------------

bool BrowserModel::isBrowser(desktop::Pid pid) { return browser(pid) != nullptr; }

// The way from a pid to its browser state, and more than a lookup: it forgets apps that ended,
// creates state on first sight, adopts the windows already there and drops windows that are gone.
// A call can therefore shift or remove entries of the window list, so take references to windows
// after it, not before.
BrowserModel::Browser* BrowserModel::browser(desktop::Pid pid) {
    auto app = desktop_.app(pid);
    if (!app || app->terminated || !app->bundleID || !browserKind(*app->bundleID)) {
        // The state goes with the app, so an app that later runs under the same pid starts with
        // fresh knobs, hooks and windows.
        browsers_.erase(pid);
        return nullptr;
    }
    auto found = browsers_.find(pid);
    // A pid may come back for a different browser. The stored bundle identifier tells the two
    // apart, and the old state is then replaced.
    if (found == browsers_.end() || found->second.bundleID != *app->bundleID) {
        Browser fresh;
        fresh.pid = pid;
        fresh.kind = *browserKind(*app->bundleID);
        fresh.bundleID = *app->bundleID;
        fresh.name = app->name.value_or(*app->bundleID);
        // insert_or_assign overwrites a stale entry under this pid; a plain insert would keep the
        // old one and its windows.
        found = browsers_.insert_or_assign(pid, std::move(fresh)).first;
        // The windows it showed at launch become browser windows on a new tab.
        Browser& adopted = found->second;
        for (const auto& info : desktop_.windows(desktop::WindowListOptions{false, false})) {
            // Windows at a level other than 0 are not taken for browser windows.
            if (info.pid != pid || info.level != 0) continue;
            BrowserWindow window;
            // Windows and tabs draw their ids from one counter, so within a browser a tab's id
            // differs from each window's: a window given 7 here has a tab with id 8.
            window.id = adopted.nextID++;
            window.number = info.number;
            window.bounds = info.bounds;
            BrowserTab tab;
            tab.id = adopted.nextID++;
            tab.url = newTabAddress(adopted);
            tab.title = titleFor(adopted, tab.url);
            window.tabs.push_back(tab);
            adopted.ownNumbers.insert(info.number);
            adopted.windows.push_back(std::move(window));
            retitle(adopted, adopted.windows.back());
        }
    }
    // Done on each lookup, so callers don't meet a window that was closed on the desktop behind
    // the model's back.
    sync(found->second);
    return &found->second;
}

void BrowserModel::sync(Browser& browser) {
    // A window the window server no longer knows was closed under the browser.
    std::erase_if(browser.windows, [&](const BrowserWindow& window) { return !desktop_.windowExists(window.number); });
}

// The pointer holds while the window list is unchanged. Opening, closing, raising and minimizing
// all insert, remove or move entries, after which it may name another window. An unknown id gives
// null.
BrowserWindow* BrowserModel::window(Browser& browser, std::uint64_t id) {
    auto found = std::ranges::find_if(browser.windows, [id](const BrowserWindow& w) { return w.id == id; });
    return found == browser.windows.end() ? nullptr : &*found;
}

// The address decides the title too: titleFor recognises it as a new tab. For Safari it is the
// empty string, which dump prints as "(empty tab)".
std::string BrowserModel::newTabAddress(const Browser& browser) const {
    switch (browser.kind) {
        case BrowserKind::safari: return "";
        case BrowserKind::chromium: return "chrome://newtab/";
        case BrowserKind::firefox: return "about:newtab";
    }
    return "";
}

std::string BrowserModel::titleFor(const Browser& browser, const std::string& url) const {
    if (auto found = browser.knobs.titles.find(url); found != browser.knobs.titles.end()) return found->second;
    // A loaded page shows its own title, whichever tab or browser loads it.
    if (auto found = pageTitles_.find(url); found != pageTitles_.end()) return found->second;
    // An empty address counts as a new tab in each kind of browser, not just where newTabAddress
    // is empty.
    if (url.empty() || url == newTabAddress(browser))
        return browser.kind == BrowserKind::safari ? "Start Page" : "New Tab";
    return hostOf(url);
}

// The desktop holds its own copy of the title, so this has to follow a change of the current tab,
// its title or the tab list. `current` must be in range when there are tabs. A private Firefox
// window on a page titled "Docs" reads "Docs — Mozilla Firefox — Private Browsing"; a window
// without tabs shows the browser's name.
void BrowserModel::retitle(Browser& browser, BrowserWindow& window) {
    std::string title = window.tabs.empty() ? browser.name : window.tabs[window.current].title;
    if (browser.kind == BrowserKind::firefox) {
        title += " — Mozilla Firefox";
        if (window.privateWindow) title += " — Private Browsing";
    }
    desktop_.setTitle(window.number, title);
}

// Makes the desktop window first, since its number ties the two records together, then puts the
// browser's record at the front of the list and opens one selected tab in it. The insertion moves
// the other windows, so references to them taken earlier no longer hold.
BrowserWindow& BrowserModel::openWindow(Browser& browser, const std::string& url, bool privateWindow) {
    BrowserWindow window;
    window.id = browser.nextID++;
    // Each window opens 22 further right and down than the last, starting over after ten. With
    // three windows open the offset is 66 and the new one lies at (146, 126); with ten it is back
    // at (80, 60).
    double offset = 22.0 * static_cast<double>(browser.windows.size() % 10);
    window.bounds = desktop::Rect{80 + offset, 60 + offset, defaultWidth, defaultHeight};
    desktop::NewWindow newWindow;
    newWindow.bounds = window.bounds;
    window.number = desktop_.createWindow(browser.pid, newWindow).value_or(0);
    browser.ownNumbers.insert(window.number);
    window.privateWindow = privateWindow;
    window.fullScreen = browser.knobs.fullScreenWindows;
    // The list runs front to back: focusedWindow takes the first window that isn't minimized, so a
    // new window has to go in at the front.
    browser.windows.insert(browser.windows.begin(), std::move(window));
    // The local `window` has been moved from, so the tab must be opened in the stored record.
    BrowserWindow& made = browser.windows.front();
    openTab(browser, made, url, true);
    return browser.windows.front();
}

void BrowserModel::requestNewWindow(Browser& browser, bool privateWindow) {
    int count = browser.knobs.twoNewWindows ? 2 : 1;
    // Good for one request: the knob is cleared before the windows open, and the next request
    // makes one window again.
    browser.knobs.twoNewWindows = false;
    for (int i = 0; i < count; ++i) {
        if (browser.knobs.newWindowDelay > 0) {
            // Just the due time is kept. runTimers opens the window once the clock reaches it, and
            // nextTimer reports it until then.
            browser.pendingWindows.push_back(clock_() + browser.knobs.newWindowDelay);
        } else {
            openWindow(browser, newTabAddress(browser), privateWindow);
        }
    }
}

// Adds the tab at the end, and without `select` the current tab stays as it was. The reference
// returned holds until the window's tabs or the browser's windows change.
BrowserTab& BrowserModel::openTab(Browser& browser, BrowserWindow& window, const std::string& url, bool select) {
    BrowserTab tab;
    tab.id = browser.nextID++;
    window.tabs.push_back(tab);
    if (select) window.current = window.tabs.size() - 1;
    navigate(browser, window.tabs.back(), url);
    retitle(browser, window);
    return window.tabs.back();
}

// Puts an address into a tab and applies the first redirect rule that fits. It leaves back and
// forward alone, as load and travel keep those, and it doesn't update the window's title, so
// callers follow it with retitle.
void BrowserModel::navigate(Browser& browser, BrowserTab& tab, const std::string& url) {
    tab.url = url;
    tab.title = titleFor(browser, url);
    // A redirect still waiting from the previous address must not fire later and carry the tab
    // away from the new one.
    tab.redirectTo.reset();
    for (auto& redirect : browser.knobs.redirects) {
        bool matches = redirect.from.ends_with('*')
                           ? url.starts_with(std::string_view(redirect.from).substr(0, redirect.from.size() - 1))
                           : url == redirect.from;
        // A rule is passed over when its target is the address just loaded, which keeps a wide
        // pattern from sending its own target round again, and when it was for one use and has had
        // it. Later rules still get their turn.
        if (!matches || redirect.to == url || (redirect.once && redirect.used)) continue;
        redirect.used = true;
        const std::string to = redirect.numbered ? redirect.to + std::to_string(++redirect.moves) : redirect.to;
        // With no delay the tab moves on within this call, and the new address goes through the
        // rules in turn. Returning afterwards keeps the remaining rules from being tried against
        // the address already left.
        if (redirect.after <= 0) {
            navigate(browser, tab, to);
            return;
        }
        // The tab shows the first address until runTimers finds the time reached. A tab holds one
        // waiting redirect at most.
        tab.redirectTo = to;
        tab.redirectAt = clock_() + redirect.after;
        return;
    }
}

// Closing the last tab closes the window, so `window` may be gone when this returns. An index past
// the end does nothing.
void BrowserModel::closeTab(Browser& browser, BrowserWindow& window, std::size_t index) {
    if (index >= window.tabs.size()) return;
    if (window.tabs.size() == 1) {
        closeWindow(browser, window.id);
        return;
    }
    window.tabs.erase(window.tabs.begin() + static_cast<std::ptrdiff_t>(index));
    // Keeps the selection on the same tab where it can. With tabs A, B, C and C current, closing A
    // moves `current` from 2 to 1, still C. Closing C itself leaves 2 out of range, so it becomes
    // 1, which is B. Closing B while it is current leaves 1, now C.
    if (window.current > index || window.current >= window.tabs.size()) {
        window.current = window.current > 0 ? window.current - 1 : 0;
    }
    retitle(browser, window);
}

// Takes an id, not a reference, and does nothing when no window has it. The erase shifts the
// windows behind it, so references into the list are stale afterwards.
void BrowserModel::closeWindow(Browser& browser, std::uint64_t id) {
    auto found = std::ranges::find_if(browser.windows, [id](const BrowserWindow& w) { return w.id == id; });
    if (found == browser.windows.end()) return;
    desktop_.closeWindow(found->number);
    browser.ownNumbers.erase(found->number);
    browser.windows.erase(found);
}

void BrowserModel::selectTab(Browser& browser, BrowserWindow& window, std::size_t index) {
    if (index >= window.tabs.size()) return;
    window.current = index;
    // Selecting a tab ends typing in the address field, and describe then reports no typed text.
    window.addressFocused = false;
    retitle(browser, window);
}

void BrowserModel::load(Browser& browser, BrowserWindow& window, std::size_t index, const std::string& url) {
    if (index >= window.tabs.size()) return;
    BrowserTab& tab = window.tabs[index];
    // Loading the address already shown is a reload and leaves the history as it is. Going from A
    // to B puts A on `back` and empties `forward`. If B redirects to C, `back` still holds just A,
    // because navigate records nothing.
    if (tab.url != url) {
        tab.back.push_back(tab.url);
        tab.forward.clear();
    }
    navigate(browser, tab, url);
    retitle(browser, window);
}

// Negative goes back, anything else goes forward. Both histories are stacks with the nearest page
// last: with `back` holding A, B and the tab on C, going back shows B, leaves A on `back` and puts
// C on `forward`. An empty history leaves the tab where it is.
void BrowserModel::travel(Browser& browser, BrowserWindow& window, int direction) {
    if (window.tabs.empty()) return;
    BrowserTab& tab = window.tabs[window.current];
    auto& from = direction < 0 ? tab.back : tab.forward;
    auto& to = direction < 0 ? tab.forward : tab.back;
    if (from.empty()) return;
    // A copy, since pop_back destroys the string it is read from.
    const std::string url = from.back();
    from.pop_back();
    to.push_back(tab.url);
    navigate(browser, tab, url);
    window.addressFocused = false;
    retitle(browser, window);
}

void BrowserModel::pressClose(Browser& browser, BrowserWindow& window) {
    // The dialog made here has no tabs, so pressing its own close button closes it at once and
    // doesn't ask again.
    if (browser.knobs.confirmClose && window.tabs.size() >= 2) {
        // Asks first, in a dialog window of its own; the window stays.
        BrowserWindow& asking = openWindow(browser, "", false);
        // makeKind takes away the tab openWindow made, so the title has to be set anew; it becomes
        // the browser's name.
        makeKind(asking, true, false);
        retitle(browser, asking);
        return;
    }
    closeWindow(browser, window.id);
}

// With `zoomOnly` the window fills the display but isn't in full screen; without it, it enters or
// leaves full screen. `restoreBounds` holds the frame to return to and being set marks a window
// that was enlarged here.
void BrowserModel::pressZoom(Browser& browser, BrowserWindow& window, bool zoomOnly) {
    // Leaving full screen, or a second zoom, puts the frame back.
    if (window.restoreBounds && (window.fullScreen || zoomOnly)) {
        window.bounds = *window.restoreBounds;
        window.restoreBounds.reset();
        window.fullScreen = false;
        desktop_.setFrame(window.number, window.bounds);
        return;
    }
    if (window.fullScreen) return;  // full screen set by a test, with no frame to go back to
    // The display holding the window's centre, else the first.
    const auto displays = desktop_.displays();
    if (displays.empty()) return;
    const platform::graphics::Point centre{window.bounds.midX(), window.bounds.midY()};
    desktop::Rect area = displays.front().bounds;
    for (const auto& display : displays) {
        if (display.bounds.contains(centre)) area = display.bounds;
    }
    // A zoomed window leaves the menu bar uncovered, while full screen takes the whole display.
    // The test compares top edges, so a display level with the first one leaves the same room.
    if (zoomOnly && area.y == displays.front().bounds.y) {
        area.y += DesktopModel::menuBarHeight;
        area.height -= DesktopModel::menuBarHeight;
    }
    // The old frame has to be saved before the next line overwrites it.
    window.restoreBounds = window.bounds;
    window.bounds = area;
    window.fullScreen = !zoomOnly;
    desktop_.setFrame(window.number, window.bounds);
    // Comes last because raising moves entries in the list: `window` may name a different window
    // once it returns.
    raise(browser, window.id);
}

// Pop-ups and dialogs have no tab strip, so their toolbar sits higher. For a window at y 60 it
// starts at 60 + 28 + 34 = 122 with the strip and at 88 without.
BrowserLayout BrowserModel::layoutOf(const BrowserWindow& window) const {
    return browserLayout(
        {.frame = window.bounds, .tabs = window.tabs.size(), .tabStrip = !window.popup && !window.dialog});
}

// Finds the window by its desktop number. The result is empty when the owner is no running browser
// or the browser has no record of that window.
std::optional<BrowserLayout> BrowserModel::layout(desktop::WindowNumber number) {
    auto owner = desktop_.windowOwner(number);
    Browser* found = owner ? browser(*owner) : nullptr;
    if (found == nullptr) return std::nullopt;
    for (const auto& window : found->windows) {
        if (window.number == number) return layoutOf(window);
    }
    return std::nullopt;
}

// False means one thing: a full-screen window was asked to minimize. Asking for the state it
// already has succeeds and changes nothing. `window` must be an entry of browser.windows, and it
// may name another window afterwards, as both directions reorder the list.
bool BrowserModel::setMinimized(Browser& browser, BrowserWindow& window, bool minimized) {
    if (minimized && window.fullScreen) return false;
    if (window.minimized == minimized) return true;
    window.minimized = minimized;
    if (minimized) {
        desktop_.orderOut(window.number);
        window.addressFocused = false;
        // A minimized window moves behind the others.
        auto id = window.id;
        auto found = std::ranges::find_if(browser.windows, [id](const BrowserWindow& w) { return w.id == id; });
        // Moves this entry to the end and keeps the order of the rest: A, B, C with A minimized
        // becomes B, C, A.
        std::rotate(found, found + 1, browser.windows.end());
    } else {
        desktop_.orderFront(window.number);
        raise(browser, window.id);
    }
    return true;
}

// Moves the window to the front of the list and keeps the order of the others: raising C in A, B,
// C gives C, A, B. A minimized window moves in the list too, but stays off the screen.
void BrowserModel::raise(Browser& browser, std::uint64_t id) {
    auto found = std::ranges::find_if(browser.windows, [id](const BrowserWindow& w) { return w.id == id; });
    if (found == browser.windows.end()) return;
    std::rotate(browser.windows.begin(), found, found + 1);
    if (!browser.windows.front().minimized) desktop_.orderFront(browser.windows.front().number);
}

// Without a delay the tree shows at once. With one it stays hidden until `treeAt` is set and the
// delay has passed since: set at 10 with a delay of 2, it shows from 12 on.
bool BrowserModel::treeShown(const Browser& browser) const {
    if (browser.knobs.treeDelay <= 0) return true;
    return browser.treeAt && clock_() >= *browser.treeAt + browser.knobs.treeDelay;
}

// Dialog wins when both are asked for. A dialog loses its tabs and a pop-up keeps just the first;
// `current` goes back to 0 to stay in range. Callers set the title afterwards, since the tab it
// came from may be gone.
void BrowserModel::makeKind(BrowserWindow& window, bool dialog, bool popup) {
    if (dialog) {
        window.dialog = true;
        window.tabs.clear();
        window.current = 0;
    } else if (popup) {
        window.popup = true;
        if (window.tabs.size() > 1) window.tabs.resize(1);
        window.current = 0;
    }
}

// The first window in front-to-back order that isn't minimized; null when there is none, in which
// case person opens a new window for "open".
BrowserWindow* BrowserModel::focusedWindow(Browser& browser) {
    for (auto& window : browser.windows) {
        if (!window.minimized) return &window;
    }
    return nullptr;
}

// Counts one read against each hook and runs the actions that fall due. A hook with `afterReads` 2
// passes over the first read and runs on the second.
void BrowserModel::countRead(Browser& browser) {
    std::vector<json> due;
    for (auto& hook : browser.hooks) {
        // Actions are gathered first and run after the loop, because an action may itself add a
        // hook and so change the list being walked.
        if (--hook.afterReads == 0) due.push_back(hook.action);
    }
    // Spent hooks go before the actions run, so a hook added by an action is kept and starts
    // counting at the next read.
    std::erase_if(browser.hooks, [](const Hook& hook) { return hook.afterReads <= 0; });
    for (auto action : due) {
        // The action acts on the browser that was read, whatever pid it was written with. The loop
        // works on a copy, and the action's result is dropped.
        action["pid"] = browser.pid;
        (void)person(action);
    }
}

// Timers ----------------------------------------------------------------------

std::optional<double> BrowserModel::nextTimer() const {
    // The earliest due time over all browsers, empty when nothing waits. A tab's `redirectAt`
    // counts just while `redirectTo` is set, as it keeps its old value otherwise.
    std::optional<double> next;
    auto consider = [&](double at) { next = next ? std::min(*next, at) : at; };
    for (const auto& [pid, browser] : browsers_) {
        for (double at : browser.pendingWindows) consider(at);
        for (const auto& window : browser.windows) {
            for (const auto& tab : window.tabs) {
                if (tab.redirectTo) consider(tab.redirectAt);
            }
        }
    }
    return next;
}

void BrowserModel::runTimers() {
    // Read once, so windows and redirects are judged against the same moment.
    double now = clock_();
    // The pids are copied because browser() may erase an entry of the map, which would upset a
    // loop running over it.
    std::vector<desktop::Pid> pids;
    for (const auto& [pid, browser] : browsers_) pids.push_back(pid);
    for (auto pid : pids) {
        Browser* found = browser(pid);
        if (found == nullptr) continue;
        // Counted and removed before opening, so each due time opens one window and is then
        // forgotten.
        auto due = std::ranges::count_if(found->pendingWindows, [now](double at) { return at <= now; });
        std::erase_if(found->pendingWindows, [now](double at) { return at <= now; });
        for (std::ptrdiff_t i = 0; i < due; ++i) openWindow(*found, newTabAddress(*found), false);
        for (auto& window : found->windows) {
            for (auto& tab : window.tabs) {
                if (tab.redirectTo && tab.redirectAt <= now) {
                    // A copy, because navigate resets `redirectTo` first and would destroy the
                    // text it was still to use.
                    std::string to = *tab.redirectTo;
                    navigate(*found, tab, to);
                }
            }
            retitle(*found, window);
        }
    }
}

// Seeding and the person at the browser ------------------------------------------

std::optional<std::string> BrowserModel::seed(desktop::Pid pid, const json& description) {
    Browser* found = browser(pid);
    if (found == nullptr) return "pid " + std::to_string(pid) + " is not a running browser";
    try {
        if (auto knobs = description.find("knobs"); knobs != description.end()) {
            // Knobs come before the windows so that their redirects and titles already apply to
            // the addresses opened below.
            auto applied = person(json{{"do", "knobs"}, {"pid", pid}, {"knobs", *knobs}});
            if (!applied) return applied.error();
        }
        // A "windows" list, even an empty one, replaces what is open. Without the key the present
        // windows stay.
        if (auto windows = description.find("windows"); windows != description.end()) {
            while (!found->windows.empty()) closeWindow(*found, found->windows.front().id);
            // Listed front to back: open them back to front.
            for (auto it = windows->rbegin(); it != windows->rend(); ++it) {
                const json& entry = *it;
                bool privateWindow = entry.value("private", false);
                const json tabs = entry.value("tabs", json::array());
                // openWindow makes the first tab itself, so the loop below starts at the second.
                std::string first = tabs.empty() ? newTabAddress(*found) : tabs[0].value("url", std::string());
                BrowserWindow& made = openWindow(*found, first, privateWindow);
                for (std::size_t t = 1; t < tabs.size(); ++t)
                    openTab(*found, made, tabs[t].value("url", std::string()), false);
                for (std::size_t t = 0; t < tabs.size() && t < made.tabs.size(); ++t) {
                    if (!tabs[t].contains("title")) continue;
                    made.tabs[t].title = tabs[t]["title"].get<std::string>();
                    // Filed under the address the tab ended on, after any immediate redirect, so
                    // other tabs and browsers loading it show this title. An empty address is left
                    // out, as it stands for a new tab.
                    if (!made.tabs[t].url.empty()) pageTitles_[made.tabs[t].url] = made.tabs[t].title;
                }
                if (tabs.empty() && entry.value("noTabs", false)) made.tabs.clear();
                makeKind(made, entry.value("dialog", false), entry.value("popup", false));
                // Counts from 1, so 2 selects index 1; a number outside the tabs is ignored. It is
                // read after makeKind because that may remove tabs and resets the selection.
                auto current = platform::foundation::json::optionalValueAt<std::int64_t>(entry, "current").value_or(1);
                if (current >= 1 && static_cast<std::size_t>(current) <= made.tabs.size()) {
                    made.current = static_cast<std::size_t>(current - 1);
                }
                if (auto bounds = entry.find("bounds"); bounds != entry.end()) {
                    made.bounds = bounds->get<desktop::Rect>();
                    desktop_.setFrame(made.number, made.bounds);
                }
                made.fullScreen = entry.value("fullScreen", false);
                retitle(*found, made);
                if (entry.value("minimized", false)) {
                    // The list is left in order here; the partition after the loop moves minimized
                    // windows to the back.
                    made.minimized = true;
                    desktop_.orderOut(made.number);
                }
            }
            // Minimized windows sit behind the others.
            std::ranges::stable_partition(found->windows, [](const BrowserWindow& w) { return !w.minimized; });
        }
    } catch (const json::exception& error) {
        // Windows opened before the faulty entry stay open, and the caller gets the reason as
        // text.
        return std::string("bad browser description: ") + error.what();
    }
    return std::nullopt;
}

// Adds to the settings already there: keys left out keep their value. An error returns at once,
// with what was read before it still in force.
std::optional<std::string> BrowserModel::configure(const json& description) {
    try {
        if (auto automation = description.find("automation"); automation != description.end()) {
            if (automation->contains("default")) {
                auto value = permissionFromText(automation->at("default").get<std::string>());
                if (!value) return "unknown permission " + automation->at("default").dump();
                automationDefault_ = *value;
            }
            if (automation->contains("promptAnswer")) {
                const auto answer = automation->at("promptAnswer").get<std::string>();
                auto value = permissionFromText(answer);
                // Tested before the permission check, because "person" isn't a permission's name
                // and would be refused there. Clearing the answer leaves prompts without a preset
                // one.
                if (answer == "person") {
                    promptAnswer_.reset();
                } else if (!value || *value == Permission::notDetermined) {
                    return "a prompt is answered granted, denied or by the person";
                } else {
                    promptAnswer_ = *value;
                }
            }
            for (const auto& grant : automation->value("grants", json::array())) {
                auto value = permissionFromText(grant.at("state").get<std::string>());
                if (!value) return "unknown permission " + grant.at("state").dump();
                // Keyed by controller and target together, so a later grant for the same pair
                // replaces the earlier one.
                automation_[{grant.at("controller").get<std::string>(), grant.at("target").get<std::string>()}] =
                    *value;
            }
        }
        if (auto accessibility = description.find("accessibility"); accessibility != description.end()) {
            trustDefault_ = accessibility->value("default", trustDefault_);
            // items() refers into the object it is called on, so the copy needs a name to live
            // through the loop.
            const json trusted = accessibility->value("trusted", json::object());
            for (const auto& [controller, flag] : trusted.items()) {
                trusted_[controller] = flag.get<bool>();
            }
        }
        if (auto managed = description.find("managedPreferences"); managed != description.end()) {
            for (const auto& [bundleID, values] : managed->items()) {
                if (!values.is_object()) return "managed preferences of " + bundleID + " are not an object";
                // Merges key by key: {"a": 1, "b": 2} followed by {"b": 3} leaves a at 1 and b at
                // 3.
                managed_[bundleID].update(values);
            }
        }
    } catch (const json::exception& error) {
        return std::string("bad permissions: ") + error.what();
    }
    return std::nullopt;
}

// Tab positions count from 1 here while the model counts from 0, so "current" is 0 just for a
// window without tabs. Typed text is reported while the address field has the focus and is empty
// otherwise.
json BrowserModel::describe(const Browser& browser) const {
    json windows = json::array();
    for (const auto& window : browser.windows) {
        json tabs = json::array();
        for (std::size_t i = 0; i < window.tabs.size(); ++i) {
            const auto& tab = window.tabs[i];
            tabs.push_back(json{{"id", tab.id}, {"index", i + 1}, {"url", tab.url}, {"title", tab.title}});
        }
        windows.push_back(json{{"id", window.id},
                               {"number", window.number},
                               {"minimized", window.minimized},
                               {"private", window.privateWindow},
                               {"fullScreen", window.fullScreen},
                               {"bounds", rectJSON(window.bounds)},
                               {"current", window.tabs.empty() ? 0 : window.current + 1},
                               {"tabs", tabs},
                               {"dialog", window.dialog},
                               {"popup", window.popup},
                               {"pageReturns", window.pageReturns},
                               {"addressFocused", window.addressFocused},
                               {"addressSelected", window.addressSelected},
                               {"typed", window.addressFocused ? window.typed : std::string()}});
    }
    return json{{"pid", browser.pid},
                {"bundleID", browser.bundleID},
                {"windows", windows},
                {"pendingWindows", browser.pendingWindows.size()},
                {"hung", browser.knobs.hung}};
}

std::expected<json, std::string> BrowserModel::state(desktop::Pid pid) {
    Browser* found = browser(pid);
    if (found == nullptr) return std::unexpected("pid " + std::to_string(pid) + " is not a running browser");
    return describe(*found);
}

// Null when the pid is no running browser or no window has the number. The pointer holds until the
// window list next changes, which a later lookup can do as well.
const BrowserWindow* BrowserModel::windowRecord(desktop::Pid pid, desktop::WindowNumber number) {
    Browser* found = browser(pid);
    if (found == nullptr) return nullptr;
    auto window = std::ranges::find(found->windows, number, &BrowserWindow::number);
    return window == found->windows.end() ? nullptr : &*window;
}

// Runs one action named by "do" on the browser named by "pid". The helpers below throw on a bad
// window or tab, and both kinds of exception end as error text at the bottom, so the branches need
// no checks of their own.
std::expected<json, std::string> BrowserModel::person(const json& request) {
    try {
        auto pid = platform::foundation::json::wholeNumberAt<desktop::Pid>(request, "pid");
        Browser* found = browser(pid);
        if (found == nullptr) return std::unexpected("pid " + std::to_string(pid) + " is not a running browser");
        Browser& b = *found;
        const std::string what = request.at("do").get<std::string>();
        auto windowNamed = [&]() -> BrowserWindow& {
            auto id = idValue(request.at("window"));
            BrowserWindow* w = id ? window(b, *id) : nullptr;
            if (w == nullptr) throw Refusal{0, "no window " + request.at("window").dump()};
            return *w;
        };
        auto tabIndex = [&](BrowserWindow& w) -> std::size_t {
            auto id = idValue(request.at("tab"));
            // An id that can't be read skips the loop and ends in the same refusal as an unknown
            // one. Tabs are found by id, not by position.
            for (std::size_t i = 0; id && i < w.tabs.size(); ++i) {
                if (w.tabs[i].id == *id) return i;
            }
            throw Refusal{0, "no tab " + request.at("tab").dump() + " in window " + std::to_string(w.id)};
        };
        if (what == "open") {
            std::string url = request.at("url").get<std::string>();
            BrowserWindow* front = focusedWindow(b);
            const bool dialog = request.value("dialog", false);
            const bool popup = request.value("popup", false);
            // A dialog or pop-up needs a window of its own, and so does a browser whose windows
            // are all minimized. Otherwise the address opens in a new, selected tab of the front
            // window.
            if (request.value("newWindow", false) || front == nullptr || dialog || popup) {
                BrowserWindow& made = openWindow(b, url, request.value("private", false));
                makeKind(made, dialog, popup);
                retitle(b, made);
                // A dialog has no tabs left after makeKind, so the reply names just the window.
                if (made.tabs.empty()) return json{{"window", made.id}};
                return json{{"window", made.id}, {"tab", made.tabs.front().id}};
            }
            auto windowID = front->id;
            BrowserTab& tab = openTab(b, *front, url, true);
            return json{{"window", windowID}, {"tab", tab.id}};
        }
        if (what == "closeTab") {
            BrowserWindow& w = windowNamed();
            closeTab(b, w, tabIndex(w));
            return true;
        }
        if (what == "selectTab") {
            BrowserWindow& w = windowNamed();
            selectTab(b, w, tabIndex(w));
            return true;
        }
        if (what == "navigate") {
            BrowserWindow& w = windowNamed();
            load(b, w, tabIndex(w), request.at("url").get<std::string>());
            return true;
        }
        if (what == "minimize") {
            BrowserWindow& w = windowNamed();
            // "restore": true turns the same action into bringing the window back.
            if (!setMinimized(b, w, !request.value("restore", false))) {
                throw Refusal{0, "window " + std::to_string(w.id) + " is in full screen"};
            }
            return true;
        }
        if (what == "closeWindow") {
            closeWindow(b, windowNamed().id);
            return true;
        }
        if (what == "raise") {
            raise(b, windowNamed().id);
            return true;
        }
        if (what == "fullScreen") {
            // Sets the flag alone and leaves the frame, so pressZoom has nothing to go back to
            // unless the window was zoomed before.
            windowNamed().fullScreen = request.value("on", true);
            return true;
        }
        if (what == "knobs") {
            const json& knobs = request.at("knobs");
            // Each knob falls back to its present value, so a request changes just the ones it
            // names.
            b.knobs.newWindowDelay = knobs.value("newWindowDelay", b.knobs.newWindowDelay);
            b.knobs.twoNewWindows = knobs.value("twoNewWindows", b.knobs.twoNewWindows);
            b.knobs.hung = knobs.value("hung", b.knobs.hung);
            b.knobs.refuseAddresses = knobs.value("refuseAddresses", b.knobs.refuseAddresses);
            b.knobs.treeDelay = knobs.value("treeDelay", b.knobs.treeDelay);
            b.knobs.pageTakesFocus = knobs.value("pageTakesFocus", b.knobs.pageTakesFocus);
            b.knobs.confirmClose = knobs.value("confirmClose", b.knobs.confirmClose);
            b.knobs.fullScreenWindows = knobs.value("fullScreenWindows", b.knobs.fullScreenWindows);
            if (auto redirects = knobs.find("redirects"); redirects != knobs.end()) {
                // The list is replaced as a whole, which also starts the use marks and counts of
                // its rules afresh. Titles below are merged instead.
                b.knobs.redirects.clear();
                for (const auto& entry : *redirects) {
                    b.knobs.redirects.push_back(Redirect{entry.at("from").get<std::string>(),
                                                         entry.at("to").get<std::string>(), entry.value("after", 0.0),
                                                         entry.value("once", false), entry.value("numbered", false)});
                }
            }
            const json titles = knobs.value("titles", json::object());
            for (const auto& [url, title] : titles.items()) {
                b.knobs.titles[url] = title.get<std::string>();
            }
            return describe(b);
        }
        if (what == "hook") {
            // Left out, it is 1: the action runs on the very next read. The action isn't examined
            // until then.
            int after = platform::foundation::json::optionalValueAt<int>(request, "after").value_or(1);
            if (after < 1) throw Refusal{0, "a hook runs after one read or more"};
            b.hooks.push_back(Hook{after, request.at("action")});
            return true;
        }
        return std::unexpected("unknown browser action \"" + what + "\"");
    } catch (const Refusal& refusal) {
        return std::unexpected(refusal.message);
    } catch (const json::exception& error) {
        return std::unexpected(std::string("bad browser request: ") + error.what());
    }
}

std::string BrowserModel::dump() {
    std::string out;
    // Starts from the running apps, not from the stored browsers, so a browser that was not asked
    // about yet is adopted by browser() and listed too.
    std::vector<desktop::Pid> pids;
    for (const auto& app : desktop_.runningApps()) {
        if (!app.terminated && app.bundleID && browserKind(*app.bundleID)) pids.push_back(app.pid);
    }
    if (pids.empty()) return out;
    out += "Browsers:\n";
    for (auto pid : pids) {
        Browser* b = browser(pid);
        if (b == nullptr) continue;
        out += fmt::format("  {} pid {}{}\n", b->name, pid, b->knobs.hung ? " (hung)" : "");
        for (const auto& w : b->windows) {
            out += fmt::format("    window {} (#{}){}{}{}{}{}\n", w.id, w.number, w.minimized ? " minimized" : "",
                               w.privateWindow ? " private" : "", w.fullScreen ? " full screen" : "",
                               w.dialog ? " dialog" : "", w.popup ? " pop-up" : "");
            // The star marks the current tab, and tabs appear with their ids, the ones `ctl
            // browser-*` requests take, not their positions.
            for (std::size_t i = 0; i < w.tabs.size(); ++i) {
                out += fmt::format("      {} tab {} {}\n", i == w.current ? "*" : " ", w.tabs[i].id,
                                   w.tabs[i].url.empty() ? "(empty tab)" : w.tabs[i].url);
            }
        }
    }
    return out;
}

}  // namespace tarnhollow::desktopsim
