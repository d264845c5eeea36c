// A recovery record file as the next launch reads it from the recovery
// folder: through the bounded reader of private files, decoded, and set
// aside under a name of its own when it can't be read.
#include <cstdint>

#include <sys/stat.h>

#include "LaunchFiles.h"
#include "TarnhollowEngine/Recovery/Recovery.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnhollow;
    const auto folder = fuzz::freshFolder("recovery");
    const auto file = engine::Recovery::path(7, folder.string());
    fuzz::writeInput(file, fuzz::textOf(data, size));
    ::chmod(file.c_str(), 0600);
    (void)engine::Recovery::read(7, folder.string());
    return 0;
}
