#pragma once
// `tarnhollow-desktop ctl`: scripts a running simulated desktop from a shell or
// a test. Each verb is one request on the server's socket; the answer is
// printed (a process id, JSON arrays, the readable dump) and a refusal or an
// unreachable server gives a message on the error stream and exit status 1.
//
//   ctl [--socket PATH] VERB …   (the socket defaults to TARNHOLLOW_DESKTOP)
//   launch BUNDLE [ARG…] | open BUNDLE-PATH | quit PID | kill PID | hide PID | unhide PID | activate PID
//   apps | windows | displays | desktop-picture DISPLAY | dump
//   set-idle SECONDS [KIND] | display-sleep on|off | sleep | wake | lock | unlock | space
//   add-display [X Y WIDTH HEIGHT] | remove-display ID | move-display ID X Y WIDTH HEIGHT
//   press KEYCODE MODIFIERS | hold-key PID KEYCODE MODIFIERS

#include <iosfwd>
#include <string>
#include <vector>

namespace tarnhollow::desktopsim {

int runControl(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace tarnhollow::desktopsim
