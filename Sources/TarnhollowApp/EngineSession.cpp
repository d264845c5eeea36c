/*
 * Stands between the engine's reports and the app. Each `engineDidUpdate` passes the window frames
 * to the launcher, refreshes the islands when the list of tab windows has changed, and translates
 * the engine's problem for the app flow. The last window list and problem are kept, because
 * `resume` and `setEvents` need them before another report arrives. The launcher and the flow's
 * receiver are held weakly, so they are locked at each use and skipped once gone.
 */
#include "TarnhollowApp/EngineSession.h"

#include "TarnhollowApp/EngineLauncher.h"

namespace tarnhollow::app {

using core::SessionProblem;
using engine::EngineProblem;

EngineSession::EngineSession(std::shared_ptr<engine::SessionEngine> engine, std::shared_ptr<engine::InstanceLock> lock,
                             std::weak_ptr<EngineLauncher> launcher, std::shared_ptr<SessionIslands> islands)
    : engine_(std::move(engine))
    , lock_(std::move(lock))
    , launcher_(std::move(launcher))
    , islands_(std::move(islands)) {}

// One case for each engine kind and no default, so a compiler that checks switches can point out a
// kind added later. Only `browserPageKeptLeaving` carries the site along.
std::optional<SessionProblem> EngineSession::problem(const std::optional<EngineProblem>& problem) {
    if (!problem) return std::nullopt;
    switch (problem->kind) {
        case EngineProblem::Kind::browserPageKeptLeaving: return SessionProblem::pageKeptLeaving(problem->site);
        case EngineProblem::Kind::targetReopening: return SessionProblem::reopening();
        case EngineProblem::Kind::targetKeepsClosing: return SessionProblem::keepsClosing();
        case EngineProblem::Kind::browserNotAllowed: return SessionProblem::notAllowed();
        case EngineProblem::Kind::browserNotResponding: return SessionProblem::notResponding();
        case EngineProblem::Kind::browserSafetyStop: return SessionProblem::safetyStop();
    }
    // Reached only when `kind` holds a value that no case names; it then counts as no problem.
    return std::nullopt;
}

IslandWindow EngineSession::islandWindow(const engine::SessionTabWindow& window) {
    IslandWindow island;
    island.id = window.id;
    island.pid = window.pid;
    switch (window.browser.family) {
        case engine::BrowserFamily::chromium: island.browser = IslandBrowser::chromium; break;
        case engine::BrowserFamily::safari: island.browser = IslandBrowser::safari; break;
        case engine::BrowserFamily::firefox: island.browser = IslandBrowser::firefox; break;
    }
    island.windowNumber = window.windowNumber;
    for (const auto& page : window.pages) island.tabs.emplace_back(page.title, page.url);
    island.front = window.front;
    return island;
}

// Hands over the whole current list, not the difference from the last one. An empty list is passed
// on too, so the islands hear that no windows are left.
void EngineSession::showIslands() {
    if (!islands_) return;
    std::vector<IslandWindow> windows;
    for (const auto& window : tabWindows_) windows.push_back(islandWindow(window));
    islands_->update(windows);
}

// ---- As the flow's running session ----------------------------------------------------

void EngineSession::setEvents(std::weak_ptr<core::SessionEvents> events) {
    events_ = std::move(events);
    // With no problem stored, a new receiver hears nothing until the next `engineDidUpdate`.
    if (!lastProblem_) return;
    if (auto receiver = events_.lock()) receiver->session(lastProblem_, lastProblemApp_);
}

core::Task<void> EngineSession::pause() {
    // Held by the coroutine, so the session outlives the wait even if its owner lets go of it
    // meanwhile.
    auto self = shared_from_this();
    // `tabWindows_` is left as it is, since `resume` rebuilds the islands from it.
    if (islands_) islands_->close();
    auto pausing = engine_->pause();
    co_await std::move(pausing);
}

core::Task<void> EngineSession::resume() {
    auto self = shared_from_this();
    auto resuming = engine_->resume();
    co_await std::move(resuming);
    // The islands come back for the windows known before the break, without
    // waiting for the next pass.
    showIslands();
}

core::Task<core::SessionStatsSummary> EngineSession::end(std::string reason) {
    auto self = shared_from_this();
    if (ended_) co_return *ended_;
    if (islands_) islands_->close();
    auto ending = engine_->end(std::move(reason));
    const engine::SessionStats stats = co_await std::move(ending);
    // Given back only after the engine has finished ending, so another launch cannot take the lock
    // while this engine is still at work. The reset makes `holdsLock` answer false.
    if (lock_) {
        lock_->release();
        lock_.reset();
    }
    if (auto launcher = launcher_.lock()) launcher->setTargetFrames({});
    // The counts go in by position, so their order must match what `SessionStatsSummary` takes.
    ended_ = core::SessionStatsSummary{stats.appsKeptAway, stats.appsOpenedDuringSession, stats.pagesSentBack,
                                       stats.reopens};
    co_return *ended_;
}

void EngineSession::setDeadline(double secondsFromNow) { engine_->setDeadline(secondsFromNow); }

// ---- As the engine's delegate -----------------------------------------------------------

void EngineSession::engineDidUpdate(engine::SessionEngine&, const engine::EngineStatus& status) {
    if (auto launcher = launcher_.lock()) launcher->setTargetFrames(status.targetFrames);
    // Reports come on every pass, mostly to be compared here: an equal list leaves the islands
    // untouched.
    if (status.tabWindows != tabWindows_) {
        tabWindows_ = status.tabWindows;
        showIslands();
    }
    // Stored before looking for a receiver, so that a problem reported while none is attached
    // still reaches the next one through `setEvents`.
    lastProblem_ = problem(status.problem);
    lastProblemApp_ = status.problemApp;
    auto receiver = events_.lock();
    if (!receiver) return;
    // An app name means something only beside a problem, so it is withheld when there is none.
    receiver->session(lastProblem_, lastProblem_ ? lastProblemApp_ : std::nullopt);
}

void EngineSession::engineExitHotKeyPressed(engine::SessionEngine&) {
    if (auto receiver = events_.lock()) receiver->sessionExitHotKeyPressed();
}

void EngineSession::engineDidSendBack(engine::SessionEngine&, const std::string& url, const std::string& tabWindowID) {
    if (islands_) islands_->sentBack(url, tabWindowID);
}

// ---- Backdrops ------------------------------------------------------------------------------

std::shared_ptr<engine::BackdropContent> BackdropFactory::makeContent() {
    // Without a maker, or when the maker gives no view, the engine gets null instead of an adapter
    // around nothing.
    auto host = maker_ ? maker_(screen_) : nullptr;
    if (!host) return nullptr;
    return std::make_shared<BackdropAdapter>(std::move(host));
}

void BackdropAdapter::update(const engine::BackdropDisplayState& state) {
    host_->update(
        DisplayContext{state.size, state.isPrimary, state.isCovered, state.targetFrames, state.targetAnywhere});
}

}  // namespace tarnhollow::app
