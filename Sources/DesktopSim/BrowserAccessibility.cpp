// The browser model's accessibility: each window's element tree (window,
// toolbar with the address field, tab strip with its tabs, tab panel with
// the web area), its attributes, settable attributes and actions, and the
// whole tree at once.
#include <algorithm>
#include <charconv>

#include "DesktopSim/BrowserModel.h"
#include "DesktopSim/BrowserValues.h"
#include "DesktopSim/DesktopModel.h"
#include "Platform/Foundation/JSON.h"

namespace tarnhollow::desktopsim {

using nlohmann::json;
using browservalues::rectJSON;

// Accessibility -------------------------------------------------------------------
//
// Elements are named by text: "app"; "w:<window>" and its parts "w:<window>:nav",
// ":urlbar", ":pbm", ":tabs", ":newtab", ":panels", ":web", ":close", ":minimize", ":zoom", ":dialog"; "t:<window>:<tab>"
// and its close button "t:<window>:<tab>:close".

namespace {

// An element's name taken apart. An empty `part` means the window or the tab itself; `window` and
// `tab` stay 0 where the kind has none.
struct ElementName {
    char kind = 0;  // 'a' app, 'w' window part, 't' tab part
    std::uint64_t window = 0;
    std::uint64_t tab = 0;
    std::string part;
};

// Splits the name at its colons and checks only its form: "w:3:nav" gives kind 'w', window 3, part
// "nav". Whether window 3 exists, and whether it has such a part, is left to the callers.
std::optional<ElementName> parseElement(const std::string& text) {
    if (text == "app") return ElementName{'a', 0, 0, {}};
    auto pieces = [&] {
        std::vector<std::string> out;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find(':', start)) != std::string::npos; start = end + 1) {
            out.push_back(text.substr(start, end - start));
        }
        // The rest after the last colon is added even when empty, so there is at least one piece
        // and `pieces[0]` below can be read for any text.
        out.push_back(text.substr(start));
        return out;
    }();
    auto number = [](const std::string& piece) -> std::optional<std::uint64_t> {
        std::uint64_t value = 0;
        auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        // The whole piece must be digits that fit 64 bits: "12x", "-1" and an empty piece are
        // refused, as is a number too large.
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

// The form in which an answer refers to another element. axTree reads the same "element" key to go
// down to the children, so the two must agree.
json element(const std::string& name) { return json{{"element", name}}; }

AutomationAnswer axValue(json value) { return AutomationAnswer::ok(std::move(value)); }
AutomationAnswer axUnsupported() {
    return AutomationAnswer::fail(axError::attributeUnsupported, "attribute unsupported");
}
AutomationAnswer axNoSuchElement() { return AutomationAnswer::fail(axError::invalidElement, "no such element"); }

// A frame's position, size or whole, in screen coordinates; nothing for
// another attribute.
std::optional<AutomationAnswer> axFrame(const desktop::Rect& frame, const std::string& attribute) {
    if (attribute == "AXPosition") return axValue(json{{"x", frame.x}, {"y", frame.y}});
    if (attribute == "AXSize") return axValue(json{{"width", frame.width}, {"height", frame.height}});
    if (attribute == "AXFrame") return axValue(rectJSON(frame));
    return std::nullopt;
}

// A tab of the strip, "t:<window>:<tab>", or its close button (`part`
// "close").
AutomationAnswer axTabAttribute(const BrowserWindow& w, const BrowserLayout& layout, std::uint64_t tabID,
                                const std::string& part, const std::string& attribute) {
    // Names carry the tab's id, while the layout goes by position. With tabs of ids 11, 12 and 15,
    // "t:3:15" is found at index 2 and takes its frame from `layout.tabs[2]`.
    auto tab = std::ranges::find_if(w.tabs, [&](const BrowserTab& t) { return t.id == tabID; });
    if (tab == w.tabs.end()) return axNoSuchElement();
    const auto index = static_cast<std::size_t>(tab - w.tabs.begin());
    // A tab past the end of the layout has no frame. It still answers for its role and title, and
    // its position and size fall through to the unsupported answer.
    if (index < layout.tabs.size()) {
        if (auto frame = axFrame(part == "close" ? layout.tabCloseButtons[index] : layout.tabs[index], attribute))
            return *frame;
    }
    if (part.empty()) {
        const std::string tname = "t:" + std::to_string(w.id) + ":" + std::to_string(tab->id);
        if (attribute == "AXRole") return axValue("AXRadioButton");
        if (attribute == "AXSubrole") return axValue("AXTabButton");
        if (attribute == "AXTitle") return axValue(tab->title);
        if (attribute == "AXValue") return axValue(index == w.current ? 1 : 0);
        if (attribute == "AXChildren") return axValue(json::array({element(tname + ":close")}));
        return axUnsupported();
    }
    if (part == "close") {
        if (attribute == "AXRole") return axValue("AXButton");
        if (attribute == "AXTitle") return axValue("Close Tab");
        if (attribute == "AXChildren") return axValue(json::array());
        return axUnsupported();
    }
    return axNoSuchElement();
}

// Where a part of a window lies; nothing for a part without a frame.
std::optional<desktop::Rect> axPartFrame(const BrowserLayout& layout, const std::string& part) {
    if (part == "tabs") return layout.tabStrip;
    if (part == "newtab") return layout.newTabButton;
    if (part == "nav") return layout.toolbar;
    if (part == "urlbar") return layout.addressField;
    // The dialog covers the same rectangle as the page. The two don't compete, since a window with
    // a dialog shows none of its other parts.
    if (part == "panels" || part == "web" || part == "dialog") return layout.page;
    if (part == "close") return layout.closeButton;
    if (part == "minimize") return layout.minimizeButton;
    if (part == "zoom") return layout.zoomButton;
    // The private window's "pbm" button ends here, so it has a role and an identifier but no
    // position or size.
    return std::nullopt;
}

// An element of the page's own interface: its frame, role, identifier and
// children.
AutomationAnswer axDomElement(const std::optional<desktop::Rect>& frame, const char* role, const char* identifier,
                              json children, const std::string& attribute) {
    // The frame is asked first and gives nothing for attributes other than position, size and
    // whole frame, which then reach the checks below. An attribute special to one part, such as
    // the address field's value, must be answered before this is called.
    if (frame) {
        if (auto answer = axFrame(*frame, attribute)) return *answer;
    }
    if (attribute == "AXRole") return axValue(role);
    if (attribute == "AXDOMIdentifier") return axValue(identifier);
    if (attribute == "AXChildren") return axValue(std::move(children));
    return axUnsupported();
}

// A part of a window, "w:<window>:<part>": a dialog window shows only its
// dialog, a pop-up no tab strip.
AutomationAnswer axPartAttribute(const BrowserWindow& w, const BrowserLayout& layout, const std::string& part,
                                 const std::string& attribute) {
    const std::string wname = "w:" + std::to_string(w.id);
    // One branch is a temporary, so the expression makes a copy of the address, and the reference
    // keeps that copy alive to the end of the function. The check for no tabs guards the index.
    const std::string& url = w.tabs.empty() ? std::string() : w.tabs[w.current].url;
    const auto frame = axPartFrame(layout, part);
    auto dom = [&](const char* role, const char* identifier, json children) {
        return axDomElement(frame, role, identifier, std::move(children), attribute);
    };
    // These three checks decide which parts exist, before any attribute is looked at. They match
    // the children axWindowAttribute lists, so a part left out of that list because of a dialog or
    // a pop-up also can't be read by its name.
    if (part == "dialog" && w.dialog) return dom("AXGroup", "window-modal-dialog", json::array());
    if (w.dialog) return axNoSuchElement();
    if (w.popup && (part == "tabs" || part == "newtab")) return axNoSuchElement();
    if (part == "nav") {
        json children = json::array({element(wname + ":urlbar")});
        if (w.privateWindow) children.push_back(element(wname + ":pbm"));
        return dom("AXToolbar", "nav-bar", children);
    }
    if (part == "urlbar") {
        // While the field has the focus its value is the text being typed; otherwise it is the
        // current tab's address, and `typed` isn't shown.
        if (attribute == "AXValue") return axValue(w.addressFocused ? w.typed : url);
        if (attribute == "AXFocused") return axValue(w.addressFocused);
        return dom("AXTextField", "urlbar-input", json::array());
    }
    // In a window that isn't private this name matches nothing further down and ends as no such
    // element.
    if (part == "pbm" && w.privateWindow) return dom("AXButton", "reset-pbm-toolbar-button", json::array());
    if (part == "tabs") {
        json children = json::array();
        for (const auto& tab : w.tabs)
            children.push_back(element("t:" + std::to_string(w.id) + ":" + std::to_string(tab.id)));
        // The new tab button comes after the tabs, so a strip of two tabs has three children.
        children.push_back(element(wname + ":newtab"));
        return dom("AXTabGroup", "tabbrowser-tabs", children);
    }
    if (part == "newtab") return dom("AXButton", "tabs-newtab-button", json::array());
    if (part == "panels") return dom("AXGroup", "tabbrowser-tabpanels", json::array({element(wname + ":web")}));
    if (part == "web") {
        if (attribute == "AXURL") {
            // A page without an address gives an error rather than an empty text, so a caller can
            // tell the two apart. The title just below does answer with an empty text when there
            // are no tabs.
            if (url.empty()) return AutomationAnswer::fail(axError::noValue, "no value");
            return axValue(url);
        }
        if (attribute == "AXTitle") return axValue(w.tabs.empty() ? std::string() : w.tabs[w.current].title);
        return dom("AXWebArea", "", json::array());
    }
    for (auto [which, subrole] : {std::pair{"close", "AXCloseButton"}, std::pair{"minimize", "AXMinimizeButton"},
                                  std::pair{"zoom", "AXFullScreenButton"}}) {
        if (part != which) continue;
        // The frame can be read without a check, because axPartFrame gives one for each of the
        // three names in this loop.
        if (auto answer = axFrame(*frame, attribute)) return *answer;
        if (attribute == "AXRole") return axValue("AXButton");
        if (attribute == "AXSubrole") return axValue(subrole);
        if (attribute == "AXChildren") return axValue(json::array());
        return axUnsupported();
    }
    return axNoSuchElement();
}

}  // namespace

// Answers one request, told apart by the key it holds. The keys are tried in the order keyCode,
// get, getMany, set, perform, tree, and the first one present decides, so a request with both
// "get" and "set" only reads.
AutomationAnswer BrowserModel::accessibility(desktop::Pid caller, const json& request) {
    try {
        auto pid = platform::foundation::json::wholeNumberAt<desktop::Pid>(request, "pid");
        // Permission is checked before the browser is looked up, so a caller that isn't allowed
        // gets the same answer whether or not the process id belongs to a browser.
        if (!accessibilityTrusted(caller))
            return AutomationAnswer::fail(axError::apiDisabled, "Accessibility is not allowed");
        Browser* found = browser(pid);
        if (found == nullptr) return AutomationAnswer::fail(axError::cannotComplete, "no such application");
        // A hung browser answers with error 0 and the last field set, before any part of the
        // request is carried out or counted.
        if (found->knobs.hung) return AutomationAnswer{nullptr, 0, {}, true};
        if (request.contains("keyCode")) return postKey(*found, request);
        // Without an "element" the request is for the app itself. One that isn't a text throws and
        // is answered as a bad request below.
        std::string name = request.value("element", std::string("app"));
        if (request.contains("get")) {
            auto answer = axAttribute(*found, name, request["get"].get<std::string>());
            // Counted after the answer is made, so the count can't affect the read it belongs to.
            // Reads that end in an error count as well.
            countRead(*found);
            return answer;
        }
        if (request.contains("getMany")) {
            // Several attributes of several elements: one row per element,
            // one {"value"} or {"error"} per attribute, each counted as a read.
            json rows = json::array();
            // The loop's `element` hides the function of that name. Two elements and three
            // attributes give two rows of three entries and six counted reads. An attribute that
            // fails puts its error in its own place and the rest go on, but an item that isn't a
            // text throws and drops all the rows, while the reads counted so far stay counted.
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
        // A missing "value" is passed on as null, which the setters that need a boolean or a text
        // refuse.
        if (request.contains("set"))
            return axSet(*found, name, request["set"].get<std::string>(), request.value("value", json(nullptr)));
        if (request.contains("perform")) return axPerform(*found, name, request["perform"].get<std::string>());
        if (request.contains("tree")) {
            // Only the form of the name is checked here. A well-formed name of a window that is
            // gone gives a node with nothing but its "element". The depth of 14 is more than the
            // elements need: app, window, tab strip, tab and close button are five levels. The
            // reads made for the tree aren't counted.
            if (!parseElement(name)) return AutomationAnswer::fail(axError::invalidElement, "no such element");
            return AutomationAnswer::ok(axTree(*found, name, 14));
        }
        return AutomationAnswer::fail(axError::illegalArgument, "no accessibility request");
    } catch (const json::exception&) {
        // Reached when a field has the wrong JSON type, or when "getMany" comes without
        // "elements".
        return AutomationAnswer::fail(axError::illegalArgument, "bad accessibility request");
    }
}

// The one way to read an attribute, used by single reads, batches and the tree. The name is
// resolved afresh each time, so an element that went away since the last read is answered as no
// such element.
AutomationAnswer BrowserModel::axAttribute(Browser& browser, const std::string& name, const std::string& attribute) {
    auto parsed = parseElement(name);
    if (!parsed) return axNoSuchElement();
    // This must come before the window lookup, since the app's name carries no window and its
    // number is just the default 0.
    if (parsed->kind == 'a') return axAppAttribute(browser, attribute);
    BrowserWindow* w = window(browser, parsed->window);
    if (w == nullptr) return axNoSuchElement();
    // The window itself is answered from its own bounds and needs no layout; the layout is worked
    // out only for tabs and parts.
    if (parsed->kind == 'w' && parsed->part.empty()) return axWindowAttribute(browser, *w, attribute);
    // Frames in screen coordinates, where the desktop draws each part.
    const BrowserLayout layout = layoutOf(*w);
    if (parsed->kind == 't') return axTabAttribute(*w, layout, parsed->tab, parsed->part, attribute);
    return axPartAttribute(*w, layout, parsed->part, attribute);
}

AutomationAnswer BrowserModel::axAppAttribute(Browser& browser, const std::string& attribute) {
    if (attribute == "AXRole") return axValue("AXApplication");
    if (attribute == "AXTitle") return axValue(browser.name);
    if (attribute == "AXWindows" || attribute == "AXChildren") {
        json list = json::array();
        // While treeShown is false the list is empty but still a success, not an error. The
        // focused window below isn't held back by it, so it can be named while the list is empty.
        if (!treeShown(browser)) return axValue(list);
        for (const auto& w : browser.windows) list.push_back(element("w:" + std::to_string(w.id)));
        return axValue(list);
    }
    if (attribute == "AXFocusedWindow" || attribute == "AXMainWindow") {
        BrowserWindow* w = focusedWindow(browser);
        // Having no focused window is a missing value, which differs from an attribute the app
        // doesn't have.
        if (w == nullptr) return AutomationAnswer::fail(axError::noValue, "no value");
        return axValue(element("w:" + std::to_string(w->id)));
    }
    // If the desktop has no record of this process, a default one stands in, so the read still
    // gives an answer.
    if (attribute == "AXFrontmost") return axValue(desktop_.app(browser.pid).value_or(desktop::RunningApp{}).active);
    return axUnsupported();
}

AutomationAnswer BrowserModel::axWindowAttribute(Browser& browser, BrowserWindow& w, const std::string& attribute) {
    const std::string wname = "w:" + std::to_string(w.id);
    if (attribute == "AXRole") return axValue("AXWindow");
    if (attribute == "AXSubrole") return axValue("AXStandardWindow");
    // The desktop knows the window by `number`, while element names use `id`; the two must not be
    // mixed up.
    if (attribute == "AXTitle") return axValue(w.tabs.empty() ? browser.name : desktop_.windowTitle(w.number));
    if (attribute == "AXMinimized") return axValue(w.minimized);
    if (attribute == "AXFullScreen") return axValue(w.fullScreen);
    // This compares addresses, so `w` has to be the browser's own window and not a copy. Main and
    // focused are the same thing in this model.
    if (attribute == "AXMain" || attribute == "AXFocused") return axValue(focusedWindow(browser) == &w);
    if (auto frame = axFrame(w.bounds, attribute)) return *frame;
    if (attribute == "AXCloseButton") return axValue(element(wname + ":close"));
    if (attribute == "AXMinimizeButton") return axValue(element(wname + ":minimize"));
    if (attribute == "AXZoomButton" || attribute == "AXFullScreenButton") return axValue(element(wname + ":zoom"));
    // The close, minimize and zoom buttons aren't listed as children. They are reached through the
    // attributes above, and so don't appear in the tree.
    if (attribute == "AXChildren") {
        if (w.dialog) return axValue(json::array({element(wname + ":dialog")}));
        if (w.popup) return axValue(json::array({element(wname + ":nav"), element(wname + ":panels")}));
        return axValue(json::array({element(wname + ":nav"), element(wname + ":tabs"), element(wname + ":panels")}));
    }
    return axUnsupported();
}

// Changes an attribute after checking, in turn, the element, the attribute and the type of the
// value. A refused value leaves the browser as it was.
AutomationAnswer BrowserModel::axSet(Browser& browser, const std::string& name, const std::string& attribute,
                                     const json& value) {
    auto parsed = parseElement(name);
    if (!parsed) return AutomationAnswer::fail(axError::invalidElement, "no such element");
    if (parsed->kind == 'a') {
        if (attribute == "AXEnhancedUserInterface" || attribute == "AXManualAccessibility") {
            if (!value.is_boolean()) return AutomationAnswer::fail(axError::illegalArgument, "not a boolean");
            // Only the first true sets the time: switched on at 100 and again at 105, it stays
            // 100. A false is accepted but doesn't clear it.
            if (value.get<bool>() && !browser.treeAt) browser.treeAt = clock_();
            return AutomationAnswer::ok(nullptr);
        }
        return AutomationAnswer::fail(axError::attributeUnsupported, "attribute unsupported");
    }
    BrowserWindow* w = window(browser, parsed->window);
    // Tabs and their close buttons have nothing to set, so their names are refused here even when
    // the tab exists.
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
            // A false is accepted and does nothing; a window loses its place only when another is
            // raised or otherwise takes it.
            if (value.get<bool>()) raise(browser, w->id);
            return AutomationAnswer::ok(nullptr);
        }
        return AutomationAnswer::fail(axError::attributeUnsupported, "attribute unsupported");
    }
    if (parsed->part == "urlbar") {
        if (attribute == "AXFocused") {
            if (!value.is_boolean()) return AutomationAnswer::fail(axError::illegalArgument, "not a boolean");
            // When the page takes the focus, the field stays unfocused and the answer is still a
            // success, so a caller has to read AXFocused back to learn the outcome.
            w->addressFocused = value.get<bool>() && !browser.knobs.pageTakesFocus;
            // Any change of focus, a false included, puts the current address back and drops what
            // was typed. The selection follows the focus, so a newly focused field has its address
            // selected.
            w->typed = w->tabs.empty() ? std::string() : w->tabs[w->current].url;
            w->addressSelected = w->addressFocused;
            return AutomationAnswer::ok(nullptr);
        }
        if (attribute == "AXValue") {
            if (!value.is_string()) return AutomationAnswer::fail(axError::illegalArgument, "not a text");
            // Setting the text also focuses the field, unless the page takes the focus. In that
            // case the text is stored, but reading AXValue still gives the tab's address. No page
            // is opened here.
            w->addressFocused = !browser.knobs.pageTakesFocus;
            w->addressSelected = false;
            w->typed = value.get<std::string>();
            return AutomationAnswer::ok(nullptr);
        }
        if (attribute == "AXSelectedTextRange") {
            // The range asked for isn't looked at: a focused field becomes selected, and an
            // unfocused one doesn't.
            w->addressSelected = w->addressFocused;
            return AutomationAnswer::ok(nullptr);
        }
    }
    return AutomationAnswer::fail(axError::attributeUnsupported, "attribute unsupported");
}

