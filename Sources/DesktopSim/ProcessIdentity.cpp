/*
 * Works out which app bundle a running process or an executable path belongs to, and which key
 * vouches for its code. A process is followed through /proc/PID/exe to its file, from the path to
 * the bundle's information, and from there to the seal, whose digests are compared with the bytes
 * found. Hashing the code is the costly step, so it comes last and goes through a callback.
 * Finished identities and digests are kept in memory by file key, and digests also on disk when a
 * file is set. With a reader set, a lookup first answers "unread", and codeRead() must bring the
 * digest before a later lookup can settle it.
 */
#include "DesktopSim/ProcessIdentity.h"

#include <functional>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "DesktopSim/DesktopLog.h"
#include "Platform/CodeSigning/BundleSeal.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/System/OwnedDescriptor.h"
#include "Platform/System/PrivateFile.h"
#include "Platform/System/ProcessFacts.h"
#include "Platform/System/RegularFile.h"

namespace tarnhollow::desktopsim {

namespace {

namespace codesigning = platform::codesigning;
using nlohmann::json;

// An information file is small; anything larger is no bundle's.
constexpr std::uintmax_t maximumInformation = 1u << 20;
// Far more bundles than a desktop meets in a day.
constexpr std::size_t maximumKnownFiles = 256;

// A field that is absent, not a string or empty counts as not given, so callers have one case to
// handle.
std::optional<std::string> textField(const nlohmann::json& info, const char* key) {
    auto found = info.find(key);
    if (found == info.end() || !found->is_string() || found->get_ref<const std::string&>().empty()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

using Descriptor = platform::system::OwnedDescriptor;

// A bundle's information file, its text and what it holds, read through one
// open of a regular file of bounded size. For a process's bundle a refusal
// is said, once for each file and reason (a missing file never: most
// executables lie in no bundle).
struct Information {
    // The bytes as read are kept beside the parsed object because the seal's digest is of those
    // bytes; writing the object out again could change spacing or key order and so the digest.
    std::string text;
    json object;
};
// Whether a refusal goes to the desktop's log: said for the bundle of an executable, unsaid for a
// plain query by bundleInformation().
enum class Refusals { said, unsaid };
std::optional<Information> readInformation(const std::filesystem::path& bundle, Refusals refusals) {
    namespace sys = platform::system;
    const auto file = bundle / "Info.json";
    auto text = sys::readRegularText({.file = file, .maximumBytes = maximumInformation});
    if (!text) {
        if (refusals == Refusals::said && text.error().kind != sys::RegularFileFailure::Kind::missing) {
            desktopLogOnce("the bundle information " + file.string() + " " + sys::describeFailure(text.error()) +
                           "; its processes are known by their process ids");
        }
        return std::nullopt;
    }
    auto info = platform::foundation::json::parse(*text);
    if (!info || !info->is_object()) {
        if (refusals == Refusals::said) {
            desktopLogOnce("the bundle information " + file.string() +
                           " is not a JSON object; its processes are known by their process ids");
        }
        return std::nullopt;
    }
    return Information{std::move(*text), std::move(*info)};
}

using CodeDigest = std::function<std::optional<std::string>()>;

// The SHA-256 of what an open file holds, read from its start, when it
// holds no more than `largest` bytes.
std::optional<std::string> digestOfOpenFile(int code, std::uintmax_t largest) {
    // A duplicated descriptor shares its file offset with the one it came from, so the offset is
    // set back to 0 before hashing. A failed open arrives here as -1 and gives no digest.
    if (code < 0 || ::lseek(code, 0, SEEK_SET) != 0) return std::nullopt;
    auto digest = codesigning::sha256OfFile(code, largest);
    return digest ? std::optional(*digest) : std::nullopt;
}

// Size and both times are part of the key, so a file rewritten in place under the same inode gets
// a new key and its old digest no longer applies.
ProcessIdentities::FileKey keyOf(const struct stat& info) {
    return {.device = info.st_dev,
            .inode = info.st_ino,
            .size = info.st_size,
            .modifiedSeconds = info.st_mtim.tv_sec,
            .modifiedNanoseconds = info.st_mtim.tv_nsec,
            .changedSeconds = info.st_ctim.tv_sec,
            .changedNanoseconds = info.st_ctim.tv_nsec};
}

// The key of the seal when it vouches for the information's bytes and for
// the code (whose digest `code` gives), the executable named `executable`
// in its bin folder.
std::optional<std::string> signerOf(const std::filesystem::path& bundle, std::string_view information,
                                    const CodeDigest& code, const std::string& executable) {
    // The cheap checks come first: the seal, its two entries, then the small information text.
    // Calling code() may hash a large executable or hand it to the reader, so it must stay last.
    auto seal = codesigning::readSeal(bundle);
    if (!seal) return std::nullopt;
    const auto info = seal->digests.find("Info.json");
    const auto binary = seal->digests.find("bin/" + executable);
    if (info == seal->digests.end() || binary == seal->digests.end()) return std::nullopt;
    if (codesigning::sha256Text(std::span(reinterpret_cast<const std::uint8_t*>(information.data()),
                                          information.size())) != info->second) {
        return std::nullopt;
    }
    // An absent digest compares unequal to any string, so code that couldn't be read, or isn't
    // read yet, ends here without a signer.
    if (code() != binary->second) return std::nullopt;
    return seal->signer;
}

// The bundle of an executable at `executable`, whose code's digest `code` gives.
std::optional<BundleIdentity> bundleOf(const std::filesystem::path& executable, const CodeDigest& code) {
    if (!executable.is_absolute() || !executable.has_parent_path()) return std::nullopt;
    // Two steps up: /opt/Tarnhollow.app/bin/tarnhollow gives /opt/Tarnhollow.app. For /tool the
    // parent is / and the parent of that is / again, which the next check refuses.
    const std::filesystem::path bundle = executable.parent_path().parent_path();
    if (bundle.empty() || bundle == executable.parent_path()) return std::nullopt;
    auto information = readInformation(bundle, Refusals::said);
    if (!information) return std::nullopt;
    const json& info = information->object;
    auto identifier = textField(info, "CFBundleIdentifier");
    if (!identifier) return std::nullopt;
    // Information that names no executable lets any program in that folder carry the identity.
    if (auto named = textField(info, "CFBundleExecutable"); named && executable.filename() != *named) {
        return std::nullopt;
    }
    // A missing signer doesn't refuse the bundle: the identity is still returned, without a key.
    return BundleIdentity{.identifier = *identifier,
                          .bundle = bundle,
                          .name = textField(info, "CFBundleName"),
                          .signer = signerOf(bundle, information->text, code, executable.filename().string())};
}

}  // namespace

std::optional<nlohmann::json> bundleInformation(const std::filesystem::path& bundle) {
    auto information = readInformation(bundle, Refusals::unsaid);
    if (!information) return std::nullopt;
    return std::move(information->object);
}

std::optional<BundleIdentity> bundleOfExecutable(const std::filesystem::path& executable) {
    // When the open fails the identity can still be found from the path alone; only the signer is
    // lost.
    const Descriptor code(::open(executable.c_str(), O_RDONLY | O_CLOEXEC));
    return bundleOf(executable, [&] { return digestOfOpenFile(code.get(), ProcessIdentities::largestCode); });
}

std::optional<BundleIdentity> ProcessIdentities::ofProcess(platform::desktop::Pid pid) {
    if (pid <= 0) return std::nullopt;
    auto path = platform::system::processExecutable(pid);
    if (!path) return std::nullopt;
    // A file replaced while it runs is read as "PATH (deleted)"; what runs is
    // still the file the process started with.
    constexpr std::string_view deleted = " (deleted)";
    if (path->ends_with(deleted)) path->resize(path->size() - deleted.size());
    // Opening through /proc reaches the file the process runs, even when another file now lies at
    // its path. The fstat below is of this same descriptor, so the key and the digest describe one
    // file.
    const Descriptor code(::open(("/proc/" + std::to_string(pid) + "/exe").c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (code.get() < 0 || ::fstat(code.get(), &info) != 0) return std::nullopt;
    const FileKey file = keyOf(info);
    // While it runs, the file can't be written to; its change time still
    // moves when its name is replaced (a build, an install over it), and the
    // process keeps what its code was found to be.
    FileKey running = file;
    running.changedSeconds = 0;
    running.changedNanoseconds = 0;
    // The path belongs to the key because one file can be reached under two names, by a hard link
    // for instance, and so lie in two bundles.
    const auto key = std::pair{running, *path};
    if (auto known = known_.find(key); known != known_.end()) return known->second;
    // Set by digestOf when the reader has yet to answer. It stays false when signerOf gives up
    // before asking for the code, as with a bundle that has no seal.
    bool unread = false;
    auto identity = bundleOf(*path, [&] { return digestOf(code.get(), file, *path, pid, unread); });
    if (!identity) return std::nullopt;
    if (unread) {
        // Returned without being put in known_; otherwise the process would stay without a signer
        // after its digest arrived.
        identity->codeUnread = true;
        return identity;
    }
    // At 256 entries the map is emptied before the next is added; what is asked for again is
    // worked out again.
    if (known_.size() >= maximumKnownFiles) known_.clear();
    known_.emplace(key, *identity);
    return identity;
}

std::optional<ProcessIdentities::FileKey> ProcessIdentities::fileOf(platform::desktop::Pid pid) {
    struct stat info {};
    // stat follows the link to the file itself, so this key equals the one ofProcess takes with
    // fstat, change time included.
    if (pid <= 0 || ::stat(("/proc/" + std::to_string(pid) + "/exe").c_str(), &info) != 0) return std::nullopt;
    return keyOf(info);
}

std::optional<ProcessIdentities::FileKey> ProcessIdentities::awaitedCode(platform::desktop::Pid pid) {
    // Not a plain query: this lookup is what hands a new file to the reader.
    auto identity = ofProcess(pid);
    if (!identity || !identity->codeUnread) return std::nullopt;
    return fileOf(pid);
}

std::optional<std::string> ProcessIdentities::digestOf(const CodeToRead& read) {
    return digestOfOpenFile(read.code ? read.code->get() : -1, read.largest);
}

std::optional<std::string> ProcessIdentities::digestOf(int code, const FileKey& file, const std::filesystem::path& path,
                                                       platform::desktop::Pid pid, bool& unread) {
    // Answers are tried from cheapest to dearest: a kept digest, a remembered failure, the size
    // bound, and only then reading. Kept digests must be loaded first, or an unchanged executable
    // would be hashed again.
    readDigestFile();
    if (auto known = digests_.find(file); known != digests_.end()) return known->second;
    if (unreadable_.contains(file)) return std::nullopt;
    // The sign is checked before the cast, since a negative size would turn into a huge unsigned
    // number. A file of exactly largest_ bytes is still read.
    if (file.size < 0 || std::uintmax_t(file.size) > largest_) {
        desktopLogOnce(fmt::format("the code of {} is larger than {}: not read, so no seal vouches for it",
                                   path.string(), platform::system::describeByteCount(largest_)));
        return std::nullopt;
    }
    if (reader_) {
        // Set before the check for a reading already under way, so a second lookup of the same
        // file also reports unread instead of a settled identity without a signer.
        unread = true;
        if (!reading_.insert(file).second) return std::nullopt;
        // A descriptor of its own: this one closes with the lookup.
        auto own = std::make_shared<Descriptor>(::fcntl(code, F_DUPFD_CLOEXEC, 0));
        if (own->get() < 0) {
            reading_.erase(file);
            unread = false;
            return std::nullopt;
        }
        // The file is in reading_ before the reader runs, so codeRead() may be called even from
        // within the reader and finds the entry to remove.
        reader_(CodeToRead{.file = file, .pid = pid, .code = std::move(own), .path = path, .largest = largest_});
        return std::nullopt;
    }
    auto digest = digestOfOpenFile(code, largest_);
    if (!digest) {
        // Failures are remembered by file key, so the same file isn't tried at every lookup; a
        // changed file has a new key and is tried afresh.
        if (unreadable_.size() >= maximumKnownFiles) unreadable_.clear();
        unreadable_.insert(file);
        return std::nullopt;
    }
    keepDigest(file, *digest);
    return digest;
}

// Ends the wait for a file either way: the next ofProcess() finds the digest, or the remembered
// failure, and can then keep the identity. Until this is called the file stays in reading_ and
// isn't handed out again.
void ProcessIdentities::codeRead(const FileKey& file, const std::optional<std::string>& sha256) {
    reading_.erase(file);
    if (sha256) {
        keepDigest(file, *sha256);
        return;
    }
    if (unreadable_.size() >= maximumKnownFiles) unreadable_.clear();
    unreadable_.insert(file);
}

void ProcessIdentities::keepDigest(const FileKey& file, const std::string& sha256) {
    // The file is rewritten whole below, so its earlier entries must be in digests_ first or they
    // would be lost.
    readDigestFile();
    if (digests_.size() >= maximumKnownFiles) digests_.clear();
    digests_[file] = sha256;
    if (!digestFile_) return;
    json::array_t files;
    for (const auto& [known, digest] : digests_) {
        files.push_back(json{{"device", known.device},
                             {"inode", known.inode},
                             {"size", known.size},
                             {"modified", json::array({known.modifiedSeconds, known.modifiedNanoseconds})},
                             {"changed", json::array({known.changedSeconds, known.changedNanoseconds})},
                             {"sha256", digest}});
    }
    // A digest not kept is read again next time: nothing more is lost, so
    // the loop never waits for the disk to sync it.
    (void)platform::system::replacePrivateFile(*digestFile_, json{{"format", 1}, {"files", files}}.dump() + "\n",
                                               platform::system::Durability::thisBoot);
}

namespace {

// One kept digest, every field through the checked conversion.
struct KeptDigest {
    ProcessIdentities::FileKey file;
    std::string sha256;
};

// Each time is a pair, seconds then nanoseconds, in the order keepDigest writes them. A missing
// field or a short pair throws.
void from_json(const json& j, KeptDigest& kept) {
    namespace checked = platform::foundation::json;
    auto& file = kept.file;
    file.device = checked::wholeNumberAt<dev_t>(j, "device");
    file.inode = checked::wholeNumberAt<ino_t>(j, "inode");
    file.size = checked::wholeNumberAt<off_t>(j, "size");
    const auto& modified = j.at("modified");
    const auto& changed = j.at("changed");
    file.modifiedSeconds = checked::wholeNumberOrThrow<long long>(modified.at(0), "modified");
    file.modifiedNanoseconds = checked::wholeNumberOrThrow<long>(modified.at(1), "modified");
    file.changedSeconds = checked::wholeNumberOrThrow<long long>(changed.at(0), "changed");
    file.changedNanoseconds = checked::wholeNumberOrThrow<long>(changed.at(1), "changed");
    kept.sha256 = checked::valueAs<std::string>(j.at("sha256"), "sha256");
}

}  // namespace

void ProcessIdentities::readDigestFile() {
    if (digestFileRead_ || !digestFile_) return;
    // Set before reading, so a missing or refused file isn't opened again at every lookup. While
    // no file is set the flag stays false, and one given later is still read.
    digestFileRead_ = true;
    auto bytes = platform::system::readRegularFile(
        {.file = *digestFile_, .maximumBytes = maximumInformation, .followLinks = false, .owner = ::geteuid()});
    if (!bytes) return;
    auto parsed = platform::foundation::json::parse(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!parsed || !parsed->is_object()) return;
    auto entries = platform::foundation::json::decode<std::vector<KeptDigest>>(parsed->value("files", json::array()));
    // A list that doesn't decode is left out as a whole; the next kept digest then writes the file
    // anew.
    if (!entries) return;
    for (const auto& [file, sha256] : *entries) {
        // Entries past the limit are skipped rather than clearing the map, which would drop those
        // just loaded.
        if (digests_.size() < maximumKnownFiles) digests_[file] = sha256;
    }
}

namespace {
std::optional<ExecutableFile> executableAt(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return ExecutableFile{.device = info.st_dev, .inode = info.st_ino};
}
}  // namespace

std::optional<ExecutableFile> executableOfProcess(platform::desktop::Pid pid) {
    if (pid <= 0) return std::nullopt;
    return executableAt("/proc/" + std::to_string(pid) + "/exe");
}

// The path is looked up at each call, not once, so a program installed there after the start is
// recognised too. When the running file is unknown, the path alone decides.
bool OwnProgram::runs(const std::optional<ExecutableFile>& file) const {
    if (!file) return false;
    if (file == running) return true;
    return !path.empty() && executableAt(path) == file;
}

OwnProgram ownProgram() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    // With an empty path, runs() compares with the running file alone.
    if (error) path.clear();
    return OwnProgram{.running = executableOfProcess(::getpid()), .path = std::move(path)};
}

}  // namespace tarnhollow::desktopsim
