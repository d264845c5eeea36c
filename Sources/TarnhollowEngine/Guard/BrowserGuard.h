#pragma once
// BrowserGuard supervises one browser process for one focus session: it pins
// the process, locks the chosen tabs or windows (or opens the start pages in
// a window of its own), and on every due tick runs one pass: read the
// browser, plan against the lock state, act, and book the outcome on the main
// thread. It counts what it did, reports problems through its health, rests
// or stops itself when enforcement keeps repeating, and gives back what it
// minimized at a break or at the end.
//
// The rule a caller must know: every operation runs on the main thread; the
// browser input and output runs on the guard's own serial queue
// ("tarnhollow.browser"), which gets value copies and never touches the
// guard's fields. At most one pass is in flight; idle() waits for it.
//
// Safari is driven through its scripts (a long-lived script worker and a few
// one-shot runs), the Chromium family through the registered Chrome driver,
// Firefox through the registered Firefox reader and driver.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Desktop/Desktop.h"
#include "Platform/Dispatch/Queue.h"
#include "TarnhollowEngine/Browsers/BrowserDrivers.h"
#include "TarnhollowEngine/Browsers/BrowserGuardPort.h"
#include "TarnhollowEngine/Browsers/ChromePlan.h"
#include "TarnhollowEngine/Browsers/FirefoxDriver.h"
#include "TarnhollowEngine/Browsers/FirefoxPlan.h"
#include "TarnhollowEngine/Browsers/SafariReply.h"
#include "TarnhollowEngine/Browsers/Safety.h"
#include "TarnhollowEngine/Browsers/ScriptWorker.h"
#include "TarnhollowEngine/Browsers/TabLockState.h"
#include "TarnhollowEngine/Foundation/OSAScript.h"
#include "TarnhollowEngine/Session/Pacing.h"

namespace tarnhollow::engine {

// The guard's Chrome driver, kept from pass to pass while the process stays
// the same. Used only from work on the guard's queue.
class ChromeDriverBox {
public:
    ChromeDriving* driver(Pid pid, double timeout = 2.0);
    // The current driver when it drives `pid`, without making one.
    ChromeDriving* current(Pid pid) const { return current_ && pid_ == pid ? current_.get() : nullptr; }

private:
    std::unique_ptr<ChromeDriving> current_;
    Pid pid_ = 0;
};

// What the guard takes from its surroundings; every member has a default
// (the desktop's running copies, the guard's own script worker, runOSA, the
// user-activity readings). Tests replace them.
struct GuardHooks {
    std::shared_ptr<platform::desktop::Desktop> desktop;
    // Process ids of the running regular copies of the browser.
    std::function<std::vector<Pid>()> runningCopies;
    // One call of a Safari worker function (on the guard's queue).
    std::function<ScriptResult(const std::string& function, const std::vector<std::string>& arguments, double timeout)>
        safari;
    // One run of a one-shot script text (on the guard's queue).
    std::function<ScriptResult(const std::string& script, const std::vector<std::string>& arguments, double timeout)>
        runScript;
    // Opens a Safari session window on the addresses (on the guard's queue).
    std::function<ScriptResult(Pid pid, const std::vector<std::string>& addresses, bool activate)> openSafariWindow;
    // Whether a process id names an automation copy.
    std::function<bool(Pid pid)> isAutomation;
    // Seconds since any input, and since the last click, key or scroll.
    std::function<double()> idleSeconds;
    std::function<double()> inputIdle;
    // A Firefox driver for the start-page work (on the guard's queue); null
    // when none can be made.
    std::function<std::unique_ptr<FirefoxStarting>(Pid pid)> firefoxStart;
    // The pause between readings while a freshly started browser restores
    // its windows (on the guard's queue).
    std::function<void(double seconds)> pause;
    // The engine clock as work on the guard's queue reads it while it waits
    // (start pages settling); the main loop's clock by default.
    std::function<EngineMoment()> queueNow;
};

class BrowserGuard final : public BrowserGuardPort, public std::enable_shared_from_this<BrowserGuard> {
public:
    // A Chromium or Firefox pass that failed instead of giving a plan.
    struct PassFailure {
        std::string description;
        bool attemptedOpen = false;
        bool race = false;
        std::optional<ChromeSessionPlan> plan;
        bool denied = false;
    };
    using ChromePassResult = std::expected<ChromeSessionPlan, PassFailure>;
    using FirefoxPassResult = std::expected<FirefoxSessionPlan, PassFailure>;

