// Small secrets (the signed-in account's session record) kept as items of
// the user's keychain: one item per account name under one service name.
//
// An item written by another build of the app answers this build with
// "interaction not allowed" or "authorization failed" instead of its data,
// since prompts are off. The store then leaves that item alone, keeps its own
// copy beside it under the account name with ".own" appended, and says so in
// the log. The store reaches the keychain only through `KeychainClient`,
// which the app shell implements; log lines carry account names and status
// codes, never the data.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnhollow::core {

using KeychainData = std::vector<std::uint8_t>;

// The keychain's own status codes that the store tells apart.
struct KeychainStatus {
    static constexpr std::int32_t success = 0;
    static constexpr std::int32_t itemNotFound = -25300;
    static constexpr std::int32_t interactionNotAllowed = -25308;
    static constexpr std::int32_t authFailed = -25293;
    static constexpr std::int32_t invalidOwnerEdit = -25244;
};

// Four calls on generic-password items, each answering the keychain's status.
class KeychainClient {
public:
    struct ReadResult {
        std::int32_t status = KeychainStatus::itemNotFound;
        std::optional<KeychainData> data;  // when status is success
    };

    virtual ~KeychainClient() = default;
    virtual ReadResult read(const std::string& service, const std::string& account) = 0;
    // Replaces the data of an existing item.
    virtual std::int32_t update(const std::string& service, const std::string& account, const KeychainData& data) = 0;
    // Creates an item whose visible label is `label`.
    virtual std::int32_t add(const std::string& service, const std::string& account, const KeychainData& data,
                             const std::string& label) = 0;
    virtual std::int32_t remove(const std::string& service, const std::string& account) = 0;
};

class KeychainStore {
public:
    // Hears one log line; may be called from any thread.
    using Note = std::function<void(const std::string&)>;

    KeychainStore(std::string service, std::shared_ptr<KeychainClient> client, Note note);

    const std::string& service() const { return service_; }

    // The item's data; none when there is none or it cannot be read.
    std::optional<KeychainData> read(const std::string& account) const;
    // True when the data was stored.
    bool write(const KeychainData& data, const std::string& account, const std::string& label) const;
    // Removes the item and its own-copy twin.
    void remove(const std::string& account) const;

private:
    bool isForeign(std::int32_t status) const;
    void noteForeign(const std::string& account) const;
    void noteFailure(std::string_view verb, std::int32_t status) const;

    std::string service_;
    std::shared_ptr<KeychainClient> client_;
    Note note_;
    std::string name_;  // log prefix
};

}  // namespace tarnhollow::core
