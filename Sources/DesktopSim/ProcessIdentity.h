#pragma once
// Who a process is, from the kernel and the code it runs rather than from
// what it says: the app bundle its executable lies in, the key that vouches
// for that code, and the executable file itself.
//
// A process belongs to a bundle when its executable's folder lies in the
// bundle's folder (`Tarnhollow.app/bin/tarnhollow`: the folder holding the
// executable's folder) and that folder's "Info.json" names a bundle
// identifier: the app, its watcher (the same executable) and a copy opened
// again all have that identity, and nothing a process sends can change it.
// Where the information names the bundle's executable (CFBundleExecutable),
// only that file carries the identity, so a tool shipped beside the app (the
// desktop's own, say) is not taken for it.
//
// The code is vouched for, as a code signature vouches for it, when the
// bundle's seal (Platform/CodeSigning/BundleSeal.h) holds and names the
// digests of the information as read here and of the very file the process
// runs (read through /proc/PID/exe, which names that file even after its
// path was replaced): the identity then carries the seal's key. Code no seal
// vouches for still has its bundle's identity, without a key.
//
// The executable file is told by device and inode of /proc/PID/exe.

#include <compare>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include <sys/types.h>

#include <nlohmann/json.hpp>

#include "Platform/Desktop/DesktopTypes.h"

namespace tarnhollow::desktopsim {

struct BundleIdentity {
    std::string identifier;          // CFBundleIdentifier
    std::filesystem::path bundle;    // the bundle's folder
    std::optional<std::string> name;  // CFBundleName
    // The public key (hexadecimal) of the seal that vouches for this code;
    // none when no seal does.
    std::optional<std::string> signer;
    bool operator==(const BundleIdentity&) const = default;
};

struct ExecutableFile {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const ExecutableFile&) const = default;
};

// A bundle folder's information file ("Info.json") as an object, read through
// one open of a regular file of at most 1 MB; none for anything else (missing,
// a pipe, a device, larger, not a JSON object).
std::optional<nlohmann::json> bundleInformation(const std::filesystem::path& bundle);

// The bundle an executable at this path belongs to, its code read from that
// path; none for a file outside any bundle, or a bundle whose information
// names no identifier.
std::optional<BundleIdentity> bundleOfExecutable(const std::filesystem::path& executable);
// The file a process runs; none when it can't be read.
std::optional<ExecutableFile> executableOfProcess(platform::desktop::Pid pid);

// The bundles of running processes. Reading the digest of a large
// executable takes a while (half a second for an optimised build with its
// debugging information), so what the code of one file is found to be is
// kept for as long as that file is unchanged (the same device, inode, size
// and modification time: a running executable can't be written to). The
// process then keeps the identity it started with when its bundle is built
// again or moved while it runs, as signed code does. With a digest file
// (keepDigestsIn), the digests also outlive the desktop, as the platform
// keeps what it checked of an app's code: a later desktop reads an
// unchanged executable (its change time too, which no copy, link or rename
// keeps) without hashing it again. That file, 0600 in the
// user's own folder like the privacy store beside it, is trusted as the
// store is; one that can't be read is started afresh.
class ProcessIdentities {
public:
    void keepDigestsIn(std::filesystem::path file) { digestFile_ = std::move(file); }
    // None when the process's executable can't be read (it ended, or belongs
    // to another user) or lies in no bundle.
    std::optional<BundleIdentity> ofProcess(platform::desktop::Pid pid);

    struct FileKey {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        long long modifiedSeconds = 0;
        long modifiedNanoseconds = 0;
        long long changedSeconds = 0;
        long changedNanoseconds = 0;
        auto operator<=>(const FileKey&) const = default;
    };

private:
    std::optional<std::string> digestOf(int code, const FileKey& key);
    void readDigestFile();

    std::map<std::pair<FileKey, std::string>, BundleIdentity> known_;
    std::optional<std::filesystem::path> digestFile_;
    bool digestFileRead_ = false;
    std::map<FileKey, std::string> digests_;  // SHA-256 of executables, by file
};

}  // namespace tarnhollow::desktopsim
