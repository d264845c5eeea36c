// What the interface takes from the desktop to draw: the person's display
// settings (appearance, reduce motion, reduce transparency, increase
// contrast), whether a window can be seen, and the installed apps' icons.
// The app's entry calls these once the desktop is reached.
#pragma once

#include <functional>
#include <memory>

#include "Platform/Desktop/Desktop.h"
#include "Platform/Views/DisplayOptions.h"
#include "Platform/Views/Environment.h"
#include "TarnhollowUI/Components/AppIcon.h"

namespace tarnhollow::app {

// The settings as the views' shared display options (what the motion, the
// palette's contrast and the materials read).
void applyDisplaySettings(const platform::desktop::DesktopSettings& settings,
                          platform::views::DisplayOptions& options = platform::views::DisplayOptions::shared());

// A window's environment with the settings in it: the colour scheme follows
// the appearance, the three options their switches.
platform::views::EnvironmentValues environmentFor(const platform::desktop::DesktopSettings& settings,
                                                  platform::views::EnvironmentValues base = {});

// Keeps the display options in step with the desktop: applies its settings at
// once and again after every settings change it announces (a clipboard change
// is announced the same way and applies nothing new). `changed` hears each
// new set of settings after they are applied (to rebuild the windows'
// environments). Stops when destroyed. Main thread only.
class DisplaySettingsFollower {
public:
    using Changed = std::function<void(const platform::desktop::DesktopSettings&)>;
    DisplaySettingsFollower(std::shared_ptr<platform::desktop::Desktop> desktop, Changed changed = {},
                            platform::views::DisplayOptions& options = platform::views::DisplayOptions::shared());
    const platform::desktop::DesktopSettings& current() const { return *current_; }

private:
    std::shared_ptr<platform::desktop::DesktopSettings> current_;
    platform::desktop::Subscription subscription_;
};

// Whether any part of an own window can be seen: it is visible and windows in
// front of it (fully opaque or not) leave some of it uncovered. A window the
// desktop does not know is not seen.
bool windowShows(platform::desktop::Desktop& desktop, platform::desktop::WindowNumber window);

// An icon source for the icon cache: an app the desktop has installed gets a
// tile of its tint with its name's initial; an app it does not know gets none
// (the cache then shows the generic icon). The desktop is asked from the
// cache's queue; its clients are safe to use from any thread.
ui::IconCache::Loader desktopIconSource(std::weak_ptr<platform::desktop::Desktop> desktop);

}  // namespace tarnhollow::app
