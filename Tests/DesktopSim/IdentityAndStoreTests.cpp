// Who a process is to the desktop (the app of the bundle its executable lies
// in, never what it claims, and the key that sealed that code), and the
// privacy store that keeps the answers given to apps so known after the
// desktop ends.

#include <csignal>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DesktopSim/DesktopLog.h"
#include "DesktopSim/DesktopModel.h"
#include "DesktopSim/PrivacyStore.h"
#include "DesktopSim/ProcessIdentity.h"
#include "Platform/CodeSigning/BundleSeal.h"
#include "Platform/Foundation/HexText.h"
#include "Platform/System/RegularFile.h"
#include "Support/FilledPipe.h"
#include "Support/TempDir.h"

namespace tarnhollow::desktopsim {
namespace {

namespace fs = std::filesystem;
using desktop::Permission;
using desktop::PermissionState;
using nlohmann::json;
using platform::codesigning::SigningKey;

// An app bundle in a test folder: Info.json and a copy of `sleep` as its
// executable, which the tests run as the bundle's processes.
fs::path makeBundle(const fs::path& folder, const std::string& info, const std::string& executable = "sleeper") {
    fs::create_directories(folder / "bin");
    std::ofstream(folder / "Info.json") << info;
    fs::copy_file("/bin/sleep", folder / "bin" / executable, fs::copy_options::overwrite_existing);
    return folder / "bin" / executable;
}

// The bundle holding `executable`, sealed as a build seals it.
void sealWith(const fs::path& executable, const SigningKey& key) {
    auto sealed = platform::codesigning::sealBundle(executable.parent_path().parent_path(), key);
    ASSERT_TRUE(sealed.has_value()) << sealed.error();
}

std::string publicKeyOf(const SigningKey& key) { return platform::foundation::hexText(key.publicKey()); }

// A process running `executable`, ended and reaped with the object.
struct BundledProcess {
    pid_t pid = -1;
    explicit BundledProcess(const fs::path& executable) {
        pid = ::fork();
        if (pid == 0) {
            ::execl(executable.c_str(), executable.c_str(), "60", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Until the exec is done, /proc shows this test's own executable.
        for (int tries = 0; tries < 2000 && fs::read_symlink("/proc/" + std::to_string(pid) + "/exe") != executable;
             ++tries) {
            ::usleep(1000);
        }
    }
    ~BundledProcess() { end(); }
    void end() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
};

// As on a person's desktop, automation is asked for, not granted by default.
const json askedForAutomation{{"automation", {{"default", "notDetermined"}}}};

constexpr const char* bundledInfo = R"({"CFBundleIdentifier": "io.example.bundled", "CFBundleExecutable": "sleeper"})";

TEST(ProcessIdentity, AnExecutableIsTheAppOfTheBundleHoldingItsFolderWhenTheInformationSaysSo) {
    testing::TempDir dir;
    struct Case {
        const char* info;  // nullptr: no Info.json
        const char* executable;
        std::optional<std::string> identifier;
    };
    const Case cases[] = {
        {R"({"CFBundleIdentifier": "io.example.a"})", "tool", "io.example.a"},
        {R"({"CFBundleIdentifier": "io.example.a", "CFBundleExecutable": "app"})", "app", "io.example.a"},
        // A tool shipped beside the app is not the app.
        {R"({"CFBundleIdentifier": "io.example.a", "CFBundleExecutable": "app"})", "tool", std::nullopt},
        {R"({"CFBundleName": "A"})", "app", std::nullopt},
        {R"({"CFBundleIdentifier": ""})", "app", std::nullopt},
        {R"({"CFBundleIdentifier": 7})", "app", std::nullopt},
        {"not json", "app", std::nullopt},
        {nullptr, "app", std::nullopt},
    };
    int n = 0;
    for (const auto& c : cases) {
        const fs::path bundle = dir / ("B" + std::to_string(n++) + ".app");
        fs::create_directories(bundle / "bin");
        if (c.info) std::ofstream(bundle / "Info.json") << c.info;
        const auto found = bundleOfExecutable(bundle / "bin" / c.executable);
        EXPECT_EQ(found ? std::optional(found->identifier) : std::nullopt, c.identifier) << c.info;
        if (found) {
            EXPECT_EQ(found->bundle, bundle);
        }
    }
    EXPECT_FALSE(bundleOfExecutable("relative/bin/app"));
}

TEST(ProcessIdentity, CodeIsVouchedForWhileTheSealHoldsForTheInformationAndTheExecutableAsTheyAre) {
    testing::TempDir dir;
    const SigningKey key = *SigningKey::generate();
    struct Case {
        const char* label;
        std::function<void(const fs::path& bundle)> afterSealing;
        bool vouched;
    };
    const Case cases[] = {
        {"nothing changed", [](const fs::path&) {}, true},
        {"a tool beside the app changed", [](const fs::path& b) { std::ofstream(b / "bin" / "tool") << "other"; }, true},
        {"the executable changed",
         [](const fs::path& b) { std::ofstream(b / "bin" / "sleeper", std::ios::app) << "patched"; }, false},
        {"the information changed",
         [](const fs::path& b) { std::ofstream(b / "Info.json") << R"({"CFBundleIdentifier": "io.example.bundled"})"; },
         false},
        {"the seal gone", [](const fs::path& b) { fs::remove(b / "CodeSignature.json"); }, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        const fs::path bundle = dir / ("V" + std::to_string(n++) + ".app");
        const fs::path executable = makeBundle(bundle, bundledInfo);
        std::ofstream(bundle / "bin" / "tool") << "a tool";
        sealWith(executable, key);
        c.afterSealing(bundle);
        const auto found = bundleOfExecutable(executable);
        ASSERT_TRUE(found.has_value()) << c.label;
        EXPECT_EQ(found->identifier, "io.example.bundled") << c.label;
        EXPECT_EQ(found->signer, c.vouched ? std::optional(publicKeyOf(key)) : std::nullopt) << c.label;
    }
}

// A later desktop reads an unchanged executable's digest from the file the
// one before kept, and reads the code itself again when that file can't be
// read.
TEST(ProcessIdentity, TheDigestOfAnUnchangedExecutableIsKeptForTheNextDesktop) {
    testing::TempDir dir;
    const SigningKey key = *SigningKey::generate();
    const fs::path executable = makeBundle(dir / "Kept.app", bundledInfo);
    sealWith(executable, key);
    const fs::path kept = dir / "code-digests.json";
    BundledProcess process(executable);
    auto signerSeenByANewDesktop = [&] {
        ProcessIdentities identities;
        identities.keepDigestsIn(kept);
        const auto found = identities.ofProcess(process.pid);
        return found ? found->signer : std::optional<std::string>("no bundle");
    };
    EXPECT_EQ(signerSeenByANewDesktop(), publicKeyOf(key));
    std::stringstream text;
    text << std::ifstream(kept).rdbuf();
    json digests = json::parse(text.str());
    ASSERT_EQ(digests["files"].size(), 1u) << digests.dump();

    // Taken as it is kept: a kept digest that is not the seal's vouches for nothing.
    digests["files"][0]["sha256"] = std::string(64, '0');
    std::ofstream(kept, std::ios::trunc) << digests.dump();
    EXPECT_EQ(signerSeenByANewDesktop(), std::nullopt);
    for (const char* damaged : {"not json", R"({"files": [{"device": "1"}]})", R"({"files": {}})"}) {
        std::ofstream(kept, std::ios::trunc) << damaged;
        EXPECT_EQ(signerSeenByANewDesktop(), publicKeyOf(key)) << damaged;
    }
}

// What a desktop says and does when it can't read a bundle's information or
// won't read its code: the process is known by its pid, or its code is
// vouched for by no seal, and one line says why.
TEST(ProcessIdentity, InformationItCantReadAndCodeLargerThanTheBoundAreSaidAndTrustedNot) {
    testing::TempDir dir;
    std::vector<std::string> lines;
    DesktopLogCapture log([&](const std::string& line) { lines.push_back(line); });
    const SigningKey key = *SigningKey::generate();

    const fs::path large = makeBundle(dir / "Large.app", bundledInfo);
    std::ofstream(large, std::ios::app) << std::string(4096, 'x');
    sealWith(large, key);
    BundledProcess running(large);
    ProcessIdentities identities;
    identities.setLargestCode(fs::file_size(large) - 1);
    auto found = identities.ofProcess(running.pid);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->identifier, "io.example.bundled");
    EXPECT_EQ(found->signer, std::nullopt);
    EXPECT_EQ(lines, (std::vector<std::string>{"the code of " + large.string() + " is larger than " +
                                               platform::system::describeByteCount(fs::file_size(large) - 1) +
                                               ": not read, so no seal vouches for it"}));
    EXPECT_EQ(ProcessIdentities().ofProcess(running.pid).value_or(BundleIdentity{}).signer, publicKeyOf(key))
        << "within the bound, the same code is vouched for";

    lines.clear();
    const fs::path piped = makeBundle(dir / "Piped.app", bundledInfo);
    fs::remove(dir / "Piped.app" / "Info.json");
    testing::FilledPipe pipe(dir / "Piped.app" / "Info.json", bundledInfo);
    ASSERT_TRUE(pipe.made());
    const fs::path huge = makeBundle(dir / "Huge.app", bundledInfo);
    fs::resize_file(dir / "Huge.app" / "Info.json", (1u << 20) + 1);
    const fs::path odd = makeBundle(dir / "Odd.app", "[]");
    for (const auto& executable : {piped, huge, odd}) {
        BundledProcess process(executable);
        EXPECT_EQ(identities.ofProcess(process.pid), std::nullopt) << executable;
        EXPECT_EQ(identities.ofProcess(process.pid), std::nullopt) << executable;
    }
    EXPECT_TRUE(pipe.untouched());
    const std::string after = "; its processes are known by their process ids";
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "the bundle information " + (dir / "Piped.app/Info.json").string() + " is not a regular file" + after,
                  "the bundle information " + (dir / "Huge.app/Info.json").string() + " is larger than 1 MB" + after,
                  "the bundle information " + (dir / "Odd.app/Info.json").string() + " is not a JSON object" + after,
              }))
        << "each said once";
}

// With a reader (the served desktop), the digest of code met for the first
// time is never read on the caller's thread: the reader is handed the file
// once, the code counts as unread meanwhile, and what it finds settles it.
TEST(ProcessIdentity, WithAReaderNewCodeIsHandedOverOnceAndUnreadUntilItsDigestComesBack) {
    testing::TempDir dir;
    const SigningKey key = *SigningKey::generate();
    const fs::path executable = makeBundle(dir / "Read.app", bundledInfo);
    sealWith(executable, key);
    BundledProcess process(executable), watcher(executable);

    for (const bool readable : {true, false}) {
        SCOPED_TRACE(readable ? "read" : "could not be read");
        ProcessIdentities identities;
        std::vector<ProcessIdentities::CodeToRead> handed;
        identities.readCodeWith([&](ProcessIdentities::CodeToRead code) { handed.push_back(std::move(code)); });
        for (const pid_t pid : {process.pid, watcher.pid, process.pid}) {
            const auto unread = identities.ofProcess(pid);
            ASSERT_TRUE(unread.has_value());
            EXPECT_TRUE(unread->codeUnread);
            EXPECT_EQ(unread->signer, std::nullopt);
            EXPECT_EQ(identities.awaitedCode(pid), ProcessIdentities::fileOf(pid));
        }
        ASSERT_EQ(handed.size(), 1u) << "one file, handed over once";
        EXPECT_EQ(handed[0].path, executable);

        identities.codeRead(handed[0].file,
                            readable ? ProcessIdentities::digestOf(handed[0]) : std::optional<std::string>());
        const auto settled = identities.ofProcess(watcher.pid);
        ASSERT_TRUE(settled.has_value());
        EXPECT_FALSE(settled->codeUnread);
        EXPECT_EQ(settled->signer, readable ? std::optional(publicKeyOf(key)) : std::nullopt);
        EXPECT_EQ(identities.awaitedCode(process.pid), std::nullopt);
        EXPECT_EQ(handed.size(), 1u);
    }
}

// The watcher of an app whose bundle was built again meanwhile runs the
// code the app started with: the desktop that met it keeps knowing it.
TEST(ProcessIdentity, AProcessKeepsWhatItsCodeWasFoundToBeWhenItsBundleIsBuiltAgainWhileItRuns) {
    testing::TempDir dir;
    const SigningKey key = *SigningKey::generate();
    const fs::path executable = makeBundle(dir / "Rebuilt.app", bundledInfo);
    sealWith(executable, key);
    BundledProcess before(executable);
    ProcessIdentities desktop;
    ASSERT_EQ(desktop.ofProcess(before.pid).value_or(BundleIdentity{}).signer, publicKeyOf(key));

    // Built again: a new executable in its place, sealed anew.
    fs::copy_file("/bin/sleep", dir / "new-sleeper");
    std::ofstream(dir / "new-sleeper", std::ios::app) << "rebuilt";
    fs::permissions(dir / "new-sleeper", fs::perms::owner_all);
    fs::rename(dir / "new-sleeper", executable);
    sealWith(executable, key);

    EXPECT_EQ(desktop.ofProcess(before.pid).value_or(BundleIdentity{}).signer, publicKeyOf(key));
    BundledProcess after(executable);
    EXPECT_EQ(desktop.ofProcess(after.pid).value_or(BundleIdentity{}).signer, publicKeyOf(key));
    // A desktop that first meets the old code finds no seal that vouches for it.
    ProcessIdentities later;
    const auto old = later.ofProcess(before.pid);
    ASSERT_TRUE(old.has_value());
    EXPECT_EQ(old->signer, std::nullopt);
}

// The desktop's own program is the file it runs and, once a build or an
// install puts a new one in its place, that one too; never another file.
TEST(ProcessIdentity, TheDesktopsOwnProgramIsTheFileItRunsAndTheOneNowInItsPlace) {
    testing::TempDir dir;
    const fs::path path = makeBundle(dir / "Desk.app", bundledInfo);
    BundledProcess desk(path);
    const OwnProgram own{.running = executableOfProcess(desk.pid), .path = path};
    BundledProcess oldTool(path);
    EXPECT_TRUE(own.runs(executableOfProcess(oldTool.pid)));
    EXPECT_FALSE(own.runs(executableOfProcess(::getpid())));
    EXPECT_FALSE(own.runs(std::nullopt));

    fs::copy_file("/bin/sleep", dir / "new-sleeper");
    fs::rename(dir / "new-sleeper", path);
    BundledProcess newTool(path);
    EXPECT_TRUE(own.runs(executableOfProcess(newTool.pid)));
    EXPECT_TRUE(own.runs(executableOfProcess(oldTool.pid)));

    // Taken away again, the new file is no longer the desktop's.
    fs::remove(path);
    EXPECT_FALSE(own.runs(executableOfProcess(newTool.pid)));
    EXPECT_TRUE(own.runs(executableOfProcess(desk.pid)));
}

class IdentityTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    double now = 10;
    PlaceholderHost host;
    DesktopModel model{host, [this] { return now; }, ModelSink{}};
    SigningKey key = *SigningKey::generate();
    fs::path app = makeBundle(dir / "Bundled.app", bundledInfo);

