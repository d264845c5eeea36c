// Window previews for the start sheet: whether Screen Recording is allowed
// (the desktop keeps the permission), asking for it, relaunching so a new
// grant takes effect, and a still picture of one chosen window.
//
// A capture picks the window from the desktop's on-screen windows: for a
// browser window the one whose title fits its front tab's title (also among
// other copies of the same browser), for an app its front window. The window
// is reduced so that its longer side is at most `maxPixels` points, never
// enlarged, and pictured at twice that size in pixels. Every trouble is one
// log line, written once per text, and no picture. A capture whose caller
// cancelled it gives no picture and no line, whether it was cancelled before
// the window was looked for or while its picture was made.
//
// Main thread only; the picture itself is made and decoded off it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Desktop/Desktop.h"
#include "Platform/Dispatch/Clock.h"
#include "TarnhollowCore/Services/Services.h"

namespace tarnhollow::app {

class LivePreviews final : public core::PreviewService {
public:
    struct Options {
        std::shared_ptr<platform::desktop::Desktop> desktop;  // the shared desktop when empty
        // Runs blocking work away from the main thread; the shared pool when empty.
        std::function<void(std::function<void()>)> offload;
        // Hears each log line (already written once per text); the app's
        // log-once when empty.
        std::function<void(const std::string&)> logOnce;
        // Asks the app to quit in its orderly way; a SIGTERM to this process
        // (which the app turns into that quit) when empty.
        std::function<void()> terminate;
        // The app bundle opened again after a relaunch; the running bundle's
        // when empty.
        std::optional<std::string> bundlePath;
    };

    LivePreviews() : LivePreviews(Options{}) {}
    explicit LivePreviews(Options options);

    bool isAllowed() const override;
    void requestAccess() override;
    void openSettings() override;
    void relaunch() override;
    core::Task<std::optional<core::WindowImage>> capture(core::PreviewTarget target, std::int64_t maxPixels,
                                                         platform::dispatch::CancellationToken cancelled) override;

    static constexpr const char* screenRecordingSettings =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture";
    // How long one reading of the window list serves captures that follow.
    static constexpr double contentLifetime = 2.0;

    // What can be captured: the on-screen windows (front to back) with the
    // bundle identifier of each owner.
    struct Content {
        std::vector<platform::desktop::WindowInfo> windows;
        std::map<platform::desktop::Pid, std::string> bundleIDs;
    };
    // The window to capture, or the reason there is none.
    struct Pick {
        std::optional<platform::desktop::WindowInfo> window;
        std::string reason;
    };
    // Window number → rank among the process's windows, frontmost 0.
    using Ranks = std::map<platform::desktop::WindowNumber, std::int64_t>;

    // `frontToBack` is asked only when the target has no title.
    static Pick pick(const core::PreviewTarget& target, const std::optional<std::string>& bundleID,
                     const Content& content, const std::function<Ranks()>& frontToBack);
    // Whether a window title shows the tab title: equal, or the tab title
    // followed by " - " or " — " and more.
    static bool titleFits(const std::string& windowTitle, const std::string& tabTitle);
    // The picture's size in pixels for a window frame in points: the longer
    // side reduced to `maxPixels` points (never enlarged), doubled, at least
    // one pixel; none when it is not a usable number.
    static std::optional<std::pair<int, int>> pixelSize(double width, double height, std::int64_t maxPixels);
    // A PNG as the core's picture (RGBA, not premultiplied).
    static std::optional<core::WindowImage> decode(const std::vector<std::uint8_t>& png);

private:
    const Content& content();
    Ranks frontToBack(platform::desktop::Pid pid);

    Options options_;
    std::optional<std::pair<Content, platform::dispatch::Nanos>> content_;
};

}  // namespace tarnhollow::app
