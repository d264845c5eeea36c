// A crash marker another run left, as the next launch collects it: read from
// the reports folder, made a payload, saved as a crash report and read back
// for the usage counts. Whatever a marker holds, its payload is JSON that
// prints without a substitute for any byte (every text in it is valid
// UTF-8), and collecting it throws nothing.
#include <cstdint>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "LaunchFiles.h"
#include "TarnhollowApp/CrashMarker.h"
#include "TarnhollowApp/CrashReports.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnhollow;
    const std::string text(fuzz::textOf(data, size));
    if (auto payload = app::CrashMarker::payload(text)) {
        // The strict printer throws on a text that is not UTF-8.
        (void)payload->dump();
    }
    const auto folder = fuzz::freshFolder("reports");
    fuzz::writeInput(folder / "crash-1.marker", text);
    if (app::CrashMarker::collect(folder) != 1) std::abort();
    for (const auto& report : app::CrashReportFolder::reports(platform::foundation::Date::fromUnix(0), folder)) {
        (void)report.event();
    }
    return 0;
}
