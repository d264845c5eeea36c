// The content of one backdrop window of a session. The engine keeps one
// borderless window per display and knows nothing of the interface; for
// each it asks for a content, which is a `SessionBackdropHost`: it hosts
// `SessionBackdropView` (the session's backdrop laid out around the target
// windows on its display, over the desktop picture of its own screen,
// fading in once, with the session's message line under the target
// windows) and draws it into the window it is attached to. The window is
// opaque: black until the backdrop's first frame, which follows on the main
// loop's next turn and fades in over that black. The view host takes a new
// size with that frame too, and the display's desktop picture is looked up
// then, so covering a display makes no picture of it and reads no window
// list.
//
// Main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Desktop/Desktop.h"
#include "Platform/Desktop/PixelBuffer.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/Observation.h"
#include "Platform/Views/ViewHost.h"
#include "TarnhollowCore/Flow/SessionScreen.h"
#include "TarnhollowUI/Panels/PublishedAccessibility.h"
#include "TarnhollowUI/Theme/DisplayEnvironment.h"

namespace tarnhollow::ui {

// What one display's backdrop lays itself out around.
struct DisplayContext {
    platform::views::Size size;  // the backdrop window's, the display's whole frame
    bool isPrimary = false;
    bool isCovered = true;  // carried and compared; no view reads it
    // The target windows' parts on this display, display-local points.
    std::vector<platform::views::Rect> targetFrames;
    bool targetAnywhere = false;
    friend bool operator==(const DisplayContext&, const DisplayContext&) = default;
};

// The per-display model; storing an equal value notifies nobody.
struct DisplayModel {
    platform::foundation::ObservedValue<DisplayContext> context;
    platform::foundation::ObservedValue<std::optional<std::filesystem::path>> wallpaper;
};

// The message this display shows: with the target visible somewhere, on
// every display holding target frames; with it hidden or nowhere, on the
// primary display only.
std::optional<std::string> messageHere(const std::optional<std::string>& message, bool targetHidden,
                                       const DisplayContext& context);
// The message line's centre: just under the lowest target window, or the
// display's centre when there is no room below them or no window.
platform::views::Point statusLineCentre(const std::vector<platform::views::Rect>& frames, platform::views::Size size);

struct SessionBackdropView final : platform::views::ComponentOf<SessionBackdropView> {
    SessionBackdropView(std::shared_ptr<core::SessionScreen> screen, std::shared_ptr<DisplayModel> display)
        : screen(std::move(screen)), display(std::move(display)) {}
    std::shared_ptr<core::SessionScreen> screen;
    std::shared_ptr<DisplayModel> display;
    platform::views::View body() const override;
};

struct StatusLine final : platform::views::ComponentOf<StatusLine> {
    struct Input {
        std::optional<std::string> text;
        std::vector<platform::views::Rect> frames;
        platform::views::Size size;
    };
    explicit StatusLine(Input input) : input(std::move(input)) {}
    Input input;
    platform::views::View body() const override;
};

class SessionBackdropHost {
public:
    // The desktop picture of a display, or none.
    using WallpaperFor = std::function<std::optional<std::filesystem::path>(const platform::desktop::Display&)>;

    // `wallpaperFor` empty: the desktop offers no pictures, so none.
    SessionBackdropHost(std::shared_ptr<core::SessionScreen> screen,
                        std::shared_ptr<platform::desktop::Desktop> desktop, WallpaperFor wallpaperFor = {},
                        double scale = 2);
    ~SessionBackdropHost();
    SessionBackdropHost(const SessionBackdropHost&) = delete;
    SessionBackdropHost& operator=(const SessionBackdropHost&) = delete;

    // The window this host draws into (0: none). The host draws while the
    // desktop says the window can be seen.
    void attach(platform::desktop::WindowNumber window);
    // The display's new context; an equal one changes nothing.
    void update(const DisplayContext& context);
    // Looks up the desktop picture of the display the window is on, now.
    // Attaching and updating look it up on the loop's next turn, with the
    // window's first frame, so the pass that moves the window waits for no
    // window list.
    void resolveWallpaper();

    DisplayModel& model() { return *model_; }
    platform::views::ViewHost& hosting() { return *host_; }
    platform::desktop::WindowNumber window() const { return window_; }

private:
    void resize(platform::views::Size size);
    void resolveWallpaperSoon();
    void showFirstFrame();
    void present(const std::vector<platform::views::Rect>& damage);

    std::shared_ptr<DisplayModel> model_;
    std::shared_ptr<platform::desktop::Desktop> desktop_;
    WallpaperFor wallpaperFor_;
    std::unique_ptr<platform::views::ViewHost> host_;
    DisplayEnvironment::Following display_;  // gone before the host
    platform::desktop::WindowNumber window_ = 0;
    std::shared_ptr<platform::desktop::PixelBuffer> buffer_;
    // The window shows black until its first frame, drawn on the main
    // loop's next turn into a new buffer that is then attached.
    platform::dispatch::SourceHandle firstFrame_;
    platform::dispatch::SourceHandle wallpaperLookup_;  // a lookup due on the loop's next turn
    platform::dispatch::SourceHandle prewarm_;  // the glass made ready, on the loop's next turn
    // The window's occlusion changes: the backdrop is drawn, and its glass
    // and motion run, only while the window can be seen.
    platform::desktop::Subscription occlusion_;
    // What the backdrop shows assistive tools ("session-backdrop": the
    // backdrop's name, the status line), sent at most every quarter second
    // while it animates.
    PublishedAccessibility published_;
    platform::dispatch::SourceHandle publication_;
};

}  // namespace tarnhollow::ui
