/*
 * Keeps keychain items in a JSON file that is read and rewritten as a whole. Each operation takes
 * the folder lock, loads the items into memory and works on that list; one that changes it then
 * calls `store` before the lock goes out of scope. No items are cached between calls. The helpers
 * answer a status, and anything but success ends the operation at once, so a list that failed to
 * load is never written back.
 */
#include "TarnhollowApp/FileKeychain.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/HexText.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/System/Folders.h"
#include "Platform/System/PrivateFile.h"
#include "Platform/System/RegularFile.h"
#include "TarnhollowEngine/Foundation/Log.h"

namespace tarnhollow::app {

using core::KeychainData;
using core::KeychainStatus;
using nlohmann::json;
using platform::system::writePrivateFile;

// The pointer from `find` leads into `list`, so adding or erasing items makes it invalid. The
// search answers the first match, or null.
struct FileKeychain::Items {
    std::vector<Item> list;

    Item* find(const std::string& service, const std::string& account) {
        for (auto& item : list) {
            if (item.service == service && item.account == account) return &item;
        }
        return nullptr;
    }
};

// The folder, open and locked; unlocked when it goes.
class FileKeychain::Lock {
public:
    Lock() = default;
    // A copy would close the same descriptor a second time, and give up the lock early.
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    ~Lock() {
        // Closing the descriptor also drops the `flock`, so no separate unlock is needed on any
        // return path.
        if (fd >= 0) ::close(fd);
    }
    // Below zero means the folder was never opened. When `lock` fails after opening it, the
    // descriptor stays here for the destructor to close.
    int fd = -1;
};

namespace {

// The permission bits 0077. A mode of 0755 leaves 0055 under this mask and is narrowed; 0700
// leaves 0 and passes.
constexpr mode_t groupOrOthers = S_IRWXG | S_IRWXO;

// A sign-in's items take a few kilobytes.
constexpr std::uintmax_t largestKeychainFile = 4u << 20;

}  // namespace

FileKeychain::FileKeychain(std::filesystem::path folder, std::function<void(const std::string&)> note)
    : folder_(std::move(folder)), note_(std::move(note)) {
    // From here on `note_` can be called without a check.
    if (!note_) note_ = [](const std::string& line) { engine::logOnce(line); };
}

std::filesystem::path FileKeychain::defaultFolder() {
    return platform::system::applicationSupportRoot() / engine::AppFolder::name() / "Keychain";
}

std::int32_t FileKeychain::lock(Lock& lock, bool exclusive) {
    if (auto folder = platform::system::ensurePrivateFolder(folder_); !folder) {
        note_("keychain: unavailable: " + folder.error());
        return notAvailable;
    }
    // The folder is locked, not the file: the file may not exist yet, and an atomic write puts a
    // new file in its place, which a lock on the old one would not cover. `O_NOFOLLOW` refuses a
    // link as the last part of the path. The later steps use this descriptor, so the folder
    // examined, narrowed and locked is the same one even if the path changes.
    lock.fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    if (lock.fd < 0 || ::fstat(lock.fd, &info) != 0) {
        note_(fmt::format("keychain: unavailable: {}: {}", folder_.string(), std::strerror(errno)));
        return notAvailable;
    }
    // Others may list it (nobody else can write to it): narrowed.
    if ((info.st_mode & groupOrOthers) != 0) {
        if (::fchmod(lock.fd, 0700) != 0) {
            note_(fmt::format("keychain: unavailable: can't make {} private: {}", folder_.string(),
                              std::strerror(errno)));
            return notAvailable;
        }
        note_("keychain: made its folder private to this user: " + folder_.string());
    }
    // Held from reading the file to writing it back, so that another copy of
    // the app never writes over a change made in between.
    while (::flock(lock.fd, exclusive ? LOCK_EX : LOCK_SH) != 0) {
        // A signal cut the wait short, which is no failure, so it asks again. The wait has no time
        // limit: it lasts as long as another holder keeps a conflicting lock.
        if (errno == EINTR) continue;
        note_(fmt::format("keychain: unavailable: can't lock {}: {}", folder_.string(), std::strerror(errno)));
        return notAvailable;
    }
    return KeychainStatus::success;
}

// Appends to `items`, which callers pass in empty. On failure it may already hold some entries, so
// they must not be used unless the status is success.
std::int32_t FileKeychain::load(Items& items) {
    std::filesystem::path path = file();
    struct stat info {};
    // `lstat` looks at a link itself, not at its target, so a link fails the plain file test
    // below.
    if (::lstat(path.c_str(), &info) != 0) {
        // A missing file is an empty store: `read` answers `itemNotFound`, and the first `add`
        // creates the file.
        if (errno == ENOENT) return KeychainStatus::success;  // nothing stored yet
        note_(fmt::format("keychain: unavailable: {}: {}", path.string(), std::strerror(errno)));
        return notAvailable;
    }
    std::optional<std::string> why;
    if (!S_ISREG(info.st_mode))
        why = "it isn't a plain file";
    else
        why = platform::system::whyNotPrivate(info);
    if (why) {
        note_(fmt::format("keychain: unavailable because {}: {}", *why, path.string()));
        return notAvailable;
    }
    // Readable by others, yet written by nobody else: narrowed.
    if ((info.st_mode & groupOrOthers) != 0) {
        if (::chmod(path.c_str(), 0600) != 0) {
            note_(fmt::format("keychain: unavailable: can't make {} private: {}", path.string(), std::strerror(errno)));
            return notAvailable;
        }
        note_("keychain: made its file private to this user: " + path.string());
    }
    // Left as it is when refused: rewriting it would lose every item in it.
    auto text =
        platform::system::readRegularText({.file = path, .maximumBytes = largestKeychainFile, .followLinks = false});
    // The limit, `4u << 20`, comes to 4,194,304 bytes.
    if (!text) {
        note_(fmt::format("keychain: unavailable because its file {}: {}",
                          platform::system::describeFailure(text.error()), path.string()));
        return notAvailable;
    }
    auto document = platform::foundation::json::parse(*text);
    // The order matters: `["items"]` is reached only for an object that has the key, so it can
    // neither throw nor insert one.
    bool readable = document && document->is_object() && document->contains("items") && (*document)["items"].is_array();
    if (readable) {
        for (const auto& entry : (*document)["items"]) {
            // Gives nothing when the entry is no object, lacks the key or holds something other
            // than a string there.
            auto field = [&](const char* key) -> std::optional<std::string> {
                auto found = entry.is_object() ? entry.find(key) : entry.end();
                if (found == entry.end() || !found->is_string()) return std::nullopt;
                return found->get<std::string>();
            };
            auto service = field("service");
            auto account = field("account");
            auto label = field("label");
            auto dataText = field("data");
            auto data = dataText ? platform::foundation::fromHexText(*dataText) : std::nullopt;
            // One bad entry refuses the whole file. Skipping it would let the next `store` write
            // the file without it.
            if (!service || !account || !label || !data) {
                readable = false;
                break;
            }
            items.list.push_back(Item{*service, *account, *label, std::move(*data)});
        }
    }
    if (!readable) {
        // Left as it is: rewriting it would lose every item in it.
        note_("keychain: unavailable because its file can't be decoded: " + path.string());
        return notAvailable;
    }
    return KeychainStatus::success;
}

// Replaces the file's entire content, so the caller must hold the exclusive lock and pass the full
// list from `load` with its change made.
std::int32_t FileKeychain::store(const Items& items) {
    json list = json::array();
    for (const auto& item : items.list) {
        // Data may hold any bytes, which JSON text cannot, so it is written as hex: the bytes 0x01
        // 0x20 become "0120".
        list.push_back(
            {{"service", item.service},
             {"account", item.account},
             {"label", item.label},
             {"data", platform::foundation::hexText(item.data)}});
    }
    std::string text;
    try {
        // `dump` throws on strings that are not valid UTF-8. That happens before anything is
        // written, so the file keeps its former items.
        text = json{{"items", std::move(list)}}.dump();
    } catch (const json::exception&) {
        note_("keychain: an item's service, account or label is not UTF-8 text");
        return ioError;
    }
    if (auto written = writePrivateFile(file(), text); !written) {
        note_("keychain: couldn't save: " + written.error());
        return ioError;
    }
    return KeychainStatus::success;
}

FileKeychain::ReadResult FileKeychain::read(const std::string& service, const std::string& account) {
    Lock held;
    // The shared lock lets several readers in together. Even a read makes a missing folder, as
    // `lock` does that first.
    if (auto status = lock(held, false); status != KeychainStatus::success) return {status, std::nullopt};
    Items items;
    if (auto status = load(items); status != KeychainStatus::success) return {status, std::nullopt};
    Item* item = items.find(service, account);
    if (!item) return {KeychainStatus::itemNotFound, std::nullopt};
    return {KeychainStatus::success, item->data};
}

std::int32_t FileKeychain::update(const std::string& service, const std::string& account, const KeychainData& data) {
    Lock held;
    if (auto status = lock(held, true); status != KeychainStatus::success) return status;
    Items items;
    if (auto status = load(items); status != KeychainStatus::success) return status;
    Item* item = items.find(service, account);
    if (!item) return KeychainStatus::itemNotFound;
    // Only the data changes; the label given to `add` stays.
    item->data = data;
    return store(items);
}

std::int32_t FileKeychain::add(const std::string& service, const std::string& account, const KeychainData& data,
                               const std::string& label) {
    Lock held;
    if (auto status = lock(held, true); status != KeychainStatus::success) return status;
    Items items;
    if (auto status = load(items); status != KeychainStatus::success) return status;
    // Refused, not overwritten, which keeps each pair of service and account unique; replacing
    // data is the work of `update`.
    if (items.find(service, account)) return duplicateItem;
    items.list.push_back(Item{service, account, label, data});
    return store(items);
}

std::int32_t FileKeychain::remove(const std::string& service, const std::string& account) {
    Lock held;
    if (auto status = lock(held, true); status != KeychainStatus::success) return status;
    Items items;
    if (auto status = load(items); status != KeychainStatus::success) return status;
    auto before = items.list.size();
    std::erase_if(items.list, [&](const Item& item) { return item.service == service && item.account == account; });
    // Nothing matched, so the file is not rewritten. Removing the last item, by contrast, leaves a
    // file with an empty "items" array, where `moveOut` deletes it.
    if (items.list.size() == before) return KeychainStatus::itemNotFound;
    return store(items);
}

void FileKeychain::moveOut(const std::function<bool(const Item&)>& take) {
    std::error_code error;
    // Asked before locking, because `lock` would create the folder even when there is nothing to
    // move.
    if (!std::filesystem::exists(file(), error)) return;
    Lock held;
    if (lock(held, true) != KeychainStatus::success) return;
    Items items;
    if (load(items) != KeychainStatus::success || items.list.empty()) return;
    const auto before = items.list.size();
    // `take` runs while the exclusive lock is held, so it must not call back into a store on this
    // folder: that call would open a second descriptor and wait for the lock forever.
    std::erase_if(items.list, [&](const Item& item) { return take(item); });
    if (items.list.size() == before) return;
    if (items.list.empty()) {
        // `remove` also answers false when the file is already gone; only a real error is logged.
        if (!std::filesystem::remove(file(), error) && error) note_("keychain: couldn't remove " + file().string());
        return;
    }
    (void)store(items);
}

}  // namespace tarnhollow::app
