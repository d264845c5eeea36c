// The update engine: checks the update feed on a schedule or when asked,
// downloads a newer version with progress, checks the archive's Ed25519
// signature against the bundle's public key before anything is unpacked,
// unpacks those same bytes beside the bundle, replaces the bundle folder
// atomically and relaunches.
//
// It shows nothing itself: every step is a call on its `UpdaterDriver` (the
// app's adapter), which answers found and ready updates through reply
// functions and may refuse a check or hold a relaunch. All driver calls and
// all calls on the updater happen on the main thread (the `post` function
// of the configuration brings results there); the network, the signature
// check and unpacking run on a worker thread. Only one update session runs
// at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Updater/Appcast.h"
#include "Platform/Updater/UpdaterError.h"

namespace tarnhollow::platform::updater {

enum class CheckKind { user = 0, background = 1 };
enum class Choice { install, dismiss };

// How far a found update already is.
struct UpdateState {
    enum class Stage { notDownloaded = 0, downloaded = 1, installing = 2 };
    Stage stage = Stage::notDownloaded;
    bool userInitiated = false;
};

class UpdaterDriver {
public:
    virtual ~UpdaterDriver() = default;

    // What the user sees (the adapter turns these into the core's news).
    virtual void showUserInitiatedCheck() = 0;
    virtual void showUpdateFound(const AppcastItem& item, UpdateState state, std::function<void(Choice)> reply) = 0;
    virtual void showUpdateNotFound(const Error& error, std::function<void()> acknowledge) = 0;
    virtual void showUpdaterError(const Error& error, std::function<void()> acknowledge) = 0;
    virtual void showDownloadInitiated() = 0;
    virtual void showDownloadExpectedLength(std::uint64_t length) = 0;
    virtual void showDownloadReceived(std::uint64_t length) = 0;
    virtual void showExtractionStarted() = 0;
    virtual void showExtractionProgress(double progress) = 0;
    virtual void showReadyToInstallAndRelaunch(std::function<void(Choice)> reply) = 0;
    virtual void showInstalling(bool applicationTerminated, std::function<void()> retryTerminating) = 0;
    virtual void dismissUpdateInstallation() = 0;

    // Decisions and notices.
    // An error refuses the check.
    virtual std::optional<Error> mayPerformCheck(CheckKind kind) = 0;
    // An error holds the found update back.
    virtual std::optional<Error> shouldProceed(const AppcastItem& item, CheckKind kind) = 0;
    virtual void didNotFindUpdate(const Error& error) = 0;
    virtual void willDownloadUpdate(const AppcastItem& item) = 0;
    virtual void didFindValidUpdate(const AppcastItem& item) = 0;
    // A version downloaded by itself waits for the app to quit; running
    // `immediateInstall` installs and relaunches at once instead.
    virtual void willInstallUpdateOnQuit(const AppcastItem& item, std::function<void()> immediateInstall) = 0;
    // True holds the relaunch until `resume` runs.
    virtual bool shouldPostponeRelaunch(const AppcastItem& item, std::function<void()> resume) = 0;
    virtual void failedToDownload(const AppcastItem& item, const Error& error) = 0;
    virtual void didAbort(const Error& error) = 0;
    virtual void willRelaunch() = 0;
};

struct UpdaterConfig {
    std::string feedURL;
    std::string publicKey;             // base64 of the 32-byte Ed25519 key
    std::filesystem::path bundle;      // the folder that an update replaces
    std::string currentVersion;        // the running build version
    // Where downloads wait, each in a fresh folder; made private, and refused
    // when other users could change it or a folder above it.
    std::filesystem::path workFolder;
    bool allowLoopbackHTTP = false;    // tests only: plain http to 127.0.0.1, ::1, localhost
    // The certificates (a PEM file) the feed's and the archive's servers
    // must chain to, in place of the system's; empty: the system's.
    std::filesystem::path certificates;
    double checkInterval = 86400;
    std::uint64_t feedLimit = 4 * 1024 * 1024;
    std::uint64_t archiveLimit = 1024ull * 1024 * 1024;
    // What one archive may unpack to.
    std::uint64_t unpackedLimit = 1024ull * 1024 * 1024;
    std::uint64_t entryLimit = 100000;
    // The longest a whole feed fetch and a whole archive download may take.
    double feedSeconds = 60;
    double archiveSeconds = 30 * 60;
    // Runs work on the main thread.
    std::function<void(std::function<void()>)> post;
    // Runs work on the main thread after a delay; answers a canceller.
    std::function<std::function<void()>(double, std::function<void()>)> after;
    // Starts the installed version and ends this process.
    std::function<void()> relaunch;
};

class Updater {
public:
    // Fails when the feed is not https (plain http only to a loopback host,
    // and only when allowed) or the public key is not a 32-byte key.
    static std::expected<std::unique_ptr<Updater>, Error> make(UpdaterConfig config,
                                                               std::weak_ptr<UpdaterDriver> driver);
    ~Updater();

    // Makes the work folder private and begins the schedule of background
    // checks; fails when the work folder cannot be made private.
    std::expected<void, Error> start();

    const std::string& feedURL() const;
    std::optional<std::chrono::system_clock::time_point> lastUpdateCheckDate() const;
    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool on);
    bool automaticallyDownloadsUpdates() const;
    void setAutomaticallyDownloadsUpdates(bool on);
    // A background check a moment from now, then the usual schedule.
    void resetUpdateCycleAfterShortDelay();

    // An update session (check, download or waiting reply) is under way.
    bool sessionInProgress() const;
    bool canCheckForUpdates() const;
    // A check the user asked for.
    void checkForUpdates();
    // A background check now (what the schedule runs).
    void checkInBackground();
    // The app is quitting: a downloaded version waiting for it is put in
    // place without a relaunch.
    void applicationWillTerminate();

    struct Impl;

private:
    explicit Updater(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
    std::shared_ptr<Impl> impl_;
};

}  // namespace tarnhollow::platform::updater