    // A person's desktop: a process outside a bundle is known by its pid.
    void SetUp() override {
        sealWith(app, key);
        // The desktop's prompts are windows of its own on a display.
        model.setSystemPid(::getppid());
        ASSERT_TRUE(model.addDisplay(std::nullopt).has_value());
        model.setBelievesClaimedIdentities(false);
        ASSERT_FALSE(model.browsers().configure(askedForAutomation).has_value());
    }
};

TEST_F(IdentityTest, AProcessRegistersAsTheAppOfItsBundleOnlyAndOneOutsideABundleByItsProcess) {
    BundledProcess bundled(app);
    auto claimedOther = model.registerProcess(bundled.pid, {.bundleID = "com.google.Chrome"});
    ASSERT_FALSE(claimedOther.has_value());
    EXPECT_NE(claimedOther.error().message.find("io.example.bundled"), std::string::npos);

    auto joined = model.registerProcess(bundled.pid, {.name = "Bundled"});
    ASSERT_TRUE(joined.has_value()) << joined.error().message;
    EXPECT_EQ(joined->bundleID, "io.example.bundled");
    EXPECT_EQ(joined->bundlePath, (dir / "Bundled.app").string());

    // This test runs from no bundle: its claim is not believed.
    auto claimed = model.registerProcess(::getpid(), {.bundleID = "io.example.bundled", .name = "Impostor"});
    ASSERT_TRUE(claimed.has_value());
    EXPECT_EQ(claimed->bundleID, std::nullopt);
    EXPECT_EQ(model.browsers().controllerOf(::getpid()), "pid " + std::to_string(::getpid()));
}

