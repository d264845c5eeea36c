// A crash report file in the reports folder, as the launch's usage counts
// read it: through the bounded reader, then as the event it stands for.
#include <cstdint>

#include "LaunchFiles.h"
#include "TarnhollowApp/CrashReports.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnhollow;
    const auto folder = fuzz::freshFolder("reports");
    fuzz::writeInput(folder / "20260101-000000-crash.json", fuzz::textOf(data, size));
    for (const auto& report : app::CrashReportFolder::reports(platform::foundation::Date::fromUnix(0), folder)) {
        (void)report.event();
    }
    return 0;
}
