// A recovery record file's text, as the watcher and the next launch read it.
// A record that decodes is written again and must read back the same: the
// watcher acts on what it read, and a record rewritten by it must mean the
// same things.
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "TarnhollowEngine/Recovery/Recovery.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnhollow::engine;
    auto record = Recovery::decode(tarnhollow::fuzz::textOf(data, size));
    if (!record) return 0;
    auto again = Recovery::decode(Recovery::encode(*record));
    if (!again || !(*again == *record)) std::abort();
    return 0;
}
