// The keychain as a Linux user expects it: generic-password items kept by the
// Secret Service of the session's D-Bus (gnome-keyring, KWallet…) through
// libsecret, in its default collection. An item is found by two attributes,
// "service" and "account", under the schema `schemaName`; its label is the
// name the user sees in the keyring's manager.
//
// The session bus is the one DBUS_SESSION_BUS_ADDRESS names, else
// $XDG_RUNTIME_DIR/bus when that exists; no bus is ever started for it. The
// process's session-bus connection is told not to end the process when the
// bus goes away, and the service is opened again after it closed. A store
// whose service can't be reached answers `notAvailable`; log lines carry the
// reason, never the data.
//
// Nothing here unlocks a keyring, which would put its password dialog in
// front of the app (at start-up, its first read): an item in a locked
// collection is not found, and adding one while the default collection is
// locked or missing (making one asks for a password) answers `notAvailable`.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "TarnhollowCore/Services/KeychainStore.h"

namespace tarnhollow::app {

class SecretServiceKeychain final : public core::KeychainClient {
public:
    static constexpr const char* schemaName = "io.velmorra.tarnhollow.Keychain";
    static constexpr std::int32_t notAvailable = -25291;
    static constexpr std::int32_t duplicateItem = -25299;

    // `note` hears each failure's log line (the app's log, once each, when not given).
    explicit SecretServiceKeychain(std::function<void(const std::string&)> note = {});
    ~SecretServiceKeychain() override;
    SecretServiceKeychain(const SecretServiceKeychain&) = delete;
    SecretServiceKeychain& operator=(const SecretServiceKeychain&) = delete;

    // The session bus's address, when the session has one.
    static std::optional<std::string> sessionBusAddress();

    // True when the session bus answers and offers a Secret Service; connects
    // (again) when it isn't connected.
    bool available();

    ReadResult read(const std::string& service, const std::string& account) override;
    std::int32_t update(const std::string& service, const std::string& account,
                        const core::KeychainData& data) override;
    std::int32_t add(const std::string& service, const std::string& account, const core::KeychainData& data,
                     const std::string& label) override;
    std::int32_t remove(const std::string& service, const std::string& account) override;

private:
    struct Connection;
    // The open service, or null (the reason noted) when it can't be reached.
    std::shared_ptr<Connection> connection();

    std::function<void(const std::string&)> note_;
    std::mutex mutex_;
    std::shared_ptr<Connection> connection_;
};

}  // namespace tarnhollow::app
