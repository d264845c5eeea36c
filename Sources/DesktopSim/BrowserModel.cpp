#include "DesktopSim/BrowserModel.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include <fmt/format.h>

#include "DesktopSim/BrowserPicture.h"
#include "DesktopSim/DesktopModel.h"
#include "Platform/Desktop/KeyCodes.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/System/PrivateFile.h"

namespace tarnhollow::desktopsim {

using nlohmann::json;

namespace {

constexpr double defaultWidth = 1200;
constexpr double defaultHeight = 800;

// A request that cannot be carried out as asked, with the platform's number.
struct Refusal {
    int number;
    std::string message;
};

std::string cantGet() { return "Can't get object."; }

std::optional<std::uint64_t> idValue(const json& value) {
    if (value.is_number()) return platform::foundation::json::wholeNumber<std::uint64_t>(value);
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        std::uint64_t parsed = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
        if (!text.empty() && error == std::errc() && end == text.data() + text.size()) return parsed;
    }
    return std::nullopt;
}

std::optional<std::int64_t> integerValue(const json& value) {
    return platform::foundation::json::wholeNumber<std::int64_t>(value);
}

std::string hostOf(const std::string& url) {
    auto scheme = url.find("://");
    if (scheme == std::string::npos) return url;
    auto start = scheme + 3;
    auto end = url.find_first_of("/?#", start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The parent process and the start time (clock ticks since boot), read from the kernel.
struct ProcessStat {
    desktop::Pid parent = 0;
    std::uint64_t startTicks = 0;
};

std::optional<ProcessStat> statOf(desktop::Pid pid) {
    // A process that ends between the open and the read fails the read with
    // ESRCH, which a stream would throw.
    const std::string text =
        platform::system::readWholeFile("/proc/" + std::to_string(pid) + "/stat").value_or(std::string());
    auto close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size()) return std::nullopt;
    // After ") " come the fields from the state on: the parent is the second,
    // the start time the twentieth.
    std::vector<std::string_view> fields;
    std::string_view rest = std::string_view(text).substr(close + 2);
    while (!rest.empty() && fields.size() < 20) {
        auto space = rest.find(' ');
        fields.push_back(rest.substr(0, space));
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
    if (fields.size() < 20) return std::nullopt;
    ProcessStat stat;
    auto parse = [](std::string_view field, auto& value) {
        auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
        return error == std::errc() && end == field.data() + field.size();
    };
    if (!parse(fields[1], stat.parent) || !parse(fields[19], stat.startTicks)) return std::nullopt;
    return stat;
}

json rectJSON(const desktop::Rect& rect) {
    return json{{"x", rect.x}, {"y", rect.y}, {"width", rect.width}, {"height", rect.height}};
}

}  // namespace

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
    return "notDetermined";
}

json AutomationAnswer::toJSON() const {
    if (error != 0) return json{{"error", {{"number", error}, {"message", message}}}};
    return json{{"value", value}};
}

BrowserModel::BrowserModel(DesktopModel& desktop, Clock clock) : desktop_(desktop), clock_(std::move(clock)) {}

// Browsers and their windows --------------------------------------------------

bool BrowserModel::isBrowser(desktop::Pid pid) { return browser(pid) != nullptr; }

BrowserModel::Browser* BrowserModel::browser(desktop::Pid pid) {
    auto app = desktop_.app(pid);
    if (!app || app->terminated || !app->bundleID || !browserKind(*app->bundleID)) {
        browsers_.erase(pid);
        return nullptr;
    }
    auto found = browsers_.find(pid);
    if (found == browsers_.end() || found->second.bundleID != *app->bundleID) {
        Browser fresh;
        fresh.pid = pid;
        fresh.kind = *browserKind(*app->bundleID);
        fresh.bundleID = *app->bundleID;
        fresh.name = app->name.value_or(*app->bundleID);
        found = browsers_.insert_or_assign(pid, std::move(fresh)).first;
        // The windows it showed at launch become browser windows on a new tab.
        Browser& adopted = found->second;
        for (const auto& info : desktop_.windows(desktop::WindowListOptions{false, false})) {
            if (info.pid != pid || info.level != 0) continue;
            BrowserWindow window;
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
    sync(found->second);
    return &found->second;
}

void BrowserModel::sync(Browser& browser) {
    // A window the window server no longer knows was closed under the browser.
    std::erase_if(browser.windows, [&](const BrowserWindow& window) { return !desktop_.windowExists(window.number); });
}

BrowserWindow* BrowserModel::window(Browser& browser, std::uint64_t id) {
    auto found = std::ranges::find_if(browser.windows, [id](const BrowserWindow& w) { return w.id == id; });
    return found == browser.windows.end() ? nullptr : &*found;
}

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
    if (url.empty() || url == newTabAddress(browser))
        return browser.kind == BrowserKind::safari ? "Start Page" : "New Tab";
    return hostOf(url);
}

void BrowserModel::retitle(Browser& browser, BrowserWindow& window) {
    std::string title = window.tabs.empty() ? browser.name : window.tabs[window.current].title;
    if (browser.kind == BrowserKind::firefox) {
        title += " — Mozilla Firefox";
        if (window.privateWindow) title += " — Private Browsing";
    }
    desktop_.setTitle(window.number, title);
}

BrowserWindow& BrowserModel::openWindow(Browser& browser, const std::string& url, bool privateWindow) {
    BrowserWindow window;
    window.id = browser.nextID++;
    double offset = 22.0 * static_cast<double>(browser.windows.size() % 10);
    window.bounds = desktop::Rect{80 + offset, 60 + offset, defaultWidth, defaultHeight};
    desktop::NewWindow newWindow;
    newWindow.bounds = window.bounds;
    window.number = desktop_.createWindow(browser.pid, newWindow).value_or(0);
    browser.ownNumbers.insert(window.number);
    window.privateWindow = privateWindow;
    window.fullScreen = browser.knobs.fullScreenWindows;
    browser.windows.insert(browser.windows.begin(), std::move(window));
    BrowserWindow& made = browser.windows.front();
    openTab(browser, made, url, true);
    return browser.windows.front();
}

void BrowserModel::requestNewWindow(Browser& browser, bool privateWindow) {
    int count = browser.knobs.twoNewWindows ? 2 : 1;
    browser.knobs.twoNewWindows = false;
    for (int i = 0; i < count; ++i) {
        if (browser.knobs.newWindowDelay > 0) {
            browser.pendingWindows.push_back(clock_() + browser.knobs.newWindowDelay);
        } else {
            openWindow(browser, newTabAddress(browser), privateWindow);
        }
    }
}

BrowserTab& BrowserModel::openTab(Browser& browser, BrowserWindow& window, const std::string& url, bool select) {
    BrowserTab tab;
    tab.id = browser.nextID++;
    window.tabs.push_back(tab);
    if (select) window.current = window.tabs.size() - 1;
    navigate(browser, window.tabs.back(), url);
    retitle(browser, window);
    return window.tabs.back();
}

void BrowserModel::navigate(Browser& browser, BrowserTab& tab, const std::string& url) {
    tab.url = url;
    tab.title = titleFor(browser, url);
    tab.redirectTo.reset();
    for (auto& redirect : browser.knobs.redirects) {
        bool matches = redirect.from.ends_with('*')
                           ? url.starts_with(std::string_view(redirect.from).substr(0, redirect.from.size() - 1))
                           : url == redirect.from;
        if (!matches || redirect.to == url || (redirect.once && redirect.used)) continue;
        redirect.used = true;
        const std::string to = redirect.numbered ? redirect.to + std::to_string(++redirect.moves) : redirect.to;
        if (redirect.after <= 0) {
            navigate(browser, tab, to);
            return;
        }
        tab.redirectTo = to;
        tab.redirectAt = clock_() + redirect.after;
        return;
    }
}

void BrowserModel::closeTab(Browser& browser, BrowserWindow& window, std::size_t index) {
    if (index >= window.tabs.size()) return;
    if (window.tabs.size() == 1) {
        closeWindow(browser, window.id);
        return;
    }
    window.tabs.erase(window.tabs.begin() + static_cast<std::ptrdiff_t>(index));
    if (window.current > index || window.current >= window.tabs.size()) {
        window.current = window.current > 0 ? window.current - 1 : 0;
    }
    retitle(browser, window);
}

void BrowserModel::closeWindow(Browser& browser, std::uint64_t id) {
    auto found = std::ranges::find_if(browser.windows, [id](const BrowserWindow& w) { return w.id == id; });
    if (found == browser.windows.end()) return;
    desktop_.closeWindow(found->number);
    browser.ownNumbers.erase(found->number);
    browser.windows.erase(found);
}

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
        std::rotate(found, found + 1, browser.windows.end());
    } else {
        desktop_.orderFront(window.number);
        raise(browser, window.id);
    }
    return true;
}

