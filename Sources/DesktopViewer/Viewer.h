#pragma once
// `tarnhollow-desktop view`: one window showing every display of a served
// desktop live, side by side as arranged and scaled to fit, with the person's
// pointer, buttons, wheel and keys turned into the desktop's input.
//
//   view [--socket PATH] [--frames N] [--snapshot FILE.png] [--click-at X Y]
//
// The socket defaults to TARNHOLLOW_DESKTOP. The viewer sleeps until the
// person or the desktop has something for it: the desktop tells it when the
// screen may have changed, and it asks for the picture then, at most thirty
// times a second. Each picture comes with the cursor the desktop shows, which
// the window takes (ViewerCursors.h). The picture travels in memory shared once with the
// desktop, never as files; only the parts that changed are copied into it
// and drawn again in the window. For tests: --frames wakes every thirtieth
// of a second and quits after N such turns, --snapshot writes what the window last
// showed, --click-at clicks at a point of the window once the first picture
// is shown, through the same path as a person's click. A desktop that cannot
// be reached, or goes away, ends the viewer with a message and status 1.

#include <iosfwd>
#include <string>
#include <vector>

namespace tarnhollow::desktopviewer {

// --help (or -h) prints the usage to `out` and opens nothing.
int runViewer(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace tarnhollow::desktopviewer