// Whether code is the platform's is the desktop's to say: a process that
// claims it, from a bundle under a platform identifier or from none, is
// not taken at its word unless claims are believed.
TEST_F(IdentityTest, APlatformSignatureIsNeverTakenFromTheProcesssOwnClaim) {
    const fs::path dock = makeBundle(dir / "Dock.app", R"({"CFBundleIdentifier": "com.apple.dock"})");
    BundledProcess borrowed(dock);
    struct Case {
        const char* label;
        pid_t pid;
        bool believed;
        bool platformSigned;
    };
    const Case cases[] = {
        {"a bundle under a platform identifier", borrowed.pid, false, false},
        {"a process from no bundle", ::getpid(), false, false},
        {"a test that stands in for apps", ::getpid(), true, true},
    };
    for (const auto& c : cases) {
        model.setBelievesClaimedIdentities(c.believed);
        ASSERT_TRUE(model.registerProcess(c.pid, {.name = "Dock", .appleSigned = true}).has_value()) << c.label;
        EXPECT_EQ(model.isAppleSigned(c.pid), c.platformSigned) << c.label;
    }
}

// The watcher is the same executable, started by the app and left behind
// when it dies; a copy opened again is another process of the same bundle.
TEST_F(IdentityTest, EveryProcessOfTheBundleHasTheAppsGrantsAfterTheAppIsGone) {
    BundledProcess first(app), watcher(app);
    ASSERT_TRUE(model.registerProcess(first.pid, {}).has_value());
    ASSERT_TRUE(model.setAutomationPermission(first.pid, "com.google.Chrome", PermissionState::granted));
    ASSERT_TRUE(model.setPermission(first.pid, Permission::screenRecording, PermissionState::granted));
    ASSERT_TRUE(model.setTrusted(first.pid, true));
    first.end();
    model.processExited(first.pid);

    EXPECT_EQ(model.automationPermission(watcher.pid, "com.google.Chrome"), PermissionState::granted);
    EXPECT_EQ(model.permission(watcher.pid, Permission::screenRecording), PermissionState::granted);
    EXPECT_TRUE(model.browsers().accessibilityTrusted(watcher.pid));
    BundledProcess reopened(app);
    ASSERT_TRUE(model.registerProcess(reopened.pid, {}).has_value());
    EXPECT_EQ(model.automationPermission(reopened.pid, "com.google.Chrome"), PermissionState::granted);
    EXPECT_TRUE(model.prompts().empty());
}