// Carries out an action by calling the model's own operations. The element is resolved before the
// action is judged, so a missing window or tab is reported as such even when the action is unknown
// too.
AutomationAnswer BrowserModel::axPerform(Browser& browser, const std::string& name, const std::string& action) {
    auto parsed = parseElement(name);
    if (!parsed || parsed->kind == 'a') return AutomationAnswer::fail(axError::invalidElement, "no such element");
    BrowserWindow* w = window(browser, parsed->window);
    if (w == nullptr) return AutomationAnswer::fail(axError::invalidElement, "no such element");
    if (parsed->kind == 't') {
        auto tab = std::ranges::find_if(w->tabs, [&](const BrowserTab& t) { return t.id == parsed->tab; });
        if (tab == w->tabs.end()) return AutomationAnswer::fail(axError::invalidElement, "no such element");
        if (action != "AXPress") return AutomationAnswer::fail(axError::actionUnsupported, "action unsupported");
        // The position is worked out before the call, which may change the list of tabs; the
        // iterator isn't used after it.
        auto index = static_cast<std::size_t>(tab - w->tabs.begin());
        if (parsed->part == "close") {
            closeTab(browser, *w, index);
        } else {
            selectTab(browser, *w, index);
        }
        return AutomationAnswer::ok(nullptr);
    }
    // Raising is for the window itself. The same action on one of its parts falls to the check
    // below and is unsupported.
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
        pressClose(browser, *w);
        return AutomationAnswer::ok(nullptr);
    }
    if (parsed->part == "minimize") {
        // Minimizing can be refused, and this is the only press here that reports it; the others
        // answer with success once their call returns.
        if (!setMinimized(browser, *w, true)) return AutomationAnswer::fail(axError::cannotComplete, "refused");
        return AutomationAnswer::ok(nullptr);
    }
    if (parsed->part == "zoom") {
        pressZoom(browser, *w, false);
        return AutomationAnswer::ok(nullptr);
    }
    // Pressing the window itself or a part without an action, such as the address field, ends
    // here.
    return AutomationAnswer::fail(axError::actionUnsupported, "action unsupported");
}

