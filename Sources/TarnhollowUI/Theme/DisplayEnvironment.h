// The person's display settings (appearance, increase contrast, reduce
// transparency, reduce motion) as the app's windows draw with them. One
// keeper holds them: applying new settings writes the views' shared display
// options and the environment of every window that follows the keeper, in
// the same step, so that what reads the options and what reads the
// environment never disagree; setting a window's environment evaluates,
// lays out and draws it again. Windows follow from their first frame: each
// makes its host with `environment()` and follows right after. Main thread
// only.
#pragma once

#include <cstdint>
#include <map>

#include "Platform/Desktop/ScreenTypes.h"
#include "Platform/Views/DisplayOptions.h"
#include "Platform/Views/Environment.h"
#include "Platform/Views/ViewHost.h"

namespace tarnhollow::ui {

// `base` with the settings in it: the colour scheme follows the appearance,
// the three options their switches.
platform::views::EnvironmentValues environmentFor(const platform::desktop::DesktopSettings& settings,
                                                  platform::views::EnvironmentValues base = {});

class DisplayEnvironment {
public:
    // The app's keeper, over the shared display options.
    static DisplayEnvironment& shared();
    explicit DisplayEnvironment(platform::views::DisplayOptions& options = platform::views::DisplayOptions::shared());
    DisplayEnvironment(const DisplayEnvironment&) = delete;
    DisplayEnvironment& operator=(const DisplayEnvironment&) = delete;

    // How a window takes the appearance: its colour scheme follows it, or it
    // is dark whatever the appearance (the session's backdrops), the three
    // options still followed.
    enum class Scheme { followsAppearance, alwaysDark };

    const platform::desktop::DesktopSettings& settings() const { return settings_; }
    // New settings: the shared options, then every following window's
    // environment (not set again for settings equal to the last ones).
    void apply(const platform::desktop::DesktopSettings& settings);
    // A window's environment under the current settings.
    platform::views::EnvironmentValues environment(platform::views::EnvironmentValues base = {},
                                                   Scheme scheme = Scheme::followsAppearance) const;

    // A window's hold on the keeper: while it lives, the host's environment
    // is set again (from `base`) after every change. Destroy it before the
    // host.
    class Following {
    public:
        Following() = default;
        Following(Following&& other) noexcept;
        Following& operator=(Following&& other) noexcept;
        ~Following();
        Following(const Following&) = delete;
        Following& operator=(const Following&) = delete;

    private:
        friend class DisplayEnvironment;
        Following(DisplayEnvironment* keeper, std::uint64_t id) : keeper_(keeper), id_(id) {}
        DisplayEnvironment* keeper_ = nullptr;
        std::uint64_t id_ = 0;
    };
    [[nodiscard]] Following follow(platform::views::ViewHost& host, platform::views::EnvironmentValues base = {},
                                   Scheme scheme = Scheme::followsAppearance);
    std::size_t followers() const { return followers_.size(); }

private:
    struct Follower {
        platform::views::ViewHost* host;
        platform::views::EnvironmentValues base;
        Scheme scheme;
    };

    platform::views::DisplayOptions& options_;
    platform::desktop::DesktopSettings settings_;
    std::map<std::uint64_t, Follower> followers_;
    std::uint64_t nextID_ = 1;
};

}  // namespace tarnhollow::ui
