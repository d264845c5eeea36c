// The keychain on a machine without a secret service: generic-password items
// kept in one JSON file ("items.json", mode 0600, written atomically) inside a
// folder of this user's alone (mode 0700). Each operation reads the file
// afresh, so two copies of the app see each other's changes.
//
// A store that cannot be trusted or read — the folder or file open to other
// users or owned by another, a file that does not decode, a folder that cannot
// be made — is unavailable: every call answers `notAvailable` and the file is
// never rewritten, so nothing in it is lost. Log lines name the file and the
// reason, never an item's data.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "TarnhollowCore/Services/KeychainStore.h"

namespace tarnhollow::app {

class FileKeychain final : public core::KeychainClient {
public:
    // The keychain's own codes for what this store adds to the core's set.
    static constexpr std::int32_t notAvailable = -25291;
    static constexpr std::int32_t duplicateItem = -25299;
    static constexpr std::int32_t ioError = -36;

    // `note` hears each distinct log line once (the app's log when not given).
    explicit FileKeychain(std::filesystem::path folder, std::function<void(const std::string&)> note = {});

    // <application support root>/<app folder>/Keychain.
    static std::filesystem::path defaultFolder();

    ReadResult read(const std::string& service, const std::string& account) override;
    std::int32_t update(const std::string& service, const std::string& account,
                        const core::KeychainData& data) override;
    std::int32_t add(const std::string& service, const std::string& account, const core::KeychainData& data,
                     const std::string& label) override;
    std::int32_t remove(const std::string& service, const std::string& account) override;

    std::filesystem::path file() const { return folder_ / "items.json"; }

private:
    struct Item;
    struct Items;
    // The items, or the status to answer when the store is unavailable.
    std::int32_t load(Items& items);
    std::int32_t store(const Items& items);

    std::filesystem::path folder_;
    std::function<void(const std::string&)> note_;
};

}  // namespace tarnhollow::app
