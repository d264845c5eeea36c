// The file keychain's items file as a copy of the app finds it: read for an
// item, and changed only when it could be read whole.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "TarnhollowApp/FileKeychain.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnhollow;
    const auto folder = fuzz::scratchFolder() / "Keychain";
    std::error_code ignored;
    std::filesystem::create_directory(folder, ignored);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ignored);
    app::FileKeychain keychain(folder, [](const std::string&) {});
    fuzz::writeInput(keychain.file(), fuzz::textOf(data, size));
    std::filesystem::permissions(keychain.file(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ignored);
    const auto found = keychain.read("io.velmorra.tarnhollow", "session");
    const core::KeychainData secret{'s', 0x00, 0xff};
    const auto added = keychain.add("io.velmorra.tarnhollow", "fuzz", secret, "fuzz");
    // An item added is read back as it was given.
    if (added == core::KeychainStatus::success && keychain.read("io.velmorra.tarnhollow", "fuzz").data != secret) {
        std::abort();
    }
    (void)found;
    return 0;
}
