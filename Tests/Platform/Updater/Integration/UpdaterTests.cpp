// The updater against a loopback feed: find, download with progress,
// verify, unpack and install into a copy of a bundle; refusals.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <linux/capability.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Updater/Install.h"
#include "Platform/Updater/Transfer.h"
#include "Platform/Updater/Updater.h"
#include "Support/TempDir.h"
#include "UpdateFixtures.h"

using namespace tarnhollow::platform::updater;
using namespace tarnhollow::testing::updates;
using tarnhollow::platform::dispatch::RunLoop;
using tarnhollow::testing::TempDir;
namespace fs = std::filesystem;

namespace {

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct RecordingDriver final : UpdaterDriver {
    std::vector<std::string> calls;
    std::vector<std::uint64_t> received;
    std::optional<Error> error;
    std::optional<Error> refuseChecks;
    bool postponeRelaunch = false;
    std::function<void()> resume;
    bool finished = false;

    void showUserInitiatedCheck() override { calls.push_back("checking"); }
    void showUpdateFound(const AppcastItem& item, UpdateState, std::function<void(Choice)> reply) override {
        calls.push_back("found " + item.displayVersion);
        reply(Choice::install);
    }
    void showUpdateNotFound(const Error&, std::function<void()>) override {
        calls.push_back("not found");
        finished = true;
    }
    void showUpdaterError(const Error& e, std::function<void()>) override {
        error = e;
        finished = true;
    }
    void showDownloadInitiated() override { calls.push_back("download"); }
    void showDownloadExpectedLength(std::uint64_t length) override {
        calls.push_back("length " + std::to_string(length));
    }
    void showDownloadReceived(std::uint64_t length) override { received.push_back(length); }
    void showExtractionStarted() override { calls.push_back("extracting"); }
    void showExtractionProgress(double) override {}
    void showReadyToInstallAndRelaunch(std::function<void(Choice)> reply) override {
        calls.push_back("ready");
        reply(Choice::install);
    }
    void showInstalling(bool, std::function<void()>) override { calls.push_back("installing"); }
    void dismissUpdateInstallation() override { calls.push_back("dismissed"); }
    std::optional<Error> mayPerformCheck(CheckKind) override { return refuseChecks; }
    std::optional<Error> shouldProceed(const AppcastItem&, CheckKind) override { return std::nullopt; }
    void didNotFindUpdate(const Error&) override {}
    void willDownloadUpdate(const AppcastItem&) override {}
    void didFindValidUpdate(const AppcastItem&) override {}
    void willInstallUpdateOnQuit(const AppcastItem&, std::function<void()>) override {}
    bool shouldPostponeRelaunch(const AppcastItem&, std::function<void()> go) override {
        resume = std::move(go);
        return postponeRelaunch;
    }
    void failedToDownload(const AppcastItem&, const Error&) override {}
    void didAbort(const Error& e) override {
        if (!error) error = e;
        finished = true;
    }
    void willRelaunch() override { calls.push_back("relaunching"); }
};

struct UpdaterTest : ::testing::Test {
    TempDir temp;
    TestKey key;
    LoopbackServer server;
    std::shared_ptr<RecordingDriver> driver = std::make_shared<RecordingDriver>();
    int relaunches = 0;
    fs::path bundle = temp / "Tarnhollow";

    void SetUp() override {
        fs::create_directories(bundle);
        std::ofstream(bundle / "Info.json") << R"({"CFBundleVersion": "100"})";
    }

    std::string archive() const {
        return makeArchive({{"Tarnhollow/Info.json", R"({"CFBundleVersion": "200"})"}, {"Tarnhollow/bin/app", "new"}});
    }

    void serve(const std::string& body, const std::string& signature, std::size_t length) {
        server.set("/update.tar.gz", {200, body});
        server.set("/appcast.xml",
                   {200, appcast("200", "2.0", server.url("/update.tar.gz"), length, signature), "application/xml"});
    }