// A copy moved, installed or built again is known by the key that sealed
// it, not by where it lies; code that only borrows the identifier is
// another app, asked afresh, whose answers are kept as its own.
TEST_F(IdentityTest, ACopySealedByTheAppsKeyIsTheAppWhereverItLiesAndAnyOtherIsAnotherAppWithGrantsOfItsOwn) {
    BundledProcess first(app);
    ASSERT_TRUE(model.registerProcess(first.pid, {}).has_value());
    ASSERT_TRUE(model.setAutomationPermission(first.pid, "com.google.Chrome", PermissionState::granted));
    const SigningKey other = *SigningKey::generate();
    struct Case {
        const char* label;
        const SigningKey* sealedBy;
        std::string client;  // "" for the app's own
    };
    const Case cases[] = {
        {"the same key elsewhere", &key, ""},
        {"another key", &other, "io.example.bundled~" + publicKeyOf(other).substr(0, 16)},
        {"no seal", nullptr, "io.example.bundled@" + (dir / "Copy2.app").string()},
    };
    int n = 0;
    for (const auto& c : cases) {
        const fs::path executable = makeBundle(dir / ("Copy" + std::to_string(n++) + ".app"), bundledInfo);
        if (c.sealedBy) sealWith(executable, *c.sealedBy);
        BundledProcess copy(executable);
        const std::string client = c.client.empty() ? "io.example.bundled" : c.client;
        // Before it registers (as the watcher never does) and after.
        EXPECT_EQ(model.browsers().controllerOf(copy.pid), client) << c.label;
        auto joined = model.registerProcess(copy.pid, {.name = "Copy"});
        ASSERT_TRUE(joined.has_value()) << c.label;
        EXPECT_EQ(joined->bundleID, "io.example.bundled") << c.label;
        EXPECT_EQ(model.browsers().controllerOf(copy.pid), client) << c.label;
        if (c.client.empty()) {
            EXPECT_EQ(model.automationPermission(copy.pid, "com.google.Chrome"), PermissionState::granted) << c.label;
            continue;
        }
        // Asked afresh, by its name, and the person's Allow is kept for it.
        EXPECT_EQ(model.requestAutomationPermission(copy.pid, "com.google.Chrome"), PermissionState::notDetermined);
        ASSERT_EQ(model.prompts().size(), 1u) << c.label;
        const auto prompt = model.prompts().front();
        EXPECT_EQ(prompt.controller, client);
        const auto shown = model.windows({.owner = ::getppid()});
        ASSERT_EQ(shown.size(), 1u) << c.label;
        EXPECT_EQ(shown.front().title, "Copy") << "the prompt names the app as it named itself";
        ASSERT_TRUE(model.answerPrompt(prompt.id, true).has_value());
        EXPECT_EQ(model.automationPermission(copy.pid, "com.google.Chrome"), PermissionState::granted) << c.label;
        const json answers = model.storedPrivacy()["answers"];
        EXPECT_TRUE(std::ranges::any_of(answers, [&](const json& a) { return a["client"] == client; }))
            << answers.dump();
        EXPECT_EQ(model.resetPermissions(client, desktop::Permission::automation), 1) << c.label;
    }
    // The app's own grant was never the others'.
    EXPECT_EQ(model.automationPermission(first.pid, "com.google.Chrome"), PermissionState::granted);
}

class PrivacyStoreTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    double now = 10;
    PlaceholderHost host;
    fs::path file = dir / "state" / "tarnhollow-desktop" / "privacy.json";
    // Every store set aside is set aside in the same second.
    std::unique_ptr<PrivacyStore> store =
        std::make_unique<PrivacyStore>(file, [] { return std::time_t{1'781'600'000}; });  // 2026-06-16T08:53:20Z
    std::unique_ptr<DesktopModel> model = newModel();
    const std::string client = "io.example.kept";

    // A desktop that saves its answers as the server does.
    std::unique_ptr<DesktopModel> newModel() {
        ModelSink sink;
        sink.privacyChanged = [this] { ASSERT_TRUE(store->save(*model).has_value()); };
        auto made = std::make_unique<DesktopModel>(host, [this] { return now; }, sink);
        EXPECT_FALSE(made->browsers().configure(askedForAutomation).has_value());
        return made;
    }
    // The desktop ends, and a new one starts from `seed` and the store.
    std::optional<std::string> restart(const json& seed = json::object()) {
        model = newModel();
        EXPECT_FALSE(model->browsers().configure(seed).has_value());
        return store->load(*model);
    }
    void registerAsClient() { ASSERT_TRUE(model->registerProcess(::getpid(), {.bundleID = client}).has_value()); }
    std::string fileText() const {
        std::stringstream text;
        text << std::ifstream(file).rdbuf();
        return text.str();
    }
};

TEST_F(PrivacyStoreTest, AnswersOutliveTheDesktopOverTheScenariosSeedsInAPrivateFile) {
    EXPECT_EQ(restart(), std::nullopt) << "no store yet is no fault";
    registerAsClient();
    ASSERT_TRUE(model->setAutomationPermission(::getpid(), "com.google.Chrome", PermissionState::granted));
    ASSERT_TRUE(model->setPermission(::getpid(), Permission::screenRecording, PermissionState::denied));
    ASSERT_TRUE(model->setTrusted(::getpid(), true));

    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // The scenario seeds only where the store has no answer.
    const json seed{{"automation",
                     {{"grants",
                       json::array({{{"controller", client}, {"target", "com.google.Chrome"}, {"state", "denied"}},
                                    {{"controller", client}, {"target", "org.mozilla.firefox"}, {"state", "granted"}}})}}},
                    {"accessibility", {{"trusted", {{client, false}}}}}};
    EXPECT_EQ(restart(seed), std::nullopt);
    registerAsClient();
    EXPECT_EQ(model->automationPermission(::getpid(), "com.google.Chrome"), PermissionState::granted);
    EXPECT_EQ(model->automationPermission(::getpid(), "org.mozilla.firefox"), PermissionState::granted);
    EXPECT_EQ(model->permission(::getpid(), Permission::screenRecording), PermissionState::denied);
    EXPECT_TRUE(model->browsers().accessibilityTrusted(::getpid()));
    // Seeds are not answers: they are not kept.
    EXPECT_EQ(fileText().find("firefox"), std::string::npos) << fileText();

    // A process known by its pid alone is another process next time.
    model->registerProcess(::getpid(), {});
    ASSERT_TRUE(model->setPermission(::getpid(), Permission::screenRecording, PermissionState::granted));
    EXPECT_EQ(fileText().find("pid "), std::string::npos) << fileText();
}

TEST_F(PrivacyStoreTest, AResetForgetsOneServiceOfAnAppOrAllOfThem) {
    registerAsClient();
    ASSERT_TRUE(model->setAutomationPermission(::getpid(), "com.google.Chrome", PermissionState::granted));
    ASSERT_TRUE(model->setAutomationPermission(::getpid(), "com.apple.Safari", PermissionState::denied));
    ASSERT_TRUE(model->setPermission(::getpid(), Permission::screenRecording, PermissionState::granted));

    EXPECT_EQ(model->resetPermissions(client, Permission::automation), 2);
    EXPECT_EQ(model->automationPermission(::getpid(), "com.google.Chrome"), PermissionState::notDetermined);
    EXPECT_EQ(model->permission(::getpid(), Permission::screenRecording), PermissionState::granted);
    // Asked again, the prompt comes back.
    EXPECT_EQ(model->requestAutomationPermission(::getpid(), "com.google.Chrome"), PermissionState::notDetermined);
    EXPECT_EQ(model->prompts().size(), 1u);

    EXPECT_EQ(model->resetPermissions(client, std::nullopt), 1);
    EXPECT_EQ(model->permission(::getpid(), Permission::screenRecording), PermissionState::notDetermined);
    EXPECT_EQ(model->resetPermissions("io.example.unknown", std::nullopt), 0);
    restart();
    registerAsClient();
    EXPECT_EQ(model->permission(::getpid(), Permission::screenRecording), PermissionState::notDetermined);
    EXPECT_EQ(model->automationPermission(::getpid(), "com.apple.Safari"), PermissionState::notDetermined);
}

TEST_F(PrivacyStoreTest, ADamagedStoreIsReadForWhatItHoldsAndKeptAsideUnderAnotherName) {
    const std::string good =
        R"({"service": "automation", "client": "io.example.kept", "target": "com.google.Chrome", "state": "granted"})";
    struct Case {
        std::string text;
        bool keepsTheGoodAnswer;
    };
    const std::string badKey = R"({"format": 1, "signers": {"io.example.kept": "not a key"}, "answers": [)" + good;
    const std::string badBundle = R"({"format": 1, "bundles": {"io.example.kept": "relative"}, "answers": [)" + good;
    const Case cases[] = {
        {"not json", false},
        {"[]", false},
        {"null", false},
        {R"({"format": 2, "answers": [)" + good + "]}", false},
        // Read through the checked conversion: a field of another type, or a
        // number no format is, takes the whole store with it.
        {R"({"format": "1", "answers": [)" + good + "]}", false},
        {R"({"format": 1e300, "answers": [)" + good + "]}", false},
        {R"({"format": 4294967297, "answers": [)" + good + "]}", false},
        {R"({"format": 1, "answers": [)" + good + R"(, null]})", false},
        {R"({"format": 1, "answers": [)" + good + R"(, {"service": 7, "client": "x", "state": "granted"}]})", false},
        {R"({"format": 1, "answers": {"first": )" + good + "}}", false},
        {R"({"format": 1, "signers": {"io.example.kept": 7}, "answers": [)" + good + "]}", false},
        {R"({"format": 1, "bundles": [], "answers": [)" + good + "]}", false},
        // Of the right shape, but naming what this desktop doesn't know: the
        // rest is kept.
        {R"({"format": 1, "answers": [)" + good + R"(, {"service": "telepathy", "client": "x", "state": "granted"}]})",
         true},
        {R"({"format": 1, "answers": [)" + good +
             R"(, {"service": "automation", "client": "pid 7", "target": "t", "state": "granted"}]})",
         true},
        // An identifier whose code can't be told keeps none of its answers
        // (the first code to claim it would get them); the others' stay.
        {badKey + "]}", false},
        {badBundle + "]}", false},
        {R"({"format": 1, "signers": {"io.example.other": "abc"}, "answers": [)" + good + "]}", true},
    };
    for (const auto& c : cases) {
        fs::remove_all(file.parent_path());
        fs::create_directories(file.parent_path());
        fs::permissions(file.parent_path(), fs::perms::owner_all, fs::perm_options::replace);
        std::ofstream(file) << c.text;
        const auto fault = restart();
        ASSERT_TRUE(fault.has_value()) << c.text;
        // It says where the store went, and what of it holds.
        const std::string keptAs = (file.parent_path() / "privacy.damaged-20260616T085320Z.json").string();
        EXPECT_NE(fault->find("; moved aside as " + keptAs + ": "), std::string::npos) << *fault;
        EXPECT_TRUE(fault->ends_with(c.keepsTheGoodAnswer
                                         ? "the 1 answer that could be read is kept"
                                         : "every grant and denial it held is forgotten, and apps are asked again"))
            << *fault;
        registerAsClient();
        EXPECT_EQ(model->automationPermission(::getpid(), "com.google.Chrome"),
                  c.keepsTheGoodAnswer ? PermissionState::granted : PermissionState::notDetermined)
            << c.text;
        int aside = 0;
        for (const auto& entry : fs::directory_iterator(file.parent_path())) {
            if (!entry.path().filename().string().starts_with("privacy.damaged-")) continue;
            ++aside;
            std::stringstream kept;
            kept << std::ifstream(entry.path()).rdbuf();
            EXPECT_EQ(kept.str(), c.text);
        }
        EXPECT_EQ(aside, 1) << c.text;
        // What was read is a sound store again.
        EXPECT_EQ(restart(), std::nullopt) << c.text;
    }
}

// Where claims are not believed, an identifier's answers are its code's: a
// store naming neither a key nor a bundle for one keeps none of its answers
// (the first sealed code to claim it would get them), says so, and is set
// aside; the store written after holds no such answers.
TEST_F(PrivacyStoreTest, AnswersOfAnIdentifierWithNoKeyOrBundleAreLeftOutWhereClaimsAreNotBelieved) {
    fs::create_directories(file.parent_path());
    fs::permissions(file.parent_path(), fs::perms::owner_all, fs::perm_options::replace);
    const std::string text = R"({"format": 1, "answers": [{"service": "automation", "client": "io.example.kept",)"
                             R"( "target": "com.google.Chrome", "state": "granted"}]})";
    std::ofstream(file) << text;
    model = newModel();
    model->setBelievesClaimedIdentities(false);
    const auto fault = store->load(*model);
    ASSERT_TRUE(fault.has_value());
    EXPECT_NE(fault->find("no key or bundle is kept for io.example.kept; its answers are left out"), std::string::npos)
        << *fault;
    EXPECT_EQ(model->storedPrivacy()["answers"], json::array());
    std::stringstream kept;
    kept << std::ifstream(file.parent_path() / "privacy.damaged-20260616T085320Z.json").rdbuf();
    EXPECT_EQ(kept.str(), text);
}

TEST_F(PrivacyStoreTest, AStoreThatIsNoRegularFileOrNotTheUsersIsSetAsideAndAFolderOpenToOthersIsNotUsed) {
    fs::create_directories(file.parent_path());
    fs::permissions(file.parent_path(), fs::perms::owner_all, fs::perm_options::replace);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_TRUE(restart().has_value());
    EXPECT_FALSE(fs::is_fifo(file));

    // Another user's file in the user's own folder holds no grants of theirs.
    if (::geteuid() == 0) {
        std::ofstream(file, std::ios::trunc) << R"({"format": 1, "answers": [{"service": "automation", "client": ")"
                                             << client << R"(", "target": "com.google.Chrome", "state": "granted"}]})";
        ASSERT_EQ(::chown(file.c_str(), 4242, 4242), 0);
        const auto fault = restart();
        ASSERT_TRUE(fault.has_value());
        EXPECT_NE(fault->find("belongs to another user"), std::string::npos) << *fault;
        registerAsClient();
        EXPECT_EQ(model->automationPermission(::getpid(), "com.google.Chrome"), PermissionState::notDetermined);
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, ::geteuid()) << "the store written in its place is the user's";
    }

    fs::permissions(file.parent_path(), fs::perms::others_write, fs::perm_options::add);
    EXPECT_TRUE(restart().has_value());
    registerAsClient();
    EXPECT_FALSE(store->save(*model).has_value());
}

