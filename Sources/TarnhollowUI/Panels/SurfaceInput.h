// The desktop-to-view input adapter: one desktop event for a window, turned
// into what the views hosted in it take (pointer moves and clicks, wheel
// events with their gesture phases, keys and typed text).
#pragma once

#include <cstdint>

#include "Platform/Desktop/ScreenTypes.h"
#include "Platform/Views/Input.h"

namespace tarnhollow::ui {

// The views' modifier keys of the desktop's modifier flags.
unsigned viewModifiers(std::uint64_t flags);
// A key-down as the views name it. A chord names its key as unshifted
// (Command-Shift-Z is "z"); plain typing keeps what Shift made of it.
platform::views::KeyPress viewKeyPress(const platform::desktop::DesktopEvent& event);
// A wheel event with its gesture and momentum phases.
platform::views::ScrollEvent viewScrollEvent(const platform::desktop::DesktopEvent& event);

// Hands `event` to the window's views. Edit shortcuts are withheld: they are
// the application's key monitor's to run (SurfaceKeys.h). A key no view
// handles types its characters, unless it is a chord.
void deliverEvent(platform::views::EventRouter& router, const platform::desktop::DesktopEvent& event);

}  // namespace tarnhollow::ui
