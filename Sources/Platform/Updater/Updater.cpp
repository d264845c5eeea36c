#include "Platform/Updater/Updater.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Updater/Install.h"
#include "Platform/Updater/Signature.h"
#include "Platform/Updater/Transfer.h"

namespace tarnhollow::platform::updater {

namespace fs = std::filesystem;

namespace {

// Why the unpacked bundle may not go in: its own version is not the one the
// feed named, or not newer than the running one.
std::optional<Error> checkUnpackedVersion(const fs::path& fresh, const std::string& named, const std::string& running) {
    const auto version = bundleVersion(fresh);
    if (!version) return Error::updater(Error::validationFailed, "The update does not say which version it is.");
    if (*version != named) {
        return Error::updater(Error::validationFailed,
                              "The update holds version " + *version + ", not the " + named + " the feed names.");
    }
    if (compareVersions(*version, running) <= 0) {
        return Error::updater(Error::validationFailed,
                              "The update's version " + *version + " is not newer than " + running + ".");
    }
    return std::nullopt;
}

// ".<bundle>.update-<n>" beside the bundle, for the next `serial` whose name
// nothing has: one left by an earlier process (whose count started at 1 as
// this one's did) is passed over, never reused.
fs::path freeUnpackFolder(const fs::path& bundle, std::uint64_t& serial) {
    fs::path folder;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        ++serial;
        folder = bundle.parent_path() / ("." + bundle.filename().string() + ".update-" + std::to_string(serial));
        std::error_code error;
        if (!fs::exists(fs::symlink_status(folder, error))) break;
    }
    return folder;
}

}  // namespace

struct Updater::Impl : std::enable_shared_from_this<Updater::Impl> {
    UpdaterConfig config;
    std::weak_ptr<UpdaterDriver> driver;
    bool automaticChecks = true;
    bool automaticDownloads = false;
    bool busy = false;
    bool started = false;
    std::optional<std::chrono::system_clock::time_point> lastCheck;
    std::function<void()> cancelSchedule;
    std::vector<std::jthread> workers;
    // Set when the updater goes away: transfers under way end at once.
    std::shared_ptr<std::atomic<bool>> stopping = std::make_shared<std::atomic<bool>>(false);
    std::uint64_t serial = 0;  // names the folders unpacked into

    // A verified and unpacked version waiting to be put in place.
    struct Pending {
        AppcastItem item;
        fs::path unpackedInto;  // removed once the bundle is in place
        fs::path fresh;
    };
    std::optional<Pending> pending;

    std::shared_ptr<UpdaterDriver> client() const { return driver.lock(); }

    // Runs `work` on a worker thread; `done` gets its result on the main thread.
    template <class Work, class Done>
    void background(Work work, Done done) {
        std::weak_ptr<Impl> weak = weak_from_this();
        auto post = config.post;
        workers.emplace_back([weak, post, work = std::move(work), done = std::move(done)]() mutable {
            auto result = work();
            post([weak, done = std::move(done), result = std::move(result)]() mutable {
                if (auto self = weak.lock()) done(*self, std::move(result));
            });
        });
    }

    // Brings a progress report to the main thread.
    template <class Report>
    std::function<void(std::uint64_t)> onMain(Report report) {
        std::weak_ptr<Impl> weak = weak_from_this();
        auto post = config.post;
        return [weak, post, report](std::uint64_t value) {
            post([weak, report, value] {
                if (auto self = weak.lock()) report(*self, value);
            });
        };
    }

    void schedule(double seconds) {
        if (cancelSchedule) cancelSchedule();
        cancelSchedule = nullptr;
        if (!automaticChecks || !config.after) return;
        std::weak_ptr<Impl> weak = weak_from_this();
        cancelSchedule = config.after(seconds, [weak] {
            if (auto self = weak.lock()) {
                self->cancelSchedule = nullptr;
                self->check(CheckKind::background);
                self->schedule(self->config.checkInterval);
            }
        });
    }