    static std::shared_ptr<BrowserGuard> make(BrowserApp browser, bool dryRun, std::optional<Pid> fixedPID,
                                              GuardHooks hooks = {});
    BrowserGuard(BrowserApp browser, bool dryRun, std::optional<Pid> fixedPID, GuardHooks hooks);
    ~BrowserGuard() override;

    // ---- BrowserGuardPort ----
    const BrowserApp& browser() const override { return browser_; }
    std::optional<Pid> pinnedPID() const override { return pinnedPID_; }
    Task<std::optional<std::string>> prepare(std::vector<BrowserLock> locks) override;
    Task<std::optional<std::string>> prepareFront(std::vector<StartPage> pages) override;
    Task<void> abandon() override;
    void refreshPin(bool rescan) override;
    void tick() override;
    EngineMoment lastRun() const override { return lastRun_; }
    void setLastRun(EngineMoment moment) override { lastRun_ = moment; }
    const BrowserHealth& health() const override { return health_; }
    void launchUserCopy(bool activate) override;
    void setMayActivate(bool mayActivate) override { mayActivate_ = mayActivate; }
    void activatePinned() override;
    std::vector<SessionWindow> sessionWindows() const override { return sessionWindows_; }
    std::vector<GuardTabWindow> tabWindows() const override;
    std::vector<BouncedPage> takeBounced() override;
    void setPendingShow(std::optional<PendingShow> show) override { pendingShow_ = show; }
    std::int64_t pagesSentBack() const override { return pagesSentBack_; }
    std::int64_t reopens() const override { return reopens_; }
    bool paused() const override { return paused_; }
    void setPaused(bool paused) override { paused_ = paused; }
    bool inFlight() const override { return inFlight_; }
    Task<void> idle() override;
    Task<bool> restoreMinimized() override;
    Task<bool> stop() override;
    Task<bool> refreshBaseline(Pid pid) override;
    std::optional<RecoveryBrowser> recoveryInfo() const override;

    // ---- Read by tests ----
    const ChromeSession& chrome() const { return chrome_; }
    const FirefoxSession& firefox() const { return firefox_; }
    const std::vector<SafariPage>& safariPages() const { return safariPages_; }
    const std::string& safariWindow() const { return safariWindow_; }
    const std::vector<std::string>& safariWhole() const { return safariWhole_; }
    const std::set<std::string>& safariStartMinimized() const { return safariStartMinimized_; }
    const RateBreaker& newWindowBreaker() const { return newWindowBreaker_; }
    const RateBreaker& launchBreaker() const { return launchBreaker_; }
    bool prepared() const { return prepared_; }
    bool restorePending() const { return restorePending_; }

    // The message for a chosen tab or window that is gone.
    static std::string closed(const std::vector<BrowserLock>& locks);
    // Advice to append for a refused permission; empty when none fits.
    static std::string hint(const std::string& error, bool accessibilityRefused = false);

    // One Chromium pass on the queue: read, plan, apply. Touches no guard field.
    static ChromePassResult chromePass(ChromeDriverBox& box, Pid pid, ChromeSession state, bool allowNew, bool dryRun,
                                       std::optional<std::pair<std::string, std::string>> show, bool titles,
                                       EngineMoment now);
    // One Firefox pass on the queue, through the registered Firefox drivers.
    static FirefoxPassResult firefoxPass(Pid pid, FirefoxSession state, bool allowNew, bool dryRun,
                                         std::optional<std::pair<std::string, std::string>> show, EngineMoment now);
    // Keeps only what the driver really did of a plan's send-backs.
    static void keepResetsDone(ChromeSessionPlan& plan, const std::set<std::string>& done);

private:
    struct CopyList {
        std::vector<Pid> user;
        std::vector<Pid> automation;
    };
    struct Seen;