// Two stores damaged in the same second are both kept, under names of their
// own; a sound store found open to others is made the user's alone.
TEST_F(PrivacyStoreTest, NoStoreSetAsideIsReplacedAndASoundOneOpenToOthersIsMadePrivate) {
    fs::create_directories(file.parent_path());
    fs::permissions(file.parent_path(), fs::perms::owner_all, fs::perm_options::replace);
    const char* const damaged[] = {"first damage", "second damage", "third damage"};
    for (const char* text : damaged) {
        std::ofstream(file, std::ios::trunc) << text;
        ASSERT_TRUE(restart().has_value()) << text;
    }
    const fs::path base = file.parent_path() / "privacy.damaged-20260616T085320Z";
    const std::pair<const char*, const char*> keptAs[] = {
        {".json", damaged[0]}, {"-2.json", damaged[1]}, {"-3.json", damaged[2]}};
    for (const auto& [name, text] : keptAs) {
        std::stringstream kept;
        kept << std::ifstream(base.string() + name).rdbuf();
        EXPECT_EQ(kept.str(), text) << name;
    }

    std::vector<std::string> lines;
    DesktopLogCapture log([&](const std::string& line) { lines.push_back(line); });
    registerAsClient();
    ASSERT_TRUE(model->setPermission(::getpid(), Permission::screenRecording, PermissionState::granted));
    fs::permissions(file,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::replace);
    EXPECT_EQ(restart(), std::nullopt);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(lines, (std::vector<std::string>{"the privacy store " + file.string() +
                                               " could be read by others; made it yours alone"}));
    registerAsClient();
    EXPECT_EQ(model->permission(::getpid(), Permission::screenRecording), PermissionState::granted);
}

