#pragma once
// `tarnhollow-engine-demo owner`: the process that plays the app during the
// demo. It runs one session through the session engine on the simulated
// desktop named by TARNHOLLOW_DESKTOP, with its recovery record in
// TARNHOLLOW_RECOVERY_DIR and the real `tarnhollow` as its watcher:
//   - launch-time recovery first (it says whether anything was left to put back);
//   - prepare and start a session on one app, then print each status the
//     engine delivers;
//   - with --events, the demo's scripted events every 30 s (an app opens in
//     the background, a hidden app comes to the front, another opens in
//     front, the target quits, a short break);
//   - the session ends cleanly on SIGINT or SIGTERM, on the emergency chord,
//     or at its deadline, and the counts are printed;
//   - with --die-after S it SIGKILLs itself S seconds in, leaving the desktop
//     to the watcher.
//
//   - with --browser the target is a Safari window held to two sites, and
//     the events are a session tab wandering off and a new Safari window.
//
//   tarnhollow-engine-demo owner --watcher EXE [--target BUNDLE-ID] [--relaunch BUNDLE]
//                                [--seconds S] [--die-after S] [--dry-run] [--events] [--browser]

#include <string>
#include <vector>

namespace tarnhollow::tools::demo {

int runOwner(const std::vector<std::string>& arguments);

}  // namespace tarnhollow::tools::demo
