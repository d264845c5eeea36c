// What the guard does with the reply of one Safari pass, and reopening the
// session window when it is gone.

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "Platform/Dispatch/RunLoop.h"
#include "TarnhollowEngine/Foundation/Log.h"
#include "TarnhollowEngine/Guard/BrowserGuard.h"

namespace tarnhollow::engine {

namespace {

// Takes the id only if the whole string is a decimal number that fits 32 bits. "12a" stops before
// its end and "4294967296" is out of range, so both give none, as does an empty id.
std::optional<WindowNumber> windowNumber(const std::string& id) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), value);
    if (id.empty() || error != std::errc() || end != id.data() + id.size()) return std::nullopt;
    return static_cast<WindowNumber>(value);
}

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const auto& item : items) text += (text.empty() ? "" : ", ") + item;
    return text;
}

// The session's Safari windows as a reply found them: the locked window
// (where the reply says it is, else where it last was), or none when it is
// gone (not known while windows are kept whole), then the windows kept
// whole.
std::vector<SessionWindow> safariSessionWindows(const SafariReply& reply, const std::vector<std::string>& whole,
                                                const std::vector<SessionWindow>& before,
                                                const std::string& browserName) {
    // Both statuses mean the locked window was not found; they differ only in whether a new one is
    // to be opened now.
    const bool gone = reply.status == "OPEN" || reply.status == "MISSING";
    std::set<WindowNumber> others;
    for (const auto& id : reply.others) {
        if (auto number = windowNumber(id)) others.insert(*number);
    }
    std::vector<SessionWindow> windows;
    // With windows kept whole the locked window can't be called gone, so it is listed as unknown
    // under an empty key. Without them it is gone, and the other windows go along with it.
    if (gone && !whole.empty()) {
        windows.push_back(SessionWindow{SessionWindow::State::unknown(), "", {}, {}});
    } else if (gone) {
        windows.push_back(SessionWindow{SessionWindow::State::gone(), "", {}, others});
    } else {
        SessionWindow window{SessionWindow::State::unknown(), reply.windowID, windowNumber(reply.windowID), others};
        if (reply.frame) {
            window.state = SessionWindow::State::at(*reply.frame);
        } else {
            // Only an earlier entry with the same key and a known place is used. An unknown or
            // gone entry is not carried over, so the state then stays unknown.
            const auto old = std::find_if(before.begin(), before.end(),
                                          [&](const SessionWindow& w) { return w.key == reply.windowID; });
            if (old != before.end() && old->state.kind == SessionWindow::State::Kind::at) {
                window.state = old->state;
                logOnce(browserName + " didn't say where a session window is; using where it last was");
            }
        }
        windows.push_back(std::move(window));
    }
    for (const auto& id : whole) {
        // The window the reply names is already in the list; without this it would appear twice.
        if (id == reply.windowID) continue;
        windows.push_back(SessionWindow{SessionWindow::State::unknown(), id, windowNumber(id), others});
    }
    return windows;
}

}  // namespace

// Takes one reply through to the end of the pass. Each way out must reach finishPass() once:
// directly here, in the two functions that act on the status, or, when a window is being opened,
// at the end of reopenSafari.
void BrowserGuard::handleSafari(ScriptResult result, Pid pid) {
    const auto parsed = safariReply(result);
    if (!parsed) {
        finishPass();
        return;
    }
    const SafariReply& reply = *parsed;
    // Comes before the pause check, so the window lists stay current while paused, though nothing
    // is counted or reopened.
    noteSafariWindows(reply);
    if (paused_) {
        finishPass();
        return;
    }
    noteMinimized(reply.minimized, "Safari window(s)");
    const EngineMoment at = now();
    // Landings come before resets and the status: they settle lastGood, which a followed redirect
    // may then replace and which the log line for a blocked page shows.
    noteSafariLandings(reply, at);
    // An index outside the page list, such as -1, leaves the last known front page in place.
    if (reply.front >= 0 && static_cast<std::size_t>(reply.front) < safariPages_.size()) safariFront_ = reply.front;
    noteSentBack(reply.sentBack);
    noteSafariResets(reply, at);
    if (safariPages_.empty()) {
        handleSafariWhole(reply, pid);
        return;
    }
    actOnSafariStatus(reply, result.output, pid);
}

// Gives a reply only when there is something to act on: a failed script, a dry run and an answer
// that can't be parsed all give none. Success is recorded before parsing, so an unreadable answer
// still counts as a script that ran.
std::optional<SafariReply> BrowserGuard::safariReply(const ScriptResult& result) {
    if (!result.ok) {
        logLine(health_.failure(result.error, browser_.name));
        return std::nullopt;
    }
    recordSuccess();
    if (dryRun_) {
        logOnce("[dry run] Safari windows and tabs:\n" + result.output);
        return std::nullopt;
    }
    auto parsed = SafariReply::parse(result.output);
    // The reply holds percent-encoded tab addresses: only its size is logged.
    if (!parsed) log("unexpected answer from Safari: " + unloggedReply(result.output));
    return parsed;
}

