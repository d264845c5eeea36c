// The file an end-to-end test moves the app's clocks with, as the app reads
// it four times a second: through the bounded reader, then as a number.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "LaunchFiles.h"
#include "TarnhollowApp/TestClock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnhollow;
    const auto folder = fuzz::freshFolder("clock");
    fuzz::writeInput(folder / "clock", fuzz::textOf(data, size));
    auto clock = std::make_shared<app::TestClock>(folder / "clock");
    (void)clock->reload();
    if (!std::isfinite(clock->offsetSeconds())) std::abort();
    return 0;
}
