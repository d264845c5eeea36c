#pragma once
// A desktop that passes every call on to another one (usually the in-process
// simulated desktop) and lets a test see the workspace requests as they are
// made: a hook runs before each hide, unhide, activate and open goes through,
// so a test can check what else was true at that moment (for example that
// the recovery record on disk already lists the app being hidden). Hides
// sent together (HideRequests) are seen one by one, in order, before any of
// them goes through, as a served desktop receives them.

#include <functional>
#include <memory>
#include <string>

#include "Platform/Desktop/HideRequests.h"
#include "TarnhollowEngine/Fakes/ForwardingDesktop.h"

namespace tarnhollow::engine::testing {

class WatchedDesktop final : public ForwardingDesktop, public platform::desktop::HideRequests {
public:
    enum class Request { hide, unhide, activate, open };
    using RunningApp = platform::desktop::RunningApp;
    using DesktopError = platform::desktop::DesktopError;

    using ForwardingDesktop::ForwardingDesktop;

    // Runs before the request goes to the inner desktop. `pid` is 0 for an
    // open; `path` is empty for the others.
    std::function<void(Request request, Pid pid, const std::string& path)> beforeRequest;

    bool hide(Pid pid) override {
        notify(Request::hide, pid, {});
        return ForwardingDesktop::hide(pid);
    }
    std::vector<bool> hideAll(const std::vector<Pid>& pids) override {
        for (Pid pid : pids) notify(Request::hide, pid, {});
        return platform::desktop::hideAll(*inner_, pids);
    }
    bool unhide(Pid pid) override {
        notify(Request::unhide, pid, {});
        return ForwardingDesktop::unhide(pid);
    }
    bool activate(Pid pid) override {
        notify(Request::activate, pid, {});
        return ForwardingDesktop::activate(pid);
    }
    std::expected<RunningApp, DesktopError> openApplication(const std::string& bundlePath,
                                                            const platform::desktop::OpenOptions& options) override {
        notify(Request::open, 0, bundlePath);
        return ForwardingDesktop::openApplication(bundlePath, options);
    }

private:
    void notify(Request request, Pid pid, const std::string& path) {
        if (beforeRequest) beforeRequest(request, pid, path);
    }
};

}  // namespace tarnhollow::engine::testing