    std::unique_ptr<Updater> make(std::string feed = {}, fs::path work = {}, std::uint64_t unpackedLimit = 0) {
        UpdaterConfig config;
        config.feedURL = feed.empty() ? server.url("/appcast.xml") : feed;
        config.publicKey = key.publicBase64();
        config.bundle = bundle;
        config.currentVersion = "100";
        config.workFolder = work.empty() ? temp / "work" : work;
        if (unpackedLimit) config.unpackedLimit = unpackedLimit;
        config.allowLoopbackHTTP = true;
        config.post = [](std::function<void()> work) { RunLoop::main().post(std::move(work)); };
        config.relaunch = [this] {
            ++relaunches;
            driver->finished = true;
        };
        auto updater = Updater::make(config, driver);
        EXPECT_TRUE(updater.has_value());
        return updater ? std::move(*updater) : nullptr;
    }

    void runUntilFinished() {
        ASSERT_TRUE(RunLoop::main().runUntil([this] { return driver->finished; }, 20));
    }

    // Nothing but the original bundle is left beside it.
    void expectUntouched() {
        EXPECT_EQ(readFile(bundle / "Info.json"), R"({"CFBundleVersion": "100"})");
        std::vector<std::string> beside;
        for (const auto& entry : fs::directory_iterator(temp.path())) beside.push_back(entry.path().filename());
        std::erase(beside, "work");
        EXPECT_EQ(beside, std::vector<std::string>{"Tarnhollow"});
        EXPECT_EQ(relaunches, 0);
    }
};

TEST_F(UpdaterTest, FindsDownloadsVerifiesAndInstallsANewerVersion) {
    const std::string body = archive();
    serve(body, key.sign(body), body.size());
    auto updater = make();
    updater->checkForUpdates();
    EXPECT_TRUE(updater->sessionInProgress());
    runUntilFinished();
    ASSERT_FALSE(driver->error) << driver->error->description << " "
                                << (driver->error->underlying ? driver->error->underlying->description : "");
    EXPECT_EQ(driver->calls,
              (std::vector<std::string>{"checking", "found 2.0", "download", "length " + std::to_string(body.size()),
                                        "extracting", "ready", "installing", "relaunching"}));
    std::uint64_t total = 0;
    for (auto n : driver->received) total += n;
    EXPECT_EQ(total, body.size());
    EXPECT_EQ(readFile(bundle / "Info.json"), R"({"CFBundleVersion": "200"})");
    EXPECT_EQ(readFile(bundle / "bin/app"), "new");
    EXPECT_EQ(relaunches, 1);
    EXPECT_FALSE(updater->sessionInProgress());
}

// A folder an earlier process left under the first unpacking name (its count
// started at 1 as this one's does) is passed over, not a reason to refuse.
TEST_F(UpdaterTest, AnUnpackFolderLeftByAnEarlierProcessIsPassedOver) {
    const fs::path left = temp / ".Tarnhollow.update-1";
    fs::create_directories(left / "bin");
    const std::string body = archive();
    serve(body, key.sign(body), body.size());
    auto updater = make();
    updater->checkForUpdates();
    runUntilFinished();
    ASSERT_FALSE(driver->error) << driver->error->description;
    EXPECT_EQ(readFile(bundle / "Info.json"), R"({"CFBundleVersion": "200"})");
    EXPECT_TRUE(fs::is_directory(left / "bin"));
}

TEST_F(UpdaterTest, TamperedOrWronglySignedArchivesAreRefusedBeforeUnpacking) {
    TestKey other;
    const std::string body = archive();
    std::string tampered = body;
    tampered[tampered.size() / 2] ^= 0x5A;
    struct Case {
        const char* label;
        std::string served;
        std::string signature;
        std::int64_t code;
    };
    const std::vector<Case> cases{
        {"tampered", tampered, key.sign(body), Error::signatureFailed},
        {"other key", body, other.sign(body), Error::signatureFailed},
        {"not base64", body, "%%%", Error::signatureFailed},
        {"unsigned", body, "", Error::insufficientSigning},
    };
    for (const auto& c : cases) {
        driver = std::make_shared<RecordingDriver>();
        serve(c.served, c.signature, c.served.size());
        if (std::string(c.label) == "unsigned") {
            server.set("/appcast.xml", {200, R"(<rss><channel><item><tn:version xmlns:tn="x">200</tn:version>
                <enclosure url=")" + server.url("/update.tar.gz") +
                                                 R"(" length="1"/></item></channel></rss>)"});
        }
        auto updater = make();
        updater->checkForUpdates();
        runUntilFinished();
        ASSERT_TRUE(driver->error) << c.label;
        EXPECT_EQ(driver->error->code, c.code) << c.label;
        EXPECT_EQ(std::ranges::count(driver->calls, "extracting"), 0) << c.label;
        expectUntouched();
    }
}

TEST_F(UpdaterTest, ASizeOtherThanTheFeedNamesIsRefused) {
    const std::string body = archive();
    serve(body, key.sign(body), body.size() + 10);
    auto updater = make();
    updater->checkForUpdates();
    runUntilFinished();
    ASSERT_TRUE(driver->error);
    EXPECT_EQ(driver->error->code, Error::validationFailed);
    expectUntouched();
}

TEST_F(UpdaterTest, OnlyHTTPSFeedsExceptLoopbackInTests) {
    struct Case {
        std::string feed;
        bool loopback;
        bool accepted;
    };
    const std::vector<Case> cases{
        {"http://updates.velmorra.io/appcast.xml", true, false},
        {"http://127.0.0.1:9/appcast.xml", false, false},
        {"http://127.0.0.1.evil.example/appcast.xml", true, false},
        {"http://user@127.0.0.1:9/appcast.xml", true, false},
        {"HTTPS://updates.velmorra.io/appcast.xml", false, true},
        {"http://localhost:9/appcast.xml", true, true},
        {"http://[::1]:9/appcast.xml", true, true},
        {"ftp://127.0.0.1/appcast.xml", true, false},
        {"https://build:secret@updates.velmorra.io/appcast.xml", false, false},
        {"https://build@updates.velmorra.io/appcast.xml", false, false},
        {"https://updates.velmorra.io/builds/@latest/appcast.xml", false, true},
    };
    for (const auto& c : cases) {
        UpdaterConfig config;
        config.feedURL = c.feed;
        config.publicKey = key.publicBase64();
        config.allowLoopbackHTTP = c.loopback;
        auto updater = Updater::make(config, driver);
        EXPECT_EQ(updater.has_value(), c.accepted) << c.feed;
        if (!updater) {
            EXPECT_EQ(updater.error().code, Error::insecureFeed) << c.feed;
        }
    }
    UpdaterConfig badKey;
    badKey.feedURL = "https://updates.velmorra.io/appcast.xml";
    badKey.publicKey = "c2hvcnQ=";
    EXPECT_FALSE(Updater::make(badKey, driver).has_value());
}

// An https server is trusted through the system's certificates, or, when the
// caller names a certificate file, through that file alone.
TEST(UpdateTransfer, AnHTTPSServerIsTrustedThroughTheSystemsCertificatesOrOnlyTheNamedOnes) {
    tarnhollow::testing::TempDir folder;
    HttpsFolder served(folder / "served");
    ASSERT_TRUE(served.running()) << readFile(served.said());
    served.put("feed.xml", "the feed");
    const auto other = folder / "other.pem";
    ASSERT_TRUE(makeLoopbackCertificate(folder / "other-key.pem", other));
    struct Case {
        const char* label;
        fs::path certificates;
        bool read;
    };
    const Case cases[] = {{"the system's (the server's own is not among them)", {}, false},
                          {"the server's own", served.certificate(), true},
                          {"another's", other, false},
                          {"a file that is not there", folder / "missing.pem", false}};
    for (const auto& c : cases) {
        const auto body =
            fetchText(served.url("feed.xml"), false, {.bytes = 1024, .seconds = 20, .certificates = c.certificates});
        EXPECT_EQ(body.has_value(), c.read) << c.label;
        if (body) {
            EXPECT_EQ(*body, "the feed") << c.label;
        }
    }
}

TEST_F(UpdaterTest, ARefusedBackgroundCheckFetchesNothing) {
    const std::string body = archive();
    serve(body, key.sign(body), body.size());
    driver->refuseChecks = Error::updater(1, "A session is running");
    auto updater = make();
    updater->checkInBackground();
    EXPECT_TRUE(driver->finished);
    EXPECT_EQ(driver->error->code, 1);
    RunLoop::main().drain();
    EXPECT_EQ(server.hits("/appcast.xml"), 0);
}

TEST_F(UpdaterTest, AHeldRelaunchWaitsForItsResume) {
    const std::string body = archive();
    serve(body, key.sign(body), body.size());
    driver->postponeRelaunch = true;
    auto updater = make();
    updater->checkForUpdates();
    ASSERT_TRUE(RunLoop::main().runUntil([this] { return driver->resume != nullptr; }, 20));
    EXPECT_EQ(relaunches, 0);
    EXPECT_EQ(readFile(bundle / "Info.json"), R"({"CFBundleVersion": "200"})");
    driver->resume();
    driver->resume();
    EXPECT_EQ(relaunches, 1);
}

}  // namespace

namespace {

TEST_F(UpdaterTest, ASignedArchiveReachingOutsideItsFolderIsRefused) {
    for (const char* name : {"../escaped", "/tmp/escaped", "Tarnhollow/../../escaped"}) {
        driver = std::make_shared<RecordingDriver>();
        const std::string body = makeArchive({{"Tarnhollow/Info.json", "{}"}, {name, "x"}});
        serve(body, key.sign(body), body.size());
        auto updater = make();
        updater->checkForUpdates();
        runUntilFinished();
        ASSERT_TRUE(driver->error) << name;
        EXPECT_EQ(driver->error->code, Error::unarchivingFailed) << name;
        EXPECT_FALSE(fs::exists(temp / "escaped"));
        expectUntouched();
    }
}

TEST_F(UpdaterTest, AnArchiveWhoseOwnVersionIsNotTheFeedsIsRefused) {
    // The feed names 200; a genuinely signed archive holding another build
    // (an old one re-listed, one missing its version) does not go in, and
    // what it unpacked goes, a folder it made read-only too.
    for (const char* info : {R"({"CFBundleVersion": "90"})", R"({"CFBundleVersion": "150"})", "{}", "not json"}) {
        driver = std::make_shared<RecordingDriver>();
        const std::string body = TarGzWriter()
                                     .file("Tarnhollow/Info.json", info)
                                     .folder("Tarnhollow/bin", 0555)
                                     .file("Tarnhollow/bin/app", "old")
                                     .finish();
        serve(body, key.sign(body), body.size());
        auto updater = make();
        updater->checkForUpdates();
        runUntilFinished();
        ASSERT_TRUE(driver->error) << info;
        EXPECT_EQ(driver->error->code, Error::validationFailed) << info;
        EXPECT_EQ(std::ranges::count(driver->calls, "ready"), 0) << info;
        expectUntouched();
    }
}

TEST(UpdateUnpacking, LinksMayNotLeadOutOfTheBundle) {
    struct Case {
        std::map<std::string, std::string> links;
        bool accepted;
    };
    const std::vector<Case> cases{
        {{{"Tarnhollow/lib/app", "../bin/app"}, {"Tarnhollow/current", "bin"}}, true},
        {{{"Tarnhollow/passwd", "/etc/passwd"}}, false},
        {{{"Tarnhollow/up", "../../outside"}}, false},
        {{{"Tarnhollow/beside", "../beside"}}, false},  // inside the folder unpacked into, outside the bundle
        {{{"Tarnhollow/lib/deep", "../../../x"}}, false},
        // Each link alone stays inside; together the second climbs out.
        {{{"Tarnhollow/d", "."}, {"Tarnhollow/e", "d/../.."}}, false},
    };
    for (const auto& c : cases) {
        TempDir temp;
        const std::string body = makeArchive({{"Tarnhollow/Info.json", "{}"}, {"Tarnhollow/bin/app", "x"}}, c.links);
        std::ofstream(temp / "update.tar.gz", std::ios::binary) << body;
        auto unpacked = unpack(bytesOf(body), temp / "into", {}, nullptr);
        const std::string label = c.links.begin()->first + " -> " + c.links.begin()->second;
        EXPECT_EQ(unpacked.has_value(), c.accepted) << label;
        if (unpacked) {
            EXPECT_EQ(readFile(*unpacked / "lib/app"), "x") << label;
        } else {
            EXPECT_EQ(unpacked.error().code, Error::unarchivingFailed) << label;
        }
    }
}

// Serves an archive one byte every 50 ms for at most 20 s.
class TricklingArchiveServer {
public:
    TricklingArchiveServer() {
        server_.Get("/slow.tar.gz", [this](const httplib::Request&, httplib::Response& response) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            response.set_chunked_content_provider("application/octet-stream", [this, end](std::size_t,
                                                                                          httplib::DataSink& sink) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (std::chrono::steady_clock::now() >= end) {
                    outlasted_ = true;
                    sink.done();
                    return true;
                }
                return sink.write("x", 1);
            });
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~TricklingArchiveServer() {
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/slow.tar.gz"; }
    // The trickle went on for its whole 20 s.
    bool outlasted() const { return outlasted_; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<bool> outlasted_ = false;
};

TEST_F(UpdaterTest, ATricklingDownloadIsBoundedInTimeAndEndsWithTheUpdater) {
    for (const bool quitting : {false, true}) {
        driver = std::make_shared<RecordingDriver>();
        TricklingArchiveServer slow;
        server.set("/appcast.xml", {200, appcast("200", "2.0", slow.url(), 1000, key.sign("x")), "application/xml"});
        UpdaterConfig config;
        config.feedURL = server.url("/appcast.xml");
        config.publicKey = key.publicBase64();
        config.bundle = bundle;
        config.currentVersion = "100";
        config.workFolder = temp / "work";
        config.allowLoopbackHTTP = true;
        config.archiveSeconds = quitting ? 600 : 1;
        config.post = [](std::function<void()> work) { RunLoop::main().post(std::move(work)); };
        auto updater = Updater::make(config, driver);
        ASSERT_TRUE(updater.has_value());
        (*updater)->checkForUpdates();
        if (quitting) {
            // The app quits mid-download: the worker lets go of the server.
            ASSERT_TRUE(RunLoop::main().runUntil([this] { return driver->received.size() >= 3; }, 10));
            updater->reset();
        } else {
            runUntilFinished();
            ASSERT_TRUE(driver->error);
            EXPECT_EQ(driver->error->code, Error::downloadFailed);
            ASSERT_TRUE(driver->error->underlying);
            EXPECT_EQ(driver->error->underlying->code, Error::timedOut);
        }
        EXPECT_FALSE(slow.outlasted()) << quitting;
    }
}

}  // namespace

namespace {

// A file that reads differently each time it is opened: a FIFO that hands
// its first reader one body and its next reader the next.
class ChangingArchiveFile {
public:
    ChangingArchiveFile(fs::path path, std::vector<std::string> bodies) : path_(std::move(path)) {
        ::mkfifo(path_.c_str(), 0600);
        thread_ = std::thread([this, bodies = std::move(bodies)] { feed(bodies); });
    }
    ~ChangingArchiveFile() {
        stop_ = true;
        const int wake = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);  // frees a writer waiting for a reader
        thread_.join();
        if (wake >= 0) ::close(wake);
    }

private:
    void feed(const std::vector<std::string>& bodies) {
        // A reader that refuses a FIFO lets go before taking it all: the
        // write then fails with EPIPE on this thread instead of SIGPIPE
        // ending the whole test program.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        for (const auto& body : bodies) {
            const int fd = ::open(path_.c_str(), O_WRONLY);  // waits for a reader
            if (fd < 0) return;
            if (stop_) {
                ::close(fd);
                return;
            }
            for (std::size_t done = 0; done < body.size();) {
                const auto n = ::write(fd, body.data() + done, body.size() - done);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            ::close(fd);
            // The next body goes to the next reader, once this one has let go.
            for (int probe = -1; !stop_ && (probe = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK)) >= 0;) {
                ::close(probe);
                std::this_thread::yield();
            }
        }
    }

    fs::path path_;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

TEST(UpdateUnpacking, OnlyTheBytesWhoseSignatureWasCheckedAreUnpacked) {
    TempDir temp;
    TestKey key;
    const std::string signedBody =
        makeArchive({{"Tarnhollow/Info.json", R"({"CFBundleVersion": "200"})"}, {"Tarnhollow/bin/app", "signed"}});
    const std::string swapped =
        makeArchive({{"Tarnhollow/Info.json", R"({"CFBundleVersion": "200"})"}, {"Tarnhollow/bin/app", "unsigned"}});
    std::expected<fs::path, Error> unpacked = std::unexpected(Error{});
    {
        ChangingArchiveFile archive(temp / "update.archive", {signedBody, swapped});
        unpacked = unpackVerified({.archive = temp / "update.archive",
                                   .maxLength = 1 << 20,
                                   .signature = key.sign(signedBody),
                                   .publicKey = key.publicBase64(),
                                   .into = temp / "into"});
    }
    ASSERT_FALSE(unpacked && readFile(*unpacked / "bin/app") == "unsigned");
    EXPECT_FALSE(unpacked);  // a FIFO is not a download
}

// Neither tar nor libarchive's zip writer holds a socket, but a zip's Unix
// mode may say one: a zip of one empty file whose central directory entry
// then names a socket.
std::string zipWithASocket(const std::string& name) {
    std::string zip = TarGzWriter(TarGzWriter::Format::zip).file(name, "").finish();
    const std::string central("PK\x01\x02", 4);
    const auto at = zip.rfind(central);
    if (at == std::string::npos || at + 42 > zip.size()) return zip;
    const std::uint32_t mode = 0140644;  // S_IFSOCK | 0644, in the high half of the external attributes
    zip[at + 40] = static_cast<char>(mode & 0xFF);
    zip[at + 41] = static_cast<char>((mode >> 8) & 0xFF);
    return zip;
}

TEST(UpdateUnpacking, EntriesThatAreNotFilesFoldersOrLinksAreRefused) {
    for (const unsigned type : {AE_IFIFO, AE_IFCHR, AE_IFBLK, AE_IFSOCK}) {
        TempDir temp;
        const std::string body =
            type == AE_IFSOCK
                ? zipWithASocket("Tarnhollow/odd")
                : TarGzWriter().file("Tarnhollow/Info.json", "{}").special("Tarnhollow/odd", type).finish();
        auto unpacked = unpack(bytesOf(body), temp / "into", {}, nullptr);
        ASSERT_FALSE(unpacked) << type;
        EXPECT_EQ(unpacked.error().code, Error::unarchivingFailed) << type;
        EXPECT_NE(unpacked.error().description.find("an entry is a"), std::string::npos)
            << type << ": " << unpacked.error().description;
        std::error_code missing;
        EXPECT_FALSE(fs::exists(fs::symlink_status(temp / "into/Tarnhollow/odd", missing))) << type;
    }
}

// While it lives, this thread has no right to pass over a file's mode
// (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER): a test run as root
// meets modes as a person's run does. Nothing changes for a run without them.
class WithoutFileOverrides {
public:
    WithoutFileOverrides() {
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        lowered_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~WithoutFileOverrides() {
        if (lowered_) (void)::syscall(SYS_capset, &header_, saved_);
    }
    WithoutFileOverrides(const WithoutFileOverrides&) = delete;
    WithoutFileOverrides& operator=(const WithoutFileOverrides&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2] = {};
    bool lowered_ = false;
};

// Whatever made an archive refused, unpacking leaves nothing in the folder it
// was asked to unpack into: not the folder itself, nor what came before the
// refused entry, nor a folder whose own mode kept its contents in.
TEST(UpdateUnpacking, ARefusedArchiveLeavesNothingBehind) {
    struct Case {
        const char* label;
        std::string body;
        UnpackLimits limits;
    };
    const std::vector<Case> cases{
        {"not an archive", "not an archive", {}},
        {"empty", TarGzWriter().finish(), {}},
        {"a FIFO after a file",
         TarGzWriter().file("Tarnhollow.app/Info.json", "{}").special("Tarnhollow.app/odd", AE_IFIFO).finish(),
         {}},
        {"a link out", makeArchive({{"Tarnhollow.app/Info.json", "{}"}}, {{"Tarnhollow.app/up", "../../x"}}), {}},
        {"too many entries",
         makeArchive({{"Tarnhollow.app/a", "1"}, {"Tarnhollow.app/b", "2"}, {"Tarnhollow.app/c", "3"}}),
         {.entries = 2}},
        {"a read-only folder",
         TarGzWriter()
             .folder("Tarnhollow.app/bin", 0555)
             .file("Tarnhollow.app/bin/app", "x")
             .special("Tarnhollow.app/odd", AE_IFIFO)
             .finish(),
         {}},
        // The archive's own root entry gives the folder unpacked into its mode.
        {"a read-only root",
         TarGzWriter().folder("./", 0555).file("./Tarnhollow.app/Info.json", "{}").special("./odd", AE_IFIFO).finish(),
         {}},
        {"a root of mode 0000",
         TarGzWriter().folder(".", 0).file("./Tarnhollow.app/Info.json", "{}").special("./odd", AE_IFIFO).finish(),
         {}},
    };
    // As a person's run is: without the right to pass over a folder's mode.
    const WithoutFileOverrides asAPerson;
    for (const auto& c : cases) {
        TempDir work;
        auto unpacked = unpack(bytesOf(c.body), work / "Tarnhollow.app", c.limits, nullptr);
        ASSERT_FALSE(unpacked) << c.label;
        EXPECT_EQ(unpacked.error().code, Error::unarchivingFailed) << c.label;
        EXPECT_TRUE(fs::is_empty(work.path())) << c.label;
    }
}

std::uint64_t bytesBelow(const fs::path& folder) {
    std::uint64_t total = 0;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            total += static_cast<std::uint64_t>(info.st_size);
        }
    }
    return total;
}

TEST(UpdateUnpacking, UnpackedBytesAndEntriesAreBounded) {
    constexpr std::uint64_t MiB = 1 << 20;
    auto files = [](int count) {
        TarGzWriter writer;
        for (int i = 0; i < count; ++i) writer.file("Tarnhollow/f" + std::to_string(i), "x");
        return writer.finish();
    };
    struct Case {
        const char* label;
        std::string body;
        UnpackLimits limits;
        const char* refusal;  // a part of the error, or none when it goes in
    };
    const std::vector<Case> cases{
        {"a bomb",
         TarGzWriter().file("Tarnhollow/Info.json", "{}").zeros("Tarnhollow/zeros", 64 * MiB).finish(),
         {.bytes = MiB},
         "more than 1 MiB"},
        {"exactly the bound",
         TarGzWriter().zeros("Tarnhollow/a", MiB - 10).zeros("Tarnhollow/b", 10).finish(),
         {.bytes = MiB},
         nullptr},
        {"one byte over",
         TarGzWriter().zeros("Tarnhollow/a", MiB - 10).zeros("Tarnhollow/b", 11).finish(),
         {.bytes = MiB},
         "more than 1 MiB"},
        {"too many entries", files(11), {.entries = 10}, "more than 10 entries"},
        {"as many as allowed", files(10), {.entries = 10}, nullptr},
    };
    for (const auto& c : cases) {
        TempDir temp;
        auto unpacked = unpack(bytesOf(c.body), temp / "into", c.limits, nullptr);
        EXPECT_LE(bytesBelow(temp / "into"), c.limits.bytes) << c.label;
        if (!c.refusal) {
            EXPECT_TRUE(unpacked) << c.label << ": " << unpacked.error().description;
            continue;
        }
        ASSERT_FALSE(unpacked) << c.label;
        EXPECT_EQ(unpacked.error().code, Error::unarchivingFailed) << c.label;
        EXPECT_NE(unpacked.error().description.find(c.refusal), std::string::npos)
            << c.label << ": " << unpacked.error().description;
    }
}

TEST_F(UpdaterTest, AnArchiveUnpackingBeyondTheBoundIsRefused) {
    const std::string body = TarGzWriter()
                                 .file("Tarnhollow/Info.json", R"({"CFBundleVersion": "200"})")
                                 .zeros("Tarnhollow/zeros", 16 << 20)
                                 .finish();
    serve(body, key.sign(body), body.size());
    auto updater = make({}, {}, 1 << 20);
    updater->checkForUpdates();
    runUntilFinished();
    ASSERT_TRUE(driver->error);
    EXPECT_EQ(driver->error->code, Error::unarchivingFailed);
    expectUntouched();
}

// Opens every FIFO below `folder` for writing and closes it again, so a
// reader waiting on one sees its end.
void releaseFifosBelow(const fs::path& folder) {
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (!it->is_fifo(error)) continue;
        if (const int fd = ::open(it->path().c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
    }
}

TEST_F(UpdaterTest, AFifoInPlaceOfTheInfoFileEndsTheUpdateAndTheUpdaterWithIt) {
    const std::string body =
        TarGzWriter().special("Tarnhollow/Info.json", AE_IFIFO).file("Tarnhollow/bin/app", "new").finish();
    serve(body, key.sign(body), body.size());
    auto updater = make();
    updater->checkForUpdates();
    const bool ended = RunLoop::main().runUntil([this] { return driver->finished; }, 10);
    if (!ended) releaseFifosBelow(temp.path());  // lets the stuck worker go so the updater can end
    EXPECT_TRUE(ended);
    updater.reset();
    ASSERT_TRUE(driver->error);
    EXPECT_EQ(driver->error->code, Error::unarchivingFailed);
    expectUntouched();
}

TEST_F(UpdaterTest, TheWorkFolderIsMadePrivateAndRefusedWhereOthersCouldChangeIt) {
    struct Case {
        const char* label;
        std::function<void(const fs::path& parent, const fs::path& work)> arrange;
        bool starts;
    };
    const std::vector<Case> cases{
        {"missing", [](const fs::path&, const fs::path&) {}, true},
        {"ours, open to all",
         [](const fs::path&, const fs::path& work) {
             fs::create_directory(work);
             fs::permissions(work, fs::perms::all);
         },
         true},
        {"in a folder anyone may write to",
         [](const fs::path& parent, const fs::path&) { fs::permissions(parent, fs::perms::all); }, false},
        {"in a shared folder with the sticky bit",
         [](const fs::path& parent, const fs::path&) {
             fs::permissions(parent, fs::perms::all | fs::perms::sticky_bit);
         },
         true},
        {"a link to a folder",
         [](const fs::path& parent, const fs::path& work) {
             fs::create_directory(parent / "elsewhere");
             fs::create_directory_symlink(parent / "elsewhere", work);
         },
         false},
        {"a file", [](const fs::path&, const fs::path& work) { std::ofstream(work) << "x"; }, false},
    };
    for (const auto& c : cases) {
        TempDir root;
        const fs::path parent = root / "parent";
        const fs::path work = parent / "work";
        fs::create_directory(parent);
        c.arrange(parent, work);
        auto updater = make({}, work);
        auto started = updater->start();
        EXPECT_EQ(started.has_value(), c.starts) << c.label;
        if (!started) continue;
        struct stat info {};
        ASSERT_EQ(::lstat(work.c_str(), &info), 0) << c.label;
        EXPECT_TRUE(S_ISDIR(info.st_mode)) << c.label;
        EXPECT_EQ(info.st_uid, ::geteuid()) << c.label;
        EXPECT_EQ(info.st_mode & 0777, 0700u) << c.label;
    }
    // A work folder that belongs to someone else (only root can arrange one).
    TempDir root;
    fs::create_directory(root / "work");
    if (::chown((root / "work").c_str(), 65534, 65534) == 0) {
        EXPECT_FALSE(make({}, root / "work")->start());
    }
}

TEST_F(UpdaterTest, ANamePlantedInTheWorkFolderNeitherStopsNorRedirectsTheDownload) {
    const fs::path decoy = temp / "decoy";
    fs::create_directories(decoy);
    fs::permissions(decoy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    const std::string planted = "update-1-" + std::to_string(::getpid());
    const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> plantings{
        {"a file", [](const fs::path& at) { std::ofstream(at) << "x"; }},
        {"a link", [&decoy](const fs::path& at) { fs::create_directory_symlink(decoy, at); }},
    };
    for (const auto& [label, plant] : plantings) {
        driver = std::make_shared<RecordingDriver>();
        relaunches = 0;
        std::ofstream(bundle / "Info.json") << R"({"CFBundleVersion": "100"})";
        const std::string body = archive();
        serve(body, key.sign(body), body.size());
        auto updater = make();
        ASSERT_TRUE(updater->start());
        plant(temp / "work" / planted);
        updater->checkForUpdates();
        runUntilFinished();
        EXPECT_FALSE(driver->error) << label << ": " << driver->error->description;
        EXPECT_EQ(readFile(bundle / "Info.json"), R"({"CFBundleVersion": "200"})") << label;
        EXPECT_TRUE(fs::is_empty(decoy)) << label;
        EXPECT_EQ(fs::status(decoy).permissions() & fs::perms::all, fs::perms(0755)) << label;
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(temp / "work")) left.push_back(entry.path().filename());
        EXPECT_EQ(left, std::vector<std::string>{planted}) << label << ": the scratch folder stays behind";
        fs::remove(temp / "work" / planted);
    }
}

}  // namespace
