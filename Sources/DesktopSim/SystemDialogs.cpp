/*
 * Lays out the permission prompt, the quit alert and the privacy settings window as flat lists of
 * elements, and answers questions about the result. Each builder returns a Dialog whose frames are
 * measured from the dialog's own top left corner, with the size worked out from where the content
 * ends. pressedElement and accessibilityTree then read that same list, so what can be clicked and
 * what is reported both follow the layout. Identifiers, not labels, name the controls, because
 * some labels come from translated words.
 */
#include "DesktopSim/SystemDialogs.h"

#include <algorithm>

namespace tarnhollow::desktopsim {

using Kind = DialogElement::Kind;
using DialogPermission = desktop::Permission;  // not desktopsim::Permission, a browser's answer
using desktop::Rect;
using nlohmann::json;

namespace {

// The prompt: as wide as the platform's alerts, its texts centred.
constexpr double promptWidth = 260;
constexpr double promptInset = 20;
constexpr double promptButtonHeight = 28;
// The prompt's body text spans 150 to 208, so the buttons start 10 below it. Moving the body means
// moving this too.
constexpr double promptButtonsTop = 218;

// The settings window.
constexpr double settingsWidth = 560;
// A short list doesn't shrink the window: an empty page's list ends at 190, which with the inset
// would give 214, so the height is 320.
constexpr double settingsMinimumHeight = 320;
constexpr double settingsTitleBar = 28;
constexpr double settingsInset = 24;
// The caption above ends at 106 + 34 = 140, which leaves 10 before the list.
constexpr double settingsListTop = 150;
constexpr double settingsRow = 40;
constexpr double settingsGroupRow = 32;
constexpr double switchWidth = 40;
constexpr double switchHeight = 22;
// Three tabs take 450 of the 560, leaving 55 on either side. A fourth at this width would not fit.
constexpr double tabWidth = 150;
constexpr double tabHeight = 24;
// An app's icon before its name in a row, and the room it takes.
constexpr double rowIcon = 20;
constexpr double rowIconRoom = rowIcon + 8;

std::string quoted(const std::string& name) { return "\u201C" + name + "\u201D"; }

// No default case, so the compiler can warn about a permission without a name; the empty string is
// only for a value outside the enum.
std::string pageName(DialogPermission page) {
    switch (page) {
        case DialogPermission::accessibility: return "Accessibility";
        case DialogPermission::automation: return "Automation";
        case DialogPermission::screenRecording: return "Screen Recording";
    }
    return "";
}

std::string pageCaption(DialogPermission page) {
    switch (page) {
        case DialogPermission::accessibility: return "Allow the apps below to control your computer.";
        case DialogPermission::automation:
            return "Allow the apps below to control other apps, with access to their documents and data.";
        case DialogPermission::screenRecording:
            return "Allow the apps below to record the contents of your screen, even while you use other apps.";
    }
    return "";
}

DialogElement text(Kind kind, std::string label, Rect frame) {
    return DialogElement{.kind = kind, .label = std::move(label), .frame = frame};
}

DialogElement icon(std::string app, std::string name, Rect frame) {
    return DialogElement{.kind = Kind::appIcon, .label = std::move(name), .frame = frame, .app = std::move(app)};
}

// The identifier is what tells one pressed control from another, so it must be unique within a
// dialog. `on` matters to toggles and tabs; buttons leave it false.
DialogElement control(Kind kind, std::string identifier, std::string label, Rect frame, bool on = false) {
    return DialogElement{
        .kind = kind, .identifier = std::move(identifier), .label = std::move(label), .frame = frame, .on = on};
}

// The rows of a page's list, from `top`; answers where the list ends.
double layOutSwitches(const SettingsPage& page, double top, std::vector<DialogElement>& into) {
    const double left = settingsInset, width = settingsWidth - 2 * settingsInset;
    // The switches line up 16 in from the box's right edge: 24 + 512 - 16 - 40 = 480.
    const double switchX = left + width - 16 - switchWidth;
    double y = top;
    // Draws nothing at the top of the list, so lines appear only between rows or groups, not above
    // the first.
    auto separator = [&] {
        if (y > top) into.push_back(text(Kind::separator, {}, {left + 16, y, width - 32, 0.5}));
    };
    if (page.switches.empty()) {
        into.push_back(text(Kind::rowLabel, "No app has asked for this yet.", {left + 16, y + 11, width - 32, 18}));
        return y + settingsRow;
    }
    std::string group;
    for (const auto& entry : page.switches) {
        const bool automation = page.page == DialogPermission::automation;
        // A heading starts whenever the controller changes from the row before, so entries must
        // come sorted or grouped by controller: A, B, A would show A's heading twice. The `y ==
        // top` test gives the first row a heading even if its controller is an empty string, which
        // would otherwise match the initial `group`.
        if (automation && (entry.controller != group || y == top)) {
            separator();
            group = entry.controller;
            into.push_back(icon(entry.controller, entry.controllerName,
                                {left + 16, y + (settingsGroupRow - rowIcon) / 2, rowIcon, rowIcon}));
            into.push_back(text(Kind::groupLabel, entry.controllerName,
                                {left + 16 + rowIconRoom, y + 8, width - 32 - rowIconRoom, 18}));
            // The heading's separator was drawn above it, and none is drawn between a heading and
            // its first row. With the list at 150, one controller with two targets puts the
            // heading at 150, rows at 182 and 222, and the end at 262.
            y += settingsGroupRow;
        } else {
            separator();
        }
        const double indent = automation ? 40 : 16;
        // On the automation page the heading already names the controller, so the row shows the
        // app being controlled.
        const std::string& app = automation ? entry.target : entry.controller;
        const std::string name = automation ? entry.targetName : entry.controllerName;
        into.push_back(icon(app, name, {left + indent, y + (settingsRow - rowIcon) / 2, rowIcon, rowIcon}));
        // The label's width stops it 8 short of the switch, at 472, whatever the indent: 92 + 380
        // on the automation page, 68 + 404 on the others.
        into.push_back(text(Kind::rowLabel, name,
                            {left + indent + rowIconRoom, y + 11, switchX - left - indent - rowIconRoom - 8, 18}));
        into.push_back(control(Kind::toggle, settingsSwitchIdentifier(entry), name,
                               {switchX, y + (settingsRow - switchHeight) / 2, switchWidth, switchHeight}, entry.on));
        y += settingsRow;
    }
    return y;
}

}  // namespace

// The permission decides both the wording and the buttons. Automation can be allowed in the prompt
// itself; the other two only offer to open the settings or deny.
Dialog promptDialog(const PromptQuestion& question) {
    Dialog dialog{.identifier = "permission-prompt", .title = question.app};
    const double inner = promptWidth - 2 * promptInset;
    std::string title, body, openLabel = "Open System Settings", denyLabel = "Deny";
    switch (question.permission) {
        case DialogPermission::automation:
            title = quoted(question.app) + " wants access to control " + quoted(question.target) + ".";
            body = "Allowing control will provide access to documents and data in " + quoted(question.target) +
                   ", and to perform actions within that app.";
            break;
        case DialogPermission::screenRecording: {
            // Words carried by the question win; the English ones, made with the app's name, stand
            // in when it has none.
            const auto words = question.words.value_or(desktop::ScreenRecordingText::english(question.app));
            title = words.promptTitle;
            body = words.promptDetail;
            openLabel = words.openSettings;
            denyLabel = words.deny;
            break;
        }
        case DialogPermission::accessibility:
            title = quoted(question.app) + " would like to control this computer using accessibility features.";
            body = "Grant access to this application in Privacy & Security settings, located in System Settings.";
            break;
    }
    auto& elements = dialog.elements;
    elements.push_back(text(Kind::icon, {}, {(promptWidth - 64) / 2, 20, 64, 64}));
    elements.push_back(text(Kind::title, title, {promptInset, 96, inner, 50}));
    elements.push_back(text(Kind::body, body, {promptInset, 150, inner, 58}));
    // The bottom of the last button, which sets the dialog's height: 218 + 28 = 246 for a single
    // row of buttons, so 266 with the inset.
    double bottom = promptButtonsTop + promptButtonHeight;
    if (question.permission == DialogPermission::automation) {
        // Two buttons share the 220 between the insets with a gap of 8: each is 106 wide, the
        // second from 134 to 240.
        const double half = (inner - 8) / 2;
        elements.push_back(control(Kind::button, promptDeny, "Don\u2019t Allow",
                                   {promptInset, promptButtonsTop, half, promptButtonHeight}));
        elements.push_back(control(Kind::defaultButton, promptAllow, "Allow",
                                   {promptInset + half + 8, promptButtonsTop, half, promptButtonHeight}));
    } else {
        elements.push_back(control(Kind::defaultButton, promptOpenSettings, openLabel,
                                   {promptInset, promptButtonsTop, inner, promptButtonHeight}));
        // Full-width buttons are stacked, as their labels are longer. The second starts at 254 and
        // ends at 282, making the dialog 302 high.
        const double second = promptButtonsTop + promptButtonHeight + 8;
        elements.push_back(control(Kind::button, promptDeny, denyLabel, {promptInset, second, inner, promptButtonHeight}));
        bottom = second + promptButtonHeight;
    }
    dialog.size = {promptWidth, bottom + promptInset};
    return dialog;
}

// The same frame as the prompt but without a body text, so the title gets 72 of height and ends at
// 168, and the buttons start at 180. The whole comes to 264 high.
Dialog quitDialog(const desktop::ScreenRecordingText& words) {
    Dialog dialog{.identifier = "quit-alert", .title = words.quitReopen};
    const double inner = promptWidth - 2 * promptInset;
    auto& elements = dialog.elements;
    elements.push_back(text(Kind::icon, {}, {(promptWidth - 64) / 2, 20, 64, 64}));
    // Room for four lines: the title is the whole message, and translations run long.
    elements.push_back(text(Kind::title, words.quitTitle, {promptInset, 96, inner, 72}));
    const double first = 180, second = first + promptButtonHeight + 8;
    elements.push_back(control(Kind::defaultButton, quitReopen, words.quitReopen, {promptInset, first, inner, promptButtonHeight}));
    elements.push_back(control(Kind::button, quitLater, words.later, {promptInset, second, inner, promptButtonHeight}));
    dialog.size = {promptWidth, second + promptButtonHeight + promptInset};
    return dialog;
}

std::string settingsPageIdentifier(DialogPermission page) { return "settings-page-" + std::string(toText(page)); }

// "settings-switch:A:B" for controller A and target B, "settings-switch:A" where there is no
// target. The target has to be part of it, since one controller can have several automation rows.
std::string settingsSwitchIdentifier(const SettingsSwitch& entry) {
    return "settings-switch:" + entry.controller + (entry.target.empty() ? "" : ":" + entry.target);
}

Dialog settingsDialog(const SettingsPage& page) {
    Dialog dialog{.identifier = "privacy-settings", .title = page.words.privacy};
    auto& elements = dialog.elements;
    elements.push_back(control(Kind::closeButton, settingsClose, "Close", {12, 8, 12, 12}));
    // Inset by 80 on both sides, so a centred title sits in the middle of the window and clear of
    // the close button.
    elements.push_back(text(Kind::windowTitle, dialog.title, {80, 5, settingsWidth - 160, 18}));
    elements.push_back(text(Kind::separator, {}, {0, settingsTitleBar, settingsWidth, 0.5}));
    const DialogPermission pages[] = {DialogPermission::accessibility, DialogPermission::automation, DialogPermission::screenRecording};
    double x = (settingsWidth - 3 * tabWidth) / 2;
    for (DialogPermission each : pages) {
        // The tab of the page being shown is the one that is on.
        elements.push_back(
            control(Kind::tab, settingsPageIdentifier(each), pageName(each), {x, 40, tabWidth, tabHeight}, each == page.page));
        x += tabWidth;
    }
    const double width = settingsWidth - 2 * settingsInset;
    const bool screen = page.page == DialogPermission::screenRecording;
    // Only the screen recording page takes its heading and caption from the given words; the other
    // pages use the English texts above.
    elements.push_back(text(Kind::heading, screen ? page.words.header : pageName(page.page), {settingsInset, 80, width, 22}));
    elements.push_back(
        text(Kind::caption, screen ? page.words.summary : pageCaption(page.page), {settingsInset, 106, width, 34}));
    // The box goes into the list ahead of its rows, but its height is known only once they are
    // laid out. An index is kept rather than a reference because adding the rows can reallocate
    // the vector.
    const std::size_t box = elements.size();
    elements.push_back(text(Kind::listBox, {}, {}));
    const double end = layOutSwitches(page, settingsListTop, elements);
    elements[box].frame = {settingsInset, settingsListTop, width, end - settingsListTop};
    dialog.size = {settingsWidth, std::max(settingsMinimumHeight, end + settingsInset)};
    return dialog;
}

// Takes a point in the dialog's own coordinates and answers a copy of the first pressable element
// there, in list order, or nothing.
std::optional<DialogElement> pressedElement(const Dialog& dialog, desktop::Point local) {
    for (const auto& element : dialog.elements) {
        if (!element.pressable()) continue;
        const Rect& f = element.frame;
        // The small close button takes a click a little around it, as a
        // person aims at it.
        const Rect reach = element.kind == Kind::closeButton ? f.insetBy(-4, -4) : f;
        // Right and bottom edges are outside, so neighbours don't both claim a shared edge: the
        // first tab covers 55 up to 205, and a click at exactly 205 goes to the second.
        if (local.x >= reach.minX() && local.x < reach.maxX() && local.y >= reach.minY() && local.y < reach.maxY()) {
            return element;
        }
    }
    return std::nullopt;
}

// Describes the dialog as one window with a flat list of children, in the order they were laid
// out. Frames stay relative to the dialog, so a caller wanting screen positions must add its
// origin.
json accessibilityTree(const Dialog& dialog) {
    json children = json::array();
    for (const auto& element : dialog.elements) {
        json node;
        switch (element.kind) {
            case Kind::icon:
            case Kind::appIcon:
            case Kind::listBox:
            // `continue` goes on to the next element of the loop, not just out of the switch, so
            // decoration gets no node at all.
            case Kind::separator: continue;
            case Kind::toggle:
                node["role"] = "AXCheckBox";
                // The state is given as text, "1" or "0", not as a JSON boolean.
                node["value"] = element.on ? "1" : "0";
                break;
            case Kind::tab:
                node["role"] = "AXRadioButton";
                // Written only when true; readers must take a missing "selected" as not selected.
                if (element.on) node["selected"] = true;
                break;
            case Kind::place:
            case Kind::folderRow:
            case Kind::fileRow:
                node["role"] = "AXRow";
                node["subrole"] = element.kind == Kind::fileRow ? "file" : "folder";
                if (element.on) node["selected"] = true;
                break;
            case Kind::textField:
                node["role"] = "AXTextField";
                node["value"] = element.text;
                break;
            case Kind::button:
            case Kind::defaultButton:
            case Kind::closeButton: node["role"] = "AXButton"; break;
            // Titles, captions, headings and row or group labels land here, and so would a new
            // kind that isn't given a case above.
            default: node["role"] = "AXStaticText"; break;
        }
        // Plain texts are made without an identifier, so the key is left out rather than sent
        // empty.
        if (!element.identifier.empty()) node["identifier"] = element.identifier;
        node["label"] = element.label;
        node["frame"] = {element.frame.x, element.frame.y, element.frame.width, element.frame.height};
        if (element.pressable()) node["actions"] = {"AXPress"};
        children.push_back(std::move(node));
    }
    // nlohmann reads a list of pairs that each begin with a string as an object, so this is one
    // object with four keys, not an array.
    return json{{"role", "AXWindow"}, {"identifier", dialog.identifier}, {"label", dialog.title}, {"children", children}};
}

}  // namespace tarnhollow::desktopsim
