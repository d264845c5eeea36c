// A bundle's information file as the simulated desktop reads it: the
// identity of a process whose executable lies in the bundle, and the
// version the control tool shows.
#include <cstdint>
#include <filesystem>

#include "DesktopSim/ProcessIdentity.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnhollow;
    const std::filesystem::path bundle = fuzz::scratchFolder() / "Fuzzed.app";
    static const bool made = std::filesystem::create_directories(bundle / "bin");
    (void)made;
    fuzz::writeInput(bundle / "Info.json", fuzz::textOf(data, size));
    (void)desktopsim::bundleOfExecutable(bundle / "bin" / "fuzzed");
    if (auto info = desktopsim::bundleInformation(bundle); info && !info->is_object()) std::abort();
    return 0;
}
