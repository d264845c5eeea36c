// A scenario file's text through the check a desktop starts from: refused
// with a reason and a line, or tried whole on a model of its own. Pictures
// it names are looked for in an empty folder.
#include <cstdint>

#include "DesktopSim/Scenario.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnhollow;
    auto checked = desktopsim::checkScenario(fuzz::textOf(data, size), fuzz::scratchFolder());
    // What the check refuses names a line of the text (or none, 0).
    if (!checked && checked.error().line < 0) std::abort();
    return 0;
}
