/*
 * Keeps the app's secrets as items of the desktop's Secret Service, found by service and account
 * name through libsecret. Each public operation takes the mutex, gets the cached connection or
 * opens a new one, and makes blocking calls on it, so the caller waits for the bus. Failures of
 * the service are noted and answered as `notAvailable`, while an item that is absent or locked
 * counts as not found. Reading, updating and adding share `Connection::find`; removing leaves the
 * matching to libsecret.
 */
#include "TarnhollowApp/SecretServiceKeychain.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

#include <fmt/format.h>
#include <libsecret/secret.h>

#include "TarnhollowEngine/Foundation/Log.h"

namespace tarnhollow::app {

using core::KeychainData;
using core::KeychainStatus;

namespace {

// Owners of what GLib hands out.
struct GObjectDrop {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct ErrorDrop {
    // A unique_ptr doesn't call its deleter for null, so an error that was never set needs no test
    // here.
    void operator()(GError* error) const { g_error_free(error); }
};
struct TableDrop {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ValueDrop {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
struct ItemsDrop {
    // Frees the list and drops one reference on each item in it.
    void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};
using OwnedError = std::unique_ptr<GError, ErrorDrop>;
using OwnedAttributes = std::unique_ptr<GHashTable, TableDrop>;
using OwnedValue = std::unique_ptr<SecretValue, ValueDrop>;
using FoundItems = std::unique_ptr<GList, ItemsDrop>;

// Never freed: libsecret keeps pointers to the schema in what it returns.
const SecretSchema* keychainSchema() {
    // SECRET_SCHEMA_NONE makes a search match the schema's name as well as the two attributes, so
    // items other programs stored under the same names are not found.
    static const SecretSchema* schema =
        secret_schema_new(SecretServiceKeychain::schemaName, SECRET_SCHEMA_NONE, "service",
                          SECRET_SCHEMA_ATTRIBUTE_STRING, "account", SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr);
    return schema;
}

OwnedAttributes attributesOf(const std::string& service, const std::string& account) {
    return OwnedAttributes(
        secret_attributes_build(keychainSchema(), "service", service.c_str(), "account", account.c_str(), nullptr));
}

// An empty vector may have a null data pointer, so a static byte stands in, with length 0. The
// length is passed explicitly, so zero bytes within a secret are kept.
OwnedValue valueOf(const KeychainData& data) {
    static const char empty = 0;
    const char* bytes = data.empty() ? &empty : reinterpret_cast<const char*>(data.data());
    return OwnedValue(secret_value_new(bytes, static_cast<gssize>(data.size()), "application/octet-stream"));
}

}  // namespace

// Owns one reference to the bus and one to the service, and can't be copied, since a copy would
// release them twice.
struct SecretServiceKeychain::Connection {
    GDBusConnection* bus = nullptr;
    SecretService* service = nullptr;

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        // The service goes before the bus it talks over. Both are tested because `connection` can
        // drop one that is only half made.
        if (service) g_object_unref(service);
        if (bus) g_object_unref(bus);
    }
    // Needs a bus; `connection` keeps only connections that have both parts.
    bool closed() const { return g_dbus_connection_is_closed(bus); }

    // The first item with these attributes (libsecret lists unlocked ones
    // first), its secret loaded; null with `error` empty when there is none
    // or it is locked. Nothing is unlocked: unlocking asks the person for
    // the keyring's password, and no call of the app puts a dialog in front
    // of it, so a locked item is not there.
    std::unique_ptr<SecretItem, GObjectDrop> find(GHashTable* attributes, OwnedError& error) const {
        GError* raw = nullptr;
        FoundItems found(secret_service_search_sync(service, keychainSchema(), attributes,
                                                    SECRET_SEARCH_LOAD_SECRETS, nullptr, &raw));
        error.reset(raw);
        // GLib's empty list is a null pointer, so `!found` covers both a failed search and one
        // without a match. Callers tell them apart by `error`.
        if (!found || secret_item_get_locked(SECRET_ITEM(found->data))) return nullptr;
        // The list gives up its references when this function returns, so the item handed out
        // needs one of its own.
        return std::unique_ptr<SecretItem, GObjectDrop>(SECRET_ITEM(g_object_ref(found->data)));
    }

