/*
 * Stands between the updater, which calls the show, will and did methods, and the core's receiver,
 * which gets events and answers questions. The stage and the stored callbacks record where an
 * update stands: a held reply, a retry of the quit, or an immediate install, which installNow
 * later uses. Offers are remembered as they arrive, so progress and ready events can name the
 * version without being given the item. While a session runs, updates are refused with an error of
 * this class's own domain, which is recognised when it comes back and not shown as a failure.
 */
#include "TarnhollowApp/LiveUpdates.h"

#include <algorithm>
#include <chrono>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/System/Folders.h"
#include "TarnhollowApp/URLOpener.h"
#include "TarnhollowCore/Domain/UpdateRecords.h"
#include "TarnhollowEngine/Foundation/Log.h"
#include "TarnhollowEngine/Session/UserActivity.h"

namespace tarnhollow::app {

namespace updater = platform::updater;
using core::UpdateEvent;

namespace {

// The domain and code matter more than the text: isSessionDeferral recognises an updateHeld
// refusal by them when the updater hands it back.
updater::Error refusal(LiveUpdates::RefusalCode code) {
    return updater::Error{std::string(LiveUpdates::errorDomain), code,
                          code == LiveUpdates::checkRefused ? "A session is running: no update checks until it ends."
                                                            : "A session is running: the update waits until it ends.",
                          nullptr};
}

// The time is broken down in UTC, which is why the offset can be fixed text. The Unix epoch reads
// "1970-01-01 00:00:00 +0000", 25 characters, which fits the buffer.
std::string timeText(std::chrono::system_clock::time_point time) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &parts);
    return text;
}

}  // namespace

// A null result means that the app has no updates. The settings are tested first, then empty
// options are filled, and then the object is made before its updater, because the updater is given
// the object to call.
std::shared_ptr<LiveUpdates> LiveUpdates::make(const Bundle& bundle, Options options) {
    if (!options.note) options.note = [](const std::string& line) { engine::log(line); };
    auto feed = bundle.string("SUFeedURL");
    auto key = bundle.string("SUPublicEDKey");
    // A build without update settings has no updates; one with half of them,
    // or ones the updater refuses, was built wrong, and the log says how.
    if (!feed && (!key || key->empty())) return nullptr;
    if (!feed || feed->empty()) {
        options.note("updates: off: the bundle names a signing key (SUPublicEDKey) but no feed (SUFeedURL)");
        return nullptr;
    }
    if (!key || key->empty()) {
        options.note("updates: off: the bundle names a feed (SUFeedURL) but no signing key (SUPublicEDKey)");
        return nullptr;
    }
    const bool https = feed->starts_with("https://");
    if (!https && !options.allowLoopbackHTTP) {
        options.note("updates: off: the feed (SUFeedURL) is not an https address");
        return nullptr;
    }

    if (!options.post) {
        options.post = [](std::function<void()> work) { platform::dispatch::RunLoop::main().post(std::move(work)); };
    }
    if (!options.after) {
        // The returned function cancels the timer, which is how a caller takes back work that is
        // not yet due.
        options.after = [](double seconds, std::function<void()> work) -> std::function<void()> {
            auto timer = platform::dispatch::RunLoop::main().after(seconds, std::move(work));
            return [timer]() mutable { timer.cancel(); };
        };
    }
    if (!options.secondsSinceInput) options.secondsSinceInput = [] { return engine::UserActivity::idleSeconds(); };
    if (!options.openAddress) options.openAddress = openInBrowser;
    if (options.workFolder.empty()) options.workFolder = platform::system::temporaryRoot() / "updates";
    auto updates = std::shared_ptr<LiveUpdates>(new LiveUpdates(std::move(options)));
    updates->awayBeforeInstall_ = bundle.number("TNUpdateAwaySeconds").value_or(120);
    // Also stands in for the build version further down: without CFBundleVersion the updater
    // compares with this text, which is "?" when both are missing.
    updates->currentVersion_ = bundle.string("CFBundleShortVersionString").value_or("?");

    updater::UpdaterConfig config;
    config.feedURL = *feed;
    config.publicKey = *key;
    config.bundle = bundle.path();
    config.currentVersion = bundle.string("CFBundleVersion").value_or(updates->currentVersion_);
    // The options were moved into the object above, so from here on they are read through it.
    config.workFolder = updates->options_.workFolder;
    config.allowLoopbackHTTP = updates->options_.allowLoopbackHTTP;
    // A build may name the certificates its feed's server chains to (its own
    // authority, or a test's); without them, the system's.
    if (auto certificates = bundle.string("TNUpdateCertificates"); certificates && !certificates->empty()) {
        const std::filesystem::path file(*certificates);
        config.certificates = file.is_absolute() ? file : bundle.path() / file;
    }
    config.post = updates->options_.post;
    config.after = updates->options_.after;
    config.relaunch = updates->options_.relaunch;
    auto made = updater::Updater::make(std::move(config), updates);
    if (!made) {
        updates->options_.note("updates: off: the updater refused its settings: " + made.error().description);
        return nullptr;
    }
    // Reached only when the updater accepted its settings, so an object returned by make has an
    // updater. Apart from automatic(), the methods rely on that and do not test for it.
    updates->updater_ = std::move(*made);
    return updates;
}

