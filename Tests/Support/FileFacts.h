#pragma once
// Facts about files the code under test wrote: their bytes and their
// permission bits.

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace tarnhollow::testing {

// The whole file, byte for byte ("" when it cannot be read).
std::string fileContents(const std::filesystem::path& file);

// The permission bits of `path`, set-id and sticky bits included; a failed
// stat is a test failure (and answers 0).
mode_t fileMode(const std::filesystem::path& path);

}  // namespace tarnhollow::testing
