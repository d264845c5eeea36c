// The keychain against a real gnome-keyring-daemon on a private D-Bus session
// bus (a bus that starts no service by itself), its login keyring unlocked
// with a test password: the four calls, and a secret kept in the fallback
// file while no Secret Service ran moving into the keyring once one does.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <gio/gio.h>
#include <unistd.h>

#include "Platform/System/Spawn.h"
#include "Support/ProcessHelpers.h"
#include "Support/TempDir.h"
#include "TarnhollowApp/SecretServiceKeychain.h"
#include "TarnhollowApp/SystemKeychain.h"

namespace tarnhollow::app {
namespace {

namespace fs = std::filesystem;
namespace sys = platform::system;
using core::KeychainData;
using core::KeychainStatus;

const KeychainData keyringSecret{'s', '3', 'c', 'r', '3', 't', 0x00, 0xff};
const std::string accountService = "io.velmorra.tarnhollow.account";

// Sets an environment variable for the test's length.
class ScopedVariable {
public:
    ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        set(value);
    }
    ~ScopedVariable() { set(old_); }
    void set(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name_, value->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

std::optional<fs::path> program(const char* name) {
    for (const char* folder : {"/usr/bin", "/bin", "/usr/local/bin"}) {
        fs::path candidate = fs::path(folder) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

void endProcess(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    sys::waitForExit(pid);
    pid = -1;
}

// A home (data, config and runtime folders), a session bus whose
// configuration names no service to start, and — once asked — the keyring
// daemon on it.
class KeyringSession : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir / "data");
        fs::create_directories(dir / "config");
        fs::create_directories(dir / "run");
        fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace);
    }

    void TearDown() override {
        endProcess(keyring);
        endProcess(bus);
    }

    // Starts the bus; its address is read back once it listens.
    void startBus() {
        const auto daemon = program("dbus-daemon");
        ASSERT_TRUE(daemon) << "dbus-daemon is missing (scripts/install-deps.sh installs it)";
        const fs::path config = dir / "bus.conf";
        std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig><type>session</type><listen>unix:path="
                              << (dir / "bus").string()
                              << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                 "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                 "<allow own=\"*\"/></policy></busconfig>\n";
        auto child = sys::spawnProcess({.path = daemon->string(),
                                        .arguments = {"--config-file=" + config.string(), "--nofork", "--print-address=1"},
                                        .output = sys::Stdio::pipe,
                                        .error = sys::Stdio::null});
        ASSERT_TRUE(child) << child.error();
        bus = child->pid;
        std::string address;
        for (char c = 0; ::read(child->output, &c, 1) == 1 && c != '\n';) address += c;
        ::close(child->output);
        ASSERT_FALSE(address.empty());
        busAddress.set(address);
    }

