/*
 * Drives one Chrome process through Scripting Bridge. The bridge reports errors to a handler that
 * stores them in Impl, not to the call that caused them, so bodies run inside checked, which
 * clears the stored error first and afterwards turns whatever went wrong into one typed result.
 * Within a body, throwIfFailed marks the points where going on after a failed call would mislead.
 * Windows and tabs are looked up by id again for each operation, and no element is kept between
 * calls. Snapshots read the ids twice to notice changes made meanwhile.
 */
#include "TarnhollowEngine/Browsers/ChromeDriver.h"

#include <fmt/format.h>

#include "Platform/Desktop/ManagedPreferences.h"
#include "Platform/Foundation/JSON.h"
#include "TarnhollowEngine/Browsers/TabLockState.h"

namespace tarnhollow::engine {

namespace sb = platform::scripting;
using sb::SBValue;

namespace {

// Element classes for newElement: makeWindow creates the first, addTab the second.
const std::uint32_t windowCode = sb::fourCC("cwin");
const std::uint32_t tabCode = sb::fourCC("CrTb");

// What a body throws to end its call with a typed error.
struct Thrown {
    ChromeDriverError error;
};

[[noreturn]] void fail(std::string text) { throw Thrown{{ChromeDriverError::Kind::failure, std::move(text)}}; }
// A race means that two reads disagreed, not that Chrome refused; it has its own kind so that a
// caller can tell a passing change from a real failure.
[[noreturn]] void race(std::string text) { throw Thrown{{ChromeDriverError::Kind::race, std::move(text)}}; }

std::string text(const SBValue& value) { return chromeText(value); }
std::optional<Rect> rect(const SBValue& value) { return chromeBounds(value); }

// The reference points into the value passed in. Callers pass temporaries, so they must copy the
// list in the same statement, as ids and the snapshot readers do.
const std::vector<SBValue>& listOf(const SBValue& value) {
    static const std::vector<SBValue> empty;
    return value.isList() ? value.list() : empty;
}

}  // namespace

// Ids are compared in this text form, whatever type Chrome delivered them in.
std::string chromeText(const SBValue& value) { return value.isNone() ? std::string() : value.description(); }

// Accepts both forms in which bounds can arrive, a rectangle or a list of four numbers; an empty,
// inverted or malformed one gives nothing.
std::optional<Rect> chromeBounds(const SBValue& value) {
    if (value.isRect()) {
        const auto& r = value.rect();
        if (r.width > 0 && r.height > 0) return Rect{r.x, r.y, r.width, r.height};
        return std::nullopt;
    }
    if (value.isList() && value.list().size() == 4) {
        const auto& l = value.list();
        for (const auto& n : l) {
            if (!n.isNumber()) return std::nullopt;
        }
        // The list holds edges, not a size: 10, 20, 810, 620 becomes x 10, y 20, width 800, height
        // 600.
        const double left = l[0].doubleValue(), top = l[1].doubleValue();
        const double right = l[2].doubleValue(), bottom = l[3].doubleValue();
        if (right > left && bottom > top) return Rect{left, top, right - left, bottom - top};
    }
    return std::nullopt;
}

struct ChromeDriver::Impl {
    Pid pid = 0;
    std::shared_ptr<sb::SBApplication> app;
    // Written by the handler that make installs and cleared when checked starts. A later error
    // overwrites an earlier one.
    std::optional<sb::ScriptingError> lastError;
    // This count and the tab ids below cover ResetIfOutside actions that navigated a tab. apply
    // clears them first, so they describe the latest apply, even one that failed partway.
    std::int64_t resetsDone = 0;
    std::set<std::string> resetTabs;

    void throwIfFailed() const {
        if (lastError) fail(lastError->description());
    }

