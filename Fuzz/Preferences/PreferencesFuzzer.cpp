// The settings file's text as the app reads it. A record that reads is
// written again, and what the app writes it must be able to read.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "Platform/Foundation/JSON.h"
#include "TarnhollowCore/Domain/Preferences.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tarnhollow::core::Preferences;
    const auto quiet = [](const std::string&) {};
    auto record = Preferences::read(tarnhollow::fuzz::textOf(data, size), quiet);
    if (!record) return 0;
    auto encoded = record->encode();
    if (!encoded) return 0;  // a date that is not finite: refused, not written
    if (!Preferences::read(tarnhollow::platform::foundation::json::dump(*encoded), quiet)) std::abort();
    return 0;
}
