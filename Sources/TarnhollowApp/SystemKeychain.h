// The app's keychain: the Secret Service of the session (SecretServiceKeychain)
// whenever the session bus offers one, else the private file (FileKeychain),
// and the log says once that the file is used and where it is.
//
// The first call that finds a Secret Service moves every item of the file
// into it (replacing the service's item of the same service and account: the
// file's is the later one, since the file is only written while no service
// answers) and takes each moved item out of the file; the file goes once empty.
// An item the service refuses stays in the file for a later call.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "TarnhollowApp/FileKeychain.h"
#include "TarnhollowApp/SecretServiceKeychain.h"

namespace tarnhollow::app {

class SystemKeychain final : public core::KeychainClient {
public:
    // `note` hears the log lines (the app's log, once each, when not given).
    explicit SystemKeychain(std::filesystem::path fallbackFolder, std::function<void(const std::string&)> note = {});

    ReadResult read(const std::string& service, const std::string& account) override;
    std::int32_t update(const std::string& service, const std::string& account,
                        const core::KeychainData& data) override;
    std::int32_t add(const std::string& service, const std::string& account, const core::KeychainData& data,
                     const std::string& label) override;
    std::int32_t remove(const std::string& service, const std::string& account) override;

private:
    // The Secret Service once the file's items are in it, else the file.
    core::KeychainClient& pick();

    std::function<void(const std::string&)> note_;
    std::shared_ptr<SecretServiceKeychain> secrets_;
    std::shared_ptr<FileKeychain> file_;
    std::mutex mutex_;
    bool toldFallback_ = false;
};

}  // namespace tarnhollow::app
