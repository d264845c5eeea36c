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
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include <sys/types.h>

#include <nlohmann/json.hpp>

#include "Platform/Desktop/DesktopTypes.h"
#include "Platform/System/OwnedDescriptor.h"

namespace tarnhollow::desktopsim {

struct BundleIdentity {
    std::string identifier;          // CFBundleIdentifier
    std::filesystem::path bundle;    // the bundle's folder
    std::optional<std::string> name;  // CFBundleName
    // The public key (hexadecimal) of the seal that vouches for this code;
    // none when no seal does.
    std::optional<std::string> signer;
    // The bundle's seal names this code, but its digest is still being read
    // (ProcessIdentities::readCodeWith): meanwhile no seal vouches for it,
    // and nothing told of it should be kept.
    bool codeUnread = false;
    bool operator==(const BundleIdentity&) const = default;
};

struct ExecutableFile {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const ExecutableFile&) const = default;
};

// The desktop's own program (its control tool, its live viewer and its
// placeholders run it): the file this process runs, and the file now at the
// path it was started from. A build or an install that puts a new program
// there while the desktop runs leaves the desktop on the old file; the tool
// a person runs from that path afterwards is the new one, and is the
// desktop's own all the same.
struct OwnProgram {
    std::optional<ExecutableFile> running;
    std::filesystem::path path;

    // Whether a process that runs `file` runs this program.
    bool runs(const std::optional<ExecutableFile>& file) const;
};
// The program of this process, read as it starts.
OwnProgram ownProgram();

// A bundle folder's information file ("Info.json") as an object, read through
// one open of a regular file of at most 1 MB; none for anything else (missing,
// a pipe, a device, larger, not a JSON object). (For the bundle of a
// process, ProcessIdentities says in the desktop's log why it was refused.)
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
//
// An executable larger than largestCode is never read: no seal vouches for
// it, and the desktop's log says so. Without a reader the digest of a new
// file is read on the caller's thread; with one (readCodeWith, the served
// desktop) never: the reader is handed the file and the code counts as
// unread (BundleIdentity::codeUnread) until codeRead() brings its digest.
class ProcessIdentities {
public:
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
    // An executable whose digest is to be read, open for reading from its
    // start, and the bound on what is read.
    struct CodeToRead {
        FileKey file;
        // The process whose identity waits for it.
        platform::desktop::Pid pid = 0;
        std::shared_ptr<platform::system::OwnedDescriptor> code;
        std::filesystem::path path;
        std::uintmax_t largest = 0;
    };

    // Far more than an app's code: a build with its debugging information
    // takes under half of it, the stripped program a few megabytes.
    static constexpr std::uintmax_t largestCode = std::uintmax_t{1} << 30;

    void keepDigestsIn(std::filesystem::path file) { digestFile_ = std::move(file); }
    void setLargestCode(std::uintmax_t bytes) { largest_ = bytes; }
    // None when the process's executable can't be read (it ended, or belongs
    // to another user) or lies in no bundle.
    std::optional<BundleIdentity> ofProcess(platform::desktop::Pid pid);

    // Each new file whose digest is needed goes to `reader`, once until its
    // digest comes back through codeRead() (none: it could not be read, and
    // no seal vouches for it).
    void readCodeWith(std::function<void(CodeToRead)> reader) { reader_ = std::move(reader); }
    void codeRead(const FileKey& file, const std::optional<std::string>& sha256);
    // The file the identity of `pid` waits for, when it waits for one; asks
    // the reader for it when it hasn't yet.
    std::optional<FileKey> awaitedCode(platform::desktop::Pid pid);
    // A process's executable as the keys here tell it; none when it can't be read.
    static std::optional<FileKey> fileOf(platform::desktop::Pid pid);

    // The digest `read` describes, read on the calling thread.
    static std::optional<std::string> digestOf(const CodeToRead& read);

private:
    std::optional<std::string> digestOf(int code, const FileKey& key, const std::filesystem::path& path,
                                        platform::desktop::Pid pid, bool& unread);
    void keepDigest(const FileKey& file, const std::string& sha256);
    void readDigestFile();

    std::map<std::pair<FileKey, std::string>, BundleIdentity> known_;
    std::optional<std::filesystem::path> digestFile_;
    bool digestFileRead_ = false;
    std::map<FileKey, std::string> digests_;  // SHA-256 of executables, by file
    std::set<FileKey> unreadable_;            // read and failed, or too large
    std::set<FileKey> reading_;               // handed to the reader
    std::function<void(CodeToRead)> reader_;
    std::uintmax_t largest_ = largestCode;
};

}  // namespace tarnhollow::desktopsim
