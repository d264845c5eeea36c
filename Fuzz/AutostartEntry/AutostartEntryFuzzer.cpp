// The app's autostart entry as the settings read it each time they are
// drawn: whatever the file holds, the answer is on or off.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "TarnhollowApp/PreferencesFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnhollow;
    const auto entry = fuzz::scratchFolder() / "io.velmorra.tarnhollow.desktop";
    fuzz::writeInput(entry, fuzz::textOf(data, size));
    const app::AutostartLoginItem item("/opt/Tarnhollow/tarnhollow", entry, [](const std::string&) {});
    (void)item.isEnabled();
    return 0;
}