    EngineMoment now() const;
    CopyList copies() const;
    void pin(Pid pid);
    bool pinnedStillOurs() const;
    void forgetIDs();
    void finishPass();
    void trip(const std::string& reason, EngineProblem problem);
    void logLine(const std::optional<std::string>& line) const;
    template <class T, class Work>
    auto onQueue(const Work& work);
    bool allowNew(EngineMoment at) const;
    std::optional<std::pair<std::string, std::string>> takeShow();

    // Passes and their handlers.
    void startChromePass();
    void startSafariPass();
    void startFirefoxPass();
    void handleFirefox(FirefoxPassResult result);
    void handleChrome(ChromePassResult result);
    void handleSafari(ScriptResult result, Pid pid);
    // The reply of a pass that ran, when it is one to act on (a failure, a
    // dry run's and one not understood are logged).
    std::optional<SafariReply> safariReply(const ScriptResult& result);
    // The windows a reply found: pop-ups kept whole, those seen, the session's.
    void noteSafariWindows(const SafariReply& reply);
    void noteSafariLandings(const SafariReply& reply, EngineMoment at);
    // The pages sent back: sites that keep redirecting them followed, the
    // others counted as resets.
    void noteSafariResets(const SafariReply& reply, EngineMoment at);
    // What the reply's status asks of a pass holding pages.
    void actOnSafariStatus(const SafariReply& reply, const std::string& output, Pid pid);
    void handleSafariWhole(const SafariReply& reply, Pid pid);
    static Task<void> reopenSafari(std::shared_ptr<BrowserGuard> self, Pid pid, bool whole);
    std::string safariPageRecords(EngineMoment at) const;

    // Bookkeeping after a pass.
    void countOpenAttempt();
    void tripReopen();
    void recordSuccess();
    void noteVerdict(const LockVerdict& verdict, const std::string& lastGood);
    void noteSentBack(const std::vector<std::string>& addresses);
    void noteLanded(const std::vector<LockedTab>& tabs);
    void logLanded(const std::string& name, const std::optional<std::string>& landed);
    void logFollowed(const std::string& name, const std::string& site, const std::string& to);
    struct LockWindow {
        LockVerdict verdict;
        std::string window;
        std::optional<Rect> frame;
    };
    void noteSessionWindows(const std::vector<LockWindow>& locks,
                            const std::vector<std::pair<std::string, std::optional<Rect>>>& whole);
    // Takes in a Chrome or Firefox pass's plan: a replacement window opened
    // for a lock becomes that lock's window and tab, and the session's lock
    // and whole windows are noted. Answers the index of the reopened lock.
    template <class SessionPlan>
    std::optional<std::size_t> takeInWindows(SessionPlan& plan, const std::vector<WholeWindow>& whole) {
        std::optional<std::size_t> reopened;
        if (plan.opened && plan.opening && plan.opening->kind == PlanOpening::Kind::lock) {
            reopened = plan.opening->index;
            if (*reopened < plan.locks.size()) {
                plan.locks[*reopened].window = plan.opened->window;
                plan.locks[*reopened].tab = plan.opened->tab;
            }
        }
        std::vector<LockWindow> lockWindows;
        for (const auto& lock : plan.locks) lockWindows.push_back({lock.verdict, lock.window, lock.frame});
        std::vector<std::pair<std::string, std::optional<Rect>>> wholeWindows;
        for (const auto& window : whole) {
            if (auto seen = plan.whole.find(window.id); seen != plan.whole.end()) {
                wholeWindows.emplace_back(window.id, seen->second.frame);
            }
        }
        noteSessionWindows(lockWindows, wholeWindows);
        return reopened;
    }
    std::vector<WholeWindow> keptWhole(const std::vector<WholeWindow>& whole, const std::vector<std::string>& gone,
                                       const std::optional<std::string>& opened, bool remaining);
    void remember(const ChromeSessionPlan& plan);
    void noteMinimized(const std::vector<std::string>& ids, const std::string& label);
    std::set<std::string> followRedirects(const std::map<std::string, std::string>& resetFrom, TabLockState& lock);
    void noteResets(const std::vector<std::string>& keys,
                    const std::function<std::optional<std::string>(const std::string&)>& name);
    void noteResets(const std::vector<std::string>& tabIDs, const std::vector<TabLockState>& locks);

