// The scenery of the previews guide: small drawn copies of the three
// system windows a person meets while allowing screen recording (the
// request alert, the settings window on its screen-recording pane, the
// quit-and-reopen alert), in the system's words and colours. They are
// pictures the app draws and nothing more: none of their controls does
// anything, and the real grant still goes through the desktop's own
// permission store. Each marks the one control to click (`guideTarget()`)
// so the guide's pointer can fly to it, and looks pressed or switched by
// the guide's frame.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Platform/Desktop/SystemTexts.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/PreviewsGuide.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

// The system's words in the guide's windows: the desktop's own tables, read
// as its windows read them (Platform/Desktop/SystemTexts.h), in the person's
// language. `english` gives the built-in ones with the app's name put in.
using ScreenRecordingText = platform::desktop::ScreenRecordingText;

// The texts with the app's name, from the tables in the folder the desktop
// names, for the preferred languages of this process's environment: read at
// most once in the life of the process, on first use, whichever thread asks
// first (the others wait for it); English where anything is missing.
const ScreenRecordingText& currentScreenRecordingText();
// Reads them away from the main thread, on the shared pool, and hands them
// to `done` on the main run loop.
void loadCurrentScreenRecordingText(std::function<void(const ScreenRecordingText&)> done);

// The bounds of the control the guide's pointer flies to; the later one of
// two published wins.
struct GuideTarget {
    using Value = std::optional<platform::views::Anchor>;
    static Value defaultValue() { return std::nullopt; }
    static void reduce(Value& value, Value next) {
        if (next) value = next;
    }
};
platform::views::View guideTarget(platform::views::View view);

// The system's standard colours, as the light or dark appearance draws them.
struct SystemColors {
    Color label, secondaryLabel, tertiaryLabel, quaternaryLabel, windowBackground, controlBackground, underPage,
        separator, accent;
    static SystemColors of(bool dark);
};

using GuideFrame = core::PreviewsGuide::Frame;
using GuideIconImage = std::optional<platform::graphics::Image>;

// The app's icon, or a blue rounded square without one.
platform::views::View GuideIcon(const GuideIconImage& image, double size);
platform::views::View RequestAlert(const GuideFrame& frame, const ScreenRecordingText& text, const GuideIconImage& icon);
platform::views::View QuitAlert(const GuideFrame& frame, const ScreenRecordingText& text, const GuideIconImage& icon);
platform::views::View SettingsWindow(const GuideFrame& frame, const ScreenRecordingText& text,
                                     const GuideIconImage& icon);

}  // namespace tarnhollow::ui
