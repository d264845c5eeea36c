// Who a process is to the desktop (the app of the bundle its executable lies
// in, never what it claims), and the privacy store that keeps the answers
// given to apps so known after the desktop ends.

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DesktopSim/DesktopModel.h"
#include "DesktopSim/PrivacyStore.h"
#include "DesktopSim/ProcessIdentity.h"
#include "Support/TempDir.h"

namespace tarnhollow::desktopsim {
namespace {

namespace fs = std::filesystem;
using desktop::Permission;
using desktop::PermissionState;
using nlohmann::json;

// An app bundle in a test folder: Info.json and a copy of `sleep` as its
// executable, which the tests run as the bundle's processes.
fs::path makeBundle(const fs::path& folder, const std::string& info, const std::string& executable = "sleeper") {
    fs::create_directories(folder / "bin");
    std::ofstream(folder / "Info.json") << info;
    fs::copy_file("/bin/sleep", folder / "bin" / executable, fs::copy_options::overwrite_existing);
    return folder / "bin" / executable;
}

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

class IdentityTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    double now = 10;
    PlaceholderHost host;
    DesktopModel model{host, [this] { return now; }, ModelSink{}};
    fs::path app = makeBundle(dir / "Bundled.app", bundledInfo);

    // A person's desktop: a process outside a bundle is known by its pid.
    void SetUp() override {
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

    // Other code under the same name is another app, and asks for itself.
    BundledProcess borrowed(makeBundle(dir / "Elsewhere.app", bundledInfo));
    EXPECT_EQ(model.automationPermission(borrowed.pid, "com.google.Chrome"), PermissionState::notDetermined);
    auto borrowing = model.registerProcess(borrowed.pid, {.bundleID = "io.example.bundled"});
    ASSERT_TRUE(borrowing.has_value());
    EXPECT_EQ(borrowing->bundleID, std::nullopt);
}

class PrivacyStoreTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    double now = 10;
    PlaceholderHost host;
    fs::path file = dir / "state" / "tarnhollow-desktop" / "privacy.json";
    std::unique_ptr<PrivacyStore> store = std::make_unique<PrivacyStore>(file);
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
    const Case cases[] = {
        {"not json", false},
        {"[]", false},
        {R"({"format": 2, "answers": [)" + good + "]}", false},
        {R"({"format": 1, "answers": [)" + good + R"(, {"service": "telepathy", "client": "x", "state": "granted"}]})",
         true},
        {R"({"format": 1, "answers": [)" + good + R"(, {"service": "automation", "client": "pid 7", "target": "t", "state": "granted"}]})",
         true},
    };
    for (const auto& c : cases) {
        fs::remove_all(file.parent_path());
        fs::create_directories(file.parent_path());
        fs::permissions(file.parent_path(), fs::perms::owner_all, fs::perm_options::replace);
        std::ofstream(file) << c.text;
        EXPECT_TRUE(restart().has_value()) << c.text;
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

TEST_F(PrivacyStoreTest, AStoreThatIsNoRegularFileIsSetAsideAndAFolderOpenToOthersIsNotUsed) {
    fs::create_directories(file.parent_path());
    fs::permissions(file.parent_path(), fs::perms::owner_all, fs::perm_options::replace);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_TRUE(restart().has_value());
    EXPECT_FALSE(fs::is_fifo(file));

    fs::permissions(file.parent_path(), fs::perms::others_write, fs::perm_options::add);
    EXPECT_TRUE(restart().has_value());
    registerAsClient();
    EXPECT_FALSE(store->save(*model).has_value());
}

}  // namespace
}  // namespace tarnhollow::desktopsim
