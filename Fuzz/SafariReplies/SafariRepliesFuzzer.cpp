// The replies of the Safari scripts, as the script runner hands them back:
// every reader of them takes the same text.
#include <cstdint>

#include "FuzzSupport.h"
#include "TarnhollowEngine/Browsers/SafariReply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tarnhollow::engine::SafariReply;
    const auto text = tarnhollow::fuzz::textOf(data, size);
    (void)SafariReply::parse(text);
    (void)SafariReply::parseOpen(text);
    (void)SafariReply::parseCapture(text);
    (void)SafariReply::Baseline::parse(text);
    (void)tarnhollow::engine::unloggedReply(text);
    return 0;
}
