// The desktop's code reader: no process holds it, and a small program's code
// is not read behind a large one's.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "DesktopSim/CodeReader.h"
#include "Platform/System/OwnedDescriptor.h"
#include "Support/TempDir.h"

namespace tarnhollow::desktopsim {
namespace {

namespace fs = std::filesystem;
using Key = ProcessIdentities::FileKey;

// A file of `bytes` (a hole past its first bytes), made once.
fs::path fileOf(const testing::TempDir& dir, const std::string& name, off_t bytes) {
    const fs::path file = dir / name;
    if (!fs::exists(file)) {
        std::ofstream(file) << name;
        EXPECT_EQ(::truncate(file.c_str(), bytes), 0);
    }
    return file;
}

ProcessIdentities::CodeToRead codeToRead(const fs::path& file, platform::desktop::Pid pid, ino_t label,
                                         const fs::path& path = {}) {
    return {.file = Key{.inode = label, .size = off_t(fs::file_size(file))},
            .pid = pid,
            .code = std::make_shared<platform::system::OwnedDescriptor>(::open(file.c_str(), O_RDONLY | O_CLOEXEC)),
            .path = path.empty() ? file : path,
            .largest = ProcessIdentities::largestCode};
}

std::vector<CodeReader::Result> resultsWithin(CodeReader& reader, std::size_t count, double seconds) {
    std::vector<CodeReader::Result> all;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (all.size() < count && std::chrono::steady_clock::now() < until) {
        for (auto& result : reader.results()) all.push_back(std::move(result));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return all;
}

constexpr off_t large = off_t{1} << 30;

// Files past what one process or all may have waiting come back at once,
// unread, as does a process's older request for a path it asks for again.
TEST(CodeReader, AProcessHoldsAFewReadsAtMostAndAllTogetherABoundedNumber) {
    testing::TempDir dir;
    const fs::path big = fileOf(dir, "big", large);
    const CodeReader::Bounds bounds;
    CodeReader reader;
    reader.read(codeToRead(big, 1, 1));  // read first; the others wait behind it
    reader.read(codeToRead(big, 1, 2, "/apps/X"));
    reader.read(codeToRead(big, 1, 3, "/apps/X"));  // touched: the same path, another file
    reader.read(codeToRead(big, 1, 4, "/apps/Y"));  // past this process's bound
    for (std::size_t other = 0; other + 2 < bounds.inAll; ++other) {
        reader.read(codeToRead(big, platform::desktop::Pid(2 + other), ino_t(100 + other)));
    }
    reader.read(codeToRead(big, 999, 999));  // past the bound of all
    std::vector<ino_t> unread;
    for (const auto& result : resultsWithin(reader, 3, 0.5)) {
        EXPECT_FALSE(result.sha256);
        unread.push_back(result.file.inode);
    }
    EXPECT_EQ(unread, (std::vector<ino_t>{2, 4, 999}));
}

TEST(CodeReader, ASmallProgramIsNotReadBehindLargeOnes) {
    testing::TempDir dir;
    const fs::path big = fileOf(dir, "big", large);
    const fs::path small = fileOf(dir, "small", 4096);
    CodeReader reader;
    reader.read(codeToRead(big, 1, 1));
    reader.read(codeToRead(big, 2, 2));
    reader.read(codeToRead(small, 3, 3));
    const auto first = resultsWithin(reader, 1, 60);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front().file.inode, 3u);
    EXPECT_TRUE(first.front().sha256);
}

}  // namespace
}  // namespace tarnhollow::desktopsim