    // Runs one body and picks the result in a fixed order: a raised exception, then an error from
    // the handler, then a Thrown, then the value. An error that the body never looked at still
    // turns its finished value into a failure.
    template <class T>
    Result<T> checked(const std::function<T()>& body) {
        lastError.reset();
        std::optional<T> value;
        std::optional<ChromeDriverError> thrown;
        const auto raised = sb::catchException([&] {
            // Thrown is caught inside the guarded block, so it never reaches catchException and
            // can't be taken for an exception raised by the bridge.
            try {
                value.emplace(body());
            } catch (const Thrown& error) {
                thrown = error.error;
            }
        });
        if (raised)
            return std::unexpected(
                ChromeDriverError{ChromeDriverError::Kind::failure, "Scripting Bridge raised " + *raised});
        // This goes before thrown because a race or a missing window may be only the consequence
        // of a failed read; the scripting error is the cause worth reporting.
        if (lastError)
            return std::unexpected(ChromeDriverError{ChromeDriverError::Kind::failure, lastError->description()});
        if (thrown) return std::unexpected(*thrown);
        if (!value) return std::unexpected(ChromeDriverError{ChromeDriverError::Kind::failure, "no result"});
        return std::move(*value);
    }

    Result<void> checkedVoid(const std::function<void()>& body) {
        // The bool is a placeholder that lets bodies without a value share the error handling of
        // checked.
        auto result = checked<bool>([&] {
            body();
            return true;
        });
        if (!result) return std::unexpected(result.error());
        return {};
    }

    // Fails when there is no element array, so callers can use the list without testing it.
    SBValue windows() const {
        SBValue list = app->valueForKey("windows");
        if (!list.isElementArray()) fail(fmt::format("Chrome pid {} didn't return its windows", pid));
        return list;
    }

    // Returns the ids as Chrome gave them, since objectWithID is called with the raw value; texts
    // makes the form used for comparing.
    std::vector<SBValue> ids(const SBValue& elements) const {
        std::vector<SBValue> result = listOf(elements.valueForKey("id"));
        throwIfFailed();
        return result;
    }

    static std::vector<std::string> texts(const std::vector<SBValue>& values) {
        std::vector<std::string> result;
        result.reserve(values.size());
        for (const auto& value : values) result.push_back(text(value));
        return result;
    }

    // Nothing means that the window isn't in the current list, while a failed read throws. act
    // takes a missing window as nothing to do; requireWindow makes it a failure.
    std::optional<SBValue> windowObject(const std::string& id) const {
        const SBValue list = windows();
        for (const auto& raw : ids(list)) {
            if (text(raw) != id) continue;
            SBValue window = list.objectWithID(raw);
            if (window.isObject()) return window;
            return std::nullopt;
        }
        return std::nullopt;
    }

    struct TabRef {
        SBValue window;
        SBValue tab;
        // Counted from 0, while Chrome's activeTabIndex counts from 1: index 2 is written as 3.
        std::size_t index = 0;
    };

    std::optional<TabRef> tabObject(const std::string& windowID, const std::string& tabID) const {
        const auto window = windowObject(windowID);
        if (!window) return std::nullopt;
        const SBValue tabs = window->valueForKey("tabs");
        if (!tabs.isElementArray()) return std::nullopt;
        const auto raws = ids(tabs);
        for (std::size_t i = 0; i < raws.size(); ++i) {
            if (text(raws[i]) != tabID) continue;
            SBValue tab = tabs.objectWithID(raws[i]);
            if (!tab.isObject()) return std::nullopt;
            return TabRef{*window, tab, i};
        }
        return std::nullopt;
    }

    static SBValue activeTab(const SBValue& window) {
        SBValue tab = window.valueForKey("activeTab");
        if (!tab.isObject()) fail("window has no active tab");
        return tab;
    }

    static void close(const SBValue& object) {
        if (!object.respondsTo("close")) fail("can't close " + object.description());
        object.close();
    }

