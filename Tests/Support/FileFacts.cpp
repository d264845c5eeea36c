/*
 * Reads a file's bytes through a binary stream and its mode through stat, which follows symbolic
 * links.
 */
#include "Support/FileFacts.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace tarnhollow::testing {

std::string fileContents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

mode_t fileMode(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // Drops the file type bits: 0100644 becomes 0644.
    return info.st_mode & 07777;
}

}  // namespace tarnhollow::testing
