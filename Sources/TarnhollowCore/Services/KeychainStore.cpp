/*
 * Reads, writes and removes one service's keychain items through a client. When the status says
 * this build may not open an item, reading and writing both move to a second account name ending
 * in ".own", so what one saves the other finds. Failures are returned as an empty result or false
 * and described to the note, if there is one.
 */
#include "TarnhollowCore/Services/KeychainStore.h"

#include <fmt/format.h>

namespace tarnhollow::core {

namespace {

std::string ownCopy(const std::string& account) { return account + ".own"; }

// "keychain " and the last non-empty dot-separated part of the service.
std::string logName(std::string_view service) {
    std::string_view last;
    std::size_t start = 0;
    // The <= allows one more, empty pass after a trailing dot: "a.b." still yields "b".
    while (start <= service.size()) {
        std::size_t dot = service.find('.', start);
        std::size_t end = dot == std::string_view::npos ? service.size() : dot;
        if (end > start) last = service.substr(start, end - start);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return "keychain " + std::string(last.empty() ? service : last);
}

}  // namespace

// The name is built from service_ because the parameter has been moved from by then; service_ must
// therefore be declared before name_.
KeychainStore::KeychainStore(std::string service, std::shared_ptr<KeychainClient> client, Note note)
    : service_(std::move(service)), client_(std::move(client)), note_(std::move(note)), name_(logName(service_)) {}

bool KeychainStore::isForeign(std::int32_t status) const {
    return status == KeychainStatus::interactionNotAllowed || status == KeychainStatus::authFailed;
}

void KeychainStore::noteForeign(const std::string& account) const {
    if (!note_) return;
    note_(fmt::format("{}: {} was saved by another build of Tarnhollow; using this build's own copy", name_, account));
}

void KeychainStore::noteFailure(std::string_view verb, std::int32_t status) const {
    if (!note_) return;
    note_(fmt::format("{}: couldn't {} ({})", name_, verb, status));
}

std::optional<KeychainData> KeychainStore::read(const std::string& account) const {
    auto found = client_->read(service_, account);
    if (isForeign(found.status)) {
        noteForeign(account);
        found = client_->read(service_, ownCopy(account));
    }
    // Success without data gives empty data, which callers can tell from "nothing stored". A
    // missing item is ordinary and isn't noted.
    if (found.status == KeychainStatus::success) return found.data.value_or(KeychainData{});
    if (found.status != KeychainStatus::itemNotFound) noteFailure("read", found.status);
    return std::nullopt;
}

bool KeychainStore::write(const KeychainData& data, const std::string& account, const std::string& label) const {
    std::string target = account;
    // This read is only for its status, which picks the target and then update or add. Any other
    // status, such as an own copy that is refused too, skips both and is reported as a failed
    // save.
    std::int32_t status = client_->read(service_, target).status;
    if (isForeign(status)) {
        noteForeign(account);
        target = ownCopy(account);
        status = client_->read(service_, target).status;
    }
    if (status == KeychainStatus::success) {
        status = client_->update(service_, target, data);
    } else if (status == KeychainStatus::itemNotFound) {
        status = client_->add(service_, target, data, label);
    }
    if (status == KeychainStatus::success) return true;
    noteFailure("save", status);
    return false;
}

void KeychainStore::remove(const std::string& account) const {
    // Both names are tried, and a failure on the first doesn't keep the second from being removed.
    for (const std::string& each : {account, ownCopy(account)}) {
        std::int32_t status = client_->remove(service_, each);
        // A missing item is already the wanted result, and an item whose owner forbids the edit is
        // left in place without a note.
        if (status == KeychainStatus::success || status == KeychainStatus::itemNotFound ||
            status == KeychainStatus::invalidOwnerEdit) {
            continue;
        }
        noteFailure("remove", status);
    }
}

}  // namespace tarnhollow::core
