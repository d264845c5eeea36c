#pragma once
// A simulated desktop server (`tarnhollow-desktop serve`) on a private socket
// for one integration test, with this process as its socket client and the
// control tool as a second client. Stopped (SIGTERM) when the object goes.

#include <memory>
#include <string>
#include <vector>

#include "Platform/Desktop/Desktop.h"
#include "Support/TempDir.h"

namespace tarnhollow::engine::testing {

struct ControlRun {
    int status = -1;
    std::string output;  // standard output, then standard error
};

class ServedDesktop {
public:
    // Starts the server with the scenario (JSON text; empty for none) and
    // connects a client. started() tells whether both worked.
    explicit ServedDesktop(const std::string& scenario = {});
    ~ServedDesktop();
    ServedDesktop(const ServedDesktop&) = delete;
    ServedDesktop& operator=(const ServedDesktop&) = delete;

    bool started() const { return server_ > 0 && client_ != nullptr; }
    const std::shared_ptr<platform::desktop::Desktop>& client() const { return client_; }
    const std::string& socketPath() const { return socket_; }
    // `tarnhollow-desktop ctl --socket <socket> <words…>`.
    ControlRun control(const std::vector<std::string>& words) const;
    // The process id of the running app with this bundle identifier; 0 when none.
    platform::desktop::Pid pidOf(const std::string& bundleID) const;

private:
    tarnhollow::testing::TempDir folder_;
    std::string socket_;
    int server_ = -1;
    std::shared_ptr<platform::desktop::Desktop> client_;
};

}  // namespace tarnhollow::engine::testing
