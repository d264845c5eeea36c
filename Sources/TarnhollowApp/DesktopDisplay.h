// What the interface takes from the desktop to draw: the person's display
// settings (appearance, reduce motion, reduce transparency, increase
// contrast), whether a window can be seen, and the installed apps' icons.
// The app's entry calls these once the desktop is reached.
#pragma once

#include <functional>
#include <memory>

#include "Platform/Desktop/Desktop.h"
#include "TarnhollowUI/Components/AppIcon.h"
#include "TarnhollowUI/Theme/DisplayEnvironment.h"

namespace tarnhollow::app {

// Keeps the display settings' keeper (the shared options and every open
// window's environment, ui::DisplayEnvironment) in step with the desktop:
// applies its settings at once and again after every settings change it
// announces (a clipboard change is announced the same way and applies
// nothing new). `changed` hears each new set of settings after they are
// applied. Stops when destroyed. Main thread only.
class DisplaySettingsFollower {
public:
    using Changed = std::function<void(const platform::desktop::DesktopSettings&)>;
    DisplaySettingsFollower(std::shared_ptr<platform::desktop::Desktop> desktop, Changed changed = {},
                            ui::DisplayEnvironment& keeper = ui::DisplayEnvironment::shared());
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