// The steady clock does not jump when the system time is changed, so the gaps measured in report
// stay right. The value has meaning only as a difference.
double LiveUpdates::now() const {
    if (options_.now) return options_.now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void LiveUpdates::start() {
    if (auto started = updater_->start(); !started) {
        engine::log("updates: the updater didn't start: " + started.error().description);
        return;
    }
    auto last = updater_->lastUpdateCheckDate();
    engine::log("updates: on (feed " + updater_->feedURL() + ", automatic " +
                (updater_->automaticallyDownloadsUpdates() ? "true" : "false") + ", last checked " +
                (last ? timeText(*last) : std::string("never")) + ")");
}

bool LiveUpdates::automatic() const { return updater_ && updater_->automaticallyDownloadsUpdates(); }

// The switch governs downloading alone: checks are turned on in both cases. The cycle is reset
// last, after both settings are in place.
void LiveUpdates::setAutomatic(bool on) {
    updater_->setAutomaticallyChecksForUpdates(true);
    updater_->setAutomaticallyDownloadsUpdates(on);
    updater_->resetUpdateCycleAfterShortDelay();
}

std::optional<platform::foundation::Date> LiveUpdates::lastCheck() const {
    auto last = updater_->lastUpdateCheckDate();
    if (!last) return std::nullopt;
    return platform::foundation::Date::fromUnix(std::chrono::duration<double>(last->time_since_epoch()).count());
}

// False means that no check was started, either because an update session is open or because the
// updater cannot check at the moment.
bool LiveUpdates::check() {
    if (!updater_->sessionInProgress() && updater_->canCheckForUpdates()) {
        engine::log("updates: checking (asked)");
        updater_->checkForUpdates();
        return true;
    }
    engine::log("updates: not checking: an update is already on its way");
    return false;
}

// Chooses the one step that moves a waiting update on. A retry of the quit comes first, since that
// install has already been agreed to; next a prompt that still waits for its answer; last an
// update downloaded in the background. The action is held in a local, so it stays alive if running
// it clears the members.
bool LiveUpdates::installNow() {
    std::function<void()> action;
    if (retryQuit_) {
        action = retryQuit_;
    } else if (heldReply_) {
        // Taken out and cleared before it is called, so a second request cannot answer the same
        // prompt again. The explicit null is needed because a moved-from function is left in an
        // unspecified state.
        auto reply = std::move(heldReply_);
        heldReply_ = nullptr;
        action = [reply] { reply(updater::Choice::install); };
    } else if (immediateInstall_) {
        action = immediateInstall_;
    } else {
        engine::log("updates: nothing downloaded to install");
        return false;
    }
    engine::log("updates: installing and relaunching");
    // The action may end the process, so the log is written out before it runs.
    engine::flushLog();
    action();
    return true;
}

void LiveUpdates::quitting() { updater_->applicationWillTerminate(); }

void LiveUpdates::openDownloadPage() {
    // The feed names the page; only a web page is opened from it.
    std::string address = options_.website;
    if (infoURL_ && (infoURL_->starts_with("https://") || infoURL_->starts_with("http://"))) address = *infoURL_;
    if (!options_.openAddress(address)) engine::log("updates: could not open " + address + " in a browser");
}

// Makes the item the current offer, which report and showReadyToInstallAndRelaunch send later. An
// item without a page leaves the page remembered so far.
core::UpdateOffer LiveUpdates::offer(const updater::AppcastItem& item) {
    if (item.infoURL) infoURL_ = item.infoURL;
    offer_ = core::UpdateOffer::reading(item.displayVersion, item.description.value_or(""), item.critical);
    return *offer_;
}

// Without a receiver the event is dropped and is not kept for later.
void LiveUpdates::send(const UpdateEvent& event) {
    if (auto receiver = events()) receiver->update(event);
}

void LiveUpdates::report(std::optional<double> fraction, bool first) {
    if (!offer_) return;
    const double at = now();
    if (fraction) {
        const bool due = *fraction - lastFraction_ >= 0.01 || first || *fraction >= 1.0 || at - lastReport_ >= 5.0;
        if (!due) return;
        lastFraction_ = *fraction;
    } else if (!first && at - lastReport_ < 5.0) {
        return;
    }
    lastReport_ = at;
    send(UpdateEvent::Downloading{*offer_, fraction});
}

void LiveUpdates::showUserInitiatedCheck() {
    stage_ = Stage::checking;
    send(UpdateEvent::Checking{});
}

// Each path either answers the reply once or, for an update already installing, keeps it for
// installNow. The receiver decides about the rest: later dismisses the update, any other answer
// installs it.
void LiveUpdates::showUpdateFound(const updater::AppcastItem& item, updater::UpdateState state,
                                  std::function<void(updater::Choice)> reply) {
    const core::UpdateOffer found = offer(item);
    if (item.informationOnly) {
        engine::log("updates: " + found.version + " is information only");
        stage_ = Stage::idle;
        // A background check that finds an item for information only tells the receiver nothing.
        if (auto receiver = events(); receiver && state.userInitiated) receiver->update(UpdateEvent::OnWebsite{found});
        reply(updater::Choice::dismiss);
        return;
    }
    // The background download is over at this point, so a later abort is no longer reported on its
    // account.
    if (state.stage == updater::UpdateState::Stage::downloaded) downloadingByItself_ = false;
    if (state.stage == updater::UpdateState::Stage::installing) {
        heldReply_ = std::move(reply);
        stage_ = Stage::ready;
        send(UpdateEvent::Ready{found});
        return;
    }
    auto receiver = events();
    if (!receiver) {
        stage_ = Stage::idle;
        reply(updater::Choice::dismiss);
        return;
    }
    if (receiver->updateFound(found, state.userInitiated) == core::UpdateAnswer::later) {
        stage_ = Stage::idle;
        reply(updater::Choice::dismiss);
        return;
    }
    // Set before the reply, which may start the download at once: willDownloadUpdate sees this
    // stage and does not announce the download as one the app began by itself.
    stage_ = Stage::downloading;
    lastFraction_ = -1;
    reply(updater::Choice::install);
}

void LiveUpdates::showUpdateNotFound(const updater::Error&, std::function<void()> acknowledge) {
    stage_ = Stage::idle;
    engine::log("updates: up to date");
    send(UpdateEvent::UpToDate{});
    if (acknowledge) acknowledge();
}

void LiveUpdates::showUpdaterError(const updater::Error& error, std::function<void()> acknowledge) {
    // The receiver already heard about the held update in shouldProceed, so the session's own
    // refusal is acknowledged without a failure event.
    if (isSessionDeferral(error)) {
        stage_ = Stage::idle;
        if (acknowledge) acknowledge();
        return;
    }
    const core::UpdateFailure failure = core::updateFailure(error);
    engine::log("updates: " + std::string(stage_ == Stage::checking ? "checking" : "updating") +
                " failed: " + error.description + " (" + std::to_string(error.code) + ", " +
                std::string(core::rawValue(failure)) + ")");
    // The old stage chooses the event below, but the stage and callbacks are reset before anything
    // is sent, so a receiver that calls back finds an idle state with no stale reply to use.
    const Stage old = stage_;
    stage_ = Stage::idle;
    heldReply_ = nullptr;
    retryQuit_ = nullptr;
    if (old == Stage::downloading || old == Stage::ready) {
        send(UpdateEvent::Failed{failure});
    } else {
        send(UpdateEvent::CheckFailed{failure});
    }
    if (acknowledge) acknowledge();
}

void LiveUpdates::showDownloadInitiated() {
    stage_ = Stage::downloading;
    expected_ = 0;
    received_ = 0;
    // Below every real fraction, so the next known one is at least 0.01 ahead and is reported: 0 -
    // (-1) = 1.
    lastFraction_ = -1;
    report(std::nullopt, true);
}

void LiveUpdates::showDownloadExpectedLength(std::uint64_t length) {
    expected_ = length;
    received_ = 0;
    report(0.0);
}

// The length is that of the newest piece, and the sum is kept here. Downloading fills the first
// 0.85 of the bar: 50 of 200 bytes give 0.25 * 0.85 = 0.2125. More bytes than announced stop at
// 0.85, and an expected length of 0 counts as unknown.
void LiveUpdates::showDownloadReceived(std::uint64_t length) {
    received_ += length;
    if (expected_ > 0) {
        report(std::min(static_cast<double>(received_) / static_cast<double>(expected_), 1.0) * 0.85);
    } else {
        report(std::nullopt);
    }
}

void LiveUpdates::showExtractionStarted() {
    stage_ = Stage::downloading;
    report(0.85);
}

void LiveUpdates::showExtractionProgress(double progress) {
    // Extraction fills the last 0.15: a progress of 0.5 gives 0.925. A negative value, or one that
    // is not a number, fails the comparison and stays at 0.85.
    report(progress >= 0 ? 0.85 + 0.15 * std::min(progress, 1.0) : 0.85);
}

// The reply is kept even when no offer is known, so installNow can still answer it; only the event
// needs the offer's version.
void LiveUpdates::showReadyToInstallAndRelaunch(std::function<void(updater::Choice)> reply) {
    heldReply_ = std::move(reply);
    stage_ = Stage::ready;
    if (offer_) {
        engine::log("updates: " + offer_->version + " is ready");
        send(UpdateEvent::Ready{*offer_});
    }
}

void LiveUpdates::showInstalling(bool applicationTerminated, std::function<void()> retryTerminating) {
    // Kept only while the app still runs. From then on installNow tries the quit again instead of
    // answering a prompt.
    if (!applicationTerminated) retryQuit_ = std::move(retryTerminating);
}

void LiveUpdates::dismissUpdateInstallation() {
    const Stage old = stage_;
    stage_ = Stage::idle;
    heldReply_ = nullptr;
    retryQuit_ = nullptr;
    // An update that can still be installed through immediateInstall_ has not been cancelled, so
    // the receiver is not told that it was.
    if ((old == Stage::downloading || old == Stage::ready) && !immediateInstall_) send(UpdateEvent::Cancelled{});
}

// Only background checks are refused here. One the person asked for goes ahead, and what it finds
// is held in shouldProceed while a session runs.
std::optional<updater::Error> LiveUpdates::mayPerformCheck(updater::CheckKind kind) {
    if (kind != updater::CheckKind::background) return std::nullopt;
    auto receiver = events();
    if (receiver && !receiver->mayCheckForUpdates()) return refusal(checkRefused);
    return std::nullopt;
}

// Holds back an update found during a session, but tells the receiver about it first. The answer
// of updateFound is ignored, because the refusal follows in any case. An item for information only
// is passed on just when the person asked.
std::optional<updater::Error> LiveUpdates::shouldProceed(const updater::AppcastItem& item, updater::CheckKind kind) {
    auto receiver = events();
    if (!receiver || receiver->mayCheckForUpdates()) return std::nullopt;
    engine::log("updates: " + item.displayVersion + " is out; not now (a session is running)");
    const bool asked = kind == updater::CheckKind::user;
    const core::UpdateOffer found = offer(item);
    if (!item.informationOnly) {
        (void)receiver->updateFound(found, asked);
    } else if (asked) {
        receiver->update(UpdateEvent::OnWebsite{found});
    }
    return refusal(updateHeld);
}

void LiveUpdates::didNotFindUpdate(const updater::Error&) {
    engine::log("updates: nothing newer");
    send(UpdateEvent::NothingNewer{});
}

void LiveUpdates::willDownloadUpdate(const updater::AppcastItem& item) {
    // A download agreed to in showUpdateFound is already known to the receiver, and one announced
    // here is not announced twice.
    if (stage_ == Stage::downloading || downloadingByItself_) return;
    downloadingByItself_ = true;
    send(UpdateEvent::DownloadingByItself{offer(item)});
}

void LiveUpdates::didFindValidUpdate(const updater::AppcastItem& item) {
    engine::log("updates: " + item.displayVersion + " (" + item.version + ") is out" +
                (item.critical ? " (critical)" : ""));
}

// The function is kept so that installNow can install without waiting for a quit. It stays until
// didAbort clears it.
void LiveUpdates::willInstallUpdateOnQuit(const updater::AppcastItem& item, std::function<void()> immediateInstall) {
    immediateInstall_ = std::move(immediateInstall);
    downloadingByItself_ = false;
    send(UpdateEvent::Ready{offer(item)});
}

bool LiveUpdates::shouldPostponeRelaunch(const updater::AppcastItem& item, std::function<void()> resume) {
    auto receiver = events();
    if (!receiver) return false;
    // The two answers are opposites: a receiver that allows the relaunch means no postponement.
    // One that refuses has been given resume, to call when the relaunch may go on.
    return !receiver->updateMayRelaunch(item.displayVersion, std::move(resume));
}

void LiveUpdates::failedToDownload(const updater::AppcastItem& item, const updater::Error& error) {
    engine::log("updates: downloading " + item.displayVersion + " failed: " + error.description);
}

// Finding nothing new and the session's own refusal are ordinary ends and leave no trace here. For
// other errors the receiver hears of a failure only if a background download was running or an
// install was waiting.
void LiveUpdates::didAbort(const updater::Error& error) {
    if ((error.domain == updater::Error::updaterDomain && error.code == updater::Error::noUpdate) ||
        isSessionDeferral(error)) {
        return;
    }
    engine::log("updates: stopped: " + error.description + " (" + std::to_string(error.code) + ")");
    if (!immediateInstall_ && !downloadingByItself_) return;
    // Cleared before the event goes out, so that installNow cannot start an install that has been
    // given up.
    immediateInstall_ = nullptr;
    downloadingByItself_ = false;
    send(UpdateEvent::Failed{core::updateFailure(error)});
}

void LiveUpdates::willRelaunch() {
    engine::log("updates: relaunching on the new version");
    // The process is about to be replaced, so lines still in memory are written out now.
    engine::flushLog();
}

// Follows the chain of underlying errors, because the refusal may come back wrapped in another
// error. An outer error around an updateHeld refusal counts as a deferral; a checkRefused one does
// not.
bool LiveUpdates::isSessionDeferral(const updater::Error& error) {
    for (const updater::Error* link = &error; link; link = link->underlying.get()) {
        if (link->domain == errorDomain && link->code == updateHeld) return true;
    }
    return false;
}

}  // namespace tarnhollow::app
