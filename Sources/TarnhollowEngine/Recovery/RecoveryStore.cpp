// The recovery record's JSON form and its files: write, read, clear, the
// writability probe and the same-boot test.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/JSON.h"
#include "Platform/System/Folders.h"
#include "Platform/System/PrivateFile.h"
#include "Platform/System/RegularFile.h"
#include "TarnhollowEngine/Foundation/Log.h"
#include "TarnhollowEngine/Foundation/Processes.h"
#include "TarnhollowEngine/Recovery/Recovery.h"
#include "TarnhollowEngine/Recovery/RecoveryDetail.h"

namespace tarnhollow::engine {

using nlohmann::json;

// ---- JSON ---------------------------------------------------------------------
//
// Readers are strict about types (a wrong type makes the whole file unreadable)
// and lenient about presence where the format allows it.

namespace {

struct DecodeError {};

const json& required(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end()) throw DecodeError{};
    return *it;
}

const json* optionalKey(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

// The record is ours and writes integers as integers: a float is refused
// even when whole.
template <typename Integer>
Integer integer(const json& value) {
    if (!value.is_number_integer()) throw DecodeError{};
    auto number = platform::foundation::json::wholeNumber<Integer>(value);
    if (!number) throw DecodeError{};
    return *number;
}

std::string text(const json& value) {
    if (!value.is_string()) throw DecodeError{};
    return value.get<std::string>();
}

bool boolean(const json& value) {
    if (!value.is_boolean()) throw DecodeError{};
    return value.get<bool>();
}

std::vector<std::string> texts(const json& value) {
    if (!value.is_array()) throw DecodeError{};
    std::vector<std::string> result;
    for (const auto& item : value) result.push_back(text(item));
    return result;
}

const json& object(const json& value) {
    if (!value.is_object()) throw DecodeError{};
    return value;
}

// A record through its own from_json, not value.get<T>(): clang takes a
// record nested in another for one without a default constructor while
// the outer one is being defined, and the library's check remembers that.
template <typename T>
T decoded(const json& value) {
    T result;
    from_json(value, result);
    return result;
}

template <typename T>
std::vector<T> objects(const json& value) {
    if (!value.is_array()) throw DecodeError{};
    std::vector<T> result;
    for (const auto& item : value) result.push_back(decoded<T>(item));
    return result;
}

}  // namespace

void to_json(json& j, const RecoveryRecord::HiddenApp& value) {
    j = json{{"pid", value.pid}};
    if (value.bundleID) j["bundleID"] = *value.bundleID;
}

void from_json(const json& j, RecoveryRecord::HiddenApp& value) {
    object(j);
    value.pid = integer<std::int32_t>(required(j, "pid"));
    value.bundleID.reset();
    if (auto* bundle = optionalKey(j, "bundleID")) value.bundleID = text(*bundle);
}

void to_json(json& j, const RecoveryRecord::Browser& value) {
    j = json{
        {"bundleID", value.bundleID}, {"pid", value.pid}, {"chromium", value.chromium}, {"restore", value.restore}};
    if (value.keepMinimized) j["keepMinimized"] = *value.keepMinimized;
    if (value.firefox) j["firefox"] = *value.firefox;
}

void from_json(const json& j, RecoveryRecord::Browser& value) {
    object(j);
    value.bundleID = text(required(j, "bundleID"));
    value.pid = integer<std::int32_t>(required(j, "pid"));
    value.chromium = boolean(required(j, "chromium"));
    value.restore = texts(required(j, "restore"));
    value.keepMinimized.reset();
    if (auto* keep = optionalKey(j, "keepMinimized")) value.keepMinimized = texts(*keep);
    value.firefox.reset();
    if (auto* firefox = optionalKey(j, "firefox")) value.firefox = boolean(*firefox);
}

void to_json(json& j, const RecoveryRecord& value) {
    j = json{{"version", value.version}, {"ownerPID", value.ownerPID}};
    if (value.ownerStart) j["ownerStart"] = *value.ownerStart;
    if (value.boot) j["boot"] = *value.boot;
    if (value.bootSession) j["bootSession"] = *value.bootSession;
    j["hidden"] = value.hidden;
    if (value.browser) j["browser"] = *value.browser;
    j["pending"] = value.pending;
    if (value.focusOff) j["focusOff"] = *value.focusOff;
}

void from_json(const json& j, RecoveryRecord& value) {
    object(j);
    RecoveryRecord record;
    record.version = 1;
    if (auto* version = optionalKey(j, "version")) record.version = integer<std::int64_t>(*version);
    record.ownerPID = integer<std::int32_t>(required(j, "ownerPID"));
    if (auto* start = optionalKey(j, "ownerStart")) record.ownerStart = integer<std::uint64_t>(*start);
    if (auto* boot = optionalKey(j, "boot")) record.boot = integer<std::uint64_t>(*boot);
    if (auto* session = optionalKey(j, "bootSession")) record.bootSession = text(*session);
    if (auto* hidden = optionalKey(j, "hidden")) record.hidden = objects<RecoveryRecord::HiddenApp>(*hidden);
    if (auto* browser = optionalKey(j, "browser")) record.browser = decoded<RecoveryRecord::Browser>(*browser);
    if (auto* pending = optionalKey(j, "pending")) record.pending = objects<RecoveryRecord::Browser>(*pending);
    if (auto* focus = optionalKey(j, "focusOff")) record.focusOff = text(*focus);
    value = std::move(record);
}

// ---- Boot identity ---------------------------------------------------------------

BootIdentity BootIdentity::current() {
    return BootIdentity{.time = Processes::bootTime(), .session = Processes::bootSession()};
}

bool RecoveryRecord::sameBoot() const { return sameBoot(BootIdentity::current()); }

bool RecoveryRecord::sameBoot(const BootIdentity& current) const {
    if (bootSession && current.session) return *bootSession == *current.session;
    // A boot time of 0 means it could not be read when the record was written
    // (or now): unknown, never "another boot", or every hidden app would be
    // dropped and stay hidden.
    bool recordKnows = boot && *boot != 0;
    bool currentKnows = current.time && *current.time != 0;
    if (recordKnows && currentKnows) {
        std::uint64_t a = *boot;
        std::uint64_t b = *current.time;
        return (a > b ? a - b : b - a) < 600;
    }
    return true;
}

bool RecoveryRecord::listsAnything() const { return !hidden.empty() || browser || !pending.empty(); }

namespace Recovery {

using detail::parsePid;
using platform::system::whyNotPrivate;

// ---- Paths -------------------------------------------------------------------------

std::string directory() {
    if (auto folder = platform::system::environmentValue("TARNHOLLOW_RECOVERY_DIR")) return *folder;
    return (platform::system::applicationSupportRoot() / AppFolder::name() / "Recovery").string();
}

std::string path(std::int32_t owner, const std::string& folder) {
    return (std::filesystem::path(folder) / fmt::format("recovery-{}.json", owner)).string();
}

std::string lockPath(std::int32_t owner, const std::string& folder) {
    return (std::filesystem::path(folder) / fmt::format("recovery-{}.lock", owner)).string();
}

std::optional<std::int32_t> ownerFromName(std::string_view name, std::string_view suffix) {
    constexpr std::string_view prefix = "recovery-";
    if (!name.starts_with(prefix) || !name.ends_with(suffix)) return std::nullopt;
    if (name.size() < prefix.size() + suffix.size()) return std::nullopt;
    auto pid = parsePid(name.substr(prefix.size(), name.size() - prefix.size() - suffix.size()));
    if (!pid || *pid < 1) return std::nullopt;
    return pid;
}

// ---- Privacy ------------------------------------------------------------------------

bool isPrivateFolder(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return false;
    std::optional<std::string> reason;
    if (!S_ISDIR(info.st_mode)) {
        reason = "it isn't a folder";
    } else {
        reason = whyNotPrivate(info);
    }
    if (!reason) return true;
    logOnce(fmt::format("left the recovery folder alone because {}: {}", *reason, folder));
    return false;
}

// ---- Encoding ------------------------------------------------------------------------

// Texts that aren't valid UTF-8 are repaired rather than thrown over.
std::string encode(const RecoveryRecord& record) {
    return json(record).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::expected<RecoveryRecord, DecodeFailure> decode(std::string_view text) {
    auto parsed = platform::foundation::json::parse(text);
    if (!parsed || !parsed->is_object()) return std::unexpected(DecodeFailure::unreadable);
    const json& document = *parsed;
    // The version first: a newer record is left alone even when this version
    // could not make sense of the rest of it.
    if (auto* version = optionalKey(document, "version")) {
        if (!version->is_number_integer()) return std::unexpected(DecodeFailure::unreadable);
        bool newer = version->is_number_unsigned()
                         ? version->get<std::uint64_t>() > static_cast<std::uint64_t>(RecoveryRecord::currentVersion)
                         : version->get<std::int64_t>() > RecoveryRecord::currentVersion;
        if (newer) return std::unexpected(DecodeFailure::newer);
    }
    try {
        return document.get<RecoveryRecord>();
    } catch (const DecodeError&) {
        return std::unexpected(DecodeFailure::unreadable);
    } catch (const json::exception&) {
        return std::unexpected(DecodeFailure::unreadable);
    }
}

// ---- Store -----------------------------------------------------------------------------

namespace {

// A record names a browser, a few windows and apps: a few kilobytes.
constexpr std::uintmax_t largestRecord = 1u << 20;

// What reading a record file gave: its text, or why there is none, and
// whether the file is to be set aside.
struct PrivateRead {
    std::optional<std::string> content;
    // What the file is, when it is to be set aside.
    std::optional<std::string> setAsideBecause;
};

// Reads a record file that this user alone controls, through one open that
// never waits, within the bound; nothing when it is missing, can't be
// opened, or isn't private (logged once). One larger than the bound is set
// aside unread.
PrivateRead readPrivateFile(const std::string& file) {
    namespace sys = platform::system;
    auto text = sys::readRegularText({.file = file,
                                      .maximumBytes = largestRecord,
                                      .followLinks = false,
                                      .refuse = [](const struct stat& info) { return whyNotPrivate(info); }});
    if (text) return {.content = std::move(*text)};
    using Kind = sys::RegularFileFailure::Kind;
    switch (text.error().kind) {
        case Kind::missing: return {};
        case Kind::tooLarge: return {.setAsideBecause = "a recovery record that " + sys::describeFailure(text.error())};
        case Kind::refused: logOnce(fmt::format("left a recovery record alone because {}: {}", text.error().reason, file)); return {};
        case Kind::notRegular: logOnce("left a recovery record alone because it isn't a plain file: " + file); return {};
        default:
            logOnce(fmt::format("left a recovery record alone because it {}: {}", sys::describeFailure(text.error()), file));
            return {};
    }
}

// Moves an unusable record (`what` says which, for the log) out of the way
// under a name no file has: the first one set aside may be what explains a
// failure.
void setAside(const std::string& file, const std::string& what) {
    auto aside = platform::system::renameAside(file, [&](int attempt) {
        return attempt == 1 ? file + ".unreadable" : fmt::format("{}.{}.unreadable", file, attempt);
    });
    if (!aside) {
        logOnce(fmt::format("couldn't set aside {} ({}): {}", what, aside.error(), file));
        return;
    }
    log(fmt::format("set aside {}: {}", what, aside->string()));
}

}  // namespace

bool write(const RecoveryRecord& record, const std::string& folder) {
    std::string target = path(record.ownerPID, folder);
    auto written = platform::system::ensurePrivateFolder(std::filesystem::path(target).parent_path());
    // Not synced to disk: a record matters only in the boot that wrote it
    // (one of an earlier boot puts nothing back, see restore()), and in this
    // boot the watcher and every later read see it whole from the rename on.
    // A sync would only make the start of a session wait for the disk, which
    // on a busy machine took up to 1.3 s before the first app was hidden.
    if (written) {
        written = platform::system::replacePrivateFile(target, encode(record), platform::system::Durability::thisBoot);
    }
    if (!written) {
        logOnce("couldn't write the recovery record: " + written.error());
        return false;
    }
    return true;
}

std::optional<RecoveryRecord> read(std::int32_t owner, const std::string& folder) {
    if (!isPrivateFolder(folder)) return std::nullopt;
    std::string file = path(owner, folder);
    auto read = readPrivateFile(file);
    if (read.setAsideBecause) {
        setAside(file, *read.setAsideBecause);
        return std::nullopt;
    }
    if (!read.content) return std::nullopt;
    auto record = decode(*read.content);
    if (record) return std::move(*record);
    if (record.error() == DecodeFailure::newer) {
        logOnce("left a recovery record from a newer version of Tarnhollow alone: " + file);
        return std::nullopt;
    }
    setAside(file, "an unreadable recovery record");
    return std::nullopt;
}

void clear(std::int32_t owner, const std::string& folder) { (void)::unlink(path(owner, folder).c_str()); }

bool canWrite(const std::string& folder) {
    RecoveryRecord probe{.ownerPID = -static_cast<std::int32_t>(::getpid())};
    if (!write(probe, folder)) return false;
    clear(probe.ownerPID, folder);
    return true;
}

}  // namespace Recovery
}  // namespace tarnhollow::engine
