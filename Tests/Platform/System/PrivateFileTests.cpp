#include "Platform/System/PrivateFile.h"
#include "Platform/System/RegularFile.h"

#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace tarnhollow::platform::system {
namespace {

namespace fs = std::filesystem;

std::size_t entriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Synced or not, a replacement is whole, private and leaves nothing beside it.
TEST(PrivateFile, ReplacesWholeWithModeAndLeavesNoTemporary) {
    for (const Durability durability : {Durability::synced, Durability::thisBoot}) {
        SCOPED_TRACE(durability == Durability::synced ? "synced" : "this boot");
        testing::TempDir dir;
        const auto file = dir / "sub/record.json";
        ASSERT_TRUE(writePrivateFile(file, "first, and longer").has_value());
        ASSERT_TRUE(replacePrivateFile(file, "second", durability).has_value());
        EXPECT_EQ(readRegularText({.file = file, .maximumBytes = 64}).value_or("?"), "second");

        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_EQ(entriesIn(file.parent_path()), 1u) << "a temporary file was left beside the target";
    }
}

TEST(PrivateFile, FailuresKeepTheOldFileAndSayWhy) {
    for (const Durability durability : {Durability::synced, Durability::thisBoot}) {
        SCOPED_TRACE(durability == Durability::synced ? "synced" : "this boot");
        testing::TempDir dir;
        // Replacing never creates the folder.
        const auto missing = replacePrivateFile(dir / "absent/file", "x", durability);
        ASSERT_FALSE(missing.has_value());
        EXPECT_NE(missing.error().find("absent/file"), std::string::npos) << missing.error();

        // A folder in the target's place is neither renamed over nor
        // exchanged with: the folder stays and no temporary is left.
        fs::create_directory(dir / "taken");
        EXPECT_FALSE(replacePrivateFile(dir / "taken", "x", durability).has_value());
        EXPECT_TRUE(fs::is_directory(dir / "taken"));
        EXPECT_EQ(entriesIn(dir.path()), 1u);  // "taken" alone: "absent" was never made
    }
}

}  // namespace
}  // namespace tarnhollow::platform::system