    void finish() { busy = false; }

    void fail(const Error& error, bool shown) {
        auto c = client();
        finish();
        if (!c) return;
        if (shown) c->showUpdaterError(error, [] {});
        c->didAbort(error);
    }

    void check(CheckKind kind) {
        if (busy) return;
        auto c = client();
        if (!c) return;
        if (auto refusal = c->mayPerformCheck(kind)) {
            c->didAbort(*refusal);
            return;
        }
        busy = true;
        if (kind == CheckKind::user) c->showUserInitiatedCheck();
        if (pending && kind == CheckKind::user) {
            // Already downloaded: offer it again.
            offer(pending->item, kind, UpdateState::Stage::downloaded);
            return;
        }
        const std::string url = config.feedURL;
        const bool loopback = config.allowLoopbackHTTP;
        const TransferBounds bounds{config.feedLimit, config.feedSeconds, stopping.get(), config.certificates};
        background(
            [url, loopback, bounds]() -> std::expected<std::vector<AppcastItem>, Error> {
                auto body = fetchText(url, loopback, bounds);
                if (!body) return std::unexpected(body.error());
                return parseAppcast(*body);
            },
            [kind](Impl& self, std::expected<std::vector<AppcastItem>, Error> items) {
                self.feedRead(kind, std::move(items));
            });
    }

    void feedRead(CheckKind kind, std::expected<std::vector<AppcastItem>, Error> items) {
        lastCheck = std::chrono::system_clock::now();
        auto c = client();
        if (!c) return finish();
        if (!items) return fail(items.error(), kind == CheckKind::user);
        auto best = bestItem(*items, config.currentVersion);
        if (!best) {
            Error none = Error::updater(Error::noUpdate, "You're up to date.");
            c->didNotFindUpdate(none);
            if (kind == CheckKind::user) c->showUpdateNotFound(none, [] {});
            return finish();
        }
        c->didFindValidUpdate(*best);
        if (auto refusal = c->shouldProceed(*best, kind)) return fail(*refusal, kind == CheckKind::user);
        if (!best->informationOnly && kind == CheckKind::background && automaticDownloads) {
            c->willDownloadUpdate(*best);
            return fetchArchive(*best, true);
        }
        offer(*best, kind, UpdateState::Stage::notDownloaded);
    }

    void offer(const AppcastItem& item, CheckKind kind, UpdateState::Stage stage) {
        auto c = client();
        if (!c) return finish();
        std::weak_ptr<Impl> weak = weak_from_this();
        auto replied = std::make_shared<std::atomic<bool>>(false);
        c->showUpdateFound(item, UpdateState{stage, kind == CheckKind::user},
                           [weak, item, stage, replied](Choice choice) {
                               auto self = weak.lock();
                               if (!self || replied->exchange(true)) return;
                               self->answered(item, stage, choice);
                           });
    }

    void answered(const AppcastItem& item, UpdateState::Stage stage, Choice choice) {
        auto c = client();
        if (choice == Choice::dismiss || item.informationOnly) {
            finish();
            if (c) c->dismissUpdateInstallation();
            return;
        }
        if (stage == UpdateState::Stage::downloaded && pending) return readyToInstall();
        if (c) c->showDownloadInitiated();
        fetchArchive(item, false);
    }