void BrowserGuard::noteSafariWindows(const SafariReply& reply) {
    for (const auto& id : reply.adopted) {
        // An id may be reported again on a later pass; it is added and logged only the first time.
        if (std::find(safariWhole_.begin(), safariWhole_.end(), id) != safariWhole_.end()) continue;
        safariWhole_.push_back(id);
        log("kept a Safari window opened from a window chosen whole (a pop-up)");
    }
    safariSeen_ = reply.allWindows;
    // Looked up after the adopted windows are added, so a pop-up adopted in this very pass counts
    // as a window of the session.
    safariWholeInFront_ = std::find(safariWhole_.begin(), safariWhole_.end(), reply.frontWindow) != safariWhole_.end();
    // Only a reply that found the session window carries its signatures;
    // after any other (a status this pass does not know included) the next
    // pass starts without any.
    const bool found = reply.status == "OK" || reply.status == "RESET" || reply.status == "BACK";
    if (found) {
        safariSignatures_ = reply.signatures;
    } else {
        safariSignatures_.clear();
    }
    // The old list goes in as the places last known and is then replaced, so this must come after
    // the adoptions above.
    sessionWindows_ = safariSessionWindows(reply, safariWhole_, sessionWindows_, browser_.name);
}

void BrowserGuard::noteSafariLandings(const SafariReply& reply, EngineMoment at) {
    // Stops at the shorter list, so a reply with fewer or more addresses than there are pages is
    // harmless to index.
    const std::size_t count = std::min(reply.pageURLs.size(), safariPages_.size());
    for (std::size_t k = 0; k < count; ++k) {
        auto& page = safariPages_[k];
        const std::string& url = reply.pageURLs[k];
        bool landed = false;
        if (page.landing.pending) {
            // A landing that is neither done nor elsewhere stays pending and is asked again on the
            // next pass.
            const auto outcome = page.landing.pending->outcome(url, page.prefix, at);
            if (outcome.kind == Landing::Outcome::Kind::done) {
                page.landing.pending.reset();
            } else if (outcome.kind == Landing::Outcome::Kind::elsewhere) {
                page.landing.pending.reset();
                page.landing.landed = outcome.prefix;
                page.lastGood = url;
                landed = true;
            }
        }
        // Checked after the landing is settled, so also() sees its new state. An address out of
        // scope leaves lastGood alone, since that is where the page is reopened.
        if (TabLockState::inScope(url, page.prefix, page.landing.also())) page.lastGood = url;
        if (landed) logLanded(fmt::format("page {}", k + 1), page.landing.landed);
    }
}

void BrowserGuard::noteSafariResets(const SafariReply& reply, EngineMoment at) {
    // A site that keeps redirecting a page by itself is followed.
    const double idle = hooks_.inputIdle();
    std::set<std::int64_t> followed;
    std::size_t nextSentBack = 0;
    // Pairs each reset page with the address it was sent back from. The front page of a RESET uses
    // reply.url, the others take sentBack in order: with front 1, resetPages 0, 1, 2 and sentBack
    // a, b, page 0 gets a, page 1 the url and page 2 b.
    for (const std::int64_t i : reply.resetPages) {
        std::string address;
        if (reply.status == "RESET" && i == reply.front) {
            address = reply.url;
        } else if (nextSentBack < reply.sentBack.size()) {
            address = reply.sentBack[nextSentBack++];
        }
        // Tested only after an address was taken, so an index out of range still uses up its entry
        // and the later pairs stay aligned.
        if (i < 0 || static_cast<std::size_t>(i) >= safariPages_.size()) continue;
        auto& page = safariPages_[static_cast<std::size_t>(i)];
        const std::string key = "safari-" + std::to_string(i);
        if (!siteRedirects_.sighting(key, address, page.prefix, at, idle)) continue;
        const std::string pageAddress = SiteRedirects::page(address);
        // The landing keeps the address as SiteRedirects::page() gives it, while lastGood keeps it
        // in full for reopening.
        page.landing.followed = pageAddress;
        page.lastGood = address;
        followed.insert(i);
        const std::string site =
            page.landing.name ? *page.landing.name : TabLockState::site(page.prefix).value_or(page.prefix);
        logFollowed(fmt::format("page {}", i + 1), site, pageAddress);
    }
    std::vector<std::string> resets;
    for (const std::int64_t i : reply.resetPages) {
        // A followed page is not reported as a reset as well.
        if (!followed.contains(i)) resets.push_back(std::to_string(i));
    }
    // Turns a key back into a page index to find a label: the page's name, else the site of its
    // prefix, else the prefix itself. A key that is no whole number or is past the last page gets
    // none.
    noteResets(resets, [this](const std::string& key) -> std::optional<std::string> {
        std::size_t index = 0;
        const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), index);
        if (error != std::errc() || end != key.data() + key.size() || index >= safariPages_.size()) return std::nullopt;
        const auto& page = safariPages_[index];
        if (page.landing.name) return page.landing.name;
        return TabLockState::site(page.prefix).value_or(page.prefix);
    });
}

