// The desktop's privacy store as a file it finds at start: loaded into a
// desktop model, as the served desktop loads it.
#include <cstdint>
#include <filesystem>

#include "DesktopSim/DesktopModel.h"
#include "DesktopSim/PrivacyStore.h"
#include "FuzzSupport.h"
#include "NoProcesses.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnhollow;
    const std::filesystem::path folder = fuzz::scratchFolder() / "privacy";
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);  // a damaged store is moved aside beside itself
    std::filesystem::create_directory(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    fuzz::writeInput(folder / "privacy.json", fuzz::textOf(data, size));

    fuzz::NoProcesses host;
    desktopsim::DesktopModel model(host, [] { return 100.0; }, desktopsim::ModelSink{});
    (void)desktopsim::PrivacyStore(folder / "privacy.json").load(model);
    (void)model.storedPrivacy();
    return 0;
}
