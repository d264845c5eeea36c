#pragma once
// `tarnhollow-desktop ctl`: scripts a running simulated desktop from a shell or
// a test. Each verb is one request on the server's socket; the answer is
// printed (a process id, JSON arrays, the readable dump) and a refusal or an
// unreachable server gives a message on the error stream and exit status 1;
// words it cannot read give the message and status 2.
//
//   ctl [--socket PATH] VERB …   (the socket defaults to TARNHOLLOW_DESKTOP)
//
// `ctl help` lists every verb with its arguments (and `ctl` alone does, as a
// usage error): the list and the dispatcher read the same tables, the
// desktop's verbs here and the browser verbs (BrowserCtl.h). Keys are named
// as a person writes them (Platform/Desktop/KeyNames.h).

#include <iosfwd>
#include <string>
#include <vector>

namespace tarnhollow::desktopsim {

int runControl(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

// A verb the dispatcher takes, and its arguments as the help shows them.
struct ControlVerb {
    std::string name;
    std::string arguments;
};
std::vector<ControlVerb> controlVerbs();
std::string controlHelp();

}  // namespace tarnhollow::desktopsim