// A store written before bundles were sealed names the bundle each
// identifier's answers were given to: those stay with the code there, and
// the first sealed code met there makes its key the app's, wherever a copy
// of it lies from then on.
TEST_F(PrivacyStoreTest, TheAnswersOfAStoreOfBeforeSealsStayWithItsBundleUntilSealedCodeThereSettlesTheKey) {
    const SigningKey key = *SigningKey::generate();
    const fs::path legacy = makeBundle(dir / "Legacy.app", bundledInfo);
    const fs::path elsewhere = makeBundle(dir / "Elsewhere.app", bundledInfo);
    sealWith(legacy, key);
    sealWith(elsewhere, key);
    fs::create_directories(file.parent_path());
    fs::permissions(file.parent_path(), fs::perms::owner_all, fs::perm_options::replace);
    std::ofstream(file) << json{{"format", 1},
                                {"bundles", {{"io.example.bundled", (dir / "Legacy.app").string()}}},
                                {"answers", json::array({{{"service", "automation"},
                                                          {"client", "io.example.bundled"},
                                                          {"target", "com.google.Chrome"},
                                                          {"state", "granted"}}})}};
    ASSERT_EQ(restart(), std::nullopt);

    BundledProcess copy(elsewhere);
    EXPECT_EQ(model->automationPermission(copy.pid, "com.google.Chrome"), PermissionState::notDetermined)
        << "code elsewhere is not yet known to be the app";
    BundledProcess there(legacy);
    EXPECT_EQ(model->automationPermission(there.pid, "com.google.Chrome"), PermissionState::granted);
    EXPECT_EQ(model->automationPermission(copy.pid, "com.google.Chrome"), PermissionState::granted)
        << "the same key is the same app now";

    const json stored = json::parse(fileText());
    EXPECT_EQ(stored["signers"], (json{{"io.example.bundled", publicKeyOf(key)}})) << stored.dump();
    EXPECT_EQ(stored["bundles"], json::object());
    there.end();
    EXPECT_EQ(restart(), std::nullopt);
    EXPECT_EQ(model->automationPermission(copy.pid, "com.google.Chrome"), PermissionState::granted);
}

}  // namespace
}  // namespace tarnhollow::desktopsim
