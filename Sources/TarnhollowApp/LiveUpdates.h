// The update service over the updater stand-in: it is the updater's driver
// (so nothing of the updater shows by itself) and turns every step into
// news for the core's update centre (`UpdateEvents`) and into the answer
// the updater waits for.
//
// It carries the session rule into the updater: while the centre says no
// check may run, no background check starts and no found update goes on to
// download; and the updater relaunches only when the centre allows it.
// Created only when the bundle names an https feed ("SUFeedURL") and a
// public key ("SUPublicEDKey"); the feed's server is checked against the
// system's certificates, or against the PEM file "TNUpdateCertificates"
// names (relative to the bundle unless absolute). Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Updater/Updater.h"
#include "TarnhollowApp/Bundle.h"
#include "TarnhollowCore/Services/OptionalServices.h"

namespace tarnhollow::app {

class LiveUpdates final : public core::UpdateService,
                          public platform::updater::UpdaterDriver,
                          public std::enable_shared_from_this<LiveUpdates> {
public:
    static constexpr std::string_view errorDomain = "io.velmorra.tarnhollow.updates";
    enum RefusalCode : std::int64_t { checkRefused = 1, updateHeld = 2 };

    enum class Stage { idle, checking, downloading, ready };

    // Unset members get the app's own: the main run loop for `post` and
    // `after`, the desktop's time since the person's last input, the app's
    // URL opener (URLOpener.h), a folder under the per-user temporary folder
    // for the work.
    struct Options {
        // Where the updater's work happens and what it calls back with.
        std::function<void(std::function<void()>)> post;
        std::function<std::function<void()>(double, std::function<void()>)> after;
        std::function<void()> relaunch;
        std::function<double()> secondsSinceInput;
        // Whether the address could be handed to a browser.
        std::function<bool(const std::string&)> openAddress;
        std::function<double()> now;  // seconds on a monotonic clock
        std::filesystem::path workFolder;
        std::string website = "https://velmorra.io/";
        bool allowLoopbackHTTP = false;  // tests only
        // Hears why there is no update service (the app's log when unset).
        std::function<void(const std::string&)> note;
    };

    // None unless the feed is https and a key is given; a bundle that names
    // only one of the two, or settings the updater refuses, is noted.
    static std::shared_ptr<LiveUpdates> make(const Bundle& bundle, Options options);

    void start();
    // The app is quitting: a version that waits for it is put in place.
    void quitting();
    Stage stage() const { return stage_; }
    platform::updater::Updater* updater() const { return updater_.get(); }

    // UpdateService.
    std::shared_ptr<core::UpdateEvents> events() const override { return events_.lock(); }
    void setEvents(std::weak_ptr<core::UpdateEvents> events) override { events_ = std::move(events); }
    bool automatic() const override;
    void setAutomatic(bool on) override;
    std::string currentVersion() const override { return currentVersion_; }
    std::optional<platform::foundation::Date> lastCheck() const override;
    double secondsSinceInput() const override { return options_.secondsSinceInput(); }
    double awayBeforeInstall() const override { return awayBeforeInstall_; }
    bool check() override;
    bool installNow() override;
    void openDownloadPage() override;

    // UpdaterDriver.
    void showUserInitiatedCheck() override;
    void showUpdateFound(const platform::updater::AppcastItem& item, platform::updater::UpdateState state,
                         std::function<void(platform::updater::Choice)> reply) override;
    void showUpdateNotFound(const platform::updater::Error& error, std::function<void()> acknowledge) override;
    void showUpdaterError(const platform::updater::Error& error, std::function<void()> acknowledge) override;
    void showDownloadInitiated() override;
    void showDownloadExpectedLength(std::uint64_t length) override;
    void showDownloadReceived(std::uint64_t length) override;
    void showExtractionStarted() override;
    void showExtractionProgress(double progress) override;
    void showReadyToInstallAndRelaunch(std::function<void(platform::updater::Choice)> reply) override;
    void showInstalling(bool applicationTerminated, std::function<void()> retryTerminating) override;
    void dismissUpdateInstallation() override;
    std::optional<platform::updater::Error> mayPerformCheck(platform::updater::CheckKind kind) override;
    std::optional<platform::updater::Error> shouldProceed(const platform::updater::AppcastItem& item,
                                                          platform::updater::CheckKind kind) override;
    void didNotFindUpdate(const platform::updater::Error& error) override;
    void willDownloadUpdate(const platform::updater::AppcastItem& item) override;
    void didFindValidUpdate(const platform::updater::AppcastItem& item) override;
    void willInstallUpdateOnQuit(const platform::updater::AppcastItem& item,
                                 std::function<void()> immediateInstall) override;
    bool shouldPostponeRelaunch(const platform::updater::AppcastItem& item, std::function<void()> resume) override;
    void failedToDownload(const platform::updater::AppcastItem& item, const platform::updater::Error& error) override;
    void didAbort(const platform::updater::Error& error) override;
    void willRelaunch() override;

    // Whether the error (or one beneath it) is a session's hold on an update.
    static bool isSessionDeferral(const platform::updater::Error& error);

private:
    explicit LiveUpdates(Options options) : options_(std::move(options)) {}

    core::UpdateOffer offer(const platform::updater::AppcastItem& item);
    void report(std::optional<double> fraction, bool first = false);
    void send(const core::UpdateEvent& event);
    double now() const;

    Options options_;
    std::unique_ptr<platform::updater::Updater> updater_;
    std::weak_ptr<core::UpdateEvents> events_;
    double awayBeforeInstall_ = 120;
    std::string currentVersion_ = "?";
    Stage stage_ = Stage::idle;
    std::optional<core::UpdateOffer> offer_;
    std::optional<std::string> infoURL_;
    std::uint64_t expected_ = 0;
    std::uint64_t received_ = 0;
    double lastFraction_ = -1;
    double lastReport_ = -1e300;
    bool downloadingByItself_ = false;
    std::function<void()> retryQuit_;
    std::function<void(platform::updater::Choice)> heldReply_;
    std::function<void()> immediateInstall_;
};

}  // namespace tarnhollow::app
