// Showing a saved file: a file manager on a private session bus is asked to
// show it selected (ShowItems, as Linux file managers are asked); with none
// on the bus its folder is opened instead.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "Platform/System/Spawn.h"
#include "Support/TempDir.h"
#include "TarnhollowApp/FileManagerReveal.h"

namespace tarnhollow::app {
namespace {

namespace fs = std::filesystem;
namespace sys = platform::system;

// A bus of its own: dbus-daemon with the session configuration, its
// address read back once it listens.
struct PrivateBus {
    // The address is read a byte at a time up to its newline: with --nofork the daemon keeps its
    // end of the pipe open, so a read to the end of the stream would not return while it runs. If
    // the daemon doesn't start or exits before printing, address stays empty, which the test
    // checks first.
    PrivateBus() {
        auto child = sys::spawnProcess({.path = "/usr/bin/dbus-daemon",
                                        .arguments = {"--session", "--nofork", "--print-address=1"},
                                        .output = sys::Stdio::pipe,
                                        .error = sys::Stdio::null});
        if (!child) return;
        pid = child->pid;
        for (char c = 0; ::read(child->output, &c, 1) == 1 && c != '\n';) address += c;
        ::close(child->output);
    }
    ~PrivateBus() {
        // pid stays -1 when the spawn failed, and kill with -1 would signal every process the user
        // may signal.
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            sys::waitForExit(pid);
        }
    }
    pid_t pid = -1;
    std::string address;
};

// A file manager that owns org.freedesktop.FileManager1 on the bus and
// writes down what ShowItems was asked, served on a thread of its own.
class FakeFileManager {
public:
    // Returns once the thread has connected, registered its object and asked for the name, or has
    // failed to connect, so ready() is final by then. ready_ is a plain member: it is written
    // before the atomic started_, which makes it visible to the waiting thread.
    explicit FakeFileManager(const std::string& address) {
        context_ = g_main_context_new();
        loop_ = g_main_loop_new(context_, FALSE);
        thread_ = std::thread([this, address] {
            // GDBus delivers method calls in the context that is the thread's default at
            // registration, so this comes first for call() to run in loop_ on this thread.
            g_main_context_push_thread_default(context_);
            GError* error = nullptr;
            bus_ = g_dbus_connection_new_for_address_sync(
                address.c_str(),
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, &error);
            if (bus_) {
                static const char* xml =
                    "<node><interface name='org.freedesktop.FileManager1'><method name='ShowItems'>"
                    "<arg type='as' name='uris' direction='in'/><arg type='s' name='startup' direction='in'/>"
                    "</method></interface></node>";
                GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(xml, nullptr);
                static const GDBusInterfaceVTable table{&FakeFileManager::call, nullptr, nullptr, {}};
                // The object is registered before the name is asked for, so a caller that finds
                // the name owned also finds ShowItems. The registration holds its own reference to
                // the interface, so info can be dropped right after.
                g_dbus_connection_register_object(bus_, "/org/freedesktop/FileManager1", info->interfaces[0], &table,
                                                  this, nullptr, nullptr);
                g_dbus_node_info_unref(info);
                GVariant* owned = g_dbus_connection_call_sync(
                    bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                    g_variant_new("(su)", "org.freedesktop.FileManager1", 4u), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
                    nullptr, nullptr);
                if (owned) g_variant_unref(owned);
                ready_ = owned != nullptr;
            } else {
                g_error_free(error);
            }
            started_ = true;
            g_main_loop_run(loop_);
            if (bus_) g_object_unref(bus_);
            g_main_context_pop_thread_default(context_);
        });
        while (!started_) std::this_thread::yield();
    }
    ~FakeFileManager() {
        // The quit is queued on the context and runs inside the loop. Called straight from here
        // before g_main_loop_run has begun, it would be lost and the join would hang.
        g_main_context_invoke(context_, [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        }, loop_);
        thread_.join();
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }
    bool ready() const { return ready_; }
    std::vector<std::string> shown;  // read after the call returned

private:
    static void call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                     GDBusMethodInvocation* invocation, gpointer self) {
        GVariantIter* uris = nullptr;
        const gchar* startup = nullptr;
        // "as" hands out an iterator that must be freed, while "&s" only borrows from parameters,
        // so each URI is copied into shown.
        g_variant_get(parameters, "(as&s)", &uris, &startup);
        for (const gchar* uri = nullptr; g_variant_iter_next(uris, "&s", &uri);)
            static_cast<FakeFileManager*>(self)->shown.push_back(uri);
        g_variant_iter_free(uris);
        // ShowItems has no out arguments, so null stands for an empty reply. It is sent after
        // shown is filled, so a caller that waited for it can read the URIs.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    GDBusConnection* bus_ = nullptr;
    std::thread thread_;
    std::atomic<bool> started_{false};
    bool ready_ = false;
};

TEST(FileManagerReveal, AskedOverTheBusElseTheFolderIsOpened) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address.empty()) << "dbus-daemon did not start";
    testing::TempDir dir;
    // The space makes the URI's escaping visible: the name must arrive as
    // "diagnostics%201.tar.gz". The file itself is never created.
    const fs::path file = dir / "diagnostics 1.tar.gz";
    std::vector<std::string> opened, logged;
    FileManagerReveal reveal{.busAddress = bus.address,
                             .openFolder =
                                 [&](const std::string& folder) {
                                     opened.push_back(folder);
                                     return true;
                                 },
                             .log = [&](const std::string& line) { logged.push_back(line); }};

    // Nobody answers for file managers: the folder is opened.
    EXPECT_EQ(reveal.show(file), FileManagerReveal::Shown::folderOpened);
    EXPECT_EQ(opened, std::vector<std::string>{dir.path().string()});

    FakeFileManager manager(bus.address);
    ASSERT_TRUE(manager.ready());
    opened.clear();
    EXPECT_EQ(reveal.show(file), FileManagerReveal::Shown::selected);
    EXPECT_EQ(manager.shown, std::vector<std::string>{"file://" + dir.path().string() + "/diagnostics%201.tar.gz"});
    EXPECT_TRUE(opened.empty());
    // logged is not cleared between the calls, so this also holds for the fallback to the folder.
    EXPECT_TRUE(logged.empty());
}

}  // namespace
}  // namespace tarnhollow::app
