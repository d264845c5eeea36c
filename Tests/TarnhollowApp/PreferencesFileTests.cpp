// The settings file and the autostart entry, on real files in a private
// temporary folder.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "Support/FileFacts.h"
#include "Support/FilledPipe.h"
#include "Support/TempDir.h"
#include "TarnhollowApp/PreferencesFile.h"

namespace tarnhollow::app {
namespace {

using tarnhollow::testing::fileContents;
using tarnhollow::testing::fileMode;

namespace fs = std::filesystem;

// Checks the settings file and the autostart entry by writing real files and looking at what the
// code under test leaves on disk. PreferencesFile meets missing, damaged, oversized and good files
// under a fixed clock, which makes the name of a set-aside copy predictable. AutostartLoginItem is
// switched on and off and shown entries it must refuse. Both report trouble through a callback
// that the tests collect in a vector, so counting its lines also proves that ordinary paths stay
// quiet. The helper here makes missing parent folders and replaces the file's whole content.
void put(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Directory order is unspecified, so the paths are sorted. The test with two damaged files relies
// on the later copy's name sorting after the earlier one.
std::vector<fs::path> keptFiles(const fs::path& folder) {
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with("preferences.json.unreadable-")) kept.push_back(entry.path());
    }
    std::sort(kept.begin(), kept.end());
    return kept;
}

// Member order matters: the path is built from the temporary folder, and the log vector exists
// before the store that writes to it. The config folders are not created here, so saving has to
// make them.
struct PreferencesFileTest : ::testing::Test {
    testing::TempDir dir;
    fs::path file = dir / "config/Tarnhollow/preferences.json";
    std::vector<std::string> lines;
    PreferencesFile store{file, [this](const std::string& line) { lines.push_back(line); },
                          [] { return std::time_t{1'781'600'000}; }};  // 2026-06-16T08:53:20Z
};

TEST_F(PreferencesFileTest, MissingFileGivesDefaultsQuietly) {
    EXPECT_EQ(store.load(), core::Preferences{});
    EXPECT_TRUE(lines.empty());
    // Loading must not create the file as a side effect.
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(PreferencesFileTest, SaveThenLoadRoundTripsPrivately) {
    core::Preferences record;
    record.intent = "Write the report";
    record.openAtLogin = true;
    record.durationIndex = 3;
    record.customMinutes = "45";
    record.allowed.push_back(core::AllowedApp{.bundleID = "org.example.notes", .name = "Notes"});
    EXPECT_TRUE(store.save(record));
    EXPECT_EQ(store.load(), record);
    // Only the owner may read the record or list its folder. Both modes are the store's doing,
    // since it created both.
    EXPECT_EQ(fileMode(file), 0600);
    EXPECT_EQ(fileMode(file.parent_path()), 0700);
    // Nothing half-written is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator{}), 1);
    EXPECT_TRUE(lines.empty());
}

TEST_F(PreferencesFileTest, UndecodableFileIsKeptAsideAndNeverOverwritten) {
    // Three ways to be undecodable: text cut off inside a string, valid JSON that is an array
    // instead of an object, and arrays nested 200 deep.
    for (std::string damaged :
         std::vector<std::string>{"{\"intent\": \"Wri", "[1, 2]", std::string(200, '[') + std::string(200, ']')}) {
        SCOPED_TRACE(damaged.substr(0, 20));
        testing::TempDir local;
        fs::path path = local / "preferences.json";
        std::vector<std::string> heard;
        PreferencesFile damagedStore(
            path, [&](const std::string& line) { heard.push_back(line); }, [] { return std::time_t{1'781'600'000}; });
        put(path, damaged);

        EXPECT_EQ(damagedStore.load(), core::Preferences{});
        // The suffix is the injected time written in UTC down to the second.
        fs::path kept = local / "preferences.json.unreadable-20260616T085320Z";
        EXPECT_EQ(fileContents(kept), damaged);
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_NE(heard[0].find(kept.string()), std::string::npos) << heard[0];

        core::Preferences record;
        record.intent = "fresh";
        // Saving after a failed load has to write a new file at the original path and leave the
        // set-aside copy byte for byte as it was. The load after it is of a good file, so the
        // count of log lines stays at one.
        damagedStore.save(record);
        EXPECT_EQ(fileContents(kept), damaged);
        EXPECT_EQ(damagedStore.load(), record);
        EXPECT_EQ(heard.size(), 1u);
    }
}

// A file over the bound is set aside unread, even one that would decode (a
// record padded with white space).
TEST_F(PreferencesFileTest, AFileOverTheBoundIsKeptAsideUnread) {
    core::Preferences record;
    record.intent = "Write the report";
    ASSERT_TRUE(store.save(record));
    // JSON allows trailing white space, so this text would still decode. The padding alone equals
    // the maximum, and the record in front of it takes the file over, leaving size as the only
    // ground for refusal.
    const std::string padded = fileContents(file) + std::string(PreferencesFile::maximumPreferencesBytes, ' ');
    put(file, padded);

    EXPECT_EQ(store.load(), core::Preferences{});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("because it is larger than 4 MB"), std::string::npos) << lines[0];
    // Equal sizes show that the whole file was moved aside, not a part cut off at the bound.
    EXPECT_EQ(fileContents(file.parent_path() / "preferences.json.unreadable-20260616T085320Z").size(), padded.size());
}

// The fixed clock gives both copies the same time stamp, so the second needs a different name or
// it would replace the first.
TEST_F(PreferencesFileTest, SecondDamageInSameSecondKeepsBothFiles) {
    put(file, "first damage");
    store.load();
    put(file, "second damage");
    store.load();
    auto kept = keptFiles(file.parent_path());
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(fileContents(kept[0]), "first damage");
    EXPECT_EQ(fileContents(kept[1]), "second damage");
    EXPECT_EQ(lines.size(), 2u);
}

// A text that is not valid UTF-8 (here a picture's path from a disk named in
// another encoding) never makes the settings unsavable: the record is saved
// with the bad bytes replaced, and everything else comes back as it was.
TEST_F(PreferencesFileTest, ATextThatIsNotUtf8DoesNotStopTheSave) {
    core::Preferences record;
    record.intent = "Write the report";
    // The byte E9 opens a three-byte sequence in UTF-8, but a full stop follows, so it is invalid
    // on its own. That one byte comes back as the replacement character U+FFFD and the rest of the
    // path is unchanged.
    record.ownImagePath = "/home/mara/Pictures/caf\xE9.png";
    EXPECT_TRUE(store.save(record));
    const core::Preferences loaded = store.load();
    EXPECT_EQ(loaded.intent, "Write the report");
    EXPECT_EQ(loaded.ownImagePath, "/home/mara/Pictures/caf\uFFFD.png");
    EXPECT_TRUE(lines.empty());
}

// The parent path is a regular file, so no folder can be made there. The save must answer false
// and leave that file's content alone.
TEST_F(PreferencesFileTest, FolderThatIsAFileFailsSaveWithALogLine) {
    put(dir / "blocked", "not a folder");
    PreferencesFile blocked(dir / "blocked/preferences.json", [this](const std::string& l) { lines.push_back(l); });
    EXPECT_FALSE(blocked.save(core::Preferences{}));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("preferences: not saved: ")) << lines[0];
    EXPECT_EQ(fileContents(dir / "blocked"), "not a folder");
}

// A reserved character is escaped twice: once for the quoted argument and once more for the entry
// file's own string rules. So $ becomes \$ and then \\$, while one backslash becomes two and then
// four. A percent sign is doubled because it would otherwise start a field code. A path with a
// line break, a relative path or an empty one has no value at all.
TEST(AutostartLoginItem, ExecValueQuotesEveryReservedCharacter) {
    struct Case {
        const char* path;
        std::optional<std::string> exec;
    };
    const Case cases[] = {
        {"/usr/bin/tarnhollow", "\"/usr/bin/tarnhollow\""},
        {"/home/a b/Tarnhollow app/tarnhollow", "\"/home/a b/Tarnhollow app/tarnhollow\""},
        {"/opt/$HOME/`id`/x", "\"/opt/\\\\$HOME/\\\\`id\\\\`/x\""},
        {"/opt/say \"hi\"/x", "\"/opt/say \\\\\"hi\\\\\"/x\""},
        {"/opt/back\\slash/x", "\"/opt/back\\\\\\\\slash/x\""},
        {"/opt/100%u/x", "\"/opt/100%%u/x\""},
        {"/opt/semi;colon'quote/x", "\"/opt/semi;colon'quote/x\""},
        {"/opt/new\nline/x", std::nullopt},
        {"relative/tarnhollow", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AutostartLoginItem::execValue(c.path), c.exec) << c.path;
    }
}

TEST(AutostartLoginItem, EnableWritesEntryAndDisableRemovesIt) {
    testing::TempDir dir;
    fs::path entry = dir / "autostart/io.velmorra.tarnhollow.desktop";
    std::vector<std::string> lines;
    AutostartLoginItem item("/opt/Tarnhollow/tarnhollow", entry, [&](const std::string& l) { lines.push_back(l); });

    EXPECT_FALSE(item.isEnabled());
    EXPECT_TRUE(item.setEnabled(true));
    std::string text = fileContents(entry);
    EXPECT_TRUE(text.starts_with("[Desktop Entry]\nType=Application\n")) << text;
    // The line breaks at both ends pin the whole line: quoted program first, then the argument,
    // and nothing more.
    EXPECT_NE(text.find("\nExec=\"/opt/Tarnhollow/tarnhollow\" --launched-at-login\n"), std::string::npos) << text;

    // Switched off by the desktop's own settings.
    put(entry, text + "Hidden=true\n");
    // The file is still there, so being enabled depends on what the entry says and not merely on
    // its existence.
    EXPECT_FALSE(item.isEnabled());

    // The return value is the state afterwards, not whether the call succeeded, so switching off
    // properly answers false.
    EXPECT_FALSE(item.setEnabled(false));
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_FALSE(item.setEnabled(false));  // already off: no complaint
    EXPECT_TRUE(lines.empty());
}

TEST(AutostartLoginItem, FailuresAreLoggedAndTheTrueStateAnswered) {
    testing::TempDir dir;
    std::vector<std::string> lines;
    auto note = [&](const std::string& l) { lines.push_back(l); };

    // The entry's parent is turned into a regular file on the next line, which makes its folder
    // impossible to create.
    AutostartLoginItem unwritable("/opt/x/tarnhollow", dir / "file/entry.desktop", note);
    put(dir / "file", "");
    EXPECT_FALSE(unwritable.setEnabled(true));

    // The line break leaves no valid Exec value, so the attempt must end before anything is
    // written.
    AutostartLoginItem badPath("/opt/new\nline", dir / "autostart/entry.desktop", note);
    EXPECT_FALSE(badPath.setEnabled(true));
    EXPECT_FALSE(fs::exists(dir / "autostart/entry.desktop"));

    ASSERT_EQ(lines.size(), 2u);
    for (const auto& line : lines) EXPECT_TRUE(line.starts_with("open at login: ")) << line;
}

// The entry is read each time the settings are drawn: anything but a small
// regular file is off, refused before it is read, and said once.
TEST(AutostartLoginItem, AnEntryThatIsNoSmallRegularFileIsOffAndSaidOnce) {
    testing::TempDir dir;
    std::vector<std::string> lines;
    const fs::path entry = dir / "autostart/io.velmorra.tarnhollow.desktop";
    AutostartLoginItem item("/opt/x/tarnhollow", entry, [&](const std::string& l) { lines.push_back(l); });
    const std::string enabled = *AutostartLoginItem::entryText("/opt/x/tarnhollow");

    // One byte over the bound, the whole entry is refused.
    put(entry, enabled);
    // The bound is 65,536 bytes and this makes 65,537. Growing a file keeps its beginning and
    // fills the rest with zero bytes, so the valid entry is still at the front and only the size
    // can rule it out.
    fs::resize_file(entry, (64u << 10) + 1);
    // Three looks at the same bad entry must give one log line, not three.
    for (int drawn = 0; drawn < 3; ++drawn) EXPECT_FALSE(item.isEnabled());
    EXPECT_EQ(lines,
              (std::vector<std::string>{"open at login: " + entry.string() + " is larger than 64 KB; taken as off"}));

    fs::remove(entry);
    // The pipe holds the text of a valid entry, so reading it would wrongly give "on". It must be
    // refused by its file type, with its content left unread.
    testing::FilledPipe pipe(entry, enabled);
    ASSERT_TRUE(pipe.made());
    EXPECT_FALSE(item.isEnabled());
    EXPECT_TRUE(pipe.untouched());
    // A different reason for refusal is news and gets its own line, even though the path is the
    // same.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines.back(), "open at login: " + entry.string() + " is not a regular file; taken as off");

    fs::remove(entry);
    put(entry, enabled);
    // An earlier refusal does not stick: once a proper file is back, the entry counts as on and
    // nothing more is logged.
    EXPECT_TRUE(item.isEnabled());
    EXPECT_EQ(lines.size(), 2u);
}

}  // namespace
}  // namespace tarnhollow::app
