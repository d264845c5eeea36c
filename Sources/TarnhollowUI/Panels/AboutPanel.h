// The app's standard About panel, as the platform shows one from the About
// menu item: the app's icon, its name and its version as the bundle tells it
// ("Version 1.4 (212)"), with a default button that closes it, centred on
// the primary display in front of other apps' windows. It is not modal:
// the app goes on meanwhile, and choosing About again brings the same panel
// forward. Like the alert, it has a subscription of its own to the
// desktop's events. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Platform/Desktop/Desktop.h"

namespace tarnhollow::ui {

class SurfaceWindow;

// The name the panel's window publishes its elements under; its elements are
// the alert's ("alert-title", "alert-text", "alert-button").
inline constexpr const char* aboutWindowIdentifier = "about";

// The short version, then the build version in parentheses when it says
// something more ("1.2.3 (456)"); "?" without a short version. The command
// line's --version shows it too.
std::string versionText(const std::optional<std::string>& shortVersion, const std::optional<std::string>& buildVersion);

// The panel's version line: "Version " and the version text.
std::string aboutVersionLine(const std::optional<std::string>& shortVersion,
                             const std::optional<std::string>& buildVersion);

class AboutPanel {
public:
    AboutPanel(std::shared_ptr<platform::desktop::Desktop> desktop, std::string name, std::string versionLine);
    ~AboutPanel();
    AboutPanel(const AboutPanel&) = delete;
    AboutPanel& operator=(const AboutPanel&) = delete;

    // Shows the panel, or brings it forward when it shows.
    void show();
    void close();
    bool visible() const;

private:
    std::shared_ptr<platform::desktop::Desktop> desktop_;
    std::string name_;
    std::string versionLine_;
    std::shared_ptr<SurfaceWindow> window_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // for work posted by the panel
};

}  // namespace tarnhollow::ui
