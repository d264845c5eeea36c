// The keychain on a machine whose session offers no Secret Service (see
// SystemKeychain.h): generic-password items kept in one JSON file
// ("items.json", mode 0600, written atomically) inside a folder of this
// user's alone (mode 0700). Each operation reads the file afresh, under a lock
// on the folder (shared to read, exclusive to change), so two copies of the
// app see each other's changes and never write over them.
//
// A store that cannot be trusted or read — the folder or file writable by
// other users or owned by another, a file that does not decode, a folder that
// cannot be made — is unavailable: every call answers `notAvailable` and the
// file is never rewritten, so nothing in it is lost. A folder or file that
// others may only read or search is narrowed to 0700 / 0600, and the log
// says so. Log lines name the file and the reason, never an item's data.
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

    struct Item {
        std::string service;
        std::string account;
        std::string label;
        core::KeychainData data;
    };
    // Offers every item to `take`, under the exclusive lock; those it takes
    // (answers true for) leave the file, and the file goes once empty. Does
    // nothing when there is no file or the store is unavailable.
    void moveOut(const std::function<bool(const Item&)>& take);

private:
    struct Items;
    class Lock;
    // The items, or the status to answer when the store is unavailable.
    std::int32_t load(Items& items);
    std::int32_t store(const Items& items);
    // Opens the folder (made private first) and locks it.
    std::int32_t lock(Lock& lock, bool exclusive);

    std::filesystem::path folder_;
    std::function<void(const std::string&)> note_;
};

}  // namespace tarnhollow::app