    // Starts gnome-keyring-daemon's secrets component, which makes and
    // unlocks the login keyring with the password it reads, and waits until
    // it answers on the bus.
    void startKeyring() {
        const auto daemon = program("gnome-keyring-daemon");
        ASSERT_TRUE(daemon) << "gnome-keyring-daemon is missing (scripts/install-deps.sh installs it)";
        auto environment = testing::environmentWithout("XDG_");
        std::erase_if(environment, [](const std::string& entry) {
            return entry.starts_with("HOME=") || entry.starts_with("DISPLAY=") ||
                   entry.starts_with("DBUS_SESSION_BUS_ADDRESS=");
        });
        environment.push_back("HOME=" + dir.path().string());
        environment.push_back("XDG_DATA_HOME=" + (dir / "data").string());
        environment.push_back("XDG_CONFIG_HOME=" + (dir / "config").string());
        environment.push_back("XDG_RUNTIME_DIR=" + (dir / "run").string());
        environment.push_back(std::string("DBUS_SESSION_BUS_ADDRESS=") + std::getenv("DBUS_SESSION_BUS_ADDRESS"));
        auto child = sys::spawnProcess({.path = daemon->string(),
                                        .arguments = {"--foreground", "--unlock", "--components=secrets"},
                                        .environment = environment,
                                        .input = sys::Stdio::pipe,
                                        .output = sys::Stdio::null,
                                        .error = sys::Stdio::null});
        ASSERT_TRUE(child) << child.error();
        keyring = child->pid;
        const std::string password = "keyring test password";
        ASSERT_EQ(::write(child->input, password.data(), password.size()), ssize_t(password.size()));
        ::close(child->input);
        // It claims its name on the bus once the keyring is open; the bus
        // starts nothing in its place, so until then the service is absent.
        SecretServiceKeychain probe([](const std::string&) {});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!probe.available()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the keyring never answered on the bus";
            ASSERT_FALSE(sys::reapIfExited(keyring)) << "gnome-keyring-daemon ended";
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    testing::TempDir dir;
    ScopedVariable busAddress{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};
    ScopedVariable runtime{"XDG_RUNTIME_DIR", (dir / "run").string()};
    pid_t bus = -1;
    pid_t keyring = -1;
    std::vector<std::string> lines;
    std::function<void(const std::string&)> note = [this](const std::string& line) { lines.push_back(line); };
};

TEST_F(KeyringSession, TheFourCallsReachTheKeyring) {
    ASSERT_NO_FATAL_FAILURE(startBus());
    ASSERT_NO_FATAL_FAILURE(startKeyring());
    SecretServiceKeychain keychain(note);
    EXPECT_EQ(keychain.read(accountService, "me").status, KeychainStatus::itemNotFound);
    EXPECT_EQ(keychain.update(accountService, "me", keyringSecret), KeychainStatus::itemNotFound);
    EXPECT_EQ(keychain.remove(accountService, "me"), KeychainStatus::itemNotFound);

    EXPECT_EQ(keychain.add(accountService, "me", keyringSecret, "Tarnhollow account"), KeychainStatus::success);
    EXPECT_EQ(keychain.add(accountService, "me", KeychainData{'x'}, "other"), SecretServiceKeychain::duplicateItem);
    EXPECT_EQ(keychain.add(accountService, "empty", KeychainData{}, "empty"), KeychainStatus::success);
    EXPECT_EQ(keychain.add("other.service", "me", KeychainData{'o'}, "other"), KeychainStatus::success);
    EXPECT_EQ(keychain.read(accountService, "me").data, keyringSecret);
    EXPECT_EQ(keychain.read(accountService, "empty").data, KeychainData{});

    EXPECT_EQ(keychain.update(accountService, "me", KeychainData{'n', 'e', 'w'}), KeychainStatus::success);
    // Another connection (another copy of the app) reads what the keyring keeps.
    SecretServiceKeychain other(note);
    EXPECT_EQ(other.read(accountService, "me").data, (KeychainData{'n', 'e', 'w'}));

    EXPECT_EQ(keychain.remove(accountService, "me"), KeychainStatus::success);
    EXPECT_EQ(other.read(accountService, "me").status, KeychainStatus::itemNotFound);
    EXPECT_EQ(other.read("other.service", "me").data, KeychainData{'o'});
    EXPECT_TRUE(lines.empty()) << lines.front();
}

// Locks the default collection as the keyring's own lock command does (no
// password is needed to lock), on a bus connection of its own.
void lockDefaultCollection() {
    GError* error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        std::getenv("DBUS_SESSION_BUS_ADDRESS"),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    ASSERT_TRUE(bus) << (error ? error->message : "");
    auto call = [&](const char* path, const char* method, GVariant* arguments) {
        return g_dbus_connection_call_sync(bus, "org.freedesktop.secrets", path, "org.freedesktop.Secret.Service",
                                           method, arguments, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    };
    GVariant* alias = call("/org/freedesktop/secrets", "ReadAlias", g_variant_new("(s)", "default"));
    ASSERT_TRUE(alias) << (error ? error->message : "");
    const gchar* path = nullptr;
    g_variant_get(alias, "(&o)", &path);
    const gchar* paths[] = {path};
    GVariant* locked = call("/org/freedesktop/secrets", "Lock", g_variant_new("(@ao)", g_variant_new_objv(paths, 1)));
    EXPECT_TRUE(locked) << (error ? error->message : "");
    if (locked) g_variant_unref(locked);
    g_variant_unref(alias);
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
}

TEST_F(KeyringSession, ALockedKeyringIsNeverUnlocked) {
    ASSERT_NO_FATAL_FAILURE(startBus());
    ASSERT_NO_FATAL_FAILURE(startKeyring());
    ASSERT_EQ(SecretServiceKeychain(note).add(accountService, "me", keyringSecret, "Tarnhollow account"),
              KeychainStatus::success);
    ASSERT_NO_FATAL_FAILURE(lockDefaultCollection());
    SecretServiceKeychain keychain(note);

    // Unlocking would ask for the keyring's password: the locked item is not there.
    EXPECT_EQ(keychain.read(accountService, "me").status, KeychainStatus::itemNotFound);
    EXPECT_EQ(keychain.update(accountService, "me", KeychainData{'n'}), KeychainStatus::itemNotFound);
    EXPECT_EQ(keychain.add(accountService, "other", KeychainData{'o'}, "other"), SecretServiceKeychain::notAvailable);
    EXPECT_EQ(lines, std::vector<std::string>{
                         "keychain: the Secret Service's default collection is locked or missing; not adding other"});
}

TEST_F(KeyringSession, FallbackFileIsUsedUntilTheKeyringRunsThenMovesIntoIt) {
    SystemKeychain keychain(dir / "Keychain", note);
    core::KeychainStore store(accountService, std::shared_ptr<SystemKeychain>(&keychain, [](auto*) {}), note);
    const std::string fallbackLine =
        "keychain: no Secret Service on the session bus; keeping secrets in the private file " +
        (dir / "Keychain" / "items.json").string();

    // No session bus: the file keeps it, and the log says so once.
    ASSERT_TRUE(store.write(keyringSecret, "session", "Tarnhollow account"));
    EXPECT_EQ(store.read("session"), keyringSecret);
    EXPECT_TRUE(fs::exists(dir / "Keychain" / "items.json"));

    // A bus without a Secret Service: still the file.
    ASSERT_NO_FATAL_FAILURE(startBus());
    EXPECT_EQ(store.read("session"), keyringSecret);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), fallbackLine), 1);

    // The keyring runs: the first call moves the secret into it, out of the file.
    ASSERT_NO_FATAL_FAILURE(startKeyring());
    EXPECT_EQ(store.read("session"), keyringSecret);
    EXPECT_FALSE(fs::exists(dir / "Keychain" / "items.json"));
    EXPECT_EQ(SecretServiceKeychain([](const std::string&) {}).read(accountService, "session").data, keyringSecret);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "keychain: moved 1 item from " + (dir / "Keychain" / "items.json").string() +
                            " into the Secret Service"),
              lines.end());

    // Later writes go to the keyring alone.
    ASSERT_TRUE(store.write(KeychainData{'2'}, "session", "Tarnhollow account"));
    EXPECT_EQ(SecretServiceKeychain([](const std::string&) {}).read(accountService, "session").data, KeychainData{'2'});
    EXPECT_FALSE(fs::exists(dir / "Keychain" / "items.json"));
    for (const auto& line : lines) EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
}

}  // namespace
}  // namespace tarnhollow::app