// Builds the node by asking axAttribute for each attribute, then calls itself for each child with
// one level less. It therefore shows just what single reads would show at that moment.
json BrowserModel::axTree(Browser& browser, const std::string& name, int depth) {
    json node = json::object();
    for (const char* attribute : {"AXRole", "AXSubrole", "AXDOMIdentifier", "AXTitle", "AXValue", "AXURL"}) {
        auto answer = axAttribute(browser, name, attribute);
        // Errors and empty texts are left out, but 0 and false stay: a tab that isn't current
        // keeps its AXValue of 0.
        if (answer.error == 0 && !(answer.value.is_string() && answer.value.get<std::string>().empty())) {
            node[attribute] = answer.value;
        }
    }
    node["element"] = name;
    auto children = axAttribute(browser, name, name == "app" ? "AXWindows" : "AXChildren");
    // At depth 0 a node still has its attributes but no "children". The key is also absent, not an
    // empty list, for an element without children, such as the app while its window list is held
    // back.
    if (depth > 0 && children.error == 0 && !children.value.empty()) {
        json list = json::array();
        for (const auto& child : children.value)
            list.push_back(axTree(browser, child["element"].get<std::string>(), depth - 1));
        node["children"] = list;
    }
    return node;
}

}  // namespace tarnhollow::desktopsim