    // Preparation.
    Task<std::optional<std::string>> prepareChrome(std::vector<BrowserLock> locks);
    Task<std::optional<std::string>> prepareSafariLocks(std::vector<BrowserLock> locks);
    Task<std::optional<std::string>> prepareFirefox(std::vector<BrowserLock> locks);
    Task<std::optional<std::string>> prepareSafari(Pid pid, std::vector<SafariPage> pages,
                                                   std::optional<SafariReply::Baseline> before);
    void rebaseSafari(const SafariReply::Baseline& baseline, bool first);
    Task<std::optional<std::string>> frontChrome(std::vector<StartPage> pages, bool wait);
    Task<std::optional<std::string>> frontSafari(std::vector<StartPage> pages, bool wait);
    Task<std::optional<std::string>> frontFirefox(std::vector<StartPage> pages, bool wait);
    Task<void> closeStartWindow(std::string window);
    std::string cantControl(const std::string& error, bool accessibilityRefused = false) const;

    const BrowserApp browser_;
    const bool dryRun_;
    const std::optional<Pid> fixedPID_;
    GuardHooks hooks_;

    std::optional<Pid> pinnedPID_;
    std::optional<std::uint64_t> pinnedStart_;
    std::vector<SessionWindow> sessionWindows_{SessionWindow{SessionWindow::State::unknown(), "", {}, {}}};
    BrowserHealth health_;
    std::int64_t racesInARow_ = 0;
    std::int64_t pagesSentBack_ = 0;
    std::int64_t reopens_ = 0;
    RateBreaker newWindowBreaker_{5.0, 5};
    RateBreaker launchBreaker_{10.0, 3};
    ResetLoop resetLoop_;
    SiteRedirects siteRedirects_;
    ChromeSession chrome_;
    std::set<std::string> chromeEverMinimized_;
    FirefoxSession firefox_;
    std::string safariWindow_;
    std::vector<std::string> safariWhole_;
    std::vector<std::string> safariSeen_;
    bool safariWholeInFront_ = false;
    std::vector<SafariPage> safariPages_;
    std::vector<std::string> safariSignatures_;
    std::int64_t safariFront_ = 0;
    std::set<std::string> safariBaselineIDs_;
    std::set<std::string> safariStartMinimized_;
    MinimizeLog minimizeLog_;
    bool restorePending_ = false;
    bool prepared_ = false;
    bool relaunched_ = false;
    std::optional<std::pair<std::string, std::string>> frontBefore_;
    std::optional<std::string> openedWindow_;
    bool inFlight_ = false;
    std::vector<std::function<void()>> idleWaiters_;
    bool paused_ = false;
    bool baselineStale_ = false;
    EngineMoment lastRun_ = distantPast;
    std::shared_ptr<platform::dispatch::SerialQueue> queue_;
    std::shared_ptr<ChromeDriverBox> drivers_;
    std::shared_ptr<ScriptWorker> safariScripts_;
    bool mayActivate_ = true;
    std::map<std::string, std::string> liveTitles_;
    EngineMoment lastTitleRead_ = distantPast;
    std::optional<PendingShow> pendingShow_;
    std::vector<BouncedPage> bounced_;
};

// The awaiter holds only a pointer and a reference: g++ 12 mishandles
// temporaries with non-trivial destructors inside co_await expressions, so
// callers keep the work in a named local.
template <class T, class Work>
auto BrowserGuard::onQueue(const Work& work) {
    auto* queue = queue_.get();
    return platform::dispatch::withContinuation<T>([queue, &work](platform::dispatch::Continuation<T> done) {
        queue->async([work, done] { done.resume(work()); });
    });
}

// The factory the session engine uses for real browsers.
BrowserGuardFactory liveBrowserGuards(std::shared_ptr<platform::desktop::Desktop> desktop);

}  // namespace tarnhollow::engine
