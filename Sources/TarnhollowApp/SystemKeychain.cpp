/*
 * Sends each keychain call to one of two stores, chosen afresh by pick(), so a Secret Service that
 * comes or goes is noticed at the next call. The choice, the fallback notice and the move of file
 * items all happen in pick(), under mutex_. Both stores live at least as long as this object, so
 * pick() can return plain references.
 */
#include "TarnhollowApp/SystemKeychain.h"

#include <fmt/format.h>

#include "TarnhollowEngine/Foundation/Log.h"

namespace tarnhollow::app {

using core::KeychainData;
using core::KeychainStatus;

SystemKeychain::SystemKeychain(std::filesystem::path fallbackFolder, std::function<void(const std::string&)> note)
    : note_(std::move(note)) {
    // Must come before the two stores are made: both are handed note_, and calling an empty
    // std::function throws.
    if (!note_) note_ = [](const std::string& line) { engine::logOnce(line); };
    secrets_ = std::make_shared<SecretServiceKeychain>(note_);
    file_ = std::make_shared<FileKeychain>(std::move(fallbackFolder), note_);
}

core::KeychainClient& SystemKeychain::pick() {
    std::lock_guard lock(mutex_);
    if (!secrets_->available()) {
        if (!toldFallback_) {
            toldFallback_ = true;
            note_("keychain: no Secret Service on the session bus; keeping secrets in the private file " +
                  file_->file().string());
        }
        return *file_;
    }
    int moved = 0;
    file_->moveOut([&](const FileKeychain::Item& item) {
        auto status = secrets_->read(item.service, item.account).status;
        // The read only tells whether the item exists. Any status other than these two, such as a
        // failed read, falls through unchanged, so nothing is written and the callback answers
        // false.
        if (status == KeychainStatus::success) {
            status = secrets_->update(item.service, item.account, item.data);
        } else if (status == KeychainStatus::itemNotFound) {
            status = secrets_->add(item.service, item.account, item.data, item.label);
        }
        // Adds 1 for a stored item, else 0.
        moved += status == KeychainStatus::success;
        return status == KeychainStatus::success;
    });
    if (moved > 0) {
        note_(fmt::format("keychain: moved {} item{} from {} into the Secret Service", moved, moved == 1 ? "" : "s",
                          file_->file().string()));
    }
    return *secrets_;
}

SystemKeychain::ReadResult SystemKeychain::read(const std::string& service, const std::string& account) {
    return pick().read(service, account);
}

std::int32_t SystemKeychain::update(const std::string& service, const std::string& account, const KeychainData& data) {
    return pick().update(service, account, data);
}

std::int32_t SystemKeychain::add(const std::string& service, const std::string& account, const KeychainData& data,
                                 const std::string& label) {
    return pick().add(service, account, data, label);
}

std::int32_t SystemKeychain::remove(const std::string& service, const std::string& account) {
    return pick().remove(service, account);
}

}  // namespace tarnhollow::app
