// The update feed as the server sends it: its items, and the one the
// updater would offer to a running version.
#include <cstdint>

#include "FuzzSupport.h"
#include "Platform/Updater/Appcast.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace updater = tarnhollow::platform::updater;
    auto items = updater::parseAppcast(tarnhollow::fuzz::textOf(data, size));
    if (!items) return 0;
    for (const auto& item : *items) (void)updater::compareVersions(item.version, item.displayVersion);
    (void)updater::bestItem(*items, "1.0");
    return 0;
}
