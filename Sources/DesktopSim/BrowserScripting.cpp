// The browser model's scripting replies: Apple events on object references
// (get, set, count, exists, make, close, activate) in each family's
// vocabulary, with the platform's error numbers.
#include "DesktopSim/BrowserModel.h"

#include "DesktopSim/BrowserValues.h"
#include "DesktopSim/DesktopModel.h"
#include "Platform/Foundation/JSON.h"

namespace tarnhollow::desktopsim {

using nlohmann::json;
using browservalues::idValue;
using browservalues::integerValue;
using browservalues::rectJSON;

namespace {

std::string cantGet() { return "Can't get object."; }

// The "name" a reference step picks its element by; none when the step has
// no name, or one that is not a text.
const std::string* stepName(const json& step) {
    // The pointer leads into the step itself, so it is valid only while that JSON value lives
    // unchanged.
    auto name = step.find("name");
    return name != step.end() && name->is_string() ? &name->get_ref<const std::string&>() : nullptr;
}

}  // namespace

// Scripting ---------------------------------------------------------------------

struct BrowserModel::Target {
    enum Kind { app, windows, window, tabs, tab } kind = app;
    std::uint64_t windowID = 0;
    std::size_t tabIndex = 0;
};

// Builds a reference that resolve can read back. Windows go by id, which still fits after the list
// is reordered. A safari tab goes by its position from 0, so the reference points at whatever tab
// is there later; other families use the tab's id. A given tab must be a valid index, as it is not
// checked here.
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

// Walks the steps from the application down, each one narrowing the target left by the step
// before. An empty array therefore means the application itself. On failure the target keeps the
// last step reached, so callers must look at the error before using it.
AutomationAnswer BrowserModel::resolve(Browser& browser, const json& ref, Target& target) {
    target = Target{};
    if (!ref.is_array()) return AutomationAnswer::fail(scriptError::cantConvert, "Can't convert types.");
    for (const auto& step : ref) {
        if (!step.is_object()) return AutomationAnswer::fail(scriptError::cantConvert, "Can't convert types.");
        if (auto property = step.find("property"); property != step.end()) {
            std::string name = property->is_string() ? property->get<std::string>() : "";
            // A property step is accepted only for a window's current tab, under either name in
            // either family. It turns into the tab's index at this moment, and later steps carry
            // on from that tab.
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
        // A step with no selector means the whole collection. When several selectors are given,
        // index is taken before id, and id before name.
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
                // Steps count from 0, and negative numbers count back from the end. With three
                // windows, -1 becomes 2, the last one, while -4 becomes -1 and is refused, as is
                // 3.
                if (*index < 0) *index += count;
                if (*index < 0 || *index >= count)
                    return AutomationAnswer::fail(scriptError::badIndex, "Invalid index.");
                found = &browser.windows[static_cast<std::size_t>(*index)];
            } else if (step.contains("id")) {
                auto id = idValue(step["id"]);
                found = id ? window(browser, *id) : nullptr;
            } else {
                for (auto& w : browser.windows) {
                    // A window goes by the title of its current tab. One without tabs is skipped,
                    // since there is no current tab to read, and among equal titles the first in
                    // list order wins.
                    if (stepName(step) && !w.tabs.empty() && w.tabs[w.current].title == *stepName(step)) {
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
                // Same rule as for windows: with four tabs, -1 becomes 3 and 4 is refused.
                if (*index < 0) *index += count;
                if (*index < 0 || *index >= count)
                    return AutomationAnswer::fail(scriptError::badIndex, "Invalid index.");
                target = Target{Target::tab, w->id, static_cast<std::size_t>(*index)};
                continue;
            }
            auto id = step.contains("id") ? idValue(step["id"]) : std::nullopt;
            bool matched = false;
            for (std::size_t i = 0; i < w->tabs.size(); ++i) {
                // A readable id decides alone; otherwise the title must match the step's name, and
                // the first such tab is taken. A step with neither a readable id nor a text name
                // matches nothing and ends as no such object.
                bool hit = id ? w->tabs[i].id == *id : (stepName(step) && w->tabs[i].title == *stepName(step));
                if (hit) {
                    target = Target{Target::tab, w->id, i};
                    matched = true;
                    break;
                }
            }
            if (!matched) return AutomationAnswer::fail(scriptError::noSuchObject, cantGet());
            continue;
        }
        // Steps that do not fit the current target end here, such as tabs asked of the
        // application, or anything but a property below a whole collection.
        return AutomationAnswer::fail(scriptError::noSuchObject, cantGet());
    }
    return AutomationAnswer::ok(nullptr);
}

// Reads one property of the target, or of every member when the target is a collection. The two
// lambdas hold each family's vocabulary and return nullopt for a word the family lacks, which
// becomes the no such object error. A JSON null is different: the property exists but has no value
// now.
AutomationAnswer BrowserModel::get(Browser& browser, const Target& target, const std::string& property) {
    const bool safari = browser.kind == BrowserKind::safari;
    auto windowValue = [&](BrowserWindow& w, std::size_t position) -> std::optional<json> {
        if (property == "id") return json(w.id);
        // Scripts see positions from 1, while the steps in a reference count from 0; the first
        // window reports index 1 but is picked by index 0.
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
        // Counted from 1 like index, which leaves 0 free to mean a window without tabs.
        if (!safari && property == "activeTabIndex") return json(w.tabs.empty() ? 0 : w.current + 1);
        if (!safari && property == "mode") return json(w.privateWindow ? "incognito" : "normal");
        return std::nullopt;
    };
    auto tabValue = [&](BrowserWindow& w, std::size_t index) -> std::optional<json> {
        const BrowserTab& tab = w.tabs[index];
        // An empty address reads as null in safari and as an empty string in the other family.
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
            // If the desktop does not know the process, a default record stands in, so the read
            // still gives a value.
            if (property == "frontmost") value = json(desktop_.app(browser.pid).value_or(desktop::RunningApp{}).active);
            if (property == "id") value = json(browser.bundleID);
            break;
        case Target::windows: {
            json list = json::array();
            for (std::size_t i = 0; i < browser.windows.size(); ++i) {
                auto one = windowValue(browser.windows[i], i);
                // One member without the property fails the whole list, so a caller does not get a
                // partial one. An empty collection gives an empty list whatever the property, as
                // no member is asked.
                if (!one) return AutomationAnswer::fail(scriptError::noSuchObject, cantGet());
                list.push_back(*one);
            }
            value = list;
            break;
        }
        case Target::window: {
            BrowserWindow* w = window(browser, target.windowID);
            if (w == nullptr) return AutomationAnswer::fail(scriptError::noSuchObject, cantGet());
            // window() has to return a pointer into browser.windows, since the position comes from
            // subtracting the start of that array.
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

// Changes one property of a single window or tab. Collections and the application itself refuse,
// as do properties not listed here, with access not allowed; a value of the wrong type gives a
// conversion error and changes nothing.
AutomationAnswer BrowserModel::set(Browser& browser, const Target& target, const std::string& property,
                                   const json& value) {
    const bool safari = browser.kind == BrowserKind::safari;
    auto convert = [] { return AutomationAnswer::fail(scriptError::cantConvert, "Can't convert types."); };
    if (target.kind == Target::window) {
        BrowserWindow* w = window(browser, target.windowID);
        if (w == nullptr) return AutomationAnswer::fail(scriptError::noSuchObject, cantGet());
        if (property == (safari ? "miniaturized" : "minimized")) {
            if (!value.is_boolean()) return convert();
            // The model may refuse the change, and the script is then told that the handler
            // failed.
            if (!setMinimized(browser, *w, value.get<bool>())) {
                return AutomationAnswer::fail(scriptError::handlerFailed, "AppleEvent handler failed.");
            }
            return AutomationAnswer::ok(nullptr);
        }
        if (property == "index") {
            auto index = integerValue(value);
            if (!index) return convert();
            // The only move offered is to the front, so 1 is the one index accepted.
            if (*index != 1) return AutomationAnswer::fail(scriptError::accessNotAllowed, "Access not allowed.");
            raise(browser, w->id);
            return AutomationAnswer::ok(nullptr);
        }
        if (property == "bounds") {
            if (!value.is_object()) return convert();
            try {
                // The conversion throws before the assignment takes place, so malformed bounds
                // leave the window's old ones as they were.
                w->bounds = value.get<desktop::Rect>();
            } catch (const json::exception&) {
                return convert();
            }
            // The browser record and the desktop each keep the frame, so both have to be updated
            // together.
            desktop_.setFrame(w->number, w->bounds);
            return AutomationAnswer::ok(nullptr);
        }
        if (!safari && property == "activeTabIndex") {
            auto index = integerValue(value);
            if (!index) return convert();
            // The test for less than 1 comes first so that a negative number is not cast to a huge
            // unsigned one. With three tabs, 1 to 3 pass, and 3 selects the tab at position 2.
            if (*index < 1 || static_cast<std::size_t>(*index) > w->tabs.size()) {
                return AutomationAnswer::fail(scriptError::badIndex, "Invalid index.");
            }
            selectTab(browser, *w, static_cast<std::size_t>(*index - 1));
            return AutomationAnswer::ok(nullptr);
        }
        if (property == (safari ? "currentTab" : "activeTab")) {
            Target tab;
            if (!value.is_object() || !value.contains("ref")) return convert();
            // The new tab arrives as a full reference, resolved from the application down and not
            // relative to this window. It must come to a single tab of this same window; a tab of
            // another window is a conversion error, not a move.
            auto resolved = resolve(browser, value["ref"], tab);
            if (resolved.error != 0) return resolved;
            if (tab.kind != Target::tab || tab.windowID != w->id) return convert();
            selectTab(browser, *w, tab.tabIndex);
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
            // A knob lets the simulated browser turn down every address set through a script,
            // after the type has been checked.
            if (browser.knobs.refuseAddresses)
                return AutomationAnswer::fail(scriptError::handlerFailed, "AppleEvent handler failed.");
            load(browser, *w, target.tabIndex, value.get<std::string>());
            return AutomationAnswer::ok(nullptr);
        }
        return AutomationAnswer::fail(scriptError::accessNotAllowed, "Access not allowed.");
    }
    return AutomationAnswer::fail(scriptError::accessNotAllowed, "Access not allowed.");
}

// Creates a window or a tab and answers with a reference to it. A window is made from the
// application or its window list, a tab from a window or its tab list; any other pairing fails as
// a handler error.
AutomationAnswer BrowserModel::make(Browser& browser, const Target& target, const std::string& className,
                                    const json& properties) {
    if (!properties.is_object()) return AutomationAnswer::fail(scriptError::cantConvert, "Can't convert types.");
    const bool safari = browser.kind == BrowserKind::safari;
    if ((className == "document" || className == "window") &&
        (target.kind == Target::app || target.kind == Target::windows)) {
        bool privateWindow = properties.value("mode", std::string()) == "incognito";
        std::size_t before = browser.windows.size();
        requestNewWindow(browser, privateWindow);
        // The count tells whether the window exists yet. When it does not, there is nothing to
        // refer to, so the answer succeeds with null and the given address is not applied.
        if (browser.windows.size() == before) return AutomationAnswer::ok(nullptr);  // it comes later
        // Relies on a new window going to the front of the list and having at least one tab.
        BrowserWindow& made = browser.windows.front();
        if (auto url = properties.find(safari ? "url" : "URL"); url != properties.end() && url->is_string()) {
            navigate(browser, made.tabs.front(), url->get<std::string>());
            // The navigation works on the tab alone, so the window's title is brought up to date
            // afterwards.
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
        // The reference is to the last tab, so it is right only as long as openTab appends.
        return AutomationAnswer::ok(refTo(browser, *w, w->tabs.size() - 1));
    }
    return AutomationAnswer::fail(scriptError::handlerFailed, "AppleEvent handler failed.");
}

// Handles one event from a calling process. The checks run in a fixed order: the browser must be
// running, not hung, of a family that can be scripted, and open to this caller; only then is the
// reference resolved and the event carried out. The early failures return before countRead, so
// they are not counted as reads.
AutomationAnswer BrowserModel::script(desktop::Pid caller, const json& request) {
    try {
        auto pid = platform::foundation::json::wholeNumberAt<desktop::Pid>(request, "pid");
        Browser* found = browser(pid);
        if (found == nullptr) return AutomationAnswer::fail(scriptError::notRunning, "Application isn't running.");
        Browser& b = *found;
        // The final true marks the reply as unanswered, which automationLine turns into an empty
        // line, as from an app that has stopped responding.
        if (b.knobs.hung) return AutomationAnswer{nullptr, 0, {}, true};
        if (b.kind == BrowserKind::firefox) {
            return AutomationAnswer::fail(scriptError::handlerFailed, "AppleEvent handler failed.");
        }
        // The true lets the check ask for consent when it is undecided, where the
        // automationPermission op leaves that to the request. Anything but 0 is a refusal.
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
        // Has to come before the general error branch: here a reference that fails to resolve is
        // the answer false, not an error. That holds for malformed references too.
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
                    // The null test sits in the loop condition, so a window that is gone gives an
                    // empty list.
                    for (std::size_t i = 0; w != nullptr && i < w->tabs.size(); ++i) list.push_back(refTo(b, *w, i));
                    answer = AutomationAnswer::ok(list);
                } else {
                    // A single object is answered with the reference the caller sent, so its steps
                    // keep their form, such as an index rather than an id.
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
            // A missing value is passed on as null, which set turns down as a conversion error for
            // the properties it can change.
            answer = set(b, target, request.at("property").get<std::string>(), request.value("value", json(nullptr)));
        } else if (event == "make") {
            answer =
                make(b, target, request.at("class").get<std::string>(), request.value("properties", json::object()));
        } else if (event == "close") {
            // Only a single window or tab can be closed. The answer stays the success with null
            // set above, even if the window has gone by now.
            if (target.kind == Target::window) {
                closeWindow(b, target.windowID);
            } else if (target.kind == Target::tab) {
                BrowserWindow* w = window(b, target.windowID);
                if (w != nullptr) closeTab(b, *w, target.tabIndex);
            } else {
                answer = AutomationAnswer::fail(scriptError::handlerFailed, "AppleEvent handler failed.");
            }
        } else if (event == "activate") {
            // Brings the whole application forward whatever the reference names, though the
            // reference must still resolve.
            desktop_.activate(b.pid, true);
        } else {
            answer = AutomationAnswer::fail(scriptError::handlerFailed, "AppleEvent handler failed.");
        }
        // Reached by get, count and exists even when their answer is an error, so failed reads
        // count as well.
        if (read) countRead(b);
        return answer;
    } catch (const json::exception&) {
        // Missing required fields and fields of the wrong type throw from deep inside the calls
        // above; catching them here turns a malformed request into an ordinary conversion error.
        return AutomationAnswer::fail(scriptError::cantConvert, "Can't convert types.");
    }
}

}  // namespace tarnhollow::desktopsim
