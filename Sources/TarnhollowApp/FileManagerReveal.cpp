/*
 * Tries the ways of showing a file in order, from the most exact to the least, and stops at the
 * first that works. An empty member of `FileManagerReveal` skips its step, so callers can leave
 * out the bus, the opener or the log. `placeOf` stands apart and only shortens a path as text.
 */
#include "TarnhollowApp/FileManagerReveal.h"

#include <memory>

#include <gio/gio.h>

#include "TarnhollowApp/LiveTelemetry.h"
#include "TarnhollowApp/SecretServiceKeychain.h"
#include "TarnhollowEngine/Foundation/Log.h"

namespace tarnhollow::app {

namespace fs = std::filesystem;

namespace {

constexpr int showTimeoutMilliseconds = 5000;

struct RevealObjectDrop {
    // `unique_ptr` never calls this for null, which `g_object_unref` does not accept.
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct RevealErrorDrop {
    void operator()(GError* error) const { g_error_free(error); }
};

// True when a file manager on the bus took the request.
bool askFileManager(const std::string& busAddress, const fs::path& file) {
    GError* raw = nullptr;
    // Opens a connection of its own, let go on return. The message bus flag makes GIO register
    // with the bus, without which the call below could not be routed.
    std::unique_ptr<GDBusConnection, RevealObjectDrop> bus(g_dbus_connection_new_for_address_sync(
        busAddress.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &raw));
    std::unique_ptr<GError, RevealErrorDrop> error(raw);
    if (!bus) return false;
    // Null for a path that is not absolute; `show` then falls back to the folder.
    std::unique_ptr<gchar, decltype(&g_free)> uri(g_filename_to_uri(file.c_str(), nullptr, nullptr), g_free);
    if (!uri) return false;
    GVariantBuilder items;
    g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&items, "s", uri.get());
    raw = nullptr;
    // `g_variant_new` uses up the builder and the call takes over the resulting value, so neither
    // is freed here.
    GVariant* reply = g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(ass)", &items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, showTimeoutMilliseconds,
        nullptr, &raw);
    error.reset(raw);
    if (!reply) return false;
    g_variant_unref(reply);
    return true;
}

}  // namespace

FileManagerReveal FileManagerReveal::live() {
    return {.busAddress = SecretServiceKeychain::sessionBusAddress(),
            .openFolder = LiveTelemetry::defaultOpener(),
            .log = [](const std::string& line) { engine::log(line); }};
}

FileManagerReveal::Shown FileManagerReveal::show(const fs::path& file) const {
    if (busAddress && askFileManager(*busAddress, file)) return Shown::selected;
    if (openFolder && openFolder(file.parent_path().string())) return Shown::folderOpened;
    if (log) log("no file manager to show " + file.filename().string() + " in; it is in " + file.parent_path().string());
    return Shown::nowhere;
}

std::string placeOf(const fs::path& folder, const std::optional<std::string>& home) {
    const std::string path = folder.lexically_normal().string();
    if (home && !home->empty() && fs::path(*home).is_absolute()) {
        std::string root = fs::path(*home).lexically_normal().string();
        while (root.size() > 1 && root.ends_with('/')) root.pop_back();
        if (path == root) return "~";
        // The added slash keeps the match to whole folder names. With the home "/home/user/",
        // `root` is "/home/user", ten characters: "/home/user/Docs" becomes "~/Docs", while
        // "/home/user2" stays as it is.
        if (root != "/" && path.starts_with(root + "/")) return "~" + path.substr(root.size());
    }
    return path;
}

}  // namespace tarnhollow::app