    // Whether new items can go into the default collection without a
    // prompt: it exists and is unlocked (storing into a locked one, or
    // making one, asks for a password). Asked over the bus itself: libsecret's
    // collection objects would keep this service, and with it the bus
    // connection, alive after the service closed.
    bool defaultCollectionOpen(OwnedError& error) const {
        // Two questions over the bus: which collection the alias "default" names, then whether
        // that one is locked. A failure of either answers false with `error` set; a missing or
        // locked collection answers false with `error` empty.
        GError* raw = nullptr;
        GVariant* alias = g_dbus_connection_call_sync(
            bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "ReadAlias",
            g_variant_new("(s)", "default"), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &raw);
        error.reset(raw);
        if (!alias) return false;
        const gchar* path = nullptr;
        g_variant_get(alias, "(&o)", &path);
        // "&o" only lends the path, which goes with `alias` on the next line, so it is copied
        // first. The path "/" is the service's answer for an alias that names no collection.
        const std::string collection = path ? path : "/";
        g_variant_unref(alias);
        if (collection == "/") return false;
        raw = nullptr;
        GVariant* locked = g_dbus_connection_call_sync(
            bus, "org.freedesktop.secrets", collection.c_str(), "org.freedesktop.DBus.Properties", "Get",
            g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"), G_VARIANT_TYPE("(v)"),
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &raw);
        error.reset(raw);
        if (!locked) return false;
        GVariant* value = nullptr;
        g_variant_get(locked, "(v)", &value);
        // A property of another type counts as closed, so nothing is stored on a reply that can't
        // be read.
        const bool open = value && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && !g_variant_get_boolean(value);
        if (value) g_variant_unref(value);
        g_variant_unref(locked);
        return open;
    }
};

SecretServiceKeychain::SecretServiceKeychain(std::function<void(const std::string&)> note) : note_(std::move(note)) {
    if (!note_) note_ = [](const std::string& line) { engine::logOnce(line); };
}

SecretServiceKeychain::~SecretServiceKeychain() = default;

// The address named in the environment wins; otherwise the socket "bus" in the runtime folder is
// used, if it exists. A runtime folder of /run/user/1000 gives "unix:path=/run/user/1000/bus". The
// error code keeps a missing folder from throwing.
std::optional<std::string> SecretServiceKeychain::sessionBusAddress() {
    if (const char* named = std::getenv("DBUS_SESSION_BUS_ADDRESS"); named && *named) return std::string(named);
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const std::filesystem::path socket = std::filesystem::path(runtime) / "bus";
        std::error_code error;
        if (std::filesystem::is_socket(socket, error)) return "unix:path=" + socket.string();
    }
    return std::nullopt;
}

// Doesn't lock: callers must hold `mutex_`. A failure is not remembered, so the next operation
// tries again, and a connection the bus has closed is replaced here.
std::shared_ptr<SecretServiceKeychain::Connection> SecretServiceKeychain::connection() {
    if (connection_ && !connection_->closed()) return connection_;
    connection_.reset();
    const auto address = sessionBusAddress();
    // The address only decides whether to try at all, since g_bus_get_sync finds the bus by
    // itself. Without one the answer is null and nothing is noted.
    if (!address) return nullptr;
    auto made = std::make_shared<Connection>();
    GError* raw = nullptr;
    made->bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw);
    if (!made->bus) {
        OwnedError error(raw);
        note_(fmt::format("keychain: can't reach the session bus: {}", error ? error->message : "unknown error"));
        return nullptr;
    }
    // The process's shared connection would end the process when the bus
    // goes away; the keychain then only finds the service gone.
    g_dbus_connection_set_exit_on_close(made->bus, FALSE);
    // A service object of its own (not libsecret's shared one), which opens
    // its session now; the bus starts the service when it knows how to.
    made->service = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, &raw);
    if (!made->service) {
        OwnedError error(raw);
        note_(fmt::format("keychain: the session bus offers no Secret Service: {}",
                          error ? error->message : "unknown error"));
        // Returning drops `made`, which releases the bus reference taken above.
        return nullptr;
    }
    // Kept only now that both parts are there, which `closed` and `find` rely on.
    connection_ = std::move(made);
    return connection_;
}

bool SecretServiceKeychain::available() {
    std::lock_guard lock(mutex_);
    // Not just a look at the state: this opens the connection when there is none.
    return connection() != nullptr;
}

