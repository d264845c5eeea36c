#include "DesktopSim/ProcessIdentity.h"

#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "Platform/CodeSigning/BundleSeal.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/System/ProcessFacts.h"
#include "Platform/System/RegularFile.h"

namespace tarnhollow::desktopsim {

namespace {

namespace codesigning = platform::codesigning;

// An information file is small; anything larger is no bundle's.
constexpr std::uintmax_t maximumInformation = 1u << 20;
// Far more bundles than a desktop meets in a day.
constexpr std::size_t maximumKnownFiles = 256;

std::optional<std::string> textField(const nlohmann::json& info, const char* key) {
    auto found = info.find(key);
    if (found == info.end() || !found->is_string() || found->get_ref<const std::string&>().empty()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The key of the seal when it vouches for the information's bytes and for
// what `code` holds, the executable named `executable` in its bin folder.
std::optional<std::string> signerOf(const std::filesystem::path& bundle, std::string_view information, int code,
                                    const std::string& executable) {
    auto seal = codesigning::readSeal(bundle);
    if (!seal) return std::nullopt;
    const auto info = seal->digests.find("Info.json");
    const auto binary = seal->digests.find("bin/" + executable);
    if (info == seal->digests.end() || binary == seal->digests.end()) return std::nullopt;
    if (codesigning::sha256Text(std::span(reinterpret_cast<const std::uint8_t*>(information.data()),
                                          information.size())) != info->second) {
        return std::nullopt;
    }
    if (::lseek(code, 0, SEEK_SET) != 0) return std::nullopt;
    auto digest = codesigning::sha256OfFile(code);
    if (!digest || *digest != binary->second) return std::nullopt;
    return seal->signer;
}

// The bundle of an executable at `executable`, whose code is open as `code`.
std::optional<BundleIdentity> bundleOf(const std::filesystem::path& executable, int code) {
    if (!executable.is_absolute() || !executable.has_parent_path()) return std::nullopt;
    const std::filesystem::path bundle = executable.parent_path().parent_path();
    if (bundle.empty() || bundle == executable.parent_path()) return std::nullopt;
    auto bytes = platform::system::readRegularFile({.file = bundle / "Info.json", .maximumBytes = maximumInformation});
    if (!bytes) return std::nullopt;
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    auto info = platform::foundation::json::parse(text);
    if (!info || !info->is_object()) return std::nullopt;
    auto identifier = textField(*info, "CFBundleIdentifier");
    if (!identifier) return std::nullopt;
    if (auto named = textField(*info, "CFBundleExecutable"); named && executable.filename() != *named) {
        return std::nullopt;
    }
    return BundleIdentity{.identifier = *identifier,
                          .bundle = bundle,
                          .name = textField(*info, "CFBundleName"),
                          .signer = signerOf(bundle, text, code, executable.filename().string())};
}

}  // namespace

std::optional<BundleIdentity> bundleOfExecutable(const std::filesystem::path& executable) {
    const Descriptor code(::open(executable.c_str(), O_RDONLY | O_CLOEXEC));
    return bundleOf(executable, code.get());
}

std::optional<BundleIdentity> ProcessIdentities::ofProcess(platform::desktop::Pid pid) {
    if (pid <= 0) return std::nullopt;
    auto path = platform::system::processExecutable(pid);
    if (!path) return std::nullopt;
    // A file replaced while it runs is read as "PATH (deleted)"; what runs is
    // still the file the process started with.
    constexpr std::string_view deleted = " (deleted)";
    if (path->ends_with(deleted)) path->resize(path->size() - deleted.size());
    const Descriptor code(::open(("/proc/" + std::to_string(pid) + "/exe").c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (code.get() < 0 || ::fstat(code.get(), &info) != 0) return std::nullopt;
    const auto key = std::pair{FileKey{.device = info.st_dev,
                                       .inode = info.st_ino,
                                       .size = info.st_size,
                                       .modifiedSeconds = info.st_mtim.tv_sec,
                                       .modifiedNanoseconds = info.st_mtim.tv_nsec},
                               *path};
    if (auto known = known_.find(key); known != known_.end()) return known->second;
    auto identity = bundleOf(*path, code.get());
    if (!identity) return std::nullopt;
    if (known_.size() >= maximumKnownFiles) known_.clear();
    known_.emplace(key, *identity);
    return identity;
}

std::optional<ExecutableFile> executableOfProcess(platform::desktop::Pid pid) {
    if (pid <= 0) return std::nullopt;
    struct stat info {};
    if (::stat(("/proc/" + std::to_string(pid) + "/exe").c_str(), &info) != 0) return std::nullopt;
    return ExecutableFile{.device = info.st_dev, .inode = info.st_ino};
}

}  // namespace tarnhollow::desktopsim