void BrowserModel::raise(Browser& browser, std::uint64_t id) {
    auto found = std::ranges::find_if(browser.windows, [id](const BrowserWindow& w) { return w.id == id; });
    if (found == browser.windows.end()) return;
    std::rotate(browser.windows.begin(), found, found + 1);
    if (!browser.windows.front().minimized) desktop_.orderFront(browser.windows.front().number);
}

bool BrowserModel::treeShown(const Browser& browser) const {
    if (browser.knobs.treeDelay <= 0) return true;
    return browser.treeAt && clock_() >= *browser.treeAt + browser.knobs.treeDelay;
}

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

BrowserWindow* BrowserModel::focusedWindow(Browser& browser) {
    for (auto& window : browser.windows) {
        if (!window.minimized) return &window;
    }
    return nullptr;
}

void BrowserModel::countRead(Browser& browser) {
    std::vector<json> due;
    for (auto& hook : browser.hooks) {
        if (--hook.afterReads == 0) due.push_back(hook.action);
    }
    std::erase_if(browser.hooks, [](const Hook& hook) { return hook.afterReads <= 0; });
    for (auto action : due) {
        action["pid"] = browser.pid;
        (void)person(action);
    }
}

// Timers ----------------------------------------------------------------------

std::optional<double> BrowserModel::nextTimer() const {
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
    double now = clock_();
    std::vector<desktop::Pid> pids;
    for (const auto& [pid, browser] : browsers_) pids.push_back(pid);
    for (auto pid : pids) {
        Browser* found = browser(pid);
        if (found == nullptr) continue;
        auto due = std::ranges::count_if(found->pendingWindows, [now](double at) { return at <= now; });
        std::erase_if(found->pendingWindows, [now](double at) { return at <= now; });
        for (std::ptrdiff_t i = 0; i < due; ++i) openWindow(*found, newTabAddress(*found), false);
        for (auto& window : found->windows) {
            for (auto& tab : window.tabs) {
                if (tab.redirectTo && tab.redirectAt <= now) {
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
            auto applied = person(json{{"do", "knobs"}, {"pid", pid}, {"knobs", *knobs}});
            if (!applied) return applied.error();
        }
        if (auto windows = description.find("windows"); windows != description.end()) {
            while (!found->windows.empty()) closeWindow(*found, found->windows.front().id);
            // Listed front to back: open them back to front.
            for (auto it = windows->rbegin(); it != windows->rend(); ++it) {
                const json& entry = *it;
                bool privateWindow = entry.value("private", false);
                const json tabs = entry.value("tabs", json::array());
                std::string first = tabs.empty() ? newTabAddress(*found) : tabs[0].value("url", std::string());
                BrowserWindow& made = openWindow(*found, first, privateWindow);
                for (std::size_t t = 1; t < tabs.size(); ++t)
                    openTab(*found, made, tabs[t].value("url", std::string()), false);
                for (std::size_t t = 0; t < tabs.size() && t < made.tabs.size(); ++t) {
                    if (tabs[t].contains("title")) made.tabs[t].title = tabs[t]["title"].get<std::string>();
                }
                if (tabs.empty() && entry.value("noTabs", false)) made.tabs.clear();
                makeKind(made, entry.value("dialog", false), entry.value("popup", false));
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
                    made.minimized = true;
                    desktop_.orderOut(made.number);
                }
            }
            // Minimized windows sit behind the others.
            std::ranges::stable_partition(found->windows, [](const BrowserWindow& w) { return !w.minimized; });
        }
    } catch (const json::exception& error) {
        return std::string("bad browser description: ") + error.what();
    }
    return std::nullopt;
}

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
                automation_[{grant.at("controller").get<std::string>(), grant.at("target").get<std::string>()}] =
                    *value;
            }
        }
        if (auto accessibility = description.find("accessibility"); accessibility != description.end()) {
            trustDefault_ = accessibility->value("default", trustDefault_);
            const json trusted = accessibility->value("trusted", json::object());
            for (const auto& [controller, flag] : trusted.items()) {
                trusted_[controller] = flag.get<bool>();
            }
        }
        if (auto managed = description.find("managedPreferences"); managed != description.end()) {
            for (const auto& [bundleID, values] : managed->items()) {
                if (!values.is_object()) return "managed preferences of " + bundleID + " are not an object";
                managed_[bundleID].update(values);
            }
        }
    } catch (const json::exception& error) {
        return std::string("bad permissions: ") + error.what();
    }
    return std::nullopt;
}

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
                               {"pageReturns", window.pageReturns}});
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
            if (request.value("newWindow", false) || front == nullptr || dialog || popup) {
                BrowserWindow& made = openWindow(b, url, request.value("private", false));
                makeKind(made, dialog, popup);
                retitle(b, made);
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
            w.current = tabIndex(w);
            retitle(b, w);
            return true;
        }
        if (what == "navigate") {
            BrowserWindow& w = windowNamed();
            navigate(b, w.tabs[tabIndex(w)], request.at("url").get<std::string>());
            retitle(b, w);
            return true;
        }
        if (what == "minimize") {
            BrowserWindow& w = windowNamed();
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
            windowNamed().fullScreen = request.value("on", true);
            return true;
        }
        if (what == "knobs") {
            const json& knobs = request.at("knobs");
            b.knobs.newWindowDelay = knobs.value("newWindowDelay", b.knobs.newWindowDelay);
            b.knobs.twoNewWindows = knobs.value("twoNewWindows", b.knobs.twoNewWindows);
            b.knobs.hung = knobs.value("hung", b.knobs.hung);
            b.knobs.refuseAddresses = knobs.value("refuseAddresses", b.knobs.refuseAddresses);
            b.knobs.treeDelay = knobs.value("treeDelay", b.knobs.treeDelay);
            b.knobs.pageTakesFocus = knobs.value("pageTakesFocus", b.knobs.pageTakesFocus);
            b.knobs.confirmClose = knobs.value("confirmClose", b.knobs.confirmClose);
            b.knobs.fullScreenWindows = knobs.value("fullScreenWindows", b.knobs.fullScreenWindows);
            if (auto redirects = knobs.find("redirects"); redirects != knobs.end()) {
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

// Permissions -------------------------------------------------------------------

std::string BrowserModel::controllerOf(desktop::Pid pid) {
    auto own = statOf(pid);
    // Remembered per process: the same id with another start time is another process.
    if (auto known = controllers_.find(pid);
        own && known != controllers_.end() && known->second.first == own->startTicks) {
        return known->second.second;
    }
    std::string controller = "pid " + std::to_string(pid);
    desktop::Pid current = pid;
    for (int depth = 0; depth < 64 && current > 1; ++depth) {
        if (auto app = desktop_.app(current); app && !app->terminated) {
            controller = app->bundleID.value_or("pid " + std::to_string(current));
            break;
        }
        auto stat = statOf(current);
        if (!stat) break;
        current = stat->parent;
    }
    if (own) {
        if (controllers_.size() > 256) controllers_.clear();
        controllers_[pid] = {own->startTicks, controller};
    }
    return controller;
}

Permission BrowserModel::automationRecord(const std::string& controller, const std::string& target) const {
    auto found = automation_.find({controller, target});
    return found != automation_.end() ? found->second : automationDefault_;
}

int BrowserModel::automationPermission(desktop::Pid caller, const std::string& bundleID, bool ask) {
    bool running = std::ranges::any_of(desktop_.runningApps(), [&](const desktop::RunningApp& app) {
        return !app.terminated && app.bundleID == bundleID;
    });
    if (!running) return scriptError::notRunning;
    std::string controller = controllerOf(caller);
    auto key = std::pair{controller, bundleID};
    auto found = automation_.find(key);
    Permission permission = found != automation_.end() ? found->second : automationDefault_;
    if (permission == Permission::notDetermined && ask) {
        if (!promptAnswer_) {
            // The desktop's prompt shows (once while it waits); the person's
            // answer becomes the record.
            const auto before = desktop_.prompts().size();
            desktop_.requestAutomationPermission(caller, bundleID);
            if (desktop_.prompts().size() > before) prompts_.push_back(controller + " → " + bundleID);
            return scriptError::wouldAsk;
        }
        prompts_.push_back(controller + " → " + bundleID);
        permission = *promptAnswer_;
        automation_[key] = permission;
    }
    switch (permission) {
        case Permission::granted: return 0;
        case Permission::denied: return scriptError::notAuthorized;
        case Permission::notDetermined: return scriptError::wouldAsk;
    }
    return scriptError::wouldAsk;
}

json BrowserModel::managedPreference(const std::string& bundleID, const std::string& key) const {
    auto app = managed_.find(bundleID);
    if (app == managed_.end() || !app->second.is_object()) return nullptr;
    auto found = app->second.find(key);
    return found == app->second.end() ? json(nullptr) : *found;
}

bool BrowserModel::accessibilityTrusted(desktop::Pid caller) { return trusted(controllerOf(caller)); }

bool BrowserModel::trusted(const std::string& controller) const {
    auto found = trusted_.find(controller);
    return found != trusted_.end() ? found->second : trustDefault_;
}

std::vector<std::string> BrowserModel::trustedControllers() const {
    std::vector<std::string> controllers;
    for (const auto& [controller, flag] : trusted_) controllers.push_back(controller);
    return controllers;
}

// Scripting ---------------------------------------------------------------------

struct BrowserModel::Target {
    enum Kind { app, windows, window, tabs, tab } kind = app;
    std::uint64_t windowID = 0;
    std::size_t tabIndex = 0;
};

json BrowserModel::refTo(const Browser& browser, const BrowserWindow& window, std::optional<std::size_t> tab) const {
    json ref = json::array({json{{"elements", "windows"}, {"id", window.id}}});
    if (tab) {
        if (browser.kind == BrowserKind::safari) {
            ref.push_back(json{{"elements", "tabs"}, {"index", *tab}});
        } else {
            ref.push_back(json{{"elements", "tabs"}, {"id", window.tabs[*tab].id}});
        }
    }
    return json{{"ref", ref}};
}

AutomationAnswer BrowserModel::resolve(Browser& browser, const json& ref, Target& target) {
    target = Target{};
    if (!ref.is_array()) return AutomationAnswer::fail(scriptError::cantConvert, "Can't convert types.");
    for (const auto& step : ref) {
        if (!step.is_object()) return AutomationAnswer::fail(scriptError::cantConvert, "Can't convert types.");
        if (auto property = step.find("property"); property != step.end()) {
            std::string name = property->is_string() ? property->get<std::string>() : "";
            if (target.kind == Target::window && (name == "currentTab" || name == "activeTab")) {
                BrowserWindow* w = window(browser, target.windowID);
                if (w == nullptr || w->tabs.empty())
                    return AutomationAnswer::fail(scriptError::noSuchObject, cantGet());
                target = Target{Target::tab, w->id, w->current};
                continue;
            }
            return AutomationAnswer::fail(scriptError::noSuchObject, cantGet());
        }
        std::string elements = step.value("elements", std::string());
        const bool all = !step.contains("index") && !step.contains("id") && !step.contains("name");
        if ((elements == "windows" || elements == "documents") && target.kind == Target::app) {
            if (all) {
                target.kind = Target::windows;
                continue;
            }
            BrowserWindow* found = nullptr;
            if (step.contains("index")) {
                auto index = integerValue(step["index"]);
                if (!index) return AutomationAnswer::fail(scriptError::cantConvert, "Can't convert types.");
                auto count = static_cast<std::int64_t>(browser.windows.size());
                if (*index < 0) *index += count;
                if (*index < 0 || *index >= count)
                    return AutomationAnswer::fail(scriptError::badIndex, "Invalid index.");
                found = &browser.windows[static_cast<std::size_t>(*index)];
            } else if (step.contains("id")) {
                auto id = idValue(step["id"]);
                found = id ? window(browser, *id) : nullptr;
            } else {
                for (auto& w : browser.windows) {
                    if (step["name"].is_string() && !w.tabs.empty() && w.tabs[w.current].title == step["name"]) {
                        found = &w;
                        break;
                    }
                }
            }
            if (found == nullptr) return AutomationAnswer::fail(scriptError::noSuchObject, cantGet());
            target = Target{Target::window, found->id, 0};
            continue;
        }
        if (elements == "tabs" && target.kind == Target::window) {
            BrowserWindow* w = window(browser, target.windowID);
            if (w == nullptr) return AutomationAnswer::fail(scriptError::noSuchObject, cantGet());
            if (all) {
                target.kind = Target::tabs;
                continue;
            }
            if (step.contains("index")) {
                auto index = integerValue(step["index"]);
                if (!index) return AutomationAnswer::fail(scriptError::cantConvert, "Can't convert types.");
                auto count = static_cast<std::int64_t>(w->tabs.size());
                if (*index < 0) *index += count;
                if (*index < 0 || *index >= count)
                    return AutomationAnswer::fail(scriptError::badIndex, "Invalid index.");
                target = Target{Target::tab, w->id, static_cast<std::size_t>(*index)};
                continue;
            }
            auto id = step.contains("id") ? idValue(step["id"]) : std::nullopt;
            bool matched = false;
            for (std::size_t i = 0; i < w->tabs.size(); ++i) {
                bool hit = id ? w->tabs[i].id == *id : (step["name"].is_string() && w->tabs[i].title == step["name"]);
                if (hit) {
                    target = Target{Target::tab, w->id, i};
                    matched = true;
                    break;
                }
            }
            if (!matched) return AutomationAnswer::fail(scriptError::noSuchObject, cantGet());
            continue;
        }
        return AutomationAnswer::fail(scriptError::noSuchObject, cantGet());
    }
    return AutomationAnswer::ok(nullptr);
}

AutomationAnswer BrowserModel::get(Browser& browser, const Target& target, const std::string& property) {
    const bool safari = browser.kind == BrowserKind::safari;
    auto windowValue = [&](BrowserWindow& w, std::size_t position) -> std::optional<json> {
        if (property == "id") return json(w.id);
        if (property == "index") return json(position + 1);
        if (property == "bounds") return rectJSON(w.bounds);
        if (property == "visible") return json(!w.minimized);
        if (property == (safari ? "miniaturized" : "minimized")) return json(w.minimized);
        if (property == "name" || property == "title")
            return json(w.tabs.empty() ? std::string() : w.tabs[w.current].title);
        if (safari && property == "currentTab") {
            if (w.tabs.empty()) return json(nullptr);
            return refTo(browser, w, w.current);
        }
        if (!safari && property == "activeTab") {
            if (w.tabs.empty()) return json(nullptr);
            return refTo(browser, w, w.current);
        }
        if (!safari && property == "activeTabIndex") return json(w.tabs.empty() ? 0 : w.current + 1);
        if (!safari && property == "mode") return json(w.privateWindow ? "incognito" : "normal");
        return std::nullopt;
    };
    auto tabValue = [&](BrowserWindow& w, std::size_t index) -> std::optional<json> {
        const BrowserTab& tab = w.tabs[index];
        if (property == (safari ? "url" : "URL")) return tab.url.empty() && safari ? json(nullptr) : json(tab.url);
        if (property == (safari ? "name" : "title")) return json(tab.title);
        if (property == "index") return json(index + 1);
        if (safari && property == "visible") return json(index == w.current);
        if (!safari && property == "id") return json(tab.id);
        if (!safari && property == "loading") return json(false);
        return std::nullopt;
    };
    std::optional<json> value;
    switch (target.kind) {
        case Target::app:
            if (property == "name") value = json(browser.name);
            if (property == "frontmost") value = json(desktop_.app(browser.pid).value_or(desktop::RunningApp{}).active);
            if (property == "id") value = json(browser.bundleID);
            break;
        case Target::windows: {
            json list = json::array();
            for (std::size_t i = 0; i < browser.windows.size(); ++i) {
                auto one = windowValue(browser.windows[i], i);
                if (!one) return AutomationAnswer::fail(scriptError::noSuchObject, cantGet());
                list.push_back(*one);
            }
            value = list;
            break;
        }
        case Target::window: {
            BrowserWindow* w = window(browser, target.windowID);
            if (w == nullptr) return AutomationAnswer::fail(scriptError::noSuchObject, cantGet());
            auto position = static_cast<std::size_t>(w - browser.windows.data());
            value = windowValue(*w, position);
            break;
        }
        case Target::tabs: {
            BrowserWindow* w = window(browser, target.windowID);
            if (w == nullptr) return AutomationAnswer::fail(scriptError::noSuchObject, cantGet());
            json list = json::array();
            for (std::size_t i = 0; i < w->tabs.size(); ++i) {
                auto one = tabValue(*w, i);
                if (!one) return AutomationAnswer::fail(scriptError::noSuchObject, cantGet());
                list.push_back(*one);
            }
            value = list;
            break;
        }
        case Target::tab: {
            BrowserWindow* w = window(browser, target.windowID);
            if (w == nullptr || target.tabIndex >= w->tabs.size())
                return AutomationAnswer::fail(scriptError::noSuchObject, cantGet());
            value = tabValue(*w, target.tabIndex);
            break;
        }
    }
    if (!value) return AutomationAnswer::fail(scriptError::noSuchObject, cantGet());
    return AutomationAnswer::ok(*value);
}

AutomationAnswer BrowserModel::set(Browser& browser, const Target& target, const std::string& property,
                                   const json& value) {
    const bool safari = browser.kind == BrowserKind::safari;
    auto convert = [] { return AutomationAnswer::fail(scriptError::cantConvert, "Can't convert types."); };
    if (target.kind == Target::window) {
        BrowserWindow* w = window(browser, target.windowID);
        if (w == nullptr) return AutomationAnswer::fail(scriptError::noSuchObject, cantGet());
        if (property == (safari ? "miniaturized" : "minimized")) {
            if (!value.is_boolean()) return convert();
            if (!setMinimized(browser, *w, value.get<bool>())) {
                return AutomationAnswer::fail(scriptError::handlerFailed, "AppleEvent handler failed.");
            }
            return AutomationAnswer::ok(nullptr);
        }
        if (property == "index") {
            auto index = integerValue(value);
            if (!index) return convert();
            if (*index != 1) return AutomationAnswer::fail(scriptError::accessNotAllowed, "Access not allowed.");
            raise(browser, w->id);
            return AutomationAnswer::ok(nullptr);
        }
        if (property == "bounds") {
            if (!value.is_object()) return convert();
            try {
                w->bounds = value.get<desktop::Rect>();
            } catch (const json::exception&) {
                return convert();
            }
            desktop_.setFrame(w->number, w->bounds);
            return AutomationAnswer::ok(nullptr);
        }
        if (!safari && property == "activeTabIndex") {
            auto index = integerValue(value);
            if (!index) return convert();
            if (*index < 1 || static_cast<std::size_t>(*index) > w->tabs.size()) {
                return AutomationAnswer::fail(scriptError::badIndex, "Invalid index.");
            }
            w->current = static_cast<std::size_t>(*index - 1);
            retitle(browser, *w);
            return AutomationAnswer::ok(nullptr);
        }
        if (property == (safari ? "currentTab" : "activeTab")) {
            Target tab;
            if (!value.is_object() || !value.contains("ref")) return convert();
            auto resolved = resolve(browser, value["ref"], tab);
            if (resolved.error != 0) return resolved;
            if (tab.kind != Target::tab || tab.windowID != w->id) return convert();
            w->current = tab.tabIndex;
            retitle(browser, *w);
            return AutomationAnswer::ok(nullptr);
        }
        return AutomationAnswer::fail(scriptError::accessNotAllowed, "Access not allowed.");
    }
    if (target.kind == Target::tab) {
        BrowserWindow* w = window(browser, target.windowID);
        if (w == nullptr || target.tabIndex >= w->tabs.size())
            return AutomationAnswer::fail(scriptError::noSuchObject, cantGet());
        if (property == (safari ? "url" : "URL")) {
            if (!value.is_string()) return convert();
            if (browser.knobs.refuseAddresses)
                return AutomationAnswer::fail(scriptError::handlerFailed, "AppleEvent handler failed.");
            navigate(browser, w->tabs[target.tabIndex], value.get<std::string>());
            retitle(browser, *w);
            return AutomationAnswer::ok(nullptr);
        }
        return AutomationAnswer::fail(scriptError::accessNotAllowed, "Access not allowed.");
    }
    return AutomationAnswer::fail(scriptError::accessNotAllowed, "Access not allowed.");
}

AutomationAnswer BrowserModel::make(Browser& browser, const Target& target, const std::string& className,
                                    const json& properties) {
    if (!properties.is_object()) return AutomationAnswer::fail(scriptError::cantConvert, "Can't convert types.");
    const bool safari = browser.kind == BrowserKind::safari;
    if ((className == "document" || className == "window") &&
        (target.kind == Target::app || target.kind == Target::windows)) {
        bool privateWindow = properties.value("mode", std::string()) == "incognito";
        std::size_t before = browser.windows.size();
        requestNewWindow(browser, privateWindow);
        if (browser.windows.size() == before) return AutomationAnswer::ok(nullptr);  // it comes later
        BrowserWindow& made = browser.windows.front();
        if (auto url = properties.find(safari ? "url" : "URL"); url != properties.end() && url->is_string()) {
            navigate(browser, made.tabs.front(), url->get<std::string>());
            retitle(browser, made);
        }
        return AutomationAnswer::ok(refTo(browser, made));
    }
    if (className == "tab" && (target.kind == Target::tabs || target.kind == Target::window)) {
        BrowserWindow* w = window(browser, target.windowID);
        if (w == nullptr) return AutomationAnswer::fail(scriptError::noSuchObject, cantGet());
        std::string url = newTabAddress(browser);
        if (auto given = properties.find(safari ? "url" : "URL"); given != properties.end()) {
            if (!given->is_string()) return AutomationAnswer::fail(scriptError::cantConvert, "Can't convert types.");
            url = given->get<std::string>();
        }
        // Chrome shows a tab it makes; Safari adds it behind the current one.
        openTab(browser, *w, url, !safari);
        return AutomationAnswer::ok(refTo(browser, *w, w->tabs.size() - 1));
    }
    return AutomationAnswer::fail(scriptError::handlerFailed, "AppleEvent handler failed.");
}

AutomationAnswer BrowserModel::script(desktop::Pid caller, const json& request) {
    try {
        auto pid = platform::foundation::json::wholeNumberAt<desktop::Pid>(request, "pid");
        Browser* found = browser(pid);
        if (found == nullptr) return AutomationAnswer::fail(scriptError::notRunning, "Application isn't running.");
        Browser& b = *found;
        if (b.knobs.hung) return AutomationAnswer{nullptr, 0, {}, true};
        if (b.kind == BrowserKind::firefox) {
            return AutomationAnswer::fail(scriptError::handlerFailed, "AppleEvent handler failed.");
        }
        int permission = automationPermission(caller, b.bundleID, true);
        if (permission != 0) {
            return AutomationAnswer::fail(scriptError::notAuthorized,
                                          "Not authorized to send Apple events to " + b.name + ".");
        }
        const std::string event = request.at("event").get<std::string>();
        Target target;
        auto resolved = resolve(b, request.value("ref", json::array()), target);
        const bool read = event == "get" || event == "count" || event == "exists";
        AutomationAnswer answer = AutomationAnswer::ok(nullptr);
        if (event == "exists") {
            answer = AutomationAnswer::ok(resolved.error == 0);
        } else if (resolved.error != 0) {
            answer = resolved;
        } else if (event == "get") {
            std::string property = request.value("property", std::string());
            if (property.empty()) {
                // The elements themselves, as references.
                if (target.kind == Target::windows) {
                    json list = json::array();
                    for (const auto& w : b.windows) list.push_back(refTo(b, w));
                    answer = AutomationAnswer::ok(list);
                } else if (target.kind == Target::tabs) {
                    BrowserWindow* w = window(b, target.windowID);
                    json list = json::array();
                    for (std::size_t i = 0; w != nullptr && i < w->tabs.size(); ++i) list.push_back(refTo(b, *w, i));
                    answer = AutomationAnswer::ok(list);
                } else {
                    answer = AutomationAnswer::ok(json{{"ref", request.value("ref", json::array())}});
                }
            } else {
                answer = get(b, target, property);
            }
        } else if (event == "count") {
            if (target.kind == Target::windows) {
                answer = AutomationAnswer::ok(b.windows.size());
            } else if (target.kind == Target::tabs) {
                BrowserWindow* w = window(b, target.windowID);
                answer = AutomationAnswer::ok(w == nullptr ? 0 : w->tabs.size());
            } else {
                answer = AutomationAnswer::fail(scriptError::cantConvert, "Can't convert types.");
            }
        } else if (event == "set") {
            answer = set(b, target, request.at("property").get<std::string>(), request.value("value", json(nullptr)));
        } else if (event == "make") {
            answer =
                make(b, target, request.at("class").get<std::string>(), request.value("properties", json::object()));
        } else if (event == "close") {
            if (target.kind == Target::window) {
                closeWindow(b, target.windowID);
            } else if (target.kind == Target::tab) {
                BrowserWindow* w = window(b, target.windowID);
                if (w != nullptr) closeTab(b, *w, target.tabIndex);
            } else {
                answer = AutomationAnswer::fail(scriptError::handlerFailed, "AppleEvent handler failed.");
            }
        } else if (event == "activate") {
            desktop_.activate(b.pid, true);
        } else {
            answer = AutomationAnswer::fail(scriptError::handlerFailed, "AppleEvent handler failed.");
        }
        if (read) countRead(b);
        return answer;
    } catch (const json::exception&) {
        return AutomationAnswer::fail(scriptError::cantConvert, "Can't convert types.");
    }
}

// Accessibility -------------------------------------------------------------------
//
// Elements are named by text: "app"; "w:<window>" and its parts "w:<window>:nav",
// ":urlbar", ":pbm", ":tabs", ":newtab", ":panels", ":web", ":close", ":dialog"; "t:<window>:<tab>"
// and its close button "t:<window>:<tab>:close".

namespace {

struct ElementName {
    char kind = 0;  // 'a' app, 'w' window part, 't' tab part
    std::uint64_t window = 0;
    std::uint64_t tab = 0;
    std::string part;
};

std::optional<ElementName> parseElement(const std::string& text) {
    if (text == "app") return ElementName{'a', 0, 0, {}};
    auto pieces = [&] {
        std::vector<std::string> out;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find(':', start)) != std::string::npos; start = end + 1) {
            out.push_back(text.substr(start, end - start));
        }
        out.push_back(text.substr(start));
        return out;
    }();
    auto number = [](const std::string& piece) -> std::optional<std::uint64_t> {
        std::uint64_t value = 0;
        auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        if (piece.empty() || error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
        return value;
    };
    if (pieces[0] == "w" && (pieces.size() == 2 || pieces.size() == 3)) {
        auto window = number(pieces[1]);
        if (!window) return std::nullopt;
        return ElementName{'w', *window, 0, pieces.size() == 3 ? pieces[2] : ""};
    }
    if (pieces[0] == "t" && (pieces.size() == 3 || pieces.size() == 4)) {
        auto window = number(pieces[1]);
        auto tab = number(pieces[2]);
        if (!window || !tab) return std::nullopt;
        return ElementName{'t', *window, *tab, pieces.size() == 4 ? pieces[3] : ""};
    }
    return std::nullopt;
}

json element(const std::string& name) { return json{{"element", name}}; }

}  // namespace

AutomationAnswer BrowserModel::accessibility(desktop::Pid caller, const json& request) {
    try {
        auto pid = platform::foundation::json::wholeNumberAt<desktop::Pid>(request, "pid");
        if (!accessibilityTrusted(caller))
            return AutomationAnswer::fail(axError::apiDisabled, "Accessibility is not allowed");
        Browser* found = browser(pid);
        if (found == nullptr) return AutomationAnswer::fail(axError::cannotComplete, "no such application");
        if (found->knobs.hung) return AutomationAnswer{nullptr, 0, {}, true};
        if (request.contains("keyCode")) return postKey(*found, request);
        std::string name = request.value("element", std::string("app"));
        if (request.contains("get")) {
            auto answer = axAttribute(*found, name, request["get"].get<std::string>());
            countRead(*found);
            return answer;
        }
        if (request.contains("getMany")) {
            // Several attributes of several elements: one row per element,
            // one {"value"} or {"error"} per attribute, each counted as a read.
            json rows = json::array();
            for (const auto& element : request.at("elements")) {
                json row = json::array();
                for (const auto& attribute : request["getMany"]) {
                    auto answer = axAttribute(*found, element.get<std::string>(), attribute.get<std::string>());
                    countRead(*found);
                    row.push_back(answer.error == 0 ? json{{"value", answer.value}} : json{{"error", answer.error}});
                }
                rows.push_back(std::move(row));
            }
            return AutomationAnswer::ok(std::move(rows));
        }
        if (request.contains("set"))
            return axSet(*found, name, request["set"].get<std::string>(), request.value("value", json(nullptr)));
        if (request.contains("perform")) return axPerform(*found, name, request["perform"].get<std::string>());
        if (request.contains("tree")) {
            if (!parseElement(name)) return AutomationAnswer::fail(axError::invalidElement, "no such element");
            return AutomationAnswer::ok(axTree(*found, name, 14));
        }
        return AutomationAnswer::fail(axError::illegalArgument, "no accessibility request");
    } catch (const json::exception&) {
        return AutomationAnswer::fail(axError::illegalArgument, "bad accessibility request");
    }
}

AutomationAnswer BrowserModel::axAttribute(Browser& browser, const std::string& name, const std::string& attribute) {
    auto parsed = parseElement(name);
    if (!parsed) return AutomationAnswer::fail(axError::invalidElement, "no such element");
    auto unsupported = [] { return AutomationAnswer::fail(axError::attributeUnsupported, "attribute unsupported"); };
    auto ok = [](json value) { return AutomationAnswer::ok(std::move(value)); };
    if (parsed->kind == 'a') {
        if (attribute == "AXRole") return ok("AXApplication");
        if (attribute == "AXTitle") return ok(browser.name);
        if (attribute == "AXWindows" || attribute == "AXChildren") {
            json list = json::array();
            if (!treeShown(browser)) return ok(list);
            for (const auto& w : browser.windows) list.push_back(element("w:" + std::to_string(w.id)));
            return ok(list);
        }
        if (attribute == "AXFocusedWindow" || attribute == "AXMainWindow") {
            BrowserWindow* w = focusedWindow(browser);
            if (w == nullptr) return AutomationAnswer::fail(axError::noValue, "no value");
            return ok(element("w:" + std::to_string(w->id)));
        }
        if (attribute == "AXFrontmost") return ok(desktop_.app(browser.pid).value_or(desktop::RunningApp{}).active);
        return unsupported();
    }
    BrowserWindow* w = window(browser, parsed->window);
    if (w == nullptr) return AutomationAnswer::fail(axError::invalidElement, "no such element");
    const std::string wname = "w:" + std::to_string(w->id);
    const std::string& url = w->tabs.empty() ? std::string() : w->tabs[w->current].url;
    if (parsed->kind == 't') {
        auto tab = std::ranges::find_if(w->tabs, [&](const BrowserTab& t) { return t.id == parsed->tab; });
        if (tab == w->tabs.end()) return AutomationAnswer::fail(axError::invalidElement, "no such element");
        const bool selected = static_cast<std::size_t>(tab - w->tabs.begin()) == w->current;
        const std::string tname = "t:" + std::to_string(w->id) + ":" + std::to_string(tab->id);
        if (parsed->part.empty()) {
            if (attribute == "AXRole") return ok("AXRadioButton");
            if (attribute == "AXSubrole") return ok("AXTabButton");
            if (attribute == "AXTitle") return ok(tab->title);
            if (attribute == "AXValue") return ok(selected ? 1 : 0);
            if (attribute == "AXChildren") return ok(json::array({element(tname + ":close")}));
            return unsupported();
        }
        if (parsed->part == "close") {
            if (attribute == "AXRole") return ok("AXButton");
            if (attribute == "AXTitle") return ok("Close Tab");
            if (attribute == "AXChildren") return ok(json::array());
            return unsupported();
        }
        return AutomationAnswer::fail(axError::invalidElement, "no such element");
    }
    const std::string& part = parsed->part;
    if (part.empty()) {
        if (attribute == "AXRole") return ok("AXWindow");
        if (attribute == "AXSubrole") return ok("AXStandardWindow");
        if (attribute == "AXTitle") return ok(w->tabs.empty() ? browser.name : desktop_.windowTitle(w->number));
        if (attribute == "AXMinimized") return ok(w->minimized);
        if (attribute == "AXFullScreen") return ok(w->fullScreen);
        if (attribute == "AXMain" || attribute == "AXFocused") return ok(focusedWindow(browser) == w);
        if (attribute == "AXPosition") return ok(json{{"x", w->bounds.x}, {"y", w->bounds.y}});
        if (attribute == "AXSize") return ok(json{{"width", w->bounds.width}, {"height", w->bounds.height}});
        if (attribute == "AXCloseButton") return ok(element(wname + ":close"));
        if (attribute == "AXChildren") {
            if (w->dialog) return ok(json::array({element(wname + ":dialog")}));
            if (w->popup) return ok(json::array({element(wname + ":nav"), element(wname + ":panels")}));
            return ok(json::array({element(wname + ":nav"), element(wname + ":tabs"), element(wname + ":panels")}));
        }
        return unsupported();
    }
    // The frames of the window's parts, as the desktop draws them: the tab
    // strip and the toolbar under the title bar, the page below them.
    const double stripTop = w->bounds.y + titleBarHeight;
    const double navTop = w->popup ? stripTop : stripTop + tabStripHeight;
    const double pageTop = navTop + toolbarHeight;
    auto partFrame = [&](const std::string& which) -> std::optional<desktop::Rect> {
        const auto& b = w->bounds;
        if (which == "tabs") return desktop::Rect{b.x, stripTop, b.width, tabStripHeight};
        if (which == "nav") return desktop::Rect{b.x, navTop, b.width, toolbarHeight};
        if (which == "panels" || which == "web") {
            return desktop::Rect{b.x, pageTop, b.width, std::max(0.0, b.y + b.height - pageTop)};
        }
        return std::nullopt;
    };
    auto dom = [&](const char* role, const char* identifier, json children) -> AutomationAnswer {
        if (auto frame = partFrame(part)) {
            if (attribute == "AXPosition") return ok(json{{"x", frame->x}, {"y", frame->y}});
            if (attribute == "AXSize") return ok(json{{"width", frame->width}, {"height", frame->height}});
        }
        if (attribute == "AXRole") return ok(role);
        if (attribute == "AXDOMIdentifier") return ok(identifier);
        if (attribute == "AXChildren") return ok(std::move(children));
        return unsupported();
    };
    if (part == "dialog" && w->dialog) return dom("AXGroup", "window-modal-dialog", json::array());
    if (w->dialog) return AutomationAnswer::fail(axError::invalidElement, "no such element");
    if (w->popup && (part == "tabs" || part == "newtab"))
        return AutomationAnswer::fail(axError::invalidElement, "no such element");
    if (part == "nav") {
        json children = json::array({element(wname + ":urlbar")});
        if (w->privateWindow) children.push_back(element(wname + ":pbm"));
        return dom("AXToolbar", "nav-bar", children);
    }
    if (part == "urlbar") {
        if (attribute == "AXValue") return ok(w->addressFocused ? w->typed : url);
        if (attribute == "AXFocused") return ok(w->addressFocused);
        return dom("AXTextField", "urlbar-input", json::array());
    }
    if (part == "pbm" && w->privateWindow) return dom("AXButton", "reset-pbm-toolbar-button", json::array());
    if (part == "tabs") {
        json children = json::array();
        for (const auto& tab : w->tabs)
            children.push_back(element("t:" + std::to_string(w->id) + ":" + std::to_string(tab.id)));
        children.push_back(element(wname + ":newtab"));
        return dom("AXTabGroup", "tabbrowser-tabs", children);
    }
    if (part == "newtab") return dom("AXButton", "tabs-newtab-button", json::array());
    if (part == "panels") return dom("AXGroup", "tabbrowser-tabpanels", json::array({element(wname + ":web")}));
    if (part == "web") {
        if (attribute == "AXURL") {
            if (url.empty()) return AutomationAnswer::fail(axError::noValue, "no value");
            return ok(url);
        }
        if (attribute == "AXTitle") return ok(w->tabs.empty() ? std::string() : w->tabs[w->current].title);
        return dom("AXWebArea", "", json::array());
    }
    if (part == "close") {
        if (attribute == "AXRole") return ok("AXButton");
        if (attribute == "AXSubrole") return ok("AXCloseButton");
        if (attribute == "AXChildren") return ok(json::array());
        return unsupported();
    }
    return AutomationAnswer::fail(axError::invalidElement, "no such element");
}

AutomationAnswer BrowserModel::axSet(Browser& browser, const std::string& name, const std::string& attribute,
                                     const json& value) {
    auto parsed = parseElement(name);
    if (!parsed) return AutomationAnswer::fail(axError::invalidElement, "no such element");
    if (parsed->kind == 'a') {
        if (attribute == "AXEnhancedUserInterface" || attribute == "AXManualAccessibility") {
            if (!value.is_boolean()) return AutomationAnswer::fail(axError::illegalArgument, "not a boolean");
            if (value.get<bool>() && !browser.treeAt) browser.treeAt = clock_();
            return AutomationAnswer::ok(nullptr);
        }
        return AutomationAnswer::fail(axError::attributeUnsupported, "attribute unsupported");
    }
    BrowserWindow* w = window(browser, parsed->window);
    if (w == nullptr || parsed->kind != 'w') return AutomationAnswer::fail(axError::invalidElement, "no such element");
    if (parsed->part.empty()) {
        if (attribute == "AXMinimized") {
            if (!value.is_boolean()) return AutomationAnswer::fail(axError::illegalArgument, "not a boolean");
            if (!setMinimized(browser, *w, value.get<bool>()))
                return AutomationAnswer::fail(axError::cannotComplete, "refused");
            return AutomationAnswer::ok(nullptr);
        }
        if (attribute == "AXMain" || attribute == "AXFocused") {
            if (!value.is_boolean()) return AutomationAnswer::fail(axError::illegalArgument, "not a boolean");
            if (value.get<bool>()) raise(browser, w->id);
            return AutomationAnswer::ok(nullptr);
        }
        return AutomationAnswer::fail(axError::attributeUnsupported, "attribute unsupported");
    }
    if (parsed->part == "urlbar") {
        if (attribute == "AXFocused") {
            if (!value.is_boolean()) return AutomationAnswer::fail(axError::illegalArgument, "not a boolean");
            w->addressFocused = value.get<bool>() && !browser.knobs.pageTakesFocus;
            w->typed = w->tabs.empty() ? std::string() : w->tabs[w->current].url;
            w->addressSelected = w->addressFocused;
            return AutomationAnswer::ok(nullptr);
        }
        if (attribute == "AXValue") {
            if (!value.is_string()) return AutomationAnswer::fail(axError::illegalArgument, "not a text");
            w->addressFocused = !browser.knobs.pageTakesFocus;
            w->addressSelected = false;
            w->typed = value.get<std::string>();
            return AutomationAnswer::ok(nullptr);
        }
        if (attribute == "AXSelectedTextRange") {
            w->addressSelected = w->addressFocused;
            return AutomationAnswer::ok(nullptr);
        }
    }
    return AutomationAnswer::fail(axError::attributeUnsupported, "attribute unsupported");
}

AutomationAnswer BrowserModel::axPerform(Browser& browser, const std::string& name, const std::string& action) {
    auto parsed = parseElement(name);
    if (!parsed || parsed->kind == 'a') return AutomationAnswer::fail(axError::invalidElement, "no such element");
    BrowserWindow* w = window(browser, parsed->window);
    if (w == nullptr) return AutomationAnswer::fail(axError::invalidElement, "no such element");
    if (parsed->kind == 't') {
        auto tab = std::ranges::find_if(w->tabs, [&](const BrowserTab& t) { return t.id == parsed->tab; });
        if (tab == w->tabs.end()) return AutomationAnswer::fail(axError::invalidElement, "no such element");
        if (action != "AXPress") return AutomationAnswer::fail(axError::actionUnsupported, "action unsupported");
        auto index = static_cast<std::size_t>(tab - w->tabs.begin());
        if (parsed->part == "close") {
            closeTab(browser, *w, index);
        } else {
            w->current = index;
            w->addressFocused = false;
            retitle(browser, *w);
        }
        return AutomationAnswer::ok(nullptr);
    }
    if (parsed->part.empty() && action == "AXRaise") {
        raise(browser, w->id);
        return AutomationAnswer::ok(nullptr);
    }
    if (action != "AXPress") return AutomationAnswer::fail(axError::actionUnsupported, "action unsupported");
    if (parsed->part == "newtab") {
        openTab(browser, *w, newTabAddress(browser), true);
        return AutomationAnswer::ok(nullptr);
    }
    if (parsed->part == "close") {
        if (browser.knobs.confirmClose && w->tabs.size() >= 2) {
            // Asks first, in a dialog window of its own; the window stays.
            BrowserWindow& asking = openWindow(browser, "", false);
            makeKind(asking, true, false);
            retitle(browser, asking);
            return AutomationAnswer::ok(nullptr);
        }
        closeWindow(browser, w->id);
        return AutomationAnswer::ok(nullptr);
    }
    return AutomationAnswer::fail(axError::actionUnsupported, "action unsupported");
}

AutomationAnswer BrowserModel::postKey(Browser& browser, const json& request) {
    constexpr std::uint64_t command = 0x100000;
    constexpr std::uint64_t shift = 0x20000;
    if (!request.value("down", true)) return AutomationAnswer::ok(nullptr);
    auto key = platform::foundation::json::wholeNumberAt<std::uint32_t>(request, "keyCode");
    auto flags = platform::foundation::json::optionalValueAt<std::uint64_t>(request, "flags").value_or(0);
    std::string chars = request.value("chars", std::string());
    BrowserWindow* w = focusedWindow(browser);
    if (flags & command) {
        switch (key) {
            case 45:  // N
                requestNewWindow(browser, false);
                break;
            case 35:  // P: with shift, a private window
                if (flags & shift) requestNewWindow(browser, true);
                break;
            case 17:  // T
                if (w == nullptr) {
                    openWindow(browser, newTabAddress(browser), false);
                } else {
                    openTab(browser, *w, newTabAddress(browser), true);
                    w->addressFocused = true;
                    w->typed.clear();
                }
                break;
            case 13:  // W
                if (w != nullptr && !w->tabs.empty()) closeTab(browser, *w, w->current);
                break;
            case 37:  // L
                if (w != nullptr) {
                    w->addressFocused = !browser.knobs.pageTakesFocus;
                    w->addressSelected = w->addressFocused;  // the whole address, so typing replaces it
                    w->typed = w->tabs.empty() ? std::string() : w->tabs[w->current].url;
                }
                break;
            case 46:  // M
                if (w != nullptr) setMinimized(browser, *w, true);
                break;
            default: break;
        }
        return AutomationAnswer::ok(nullptr);
    }
    if (w == nullptr) return AutomationAnswer::ok(nullptr);
    if (key == desktop::keyCode::returnKey || key == desktop::keyCode::keypadEnter) {
        if (w->addressFocused && !w->tabs.empty()) {
            w->addressFocused = false;
            navigate(browser, w->tabs[w->current], w->typed);
            retitle(browser, *w);
        } else if (!w->addressFocused) {
            w->pageReturns += 1;  // the page has it: a form may have been sent
        }
    } else if (key == 51) {  // Delete
        if (w->addressFocused && w->addressSelected) {
            w->typed.clear();
            w->addressSelected = false;
        } else if (w->addressFocused && !w->typed.empty()) {
            // Drops the last character, whole UTF-8 sequences at a time.
            std::size_t end = w->typed.size() - 1;
            while (end > 0 && (static_cast<unsigned char>(w->typed[end]) & 0xC0) == 0x80) --end;
            w->typed.erase(end);
        }
    } else if (key == desktop::keyCode::escape) {
        w->addressFocused = false;
    } else if (w->addressFocused) {
        if (w->addressSelected && !chars.empty()) w->typed.clear();
        w->addressSelected = false;
        w->typed += chars;
    }
    return AutomationAnswer::ok(nullptr);
}

json BrowserModel::axTree(Browser& browser, const std::string& name, int depth) {
    json node = json::object();
    for (const char* attribute : {"AXRole", "AXSubrole", "AXDOMIdentifier", "AXTitle", "AXValue", "AXURL"}) {
        auto answer = axAttribute(browser, name, attribute);
        if (answer.error == 0 && !(answer.value.is_string() && answer.value.get<std::string>().empty())) {
            node[attribute] = answer.value;
        }
    }
    node["element"] = name;
    auto children = axAttribute(browser, name, name == "app" ? "AXWindows" : "AXChildren");
    if (depth > 0 && children.error == 0 && !children.value.empty()) {
        json list = json::array();
        for (const auto& child : children.value)
            list.push_back(axTree(browser, child["element"].get<std::string>(), depth - 1));
        node["children"] = list;
    }
    return node;
}

std::string BrowserModel::dump() {
    std::string out;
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
            for (std::size_t i = 0; i < w.tabs.size(); ++i) {
                out += fmt::format("      {} tab {} {}\n", i == w.current ? "*" : " ", w.tabs[i].id,
                                   w.tabs[i].url.empty() ? "(empty tab)" : w.tabs[i].url);
            }
        }
    }
    return out;
}

}  // namespace tarnhollow::desktopsim
