// The app flow's session launcher: turns a complete session plan into a
// running session of the in-process engine. A launch takes the machine's
// session lock, reads the addresses of chosen Firefox tabs the catalogue
// could not see, builds the engine's configuration from the plan, prepares
// the engine with the interface's backdrop views, makes the islands and
// starts the engine; it hands back an `EngineSession`, which from then on
// owns the engine and the lock. A launch that fails leaves nothing behind:
// the lock is given back and no engine, island or backdrop stays.
//
// It also says on which display the session's windows are (`targetScreen`),
// from the window frames the running session reports on every pass.
//
// Main thread only; the address reading runs off it.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Desktop/DesktopTypes.h"
#include "TarnhollowApp/SessionIslands.h"
#include "TarnhollowCore/Services/Services.h"
#include "TarnhollowEngine/Foundation/EngineTypes.h"
#include "TarnhollowEngine/Session/SessionEngine.h"

namespace tarnhollow::app {

class EngineLauncher final : public core::SessionLauncher, public std::enable_shared_from_this<EngineLauncher> {
public:
    // Reads the addresses of the given tabs of a Firefox window (process id,
    // window id, tab ids) by showing each tab and reading its address field.
    // Blocks its thread; a map from tab id to address, or why it failed.
    using AddressReader = std::function<std::expected<std::map<std::string, std::string>, std::string>(
        std::int32_t pid, const std::string& windowID, const std::vector<std::string>& tabIDs)>;
    // Runs blocking work away from the main thread.
    using Offload = std::function<void(std::function<void()>)>;

    struct Options {
        // The session lock file; InstanceLock::defaultPath() when empty.
        std::string lockPath;
        // The engine's outside world; empty members take the shared ones.
        engine::SessionEnvironment environment;
        // Without one, a plan with unread Firefox addresses cannot launch.
        AddressReader readAddresses;
        // The shared pool when empty.
        Offload offload;
        // Without makers, no islands and the engine's plain backdrops.
        IslandsMaker islands;
        BackdropHostMaker backdrops;
        // The app the watcher reopens after a crash.
        std::optional<std::string> relaunchPath;
        // Whether sessions are dry runs; TARNHOLLOW_DRY_RUN is "1" when empty.
        std::function<bool()> dryRun;
        // Whether this process may read other apps' windows through
        // Accessibility, which the islands need; the desktop's answer when
        // empty.
        std::function<bool()> accessibilityAllowed;
    };

    static std::shared_ptr<EngineLauncher> make(Options options);

    core::Task<std::expected<std::shared_ptr<core::RunningSession>, core::LaunchError>> launch(
        core::SessionPlan plan, std::shared_ptr<core::SessionScreen> screen) override;

    // The display showing most of the session's largest target window; none
    // between sessions or without displays.
    std::optional<platform::desktop::Display> targetScreen() const;

    // The target window frames the running session last reported, in global
    // desktop coordinates (top-left origin); empty between sessions.
    const std::vector<engine::Rect>& targetFrames() const { return targetFrames_; }
    void setTargetFrames(std::vector<engine::Rect> frames) { targetFrames_ = std::move(frames); }

    // ---- The rules, for the launch and its tests --------------------------------

    // The engine configuration of a plan whose browser pages are already
    // combined.
    static engine::EngineConfig configuration(const core::SessionPlan& plan, bool dryRun,
                                              std::optional<std::string> relaunchPath);
    // The display of `displays` (primary first) that holds most of the
    // largest frame; the first display when none holds any of it.
    static std::optional<platform::desktop::Display> screenFor(const std::vector<engine::Rect>& frames,
                                                               const std::vector<platform::desktop::Display>& displays);
    // TARNHOLLOW_DRY_RUN's rule: a dry run exactly for "1".
    static bool isDryRun(const char* value);
    // The chosen tabs with the read addresses filled in, or the message when
    // a tab is left without a web page.
    static std::expected<std::vector<core::ChosenTab>, core::LaunchError> withAddresses(
        const std::string& browserName, std::vector<core::ChosenTab> tabs,
        const std::map<std::string, std::string>& addresses);

private:
    explicit EngineLauncher(Options options);
    core::Task<std::expected<std::vector<core::ChosenTab>, core::LaunchError>> readAddresses(
        core::WindowItem window, std::vector<core::ChosenTab> tabs);
    std::shared_ptr<platform::desktop::Desktop> desktop() const;

    Options options_;
    std::vector<engine::Rect> targetFrames_;
};

}  // namespace tarnhollow::app