    // Returns the tabs with the active tab's position, counted from 1. Ids, addresses and titles
    // are separate reads over the whole list, so they belong together only if the tabs didn't
    // change in between.
    std::pair<std::vector<ChromeSnapshot::Tab>, std::int64_t> readTabs(const SBValue& rawID, const SBValue& list,
                                                                       bool titles) const {
        const SBValue window = list.objectWithID(rawID);
        const SBValue tabs = window.isObject() ? window.valueForKey("tabs") : SBValue();
        if (!tabs.isElementArray()) fail("window " + text(rawID) + " has no tab list");
        const auto firstIDs = texts(listOf(tabs.valueForKey("id")));
        const auto urls = listOf(tabs.valueForKey("URL"));
        const auto titleList = titles ? listOf(tabs.valueForKey("title")) : std::vector<SBValue>{};
        throwIfFailed();
        const auto secondIDs = texts(listOf(tabs.valueForKey("id")));
        // Comparing sizes alone isn't enough: ids a, b and then a, c have the same count, but the
        // addresses read between them may belong to either list.
        if (urls.size() != firstIDs.size() || (titles && titleList.size() != urls.size()) || secondIDs != firstIDs) {
            race("tabs changed while reading them");
        }
        const SBValue active = window.valueForKey("activeTab");
        const std::optional<std::string> activeID =
            active.isObject() ? std::optional(text(active.valueForKey("id"))) : std::nullopt;
        throwIfFailed();
        // 0 stands for not found, which is free because positions start at 1.
        std::int64_t index = 0;
        if (activeID) {
            for (std::size_t i = 0; i < firstIDs.size(); ++i) {
                if (firstIDs[i] == *activeID) {
                    index = static_cast<std::int64_t>(i) + 1;
                    break;
                }
            }
        }
        if (index == 0) {
            // A window without tabs is a valid answer with the default position 1; only an active
            // tab missing from a filled list is a race.
            if (firstIDs.empty()) return {{}, 1};
            race("the active tab changed while reading the tabs");
        }
        std::vector<ChromeSnapshot::Tab> result;
        result.reserve(firstIDs.size());
        for (std::size_t i = 0; i < firstIDs.size(); ++i) {
            result.push_back({firstIDs[i], text(urls[i]), titles ? text(titleList[i]) : std::string()});
        }
        return {std::move(result), index};
    }

    // Reads each window property as one list for all windows, checks that the lists fit together,
    // then reads the tabs of the windows that includeTabs accepts. The others keep an empty tab
    // list and the active position Chrome reported.
    ChromeSnapshot readSnapshot(const std::function<bool(const std::string&)>& includeTabs, bool titles) const {
        const SBValue list = windows();
        const auto firstRaw = ids(list);
        const auto minimized = listOf(list.valueForKey("minimized"));
        const auto activeIndexes = listOf(list.valueForKey("activeTabIndex"));
        const auto modes = listOf(list.valueForKey("mode"));
        const auto bounds = listOf(list.valueForKey("bounds"));
        throwIfFailed();
        const auto secondRaw = ids(list);
        const auto firstIDs = texts(firstRaw);
        // Entry i of each list must describe the same window, so a differing size or id order ends
        // the read as a race.
        if (minimized.size() != firstIDs.size() || activeIndexes.size() != firstIDs.size() ||
            modes.size() != firstIDs.size() || texts(secondRaw) != firstIDs) {
            race("Chrome's windows changed while reading them");
        }
        // Bounds are optional: if their count doesn't fit, all windows go without them and the
        // snapshot still succeeds.
        const bool withBounds = bounds.size() == firstIDs.size();
        ChromeSnapshot snapshot;
        snapshot.windows.reserve(firstIDs.size());
        for (std::size_t i = 0; i < firstIDs.size(); ++i) {
            ChromeSnapshot::Window window;
            window.id = firstIDs[i];
            // A value that is neither a boolean nor a number counts as not minimized.
            window.minimized = (minimized[i].isBoolean() || minimized[i].isNumber()) && minimized[i].boolValue();
            window.incognito = text(modes[i]) == "incognito";
            if (withBounds) window.bounds = rect(bounds[i]);
            window.activeTabIndex = activeIndexes[i].isNumber() ? activeIndexes[i].integerValue() : 1;
            if (includeTabs(window.id)) {
                auto [tabs, index] = readTabs(firstRaw[i], list, titles);
                window.tabs = std::move(tabs);
                // The position found by the active tab's id replaces the one read earlier, so it
                // fits the tab list stored beside it.
                window.activeTabIndex = index;
            }
            snapshot.windows.push_back(std::move(window));
        }
        return snapshot;
    }

