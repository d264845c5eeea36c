#pragma once
// `recovery-drill owner`: plays the app during a session for the recovery
// watcher. It writes its recovery record, hides the apps it was given through
// the simulated desktop (TARNHOLLOW_DESKTOP), starts the watcher through the
// watcher link and then behaves as asked:
//   crash    beats until it is killed from outside
//   hang     stops its main thread, so the beats stop
//   overrun  beats with a deadline that has already passed
//   end      ends its session cleanly after a moment and waits for the
//            watcher to leave, printing "watcher-exit <status>"
// With --clear-record it removes its record once the watcher runs (a session
// that has nothing to put back). It prints "watcher <pid>" and then "ready"
// on standard output.
//
//   recovery-drill owner --watcher EXE [--relaunch BUNDLE] [--hide PID]… [--mode MODE] [--clear-record]

#include <string>
#include <vector>

namespace tarnhollow::tools {

int runOwner(const std::vector<std::string>& arguments);

}  // namespace tarnhollow::tools
