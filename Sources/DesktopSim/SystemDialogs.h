#pragma once
// The desktop's own windows for privacy: the prompt it shows when an app asks
// for a permission not yet decided, and the settings window where a person
// switches each app's permissions on and off. Both are laid out here, as
// plain data: a list of elements with frames in the window, which the model
// hit-tests and publishes as the window's accessibility tree and the
// compositor draws. Pure functions of what they show, so that a picture, a
// click and an assistive reader always agree on where a button lies.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Desktop/DesktopTypes.h"
#include "Platform/Desktop/ScreenTypes.h"
#include "Platform/Desktop/SystemTexts.h"

namespace tarnhollow::desktopsim {

namespace desktop = platform::desktop;

struct DialogElement {
    // How the element looks; also its accessibility role.
    enum class Kind {
        icon,           // the prompt's picture
        appIcon,        // an app's icon beside its name (`app`)
        title,          // bold, centred, wrapping
        body,           // small, centred, wrapping
        heading,        // a page's name
        caption,        // secondary text under a heading, wrapping
        listBox,        // the rounded background of a list
        groupLabel,     // an app heading its own rows (Automation)
        rowLabel,       // the name beside a switch
        button,         // a push button
        defaultButton,  // the button Return would press
        toggle,         // a switch, on or off
        tab,            // a page of the settings window
        closeButton,    // the settings window's close button
        windowTitle,    // the settings window's title, in its title bar
        separator,      // a hairline between rows or under the title bar
        place,          // one of the person's usual folders, in a sidebar
        folderRow,      // a folder in a file list
        fileRow,        // a file in a file list
        textField,      // a field the person types into (`text`)
    };
    Kind kind = Kind::body;
    std::string identifier;  // pressable elements only
    std::string label;
    desktop::Rect frame;  // in the window, from its top-left corner
    bool on = false;      // a switch that is on, a tab that is chosen
    std::string app;      // an app icon's app, as its privacy records name it
    std::string text;     // what a text field holds
    bool operator==(const DialogElement&) const = default;

    bool pressable() const {
        return kind == Kind::button || kind == Kind::defaultButton || kind == Kind::toggle || kind == Kind::tab ||
               kind == Kind::closeButton || kind == Kind::place || kind == Kind::folderRow || kind == Kind::fileRow;
    }
};

struct Dialog {
    std::string identifier;  // the root of its accessibility tree
    std::string title;       // the window's title
    platform::graphics::Size size;
    std::vector<DialogElement> elements;
    bool operator==(const Dialog&) const = default;
};

// What a prompt asks: the app asking (by name), the permission and, for
// Automation, the app it would control.
struct PromptQuestion {
    std::string app;
    desktop::Permission permission = desktop::Permission::screenRecording;
    std::string target;
    // Screen Recording's words in the person's language; English when absent.
    std::optional<desktop::ScreenRecordingText> words;
};

// Identifiers of the prompt's buttons.
inline constexpr const char* promptAllow = "prompt-allow";
inline constexpr const char* promptDeny = "prompt-deny";
inline constexpr const char* promptOpenSettings = "prompt-open-settings";

// Automation: "Don’t Allow" and "Allow"; Screen Recording and Accessibility:
// "Open System Settings" and "Deny" (for Screen Recording in its words).
Dialog promptDialog(const PromptQuestion& question);

// The alert shown when Screen Recording is switched on for an app that is
// running: it may not record until it is quit. "Quit & Reopen" quits it and
// opens it again; "Later" leaves it. In the words of Screen Recording.
inline constexpr const char* quitReopen = "quit-reopen";
inline constexpr const char* quitLater = "quit-later";
Dialog quitDialog(const desktop::ScreenRecordingText& words);

// One switch of the settings window: what `controller` (the app holding
// the permission) may do, for Automation to `target`.
struct SettingsSwitch {
    std::string controller, controllerName;
    std::string target, targetName;  // Automation only
    bool on = false;
    bool operator==(const SettingsSwitch&) const = default;
};

struct SettingsPage {
    desktop::Permission page = desktop::Permission::automation;
    std::vector<SettingsSwitch> switches;  // Automation: grouped by controller, in order
    // The window's name, and the Screen Recording page's heading and
    // caption, in the person's language.
    desktop::ScreenRecordingText words = desktop::ScreenRecordingText::english({});
};

inline constexpr const char* settingsClose = "settings-close";
// "settings-page-" + the permission's text.
std::string settingsPageIdentifier(desktop::Permission page);
// "settings-switch:" + controller, and for Automation ":" + target.
std::string settingsSwitchIdentifier(const SettingsSwitch& entry);

Dialog settingsDialog(const SettingsPage& page);

// The element of a dialog a point (window coordinates) presses, if any.
std::optional<DialogElement> pressedElement(const Dialog& dialog, desktop::Point local);

// The accessibility tree of a dialog: its pressable elements as buttons
// (switches as check boxes with their value), its texts as static texts.
nlohmann::json accessibilityTree(const Dialog& dialog);

}  // namespace tarnhollow::desktopsim
