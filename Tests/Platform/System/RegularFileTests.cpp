// Reading a file named from outside through one checked descriptor: only a
// regular file within the bound is read, anything else is refused from the
// descriptor without a byte read (a pipe would block, a device never end).

#include "Platform/System/RegularFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Support/FilledPipe.h"
#include "Support/TempDir.h"

namespace tarnhollow::platform::system {
namespace {

namespace fs = std::filesystem;
using Kind = RegularFileFailure::Kind;

TEST(RegularFile, ARegularFileWithinTheBoundIsReadWhole) {
    testing::TempDir dir;
    std::ofstream(dir / "note.txt") << "twelve bytes";
    fs::create_symlink(dir / "note.txt", dir / "link.txt");
    // followLinks is not set here, so the link is followed by default and gives the bytes of its
    // target.
    for (const auto& name : {"note.txt", "link.txt"}) {
        // The bound is inclusive: the text is exactly 12 bytes long and passes with a maximum of
        // 12, while the next test refuses the same file at 11.
        auto bytes = readRegularFile({.file = dir / name, .maximumBytes = 12});
        ASSERT_TRUE(bytes) << name << ": " << bytes.error().reason;
        EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "twelve bytes") << name;
    }
}

TEST(RegularFile, AnythingElseIsRefusedWithoutBeingRead) {
    testing::TempDir dir;
    std::ofstream(dir / "note.txt") << "twelve bytes";
    fs::create_symlink(dir / "note.txt", dir / "link.txt");
    fs::create_directory(dir / "folder");
    // The pipe is filled beforehand so that a read would find bytes to take, which the check at
    // the end of the test would then notice.
    testing::FilledPipe pipe(dir / "pipe", std::string(64, 'x'));
    ASSERT_TRUE(pipe.made());
    struct Case {
        RegularFileRead read;
        Kind kind;
        std::string reason;
    };
    // Both ways of not finding a file, a name that is absent and a path leading through a plain
    // file, count as missing and differ only in the reason. The bound of 100 is far above the
    // sizes of the note and the pipe's contents, so in those rows the kind of file decides, not
    // its size.
    const Case cases[] = {
        {{.file = dir / "gone.txt", .maximumBytes = 100}, Kind::missing, "No such file or directory"},
        {{.file = dir / "note.txt" / "below", .maximumBytes = 100}, Kind::missing, "Not a directory"},
        {{.file = dir / "folder", .maximumBytes = 100}, Kind::notRegular, "is not a regular file"},
        {{.file = dir / "pipe", .maximumBytes = 100}, Kind::notRegular, "is not a regular file"},
        {{.file = "/dev/zero", .maximumBytes = 100}, Kind::notRegular, "is not a regular file"},
        {{.file = dir / "note.txt", .maximumBytes = 11}, Kind::tooLarge, "is larger than 11 bytes"},
        {{.file = dir / "link.txt", .maximumBytes = 100, .followLinks = false}, Kind::notRegular, "is a symbolic link"},
    };
    for (const auto& c : cases) {
        auto bytes = readRegularFile(c.read);
        ASSERT_FALSE(bytes) << c.read.file;
        EXPECT_EQ(bytes.error().kind, c.kind) << c.read.file;
        EXPECT_EQ(bytes.error().reason, c.reason) << c.read.file;
    }
    // Checked after all the cases, since the refusal alone would not show whether bytes had been
    // taken first.
    EXPECT_TRUE(pipe.untouched());
}

TEST(RegularFile, ByteCountsReadAsPeopleWriteThem) {
    // Units are powers of 1024: 16 << 20 is 16777216 and reads "16 MB", whereas 1000 is less than
    // 1024 and stays in bytes. One takes the singular, zero the plural.
    const std::pair<std::uintmax_t, const char*> cases[] = {{16ull << 20, "16 MB"}, {1ull << 20, "1 MB"},
                                                            {64ull << 10, "64 KB"}, {1000, "1000 bytes"},
                                                            {1, "1 byte"},          {0, "0 bytes"}};
    for (const auto& [bytes, text] : cases) EXPECT_EQ(describeByteCount(bytes), text) << bytes;
}

}  // namespace
}  // namespace tarnhollow::platform::system
