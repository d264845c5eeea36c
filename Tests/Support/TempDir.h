#pragma once
// A private temporary folder for one test, removed with everything in it when
// the object goes away. Lives under the per-user temporary folder, never under
// a predictable name in a shared one.

#include <filesystem>
#include <string>

namespace tarnhollow::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Paths of executables built by this tree (for integration tests).
std::filesystem::path builtExecutable(const std::string& relativePath);

}  // namespace tarnhollow::testing