    void fetchArchive(const AppcastItem& item, bool byItself) {
        busy = true;
        if (!item.edSignature) {
            return downloaded(item, byItself,
                              std::unexpected(Error::updater(Error::insufficientSigning, "The update is not signed.")));
        }
        if (auto installable = checkInstallable(config.bundle); !installable) {
            return downloaded(item, byItself, std::unexpected(installable.error()));
        }
        const fs::path workFolder = config.workFolder;
        const fs::path unpackInto = freeUnpackFolder(config.bundle, serial);
        TransferProgress progress;
        std::function<void(double)> extraction;
        if (!byItself) {
            progress.expectedLength = onMain([](Impl& self, std::uint64_t n) {
                if (auto c = self.client()) c->showDownloadExpectedLength(n);
            });
            progress.received = onMain([](Impl& self, std::uint64_t n) {
                if (auto c = self.client()) c->showDownloadReceived(n);
            });
            auto started = onMain([](Impl& self, std::uint64_t) {
                if (auto c = self.client()) c->showExtractionStarted();
            });
            auto step = onMain([](Impl& self, std::uint64_t permille) {
                if (auto c = self.client()) c->showExtractionProgress(static_cast<double>(permille) / 1000.0);
            });
            extraction = [started, step, first = true](double value) mutable {
                if (first) started(0);
                first = false;
                step(static_cast<std::uint64_t>(value * 1000.0));
            };
        }
        const std::string key = config.publicKey;
        const std::string running = config.currentVersion;
        const bool loopback = config.allowLoopbackHTTP;
        const TransferBounds bounds{item.length ? std::min(*item.length, config.archiveLimit) : config.archiveLimit,
                                    config.archiveSeconds, stopping.get(), config.certificates};
        const UnpackLimits limits{config.unpackedLimit, config.entryLimit, stopping.get()};
        background(
            [item, workFolder, unpackInto, key, running, loopback, bounds, limits, progress,
             extraction]() -> std::expected<Pending, Error> {
                // The download waits in a fresh folder that only this user
                // can reach, inside a work folder checked again now.
                auto work = preparePrivateFolder(workFolder);
                if (!work) return std::unexpected(work.error());
                auto made = makeScratchFolder(*work);
                if (!made) return std::unexpected(made.error());
                const fs::path scratch = *made;
                std::error_code ignored;
                const fs::path archive = scratch / "update.archive";
                if (auto got = download(item.archiveURL, archive, loopback, bounds, progress); !got) {
                    fs::remove_all(scratch, ignored);
                    return std::unexpected(got.error());
                }
                // Nothing is unpacked before the archive is known to be ours.
                auto fresh = unpackVerified({.archive = archive,
                                             .length = item.length,
                                             .maxLength = bounds.bytes,
                                             .signature = *item.edSignature,
                                             .publicKey = key,
                                             .into = unpackInto,
                                             .limits = limits,
                                             .progress = extraction});
                fs::remove_all(scratch, ignored);
                if (!fresh) {
                    removeUnpacked(unpackInto);
                    return std::unexpected(fresh.error());
                }
                // The feed is not signed, only the archive: an old, genuinely
                // signed archive listed under a new version would otherwise
                // put an older build in place.
                if (auto refused = checkUnpackedVersion(*fresh, item.version, running)) {
                    removeUnpacked(unpackInto);
                    return std::unexpected(*refused);
                }
                return Pending{item, unpackInto, *fresh};
            },
            [item, byItself](Impl& self, std::expected<Pending, Error> result) {
                self.downloaded(item, byItself, std::move(result));
            });
    }

    void downloaded(const AppcastItem& item, bool byItself, std::expected<Pending, Error> result) {
        auto c = client();
        if (!result) {
            if (c && result.error().code == Error::downloadFailed) c->failedToDownload(item, result.error());
            return fail(result.error(), !byItself);
        }
        discardPending();
        pending = std::move(*result);
        if (!c) return finish();
        if (byItself) {
            finish();
            std::weak_ptr<Impl> weak = weak_from_this();
            c->willInstallUpdateOnQuit(item, [weak] {
                if (auto self = weak.lock()) self->installPending(true);
            });
            return;
        }
        readyToInstall();
    }

    void readyToInstall() {
        auto c = client();
        if (!c) return finish();
        std::weak_ptr<Impl> weak = weak_from_this();
        auto replied = std::make_shared<std::atomic<bool>>(false);
        c->showReadyToInstallAndRelaunch([weak, replied](Choice choice) {
            auto self = weak.lock();
            if (!self || replied->exchange(true)) return;
            self->finish();
            if (choice == Choice::install) {
                self->installPending(true);
            } else if (auto c = self->client()) {
                c->dismissUpdateInstallation();  // the version still goes in at quit
            }
        });
    }

