/*
 * Carries out window and tab steps on a live Firefox. Steps run their bodies inside guarded, where
 * must unwraps a result or throws Failed, so a failure at any depth comes back as an std::expected
 * error. They find live elements through the registry ids and act on them by attributes,
 * accessibility actions or posted keys. Firefox reacts with a delay, so opening, closing and
 * showing a tab poll new snapshots until the change is visible. perform hands a plan's actions to
 * these steps, and navigate is the one path by which send-backs, new tabs and new windows get
 * their address.
 */
#include "TarnhollowEngine/Browsers/FirefoxDriver.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "TarnhollowEngine/Browsers/TabLockState.h"

namespace tarnhollow::engine {

namespace ax = platform::accessibility;
using nlohmann::json;

namespace {

constexpr std::uint16_t returnKey = 36;
constexpr std::uint16_t nKey = 45;
constexpr std::uint64_t commandFlag = 0x100000;
constexpr int searchLevels = 12;
// 10 checks with 0.05 s between them give a raised window about half a second to become the key
// window.
constexpr int keyChecks = 10;
constexpr double keyCheckPause = 0.05;
// With the 0.1 s pause, 30 polls wait about 3 s for something to open and 10 polls about 1 s for a
// window to close. The reads themselves take time on top.
constexpr int openPolls = 30;
constexpr int closePolls = 10;
constexpr double pollPause = 0.1;
constexpr double newWindowSettle = 0.2;
// Counted in polls, not seconds: 10 polls are at least one second of pauses.
constexpr int pollsBetweenPresses = 10;

const std::string severalWindows = "Firefox opened more than one new window (still restoring yours?)";

// What a step throws to end its operation with an error.
struct Failed {
    FirefoxDriverError error;
};

[[noreturn]] void throwFailed(std::string text) { throw Failed{{std::move(text), std::nullopt}}; }

// Gives the value of a result, or throws its error as Failed. Use it only inside a guarded body,
// because nothing else here catches Failed. A void result has no value to move out, hence the
// compile-time branch.
template <class T>
T must(std::expected<T, FirefoxDriverError> result) {
    if (!result) throw Failed{result.error()};
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

// Runs the body and turns a thrown Failed into an error result; other exceptions pass through. The
// result type follows the body's return type, so a body that returns both a string and
// std::nullopt must spell its type out, as the one in shown does.
template <class Body>
auto guarded(Body&& body) -> std::expected<decltype(body()), FirefoxDriverError> {
    try {
        if constexpr (std::is_void_v<decltype(body())>) {
            body();
            return {};
        } else {
            return body();
        }
    } catch (const Failed& failed) {
        return std::unexpected(failed.error);
    }
}

// The element with the DOM identifier below the window. The walk fetches
// each level at once; what it fetched is gone when it returns, so the found
// element's later reads ask Firefox again.
FirefoxNodePtr findIn(const LiveFirefoxNode& window, const std::string& identifier) {
    const auto batch = LiveFirefoxNode::makeBatch();
    auto found =
        firefox_reader::findID(std::make_shared<LiveFirefoxNode>(window.element(), batch), identifier, searchLevels);
    return found;
}

// The pointer leads into the snapshot, so callers must keep that snapshot in a variable for as
// long as they use it. Null means the window is not in this read.
const FirefoxSnapshot::Window* windowIn(const FirefoxSnapshot& snapshot, const std::string& id) {
    auto found = std::ranges::find_if(snapshot.windows, [&](const auto& w) { return w.id == id; });
    return found == snapshot.windows.end() ? nullptr : &*found;
}

std::set<std::string> windowIDs(const FirefoxSnapshot& snapshot) {
    std::set<std::string> ids;
    for (const auto& window : snapshot.windows) ids.insert(window.id);
    return ids;
}

std::string lowered(std::string text) {
    // Taking each character as unsigned char matters: std::tolower is undefined for negative
    // values, which bytes above 127 can be as plain char.
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

FirefoxDriver::FirefoxDriver(Pid pid, FirefoxRegistry& registry, FirefoxAccess access)
    : pid_(pid), registry_(registry), access_(std::move(access)) {}

FirefoxDriver::Result<FirefoxSnapshot> FirefoxDriver::read() {
    auto snapshot = firefox_reader::live(pid_, registry_, access_);
    // The kind is kept so a caller can tell a failed read from the driver's own failures, which
    // leave it empty.
    if (!snapshot) return std::unexpected(FirefoxDriverError{snapshot.error().detail, snapshot.error().kind});
    return std::move(*snapshot);
}

FirefoxDriver::Result<LiveFirefoxNode> FirefoxDriver::element(const std::string& id) const {
    // The cast gives null both for an id without a node and for a node that is not a live one, so
    // both end as the same "is gone" failure.
    const auto live = std::dynamic_pointer_cast<const LiveFirefoxNode>(registry_.node(id));
    if (!live) return std::unexpected(FirefoxDriverError{"Firefox element " + id + " is gone", std::nullopt});
    return *live;
}

// Success means that Firefox took the press, not that the tab is already showing. Code that needs
// the switch to have happened must poll for it, as shown does.
FirefoxDriver::Result<void> FirefoxDriver::press(const std::string& tab) {
    return guarded([&] {
        const int result = must(element(tab)).element().performAction("AXPress");
        if (result != ax::axError::success) throwFailed(fmt::format("Firefox refused to switch tabs (AXError {})", result));
    });
}

// Runs perform and keeps only the text of a failure; whether it came from a read, and of which
// kind, is dropped here.
std::expected<std::optional<OpenedTab>, std::string> FirefoxDriver::apply(const std::vector<FirefoxAction>& actions) {
    auto result = perform(actions);
    if (!result) return std::unexpected(result.error().description);
    return *result;
}

FirefoxDriver::Result<std::optional<OpenedTab>> FirefoxDriver::perform(const std::vector<FirefoxAction>& actions) {
    return guarded([&] {
        std::optional<OpenedTab> opened;
        for (const auto& action : actions) {
            // A failing step throws out of the visit and the loop. Actions already done stay done,
            // the later ones don't run, and a tab opened earlier in the list is not reported.
            std::visit(
                [&](const auto& a) {
                    using T = std::decay_t<decltype(a)>;
                    // Both actions write the same attribute: true for Minimize, false for
                    // Unminimize.
                    if constexpr (std::is_same_v<T, FirefoxAction::Minimize> ||
                                  std::is_same_v<T, FirefoxAction::Unminimize>) {
                        const int result = must(element(a.window))
                                               .element()
                                               .setAttribute("AXMinimized", std::is_same_v<T, FirefoxAction::Minimize>);
                        if (result != ax::axError::success) {
                            throwFailed(fmt::format("Firefox refused AXMinimized (AXError {})", result));
                        }
                    } else if constexpr (std::is_same_v<T, FirefoxAction::Select>) {
                        must(press(a.tab));
                    } else if constexpr (std::is_same_v<T, FirefoxAction::SendBack>) {
                        must(sendBack(a));
                    } else if constexpr (std::is_same_v<T, FirefoxAction::OpenTab>) {
                        auto [window, tab] = must(openTab(a.window, a.url));
                        opened = OpenedTab{window, tab};
                    } else if constexpr (std::is_same_v<T, FirefoxAction::OpenWindow>) {
                        auto [window, tab] = must(openWindow(a.url));
                        opened = OpenedTab{window, tab};
                    }
                },
                action.value);
        }
        return opened;
    });
}

FirefoxDriver::Result<void> FirefoxDriver::sendBack(const FirefoxAction::SendBack& action) {
    return guarded([&] {
        // Checked again now: the tab may have moved on or come back by itself.
        const auto snapshot = must(read());
        const auto* window = windowIn(snapshot, action.window);
        // Nothing is typed when the window is gone, another tab is selected or no address is
        // shown. Each of these is a quiet success, not a failure.
        if (window == nullptr || window->selected != action.tab || window->url.empty()) return;
        if (TabLockState::inScope(window->url, action.prefix, action.also)) return;
        // Raising is not allowed here, so navigate answers false when the keys would miss the
        // window. The count then stays as it is and covers only send-backs that were typed.
        if (must(navigate(action.window, action.url, false))) sendBacksDone_ += 1;
    });
}

bool FirefoxDriver::isKeyWindow(const LiveFirefoxNode& window) const {
    // The question goes to the Firefox application element, so the answer is about its own windows
    // and can be true while another app is in front. An attribute that can't be read counts as not
    // focused.
    const auto app = ax::AXElement::application(pid_, access_.desktop);
    const auto focused = app.copyAttribute("AXFocusedWindow");
    if (!focused) return false;
    const auto element = app.element(*focused);
    return element && *element == window.element();
}

// Answers true when keys will reach the window and false only when raising is not allowed. With
// raise set, the outcome is either true or a failure, which openTab and openWindowAfterKeys rely
// on.
FirefoxDriver::Result<bool> FirefoxDriver::canType(const LiveFirefoxNode& window, const std::string& id, bool raise) {
    return guarded([&] {
        if (isKeyWindow(window)) return true;
        // Keys posted to Firefox reach its only window on screen as well.
        const auto snapshot = must(read());
        // With two windows of which one is minimized, the list holds one entry, and the other
        // window can be typed in without being raised. With two on screen, the target has to be
        // the key window.
        std::vector<const FirefoxSnapshot::Window*> shown;
        for (const auto& w : snapshot.windows) {
            if (!w.minimized) shown.push_back(&w);
        }
        if (shown.size() == 1 && shown.front()->id == id) return true;
        if (!raise) return false;
        (void)window.element().setAttribute("AXMain", true);
        (void)window.element().performAction("AXRaise");
        // The results of the two raising calls are ignored, since only the window becoming key
        // proves that they worked.
        for (int check = 0; check < keyChecks; ++check) {
            if (isKeyWindow(window)) return true;
            access_.wait(keyCheckPause);
        }
        throwFailed("Firefox didn't bring the window to the front to type in it");
    });
}

// Posts the key going down and then up. The events name a process and not a window, so navigate
// has to settle with canType which window receives them.
void FirefoxDriver::postKey(std::uint16_t code, std::uint64_t flags) const {
    // A key that can't be posted is skipped, as an event that can't be made would be.
    (void)ax::postKeyEvent(access_.desktop, pid_, code, true, flags);
    (void)ax::postKeyEvent(access_.desktop, pid_, code, false, flags);
}

// The order matters: settle where keys go, find the field, focus it, write the address, confirm
// the focus, then press Return. A failure before the last step leaves the address unsent.
FirefoxDriver::Result<bool> FirefoxDriver::navigate(const std::string& window, const std::string& url, bool raise) {
    return guarded([&] {
        const LiveFirefoxNode node = must(element(window));
        if (!must(canType(node, window, raise))) return false;
        const auto found = std::dynamic_pointer_cast<const LiveFirefoxNode>(findIn(node, "urlbar-input"));
        if (!found) throwFailed("Firefox's address field wasn't found");
        // Focusing the field and selecting its old text are attempts whose results are ignored.
        // The result of the value write and the focus check after it decide whether to go on.
        const auto& field = found->element();
        (void)field.setAttribute("AXFocused", true);
        (void)field.setAttribute("AXSelectedTextRange", json{{"location", 0}, {"length", 0x3FFFFFFFFFFFFFFF}});
        const int result = field.setAttribute("AXValue", url);
        if (result != ax::axError::success) throwFailed(fmt::format("Firefox refused the address (AXError {})", result));
        // Return goes to whatever holds the focus: unless the address field
        // still has it, pressing it could send a form of the page instead.
        if (found->number("AXFocused") != 1) throwFailed("Firefox's address field lost the focus, so nothing was sent");
        // The true returned after this says that Return was posted, not that the page has loaded.
        postKey(returnKey, 0);
        return true;
    });
}

FirefoxDriver::Result<FirefoxStarting::Opened> FirefoxDriver::openTab(const std::string& window,
                                                                      const std::string& url) {
    return guarded([&] {
        const LiveFirefoxNode node = must(element(window));
        const auto button = std::dynamic_pointer_cast<const LiveFirefoxNode>(findIn(node, "tabs-newtab-button"));
        if (!button) throwFailed("Firefox's new tab button wasn't found");
        // The tab ids must be collected before the press, or the new tab would pass for an old one
        // and the polling would never accept it.
        std::set<std::string> before;
        const auto current = must(read());
        if (const auto* w = windowIn(current, window)) {
            for (const auto& tab : w->tabs) before.insert(tab.id);
        }
        (void)button->element().performAction("AXPress");
        for (int poll = 0; poll < openPolls; ++poll) {
            const auto snapshot = must(read());
            const auto* w = windowIn(snapshot, window);
            // The new tab is recognized by being selected and not seen before. With t1 and t2
            // known, a selection of t2 keeps the loop waiting, while t3 is taken as the new tab.
            if (w != nullptr && w->selected && !before.contains(*w->selected)) {
                // As raise is true below, navigate either types the address or fails, so its
                // answer can be dropped.
                const std::string tab = *w->selected;
                (void)must(navigate(window, url, true));
                return Opened{window, tab};
            }
            access_.wait(pollPause);
        }
        throwFailed("Firefox didn't open it");
    });
}

FirefoxDriver::Result<FirefoxStarting::Opened> FirefoxDriver::openWindow(const std::string& url) {
    // A read that fails here returns before any key is posted, so Firefox is left untouched.
    auto first = read();
    if (!first) return std::unexpected(first.error());
    // Must be taken before the keys are posted: a window counts as new only by its absence from
    // this set.
    const auto before = windowIDs(*first);
    postKey(nKey, commandFlag);
    return openWindowAfterKeys(url, before);
}

FirefoxDriver::Result<FirefoxStarting::Opened> FirefoxDriver::openWindowAfterKeys(const std::string& url,
                                                                                  const std::set<std::string>& before) {
    // Declared outside the guarded body because the window is needed again after it, for typing
    // the address and for the answer.
    std::optional<FirefoxSnapshot::Window> made;
    auto appeared = guarded([&] {
        for (int poll = 0; poll < openPolls; ++poll) {
            // An empty answer means no usable new window yet and leads to another poll. A failure,
            // such as several new windows, ends the wait at once.
            made = must(newWindow(must(read()), before));
            if (made) break;
            access_.wait(pollPause);
        }
        if (!made) throwFailed("Firefox didn't open it");
        // A window that another one follows was not the one asked for.
        access_.wait(newWindowSettle);
        // If w5 was found and w6 has joined it, newWindow itself fails; if w6 has taken the place
        // of w5, the comparison of ids does.
        const auto again = must(newWindow(must(read()), before));
        if (!again || again->id != made->id) throwFailed(severalWindows);
    });
    if (!appeared) {
        // Close what the keys opened and nobody uses yet; a failing read closes nothing.
        if (auto now = read()) {
            // Results of these closes are ignored so that the caller gets the failure that started
            // the cleanup.
            for (const auto& id : unusedNewWindows(*now, before)) (void)close(id);
        }
        return std::unexpected(appeared.error());
    }
    // From here exactly one new window is known by its id, so a failed navigation closes that one
    // and no other.
    auto typed = navigate(made->id, url, true);
    if (!typed) {
        (void)close(made->id);
        return std::unexpected(typed.error());
    }
    // newWindow only returns a window with a selected tab, so the empty string is not reached in
    // practice.
    return Opened{made->id, made->selected.value_or(std::string())};
}

FirefoxDriver::Result<std::optional<FirefoxSnapshot::Window>> FirefoxDriver::newWindow(
    const FirefoxSnapshot& snapshot, const std::set<std::string>& before) {
    std::vector<const FirefoxSnapshot::Window*> fresh;
    for (const auto& window : snapshot.windows) {
        if (!before.contains(window.id)) fresh.push_back(&window);
    }
    // One new window with one tab is what the keys are expected to give. With window a known, a
    // read of a and b yields b, but a, b and c is a failure, and so is b alone with three tabs.
    if (fresh.size() >= 2 || (fresh.size() == 1 && fresh.front()->tabs.size() > 1)) {
        return std::unexpected(FirefoxDriverError{severalWindows, std::nullopt});
    }
    // A new window whose tab is not selected yet counts as not there, and the caller polls again.
    if (fresh.size() == 1 && fresh.front()->selected) return *fresh.front();
    return std::nullopt;
}

std::vector<std::string> FirefoxDriver::unusedNewWindows(const FirefoxSnapshot& snapshot,
                                                         const std::set<std::string>& before) {
    std::vector<std::string> ids;
    for (const auto& window : snapshot.windows) {
        // Only a window with exactly one tab qualifies; one with several may hold restored pages
        // and must stay open.
        if (before.contains(window.id) || window.tabs.size() != 1) continue;
        // Lowering the address first lets "About:Blank" match as well as "about:blank". A window
        // already on an ordinary web address is left alone.
        if (window.url.empty() || lowered(window.url).starts_with("about:")) ids.push_back(window.id);
    }
    return ids;
}

FirefoxDriver::Result<void> FirefoxDriver::close(const std::string& window) {
    return guarded([&] {
        // Firefox asks before closing a window of several tabs: close the others first.
        const auto snapshot = must(read());
        if (const auto* w = windowIn(snapshot, window); w != nullptr && w->tabs.size() >= 2) {
            // Starts at 1 so that the first tab keeps the window alive until its own close button
            // is pressed. Of three tabs, the second and third are closed here.
            for (std::size_t i = 1; i < w->tabs.size(); ++i) {
                const auto tab = std::dynamic_pointer_cast<const LiveFirefoxNode>(registry_.node(w->tabs[i].id));
                // A tab without a live node is skipped; closing the others is an attempt, and only
                // the window's disappearance is checked in the end.
                if (!tab) continue;
                // The first child with the button role is taken as the tab's close button, and the
                // break keeps any further button from being pressed.
                for (const auto& child : tab->children()) {
                    if (child->string("AXRole") != "AXButton") continue;
                    if (const auto* button = dynamic_cast<const LiveFirefoxNode*>(child.get())) {
                        (void)button->element().performAction("AXPress");
                    }
                    break;
                }
            }
        }
        const LiveFirefoxNode live = must(element(window));
        const auto& node = live.element();
        const auto value = node.copyAttribute("AXCloseButton");
        const auto button = value ? node.element(*value) : std::nullopt;
        if (!button) throwFailed("Firefox's close button wasn't found");
        const int result = button->performAction("AXPress");
        if (result != ax::axError::success)
            throwFailed(fmt::format("Firefox refused to close the window (AXError {})", result));
        // An accepted press doesn't prove that the window closed, as Firefox may be asking a
        // question first. Only a read without the window ends this as a success.
        for (int poll = 0; poll < closePolls; ++poll) {
            if (windowIn(must(read()), window) == nullptr) return;
            access_.wait(pollPause);
        }
        throwFailed("Firefox didn't close the window (is it asking first?)");
    });
}

// Selects the tab if needed and polls until the window shows it with an address that accept agrees
// to. Running out of polls gives an empty answer, not a failure; a failed read or press is one.
FirefoxDriver::Result<std::optional<std::string>> FirefoxDriver::shown(
    const std::string& tab, const std::string& window, double budget,
    const std::function<bool(const std::string&)>& accept) {
    return guarded([&]() -> std::optional<std::string> {
        const auto first = must(read());
        const auto* w = windowIn(first, window);
        // A tab that is already selected is answered without a press or a wait, as there is no
        // earlier tab whose address could linger.
        if (w != nullptr && w->selected == tab && accept(w->url)) return w->url;
        // An address counts once it differs from what the window showed before
        // the press, or once the tab has had time to show the same page.
        std::optional<std::string> previous;
        if (w != nullptr) previous = w->url;
        must(press(tab));
        int lastPress = 0;
        // Ten polls per second of budget matches the 0.1 s pause: 1.5 gives 15 polls and 3 gives
        // 30. The budget counts pauses only, so slow reads make the real wait longer.
        const auto polls = static_cast<int>(std::lround(budget * 10));
        for (int poll = 0; poll < polls; ++poll) {
            const auto snapshot = must(read());
            if (const auto* now = windowIn(snapshot, window)) {
                if (now->selected == tab) {
                    // If the tab shows the very address that was there before, it is accepted from
                    // poll 10 on, when the last press was at poll 0. A different address is
                    // accepted at once.
                    if (accept(now->url) &&
                        (!previous || now->url != *previous || poll - lastPress >= pollsBetweenPresses)) {
                        return now->url;
                    }
                } else {
                    // Another tab is in front, so its address becomes the one to differ from, and
                    // the wait for an unchanged address starts over. After a new press at poll 4,
                    // the same address counts from poll 14.
                    previous = now->url;
                    must(press(tab));
                    lastPress = poll;
                }
            }
            access_.wait(pollPause);
        }
        return std::nullopt;
    });
}

FirefoxDriver::Result<std::optional<std::string>> FirefoxDriver::shownAddress(const std::string& tab,
                                                                              const std::string& window) {
    // Accepts any address, so a blank tab gives an empty string, while an empty optional means the
    // tab was not shown in time.
    return shown(tab, window, 1.5, [](const std::string&) { return true; });
}

FirefoxDriver::Result<std::optional<std::string>> FirefoxDriver::address(const std::string& tab,
                                                                         const std::string& window) {
    // An empty address is refused and polled again, so a tab that stays blank ends with no answer
    // after its 30 polls.
    return shown(tab, window, 3, [](const std::string& url) { return !url.empty(); });
}

namespace firefox_tabs {

std::expected<std::map<std::string, std::string>, FirefoxDriverError> addresses(Pid pid, const std::string& window,
                                                                                const std::vector<std::string>& tabs,
                                                                                FirefoxRegistry& registry,
                                                                                const FirefoxAccess& access) {
    FirefoxDriver driver(pid, registry, access);
    const auto first = driver.read();
    if (!first) return std::unexpected(first.error());
    // Has to be noted before the first tab is shown, since address changes the selection. It stays
    // empty when the window is not in the read, and then no tab is selected again at the end.
    std::optional<std::string> starting;
    for (const auto& w : first->windows) {
        if (w.id == window) starting = w.selected;
    }
    // The first tab that can't be read discards the addresses found so far. guarded holds that
    // failure as a value, so the code after it still runs and can bring the starting tab back.
    auto result = guarded([&] {
        std::map<std::string, std::string> found;
        for (const auto& tab : tabs) {
            auto address = must(driver.address(tab, window));
            if (!address) throwFailed("couldn't read the address of a Firefox tab");
            found[tab] = *address;
        }
        return found;
    });
    // The person's own tab comes back to the front, whatever happened.
    if (starting) (void)driver.press(*starting);
    // The outcome of the press above is ignored, so the caller gets the addresses or the first
    // failure unchanged.
    return result;
}

}  // namespace firefox_tabs

}  // namespace tarnhollow::engine
