/*
 * Holds two separate families of bundle identifiers, each as a set of exact names plus a list of
 * prefixes, and answers whether an identifier belongs to the essential one. Essentials::contains
 * tries the exact set first and then the prefixes; the SystemUI lists are handed out without such
 * a test. Each list is built on first use and then shared by const reference, so callers get the
 * same unchanging object on every call.
 */
#include "TarnhollowEngine/Foundation/Essentials.h"

namespace tarnhollow::engine {

const std::set<std::string>& Essentials::bundleIDs() {
    static const std::set<std::string> ids{
        "com.apple.SecurityAgent",
        "com.apple.loginwindow",
        "com.apple.coreservices.uiagent",
        "com.apple.UserNotificationCenter",
        "com.apple.LocalAuthentication.UIAgent",
        "com.apple.CoreLocationAgent",
        "com.apple.universalaccessAuthWarn",
    };
    return ids;
}

const std::vector<std::string>& Essentials::bundlePrefixes() {
    // The closing dots limit a match to names below that point: "com.apple.security.x" matches,
    // "com.apple.security" alone does not. Case counts as well, so "com.apple.SecurityAgent" is
    // not covered here and needs its own entry in the set above.
    static const std::vector<std::string> prefixes{"com.apple.appkit.xpc.", "com.apple.security."};
    return prefixes;
}

bool Essentials::contains(const std::optional<std::string>& bundleID) {
    // An app without an identifier is never essential. An empty identifier gets the same answer by
    // failing both tests below.
    if (!bundleID) return false;
    if (bundleIDs().contains(*bundleID)) return true;
    for (const auto& prefix : bundlePrefixes()) {
        if (bundleID->starts_with(prefix)) return true;
    }
    return false;
}

// No entry here is also in the Essentials set or begins with one of its prefixes, so
// Essentials::contains is false for all of them, "com.apple.dock" included. Spelling must keep its
// case, as in "com.apple.Siri" beside "com.apple.siri.launcher".
const std::set<std::string>& SystemUI::bundleIDs() {
    static const std::set<std::string> ids{
        "com.apple.dock",
        "com.apple.WindowManager",
        "com.apple.exposelauncher",
        "com.apple.controlcenter",
        "com.apple.notificationcenterui",
        "com.apple.systemuiserver",
        "com.apple.MenuBarAgent",
        "com.apple.Spotlight",
        "com.apple.Siri",
        "com.apple.siri.launcher",
        "com.apple.LockScreen",
        "com.apple.ScreenSaver.Engine",
        "com.apple.OSDUIHelper",
        "com.apple.TextInputMenuAgent",
        "com.apple.TextInputSwitcher",
        "com.apple.CharacterPaletteIM",
        "com.apple.50onPaletteIM",
        "com.apple.PressAndHold",
        "com.apple.AutoFillPanelService",
        "com.apple.Passwords.MenuBarExtra",
        "com.apple.AccessibilityUIServer",
        "com.apple.AccessibilityVisualsAgent",
        "com.apple.UniversalAccessControl",
        "com.apple.ScreenReaderUIServer",
        "com.apple.KeyboardAccessAgent",
        "com.apple.DwellControl",
        "com.apple.SSAssistanceCursor",
        "com.apple.KeyboardSetupAssistant",
        "com.apple.AskPermissionUI",
        "com.apple.EscrowSecurityAlert",
        "com.apple.AOSAlertManager",
        "com.apple.FindMyMacMessenger",
        "com.apple.FollowUpUI",
        "com.apple.NetAuthAgent",
        "com.apple.eap8021x.eaptlstrust",
        "com.apple.CaptiveNetworkAssistant",
        "com.apple.wifi.WiFiAgent",
        "com.apple.BluetoothUIServer",
        "com.apple.BluetoothUIService",
        "com.apple.accessoryaccess.uiagent",
        "com.apple.devicemanagementclient.alertagent",
        "com.apple.mcx.ProfileHelper",
        "com.apple.ManagedClient",
        "com.apple.SoftwareUpdate",
        "com.apple.SoftwareUpdateNotificationManager",
        "com.apple.backgroundtaskmanagement.agent",
        "com.apple.frameworks.diskimages.diuiagent",
        "com.apple.UnmountAssistantAgent",
        "com.apple.IOUIAgent",
        "com.apple.AirPlayUIAgent",
        "com.apple.Sharing.AirDropUI",
        "com.apple.RapportUIAgent",
        "com.apple.screencaptureui",
        "com.apple.ProblemReporter",
        "com.apple.DiagnosticsReporter",
        "com.apple.GameOverlayUI",
        "com.apple.gamecenter",
        "com.apple.MediaRemoteUI",
        "com.apple.MediaRemoteUIService",
        "com.apple.PeopleViewService",
        "com.apple.CloudKit.ShareBear",
        "com.apple.FeedbackRemoteView",
        "com.apple.AMSEngagementViewService",
        "com.apple.LinkedNotesUIService",
        "com.apple.quicklook.QuickLookUIService",
    };
    return ids;
}

const std::vector<std::string>& SystemUI::bundlePrefixes() {
    // A prefix ending in a dot misses the bare name, which is why "com.apple.dock" and
    // "com.apple.controlcenter" are also listed in the set. "com.apple.VoiceOver" has no dot, so
    // it matches that name itself and any longer name that starts with it.
    static const std::vector<std::string> prefixes{
        "com.apple.dock.",          "com.apple.controlcenter.", "com.apple.inputmethod.",
        "com.apple.accessibility.", "com.apple.VoiceOver",      "com.apple.speech.",
    };
    return prefixes;
}

}  // namespace tarnhollow::engine