SecretServiceKeychain::ReadResult SecretServiceKeychain::read(const std::string& service, const std::string& account) {
    std::lock_guard lock(mutex_);
    auto open = connection();
    if (!open) return {notAvailable, std::nullopt};
    auto attributes = attributesOf(service, account);
    OwnedError error;
    auto item = open->find(attributes.get(), error);
    // Tested before the item, because `find` answers null for a failed search as well as for a
    // missing item.
    if (error) {
        note_(fmt::format("keychain: the Secret Service couldn't find {}: {}", account, error->message));
        return {notAvailable, std::nullopt};
    }
    if (!item) return {KeychainStatus::itemNotFound, std::nullopt};
    OwnedValue value(secret_item_get_secret(item.get()));
    if (!value) {
        note_(fmt::format("keychain: the Secret Service keeps {} locked", account));
        return {notAvailable, std::nullopt};
    }
    gsize length = 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(secret_value_get(value.get(), &length));
    // The bytes belong to `value`, which is released on return, so they are copied. An empty
    // secret is a success with empty data, not a missing item.
    return {KeychainStatus::success, KeychainData(bytes, bytes + length)};
}

std::int32_t SecretServiceKeychain::update(const std::string& service, const std::string& account,
                                           const KeychainData& data) {
    std::lock_guard lock(mutex_);
    auto open = connection();
    if (!open) return notAvailable;
    auto attributes = attributesOf(service, account);
    OwnedError error;
    auto item = open->find(attributes.get(), error);
    // An update never creates an item; the caller is told there is none and can use `add`.
    if (!error && !item) return KeychainStatus::itemNotFound;
    if (!error) {
        GError* raw = nullptr;
        // The temporary value lives until the end of this full expression, so it outlasts the
        // call.
        if (secret_item_set_secret_sync(item.get(), valueOf(data).get(), nullptr, &raw)) return KeychainStatus::success;
        error.reset(raw);
    }
    note_(fmt::format("keychain: the Secret Service couldn't save {}: {}", account,
                      error ? error->message : "unknown error"));
    return notAvailable;
}

std::int32_t SecretServiceKeychain::add(const std::string& service, const std::string& account,
                                        const KeychainData& data, const std::string& label) {
    std::lock_guard lock(mutex_);
    auto open = connection();
    if (!open) return notAvailable;
    auto attributes = attributesOf(service, account);
    OwnedError error;
    // Storing would overwrite an item with the same attributes, so one that exists is refused
    // here. The mutex is held from this search to the store, so no other call on this object comes
    // between them.
    if (auto existing = open->find(attributes.get(), error)) return duplicateItem;
    // The order matters: the collection is asked about only if the search succeeded, and the last
    // test sends a failed question to the general note below. This branch is left with a
    // collection known to be locked or missing.
    if (!error && !open->defaultCollectionOpen(error) && !error) {
        note_(fmt::format("keychain: the Secret Service's default collection is locked or missing; not adding {}",
                          account));
        return notAvailable;
    }
    if (!error) {
        GError* raw = nullptr;
        if (secret_service_store_sync(open->service, keychainSchema(), attributes.get(), SECRET_COLLECTION_DEFAULT,
                                      label.c_str(), valueOf(data).get(), nullptr, &raw)) {
            return KeychainStatus::success;
        }
        error.reset(raw);
    }
    note_(fmt::format("keychain: the Secret Service couldn't add {}: {}", account,
                      error ? error->message : "unknown error"));
    return notAvailable;
}

std::int32_t SecretServiceKeychain::remove(const std::string& service, const std::string& account) {
    std::lock_guard lock(mutex_);
    auto open = connection();
    if (!open) return notAvailable;
    auto attributes = attributesOf(service, account);
    GError* raw = nullptr;
    // Clears every unlocked item that matches, not just the first as `find` would give.
    if (secret_service_clear_sync(open->service, keychainSchema(), attributes.get(), nullptr, &raw)) {
        return KeychainStatus::success;
    }
    // False without an error means that nothing matched.
    if (!raw) return KeychainStatus::itemNotFound;
    OwnedError error(raw);
    note_(fmt::format("keychain: the Secret Service couldn't remove {}: {}", account, error->message));
    return notAvailable;
}

}  // namespace tarnhollow::app
