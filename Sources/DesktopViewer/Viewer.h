#pragma once
// `tarnhollow-desktop view`: one window showing every display of a served
// desktop live, side by side as arranged and scaled to fit, with the person's
// pointer, buttons, wheel and keys turned into the desktop's input.
//
//   view [--socket PATH] [--frames N] [--snapshot FILE.png] [--click-at X Y]
//
// The socket defaults to TARNHOLLOW_DESKTOP. The picture is asked for at most
// thirty times a second and drawn again only when the desktop changed; it
// travels in memory shared once with the desktop, never as files. For tests:
// --frames quits after N such turns, --snapshot writes what the window last
// showed, --click-at clicks at a point of the window once the first picture
// is shown, through the same path as a person's click. A desktop that cannot
// be reached, or goes away, ends the viewer with a message and status 1.

#include <iosfwd>
#include <string>
#include <vector>

namespace tarnhollow::desktopviewer {

int runViewer(const std::vector<std::string>& arguments, std::ostream& err);

}  // namespace tarnhollow::desktopviewer
