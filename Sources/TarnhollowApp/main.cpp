#include <cstdio>
#include <string>
#include <vector>

#include "TarnhollowEngine/Guard/LiveBrowsers.h"
#include "TarnhollowEngine/Recovery/Recovery.h"

int main(int argc, char** argv) {
    // Before anything else: this process may be the recovery watcher of a
    // running copy of the app. Then it watches and never comes back here.
    std::vector<std::string> arguments(argv, argv + argc);
    // The watcher puts browser windows back through the same drivers.
    tarnhollow::engine::useLiveBrowsers();
    if (auto request = tarnhollow::engine::Recovery::WatchRequest::parse(arguments)) {
        tarnhollow::engine::Recovery::watch(*request, tarnhollow::engine::Recovery::directory());
    }

    std::puts("Tarnhollow: the app shell is not built yet.");
    return 0;
}
