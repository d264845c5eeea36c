// What the engine tells its delegate: the status after each pass (only when
// it changed), the pages the guards sent back, the locked browser windows,
// and the session's counts; and the one request an island may make.

#include "Platform/Dispatch/MainThread.h"
#include "TarnhollowEngine/Foundation/Log.h"
#include "TarnhollowEngine/Session/SessionEngine.h"

namespace tarnhollow::engine {

namespace {

// Whether a new problem is worth a log line against the status before it.
bool problemIsNews(const std::optional<EngineStatus>& before, const EngineStatus& after) {
    if (!after.problem) return false;
    if (!before || !before->problem) return true;
    return *before->problem != *after.problem || before->problemApp != after.problemApp;
}

}  // namespace

void SessionEngine::publish(const EngineStatus& status) {
    if (lastStatus_ && *lastStatus_ == status) return;
    if (problemIsNews(lastStatus_, status)) {
        log("problem: " + status.problem->text(status.problemApp.value_or(targetName_)));
    }
    lastStatus_ = status;
    if (auto receiver = delegate_.lock()) receiver->engineDidUpdate(*this, status);
}

std::size_t SessionEngine::tabWindowOffset(std::size_t guardIndex) const {
    // Two guards of one browser (a browser-front target beside tab targets)
    // must not name their windows alike, so the index runs on across that
    // browser's guards. Every earlier guard counts, pinned or not, so a
    // window keeps its id for the whole session.
    const std::string& bundleID = browsers_[guardIndex]->browser().bundleID;
    std::size_t offset = 0;
    for (std::size_t i = 0; i < guardIndex; ++i) {
        if (browsers_[i]->browser().bundleID == bundleID) offset += browsers_[i]->tabWindows().size();
    }
    return offset;
}

void SessionEngine::reportSendBacks() {
    for (std::size_t g = 0; g < browsers_.size(); ++g) {
        const auto& guard = browsers_[g];
        auto bounced = guard->takeBounced();
        if (bounced.empty()) continue;
        const std::size_t offset = tabWindowOffset(g);
        for (const auto& page : bounced) {
            auto receiver = delegate_.lock();
            if (!receiver) continue;
            receiver->engineDidSendBack(*this, page.url,
                                        tabWindowID(guard->browser().bundleID, offset + page.lockIndex));
        }
    }
}

std::vector<SessionTabWindow> SessionEngine::tabWindows(const std::map<Pid, std::vector<SessionMatch>>& matches) const {
    std::vector<SessionTabWindow> result;
    for (std::size_t g = 0; g < browsers_.size(); ++g) {
        const auto& guard = browsers_[g];
        const auto pinned = guard->pinnedPID();
        if (!pinned) continue;
        static const std::vector<SessionMatch> none;
        auto found = matches.find(*pinned);
        const auto& ms = found == matches.end() ? none : found->second;
        const auto locked = guard->tabWindows();
        const std::size_t offset = tabWindowOffset(g);
        std::vector<SessionWindow> sessionWindows;
        bool sessionWindowsRead = false;
        for (std::size_t i = 0; i < locked.size(); ++i) {
            SessionTabWindow window;
            window.id = tabWindowID(guard->browser().bundleID, offset + i);
            window.browser = guard->browser();
            window.pid = *pinned;
            window.pages = locked[i].pages;
            window.front = locked[i].front;
            if (i < ms.size()) {
                if (ms[i].kind == SessionMatch::Kind::bound) {
                    window.windowNumber = ms[i].number;
                } else if (ms[i].kind == SessionMatch::Kind::safari) {
                    if (!sessionWindowsRead) {
                        sessionWindows = guard->sessionWindows();
                        sessionWindowsRead = true;
                    }
                    if (i < sessionWindows.size()) window.windowNumber = sessionWindows[i].number;
                }
            }
            result.push_back(std::move(window));
        }
    }
    return result;
}

void SessionEngine::showTab(const std::string& windowID, std::int64_t page) {
    platform::dispatch::requireMainThread();
    if (!started_ || paused_ || ended_) return;
    if (page < 0) return;
    for (std::size_t g = 0; g < browsers_.size(); ++g) {
        const auto& guard = browsers_[g];
        const std::size_t count = guard->tabWindows().size();
        const std::size_t offset = tabWindowOffset(g);
        for (std::size_t i = 0; i < count; ++i) {
            if (tabWindowID(guard->browser().bundleID, offset + i) != windowID) continue;
            guard->setPendingShow(PendingShow{i, static_cast<std::size_t>(page)});
            guard->setLastRun(distantPast);
            if (record_.writable || config_.dryRun) guard->tick();
        }
    }
}

SessionStats SessionEngine::stats() const {
    SessionStats counts;
    counts.appsKeptAway = static_cast<std::int64_t>(hideNotes_.everHidden.size());
    for (Pid pid : hideNotes_.launchedDuringSession) {
        if (hideNotes_.everHidden.contains(pid)) ++counts.appsOpenedDuringSession;
    }
    for (const auto& guard : browsers_) {
        counts.pagesSentBack += guard->pagesSentBack();
        counts.reopens += guard->reopens();
    }
    // A dry run only pretends to reopen its targets: the breakers count to
    // pace the pretence, but no reopen happened.
    if (!config_.dryRun) {
        for (const auto& [bundleID, breaker] : front_.relaunchBreakers) counts.reopens += breaker.count;
    }
    return counts;
}

}  // namespace tarnhollow::engine