// Needs at least one page, because the clamp below has no valid range for an empty list;
// handleSafari sends that case to handleSafariWhole instead.
void BrowserGuard::actOnSafariStatus(const SafariReply& reply, const std::string& output, Pid pid) {
    if (reply.status == "OK") {
        safariWindow_ = reply.windowID;
    } else if (reply.status == "RESET") {
        safariWindow_ = reply.windowID;
        pagesSentBack_ += 1;
        // Keeps the index inside the list: with three pages, a front of 5 gives page 2.
        const auto& front = safariPages_[static_cast<std::size_t>(
            std::clamp<std::int64_t>(safariFront_, 0, static_cast<std::int64_t>(safariPages_.size()) - 1))];
        log("blocked " + reply.url + " \u2192 back to " + front.lastGood);
        bounced_.push_back({0, reply.url});
    } else if (reply.status == "BACK") {
        safariWindow_ = reply.windowID;
        pagesSentBack_ += 1;
        log("switched back to the session tab");
        if (!reply.url.empty()) bounced_.push_back({0, reply.url});
    } else if (reply.status == "OPEN") {
        // Counted before the opening starts, so the attempt counts even if it fails. The pass
        // stays open on return, and reopenSafari finishes it.
        countOpenAttempt();
        reopenSafari(shared_from_this(), pid, false).detach();
        return;
    } else if (reply.status == "MISSING") {
        logOnce("session window is missing; waiting before opening a new one");
    } else {
        log("unexpected answer from Safari: " + unloggedReply(output));
    }
    finishPass();
}

// With no locked pages there is nothing to send back, so only a lack of windows matters; other
// statuses just finish the pass.
void BrowserGuard::handleSafariWhole(const SafariReply& reply, Pid pid) {
    if (reply.status == "OPEN") {
        countOpenAttempt();
        reopenSafari(shared_from_this(), pid, true).detach();
        return;
    }
    if (reply.status == "MISSING") {
        // Waits while the count is below the limit and trips once it is reached: with a limit of
        // 3, a count of 2 waits and 3 trips.
        if (newWindowBreaker_.count < newWindowBreaker_.maxCount) {
            logOnce("no Safari window of the session is open; waiting before opening one");
        } else {
            tripReopen();
        }
    }
    finishPass();
}

// Runs detached, so it owns the guard through self and takes its arguments by value; both must
// outlive the caller across the co_await.
BrowserGuard::Task<void> BrowserGuard::reopenSafari(std::shared_ptr<BrowserGuard> self, Pid pid, bool whole) {
    // The attempt that trips the new-window breaker still opens its window;
    // the trip stops the passes, and so any further one.
    if (self->paused_) {
        self->finishPass();
        co_return;
    }
    std::vector<std::string> addresses;
    if (!whole) {
        // Each page reopens at its last good address. A window kept whole has no pages, so its
        // list stays empty.
        for (const auto& page : self->safariPages_) addresses.push_back(page.lastGood);
    }
    // Captures copies rather than self, so the work on the queue doesn't read guard members while
    // it runs.
    auto queued1 = [open = self->hooks_.openSafariWindow, pid, addresses, activate = self->mayActivate_] {
        return open(pid, addresses, activate);
    };
    auto result = co_await self->onQueue<ScriptResult>(queued1);
    const auto opened = result.ok ? SafariReply::parseOpen(result.output) : std::nullopt;
    if (opened) {
        const auto& breaker = self->newWindowBreaker_;
        if (whole) {
            self->safariWhole_ = {opened->window};
            log(fmt::format("no Safari window of the session was left; opened a new one, whole ({}/{})", breaker.count,
                            breaker.maxCount));
        } else {
            const EngineMoment at = self->now();
            self->safariWindow_ = opened->window;
            for (auto& page : self->safariPages_) {
                // The pages load afresh in the new window, so a landing still pending is timed
                // from this opening, not from the earlier one.
                if (page.landing.pending) page.landing.pending->opened = at;
            }
            // The reply that asked for a new window cleared the signatures; these belong to the
            // window just opened.
            self->safariSignatures_ = opened->signatures;
            self->safariFront_ = 0;
            log(fmt::format("session window was gone; opened a new one ({}/{}) with {}", breaker.count,
                            breaker.maxCount, joined(addresses)));
        }
    } else {
        // Reached when the script failed and also when it ran but its output couldn't be parsed.
        // The window state stays as it was.
        self->logLine(self->health_.failure(result.ok ? "" : result.error, self->browser_.name));
    }
    self->finishPass();
}

}  // namespace tarnhollow::engine