    void installPending(bool relaunch) {
        if (!pending) return;
        Pending update = std::move(*pending);
        pending.reset();
        auto c = client();
        if (c && relaunch) c->showInstalling(false, [] {});
        auto replaced = replaceBundle(config.bundle, update.fresh);
        removeUnpacked(update.unpackedInto);
        if (!replaced) {
            if (c) c->showUpdaterError(replaced.error(), [] {});
            if (c) c->didAbort(replaced.error());
            return;
        }
        if (!relaunch) return;
        std::weak_ptr<Impl> weak = weak_from_this();
        auto resume = [weak, ran = std::make_shared<std::atomic<bool>>(false)] {
            auto self = weak.lock();
            if (!self || ran->exchange(true)) return;
            if (auto c = self->client()) c->willRelaunch();
            if (self->config.relaunch) self->config.relaunch();
        };
        if (c && c->shouldPostponeRelaunch(update.item, resume)) return;
        resume();
    }

    void discardPending() {
        if (!pending) return;
        removeUnpacked(pending->unpackedInto);
        pending.reset();
    }
};

std::expected<std::unique_ptr<Updater>, Error> Updater::make(UpdaterConfig config,
                                                             std::weak_ptr<UpdaterDriver> driver) {
    if (carriesUserInformation(config.feedURL)) {
        return std::unexpected(
            Error::updater(Error::insecureFeed, "The update feed's address may not carry a user name or password."));
    }
    if (!isAllowedAddress(config.feedURL, config.allowLoopbackHTTP)) {
        return std::unexpected(Error::updater(Error::insecureFeed, "The update feed must be an https address."));
    }
    auto key = decodeBase64(config.publicKey);
    if (!key || key->size() != 32) {
        return std::unexpected(Error::updater(Error::insufficientSigning, "The update key is not an Ed25519 key."));
    }
    auto impl = std::make_shared<Impl>();
    impl->config = std::move(config);
    impl->driver = std::move(driver);
    return std::unique_ptr<Updater>(new Updater(std::move(impl)));
}

Updater::~Updater() {
    if (impl_->cancelSchedule) impl_->cancelSchedule();
    impl_->stopping->store(true);
    impl_->workers.clear();  // joins
}

std::expected<void, Error> Updater::start() {
    if (impl_->started) return {};
    auto work = preparePrivateFolder(impl_->config.workFolder);
    if (!work) return std::unexpected(work.error());
    impl_->started = true;
    impl_->schedule(impl_->config.checkInterval);
    return {};
}

const std::string& Updater::feedURL() const { return impl_->config.feedURL; }
std::optional<std::chrono::system_clock::time_point> Updater::lastUpdateCheckDate() const { return impl_->lastCheck; }
bool Updater::automaticallyChecksForUpdates() const { return impl_->automaticChecks; }
void Updater::setAutomaticallyChecksForUpdates(bool on) { impl_->automaticChecks = on; }
bool Updater::automaticallyDownloadsUpdates() const { return impl_->automaticDownloads; }
void Updater::setAutomaticallyDownloadsUpdates(bool on) { impl_->automaticDownloads = on; }
void Updater::resetUpdateCycleAfterShortDelay() {
    if (impl_->started) impl_->schedule(1.0);
}
bool Updater::sessionInProgress() const { return impl_->busy; }
bool Updater::canCheckForUpdates() const { return !impl_->busy; }
void Updater::checkForUpdates() { impl_->check(CheckKind::user); }
void Updater::checkInBackground() { impl_->check(CheckKind::background); }
void Updater::applicationWillTerminate() { impl_->installPending(false); }

}  // namespace tarnhollow::platform::updater
