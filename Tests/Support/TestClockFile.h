#pragma once
// The file an app started with TARNHOLLOW_TEST_CLOCK reads its clock's lead
// from (Sources/TarnhollowApp/TestClock.h), written for a test.

#include <filesystem>
#include <fstream>
#include <string>

namespace tarnhollow::testing {

// Sets the app's clock `seconds` ahead of the machine's. The file is
// replaced whole, written beside and renamed over: the app reads it four
// times a second and takes a file it finds empty for a lead of 0, which
// would move its clock to the machine's for a moment.
inline void writeTestClock(const std::filesystem::path& file, double seconds) {
    const std::filesystem::path partial = file.string() + ".partial";
    std::ofstream(partial, std::ios::trunc) << std::to_string(seconds);
    std::filesystem::rename(partial, file);
}

}  // namespace tarnhollow::testing
