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

#include <optional>
#include <string>

#include "Platform/Graphics/Image.h"
#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/PreviewsGuide.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

// The system's words in the guide's windows; `english` gives them with the
// app's name put in. The desktop here keeps no translated tables of these
// texts, so the English ones are the ones shown.
struct ScreenRecordingText {
    std::string promptTitle, promptDetail, openSettings, deny, privacy, header, summary, quitTitle, quitReopen, later;
    static ScreenRecordingText english(const std::string& appName);
    friend bool operator==(const ScreenRecordingText&, const ScreenRecordingText&) = default;
};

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