    // A new element exists only on this side until it is added to Chrome's window list, so its id
    // and tabs may be read only after addObject.
    SBValue makeWindow(const std::map<std::string, SBValue>& properties) const {
        SBValue window = app->newElement(windowCode, properties);
        windows().addObject(window);
        throwIfFailed();
        return window;
    }

    // Meant for a body already running under checked, because its failures leave as Thrown. It
    // returns the window's id, then the tab's.
    std::pair<std::string, std::string> openWindowUnchecked(const std::string& url) const {
        const SBValue window = makeWindow({});
        const SBValue tab = activeTab(window);
        tab.setValueForKey("URL", SBValue::of(url));
        throwIfFailed();
        return {text(window.valueForKey("id")), text(tab.valueForKey("id"))};
    }

    SBValue requireWindow(const std::string& id) const {
        auto window = windowObject(id);
        if (!window) fail("can't find window " + id);
        return *window;
    }

    // Carries out one action. A window or tab that is gone is skipped without an error, because
    // the action list may be older than Chrome's present state.
    void act(const ChromeAction& action) {
        std::visit(
            [&](const auto& a) {
                using T = std::decay_t<decltype(a)>;
                if constexpr (std::is_same_v<T, ChromeAction::CloseWindow>) {
                    if (auto window = windowObject(a.window)) close(*window);
                } else if constexpr (std::is_same_v<T, ChromeAction::Minimize>) {
                    if (auto window = windowObject(a.window)) window->setValueForKey("minimized", SBValue::of(true));
                } else if constexpr (std::is_same_v<T, ChromeAction::Unminimize>) {
                    if (auto window = windowObject(a.window)) {
                        const SBValue now = window->valueForKey("minimized");
                        // Only a window known to be minimized is written to.
                        if (now.isBoolean() && now.boolValue()) window->setValueForKey("minimized", SBValue::of(false));
                    }
                } else if constexpr (std::is_same_v<T, ChromeAction::CloseTab>) {
                    if (auto found = tabObject(a.window, a.tab)) close(found->tab);
                } else if constexpr (std::is_same_v<T, ChromeAction::SetURL>) {
                    if (auto found = tabObject(a.window, a.tab)) found->tab.setValueForKey("URL", SBValue::of(a.url));
                } else if constexpr (std::is_same_v<T, ChromeAction::ResetIfOutside>) {
                    // Checked again now: a tab that came back by itself is left alone.
                    if (auto found = tabObject(a.window, a.tab)) {
                        const std::string current = text(found->tab.valueForKey("URL"));
                        // Without this, the text of a failed read would go to the scope check and
                        // could send the tab away.
                        throwIfFailed();
                        if (!TabLockState::inScope(current, a.prefix, a.also)) {
                            found->tab.setValueForKey("URL", SBValue::of(a.url));
                            resetsDone += 1;
                            resetTabs.insert(a.tab);
                        }
                    }
                } else if constexpr (std::is_same_v<T, ChromeAction::ActivateTab>) {
                    if (auto found = tabObject(a.window, a.tab)) {
                        found->window.setValueForKey("activeTabIndex",
                                                     SBValue::of(static_cast<std::int64_t>(found->index) + 1));
                    }
                } else if constexpr (std::is_same_v<T, ChromeAction::OpenWindow>) {
                    // The new ids are dropped here; apply handles this action itself in order to
                    // return them.
                    openWindowUnchecked(a.url);
                } else if constexpr (std::is_same_v<T, ChromeAction::Raise>) {
                    // Index 1 is the frontmost place in Chrome's window order.
                    if (auto window = windowObject(a.window)) window->setValueForKey("index", SBValue::of(1));
                }
            },
            action.value);
        // Turns an error from a write above into a Thrown, so that apply stops at this action
        // instead of the next one.
        throwIfFailed();
    }
};

// Gives nullptr when the process can't be addressed as a scriptable application.
std::unique_ptr<ChromeDriver> ChromeDriver::make(Pid pid, double timeout,
                                                 std::shared_ptr<platform::desktop::Desktop> desktop) {
    auto app = sb::SBApplication::forProcess(pid, std::move(desktop));
    if (!app) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->pid = pid;
    impl->app = std::move(app);
    // The handler needs a plain pointer: Impl stays at the same address when its unique_ptr moves,
    // and an owning pointer would form a cycle, since Impl owns the application that holds the
    // handler.
    Impl* raw = impl.get();
    impl->app->setErrorHandler([raw](const sb::ScriptingError& error) { raw->lastError = error; });
    // The bridge counts its timeout in ticks of a sixtieth of a second: 2.5 seconds become 150,
    // and a fraction of a tick is cut off.
    impl->app->setTimeout(static_cast<std::int64_t>(timeout * 60));
    return std::unique_ptr<ChromeDriver>(new ChromeDriver(std::move(impl)));
}

ChromeDriver::ChromeDriver(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

ChromeDriver::~ChromeDriver() {
    // The application is shared and may outlive this object, so the handler must go before the
    // Impl it points to.
    if (impl_ && impl_->app) impl_->app->setErrorHandler(nullptr);
}

std::int64_t ChromeDriver::resetsDone() const { return impl_->resetsDone; }
std::set<std::string> ChromeDriver::resetTabsDone() const { return impl_->resetTabs; }

ChromeDriver::Result<void> ChromeDriver::activate() {
    return impl_->checkedVoid([&] { impl_->app->activate(); });
}
Pid ChromeDriver::pid() const { return impl_->pid; }

ChromeDriver::Result<ChromeSnapshot> ChromeDriver::snapshot(
    const std::function<bool(const std::string& windowID)>& includeTabs, bool titles) {
    return impl_->checked<ChromeSnapshot>([&] { return impl_->readSnapshot(includeTabs, titles); });
}

ChromeDriver::Result<ChromeDriver::Place> ChromeDriver::capture() {
    return impl_->checked<Place>([&] {
        const SBValue list = impl_->windows();
        // If the count is 0 because the read failed, checked reports the scripting error and not
        // this text.
        if (list.count() == 0) fail("Chrome has no open window. Open the page first.");
        const SBValue window = list.objectAtIndex(0);
        if (!window.isObject()) fail("Chrome has no open window. Open the page first.");
        const SBValue tab = Impl::activeTab(window);
        const SBValue url = tab.valueForKey("URL");
        return Place{text(window.valueForKey("id")), text(tab.valueForKey("id")), url.isText() ? url.text() : ""};
    });
}

// Unlike the OpenWindow action, this closes the new window again when its tab can't be set up.
ChromeDriver::Result<ChromeDriver::Place> ChromeDriver::openWindow(const std::string& url) {
    return impl_->checked<Place>([&] {
        const SBValue window = impl_->makeWindow({});
        try {
            const SBValue tab = Impl::activeTab(window);
            tab.setValueForKey("URL", SBValue::of(url));
            impl_->throwIfFailed();
            return Place{text(window.valueForKey("id")), text(tab.valueForKey("id")), url};
        } catch (const Thrown&) {
            // The half-made window goes; the first failure is what is reported.
            const auto kept = impl_->lastError;
            sb::catchException([&] {
                if (window.respondsTo("close")) window.close();
            });
            // Closing may store an error of its own, and checked prefers a stored error to the
            // Thrown passed on below, so the earlier state is put back.
            impl_->lastError = kept;
            throw;
        }
    });
}

ChromeDriver::Result<void> ChromeDriver::addTab(const std::string& window, const std::string& url) {
    return impl_->checkedVoid([&] {
        const auto found = impl_->windowObject(window);
        const SBValue tabs = found ? found->valueForKey("tabs") : SBValue();
        // A missing window leaves an empty value in tabs, so this one test covers both a missing
        // window and a missing tab list.
        if (!tabs.isElementArray()) fail("can't add a tab");
        tabs.addObject(impl_->app->newElement(tabCode, {{"URL", SBValue::of(url)}}));
    });
}

ChromeDriver::Result<std::string> ChromeDriver::addWindow(bool incognito) {
    return impl_->checked<std::string>([&] {
        std::map<std::string, SBValue> properties;
        // Chrome takes the mode only while a window is being created, so it can't be set
        // afterwards.
        if (incognito) properties["mode"] = SBValue::of("incognito");
        return text(impl_->makeWindow(properties).valueForKey("id"));
    });
}

ChromeDriver::Result<void> ChromeDriver::closeWindow(const std::string& window) {
    // Here a missing window is a failure, while the CloseWindow action passes over it.
    return impl_->checkedVoid([&] { Impl::close(impl_->requireWindow(window)); });
}

ChromeDriver::Result<void> ChromeDriver::setMinimized(const std::string& window, bool minimized) {
    return impl_->checkedVoid(
        [&] { impl_->requireWindow(window).setValueForKey("minimized", SBValue::of(minimized)); });
}

// The index goes to Chrome unchanged, so it counts from 1.
ChromeDriver::Result<void> ChromeDriver::activateTab(const std::string& window, std::int64_t index) {
    return impl_->checkedVoid(
        [&] { impl_->requireWindow(window).setValueForKey("activeTabIndex", SBValue::of(index)); });
}

ChromeDriver::Result<void> ChromeDriver::navigate(const std::string& window, const std::string& tab,
                                                  const std::string& url) {
    return impl_->checkedVoid([&] {
        const auto found = impl_->tabObject(window, tab);
        // The SetURL action would skip a missing tab; a direct call reports it.
        if (!found) fail("can't find tab " + tab);
        found->tab.setValueForKey("URL", SBValue::of(url));
    });
}

// The two actions pass over a missing target, so requireWindow is what reports a window that is
// gone. A missing tab is no error: the window still comes forward with its present tab.
ChromeDriver::Result<void> ChromeDriver::select(const std::string& window, const std::string& tab) {
    return impl_->checkedVoid([&] {
        impl_->act(ChromeAction::unminimize(window));
        impl_->act({ChromeAction::ActivateTab{window, tab}});
        impl_->requireWindow(window).setValueForKey("index", SBValue::of(1));
        // Keeps Chrome from being brought to the front after a step has failed.
        impl_->throwIfFailed();
        impl_->app->activate();
    });
}

// Runs the actions in order and stops at the first failure; what was done before stays done. If
// several windows are opened, only the last one is returned.
ChromeDriver::Result<std::optional<OpenedTab>> ChromeDriver::apply(const std::vector<ChromeAction>& actions) {
    return impl_->checked<std::optional<OpenedTab>>([&] {
        impl_->resetsDone = 0;
        impl_->resetTabs.clear();
        std::optional<OpenedTab> opened;
        for (const auto& action : actions) {
            if (const auto* open = std::get_if<ChromeAction::OpenWindow>(&action.value)) {
                auto [window, tab] = impl_->openWindowUnchecked(open->url);
                opened = OpenedTab{std::move(window), std::move(tab)};
            } else {
                impl_->act(action);
            }
        }
        return opened;
    });
}

bool chromeIncognitoDisabled(const std::shared_ptr<platform::desktop::Desktop>& desktop, const std::string& bundleID) {
    const auto value = platform::desktop::copyManagedValue(desktop, "IncognitoModeAvailability", bundleID);
    // In Chrome's policy 1 means disabled, 0 available and 2 forced, so forced incognito doesn't
    // count as disabled.
    return platform::foundation::json::wholeNumber<std::int64_t>(value) == 1;
}

}  // namespace tarnhollow::engine
