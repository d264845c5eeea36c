// The file keychain on real files: the four calls' statuses, the file's
// privacy, and a store that cannot be trusted answering unavailable without
// losing what it holds.

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Support/FileFacts.h"
#include "Support/TempDir.h"
#include "TarnhollowApp/FileKeychain.h"

namespace tarnhollow::app {
namespace {

using tarnhollow::testing::fileContents;
using tarnhollow::testing::fileMode;

namespace fs = std::filesystem;
using core::KeychainData;
using core::KeychainStatus;

// The eight bytes end in 0x00 and 0xff, so a store that treats the data as C text or UTF-8 cannot
// return it unchanged.
const KeychainData secret{'s', '3', 'c', 'r', '3', 't', 0x00, 0xff};
// Just the readable first six bytes of the secret, so a search of the log finds it even when the
// last two are lost or escaped.
const std::string secretText = "s3cr3t";

struct FileKeychainTest : ::testing::Test {
    testing::TempDir dir;
    // No test creates these two levels itself; the first add has to make them, and until then the
    // keychain works with no folder at all.
    fs::path folder = dir / "support/Keychain";
    std::vector<std::string> lines;
    // Declared last because its callback writes to lines and its path comes from folder: members
    // are built in this order and destroyed in reverse.
    FileKeychain keychain{folder, [this](const std::string& line) { lines.push_back(line); }};
};

TEST_F(FileKeychainTest, FourCallsAnswerTheKeychainsStatuses) {
    // With no file written yet, a missing store counts as an empty one: itemNotFound, not
    // notAvailable.
    EXPECT_EQ(keychain.read("svc", "me").status, KeychainStatus::itemNotFound);
    EXPECT_EQ(keychain.update("svc", "me", secret), KeychainStatus::itemNotFound);
    EXPECT_EQ(keychain.remove("svc", "me"), KeychainStatus::itemNotFound);

    EXPECT_EQ(keychain.add("svc", "me", secret, "Tarnhollow session"), KeychainStatus::success);
    EXPECT_EQ(keychain.add("svc", "me", KeychainData{'x'}, "other"), FileKeychain::duplicateItem);
    // Empty data is a value of its own, and an item is keyed by service and account together:
    // neither this item nor the next one clashes with svc/me.
    EXPECT_EQ(keychain.add("svc", "you", KeychainData{}, "empty"), KeychainStatus::success);
    EXPECT_EQ(keychain.add("other", "me", KeychainData{'o'}, "other"), KeychainStatus::success);

    auto found = keychain.read("svc", "me");
    EXPECT_EQ(found.status, KeychainStatus::success);
    EXPECT_EQ(found.data, secret);  // the duplicate add left it unchanged
    EXPECT_EQ(keychain.read("svc", "you").data, KeychainData{});

    EXPECT_EQ(keychain.update("svc", "me", KeychainData{'n', 'e', 'w'}), KeychainStatus::success);
    // A second client over the same folder sees the change.
    FileKeychain again(folder, [](const std::string&) {});
    EXPECT_EQ(again.read("svc", "me").data, (KeychainData{'n', 'e', 'w'}));

    EXPECT_EQ(keychain.remove("svc", "me"), KeychainStatus::success);
    EXPECT_EQ(keychain.read("svc", "me").status, KeychainStatus::itemNotFound);
    // Removing svc/me must leave the item that shares only its account name.
    EXPECT_EQ(keychain.read("other", "me").data, KeychainData{'o'});
    // Not found and duplicate are ordinary answers, so neither they nor the successes write to the
    // log.
    EXPECT_TRUE(lines.empty());
}

TEST_F(FileKeychainTest, FileAndFolderArePrivateAndNothingIsLeftBeside) {
    ASSERT_EQ(keychain.add("svc", "me", secret, "label"), KeychainStatus::success);
    EXPECT_EQ(fileMode(folder), 0700);
    EXPECT_EQ(fileMode(keychain.file()), 0600);
    // The iterator skips the dot entries, so the count covers real files: a temporary or lock file
    // left by the write would make it 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}), 1);
}

TEST_F(FileKeychainTest, UntrustedOrDamagedStoreIsUnavailableAndKept) {
    ASSERT_EQ(keychain.add("svc", "me", secret, "label"), KeychainStatus::success);
    // The intact bytes, which the mend steps write back after the content has been spoiled.
    std::string good = fileContents(keychain.file());

    // One way to spoil the store and the step that undoes it. Each case starts from the good
    // store, so mend must restore exactly what spoil changed, mode or content.
    struct Case {
        const char* name;
        std::function<void()> spoil;
        std::function<void()> mend;
        std::string says = "";  // a part of the line, where it matters
    };
    const fs::path file = keychain.file();
    // The content cases rewrite the file in place, which keeps its 0600 mode, so the content alone
    // is at fault. Each temporary stream closes at the end of its statement, before the keychain
    // reads. The size case grows the file to 4194305 bytes, one more than 4 << 20.
    const Case cases[] = {
        {"folder open to others", [&] { ::chmod(folder.c_str(), 0777); }, [&] { ::chmod(folder.c_str(), 0700); }},
        {"file writable by group", [&] { ::chmod(file.c_str(), 0620); }, [&] { ::chmod(file.c_str(), 0600); }},
        {"file not JSON", [&] { std::ofstream(file, std::ios::binary) << "{\"items\": ["; },
         [&] { std::ofstream(file, std::ios::binary) << good; }},
        {"item with odd data",
         [&] {
             // This parses as JSON and only the item's data is bad. The whole store is still
             // refused, since dropping the one item would lose it at the next write.
             std::ofstream(file, std::ios::binary)
                 << R"({"items":[{"service":"svc","account":"me","label":"l","data":"abc"}]})";
         },
         [&] { std::ofstream(file, std::ios::binary) << good; }},
        // Refused from its size, before a byte is read.
        {"file over the bound", [&] { fs::resize_file(file, (4u << 20) + 1); },
         [&] { std::ofstream(file, std::ios::binary | std::ios::trunc) << good; },
         "keychain: unavailable because its file is larger than 4 MB: " + file.string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        c.spoil();
        // Taken after the spoiling, to show below that none of the four calls rewrites or replaces
        // a file it could not read.
        std::string spoiled = fileContents(file);
        EXPECT_EQ(keychain.read("svc", "me").status, FileKeychain::notAvailable);
        EXPECT_EQ(keychain.add("svc", "new", secret, "l"), FileKeychain::notAvailable);
        EXPECT_EQ(keychain.update("svc", "me", secret), FileKeychain::notAvailable);
        EXPECT_EQ(keychain.remove("svc", "me"), FileKeychain::notAvailable);
        EXPECT_EQ(fileContents(file), spoiled);
        ASSERT_FALSE(lines.empty());
        // The log may say what is wrong with the file but must not quote what it holds.
        for (const auto& line : lines) EXPECT_EQ(line.find(secretText), std::string::npos) << line;
        if (!c.says.empty()) {
            // The read comes first after the log was cleared, so the front line is the one it
            // wrote.
            EXPECT_EQ(lines.front(), c.says);
        }
        c.mend();
        // The same client object recovers as soon as the file is good again, so a refusal is not
        // remembered.
        EXPECT_EQ(keychain.read("svc", "me").data, secret);
    }
}

TEST_F(FileKeychainTest, FolderOrFileOthersMayOnlyReadIsMadePrivate) {
    ASSERT_EQ(keychain.add("svc", "me", secret, "label"), KeychainStatus::success);
    ::chmod(folder.c_str(), 0755);
    ::chmod(keychain.file().c_str(), 0644);
    // The read itself tightens the modes. Read access for others is repaired and the data is still
    // used, while write access, as in the 0777 and 0620 cases above, makes the store unavailable.
    EXPECT_EQ(keychain.read("svc", "me").data, secret);
    EXPECT_EQ(fileMode(folder), 0700);
    EXPECT_EQ(fileMode(keychain.file()), 0600);
    EXPECT_EQ(lines, (std::vector<std::string>{"keychain: made its folder private to this user: " + folder.string(),
                                               "keychain: made its file private to this user: " +
                                                   keychain.file().string()}));
}

// Copies of the app changing the file at once: each change is made on what
// the others wrote, none lost.
TEST_F(FileKeychainTest, ConcurrentCopiesKeepEachOthersChanges) {
    // Gives 100 items, with accounts from "0-0" to "3-24". No two are alike, so each add must
    // succeed and a duplicate cannot hide a lost write.
    constexpr int copies = 4, itemsEach = 25;
    std::vector<std::thread> threads;
    for (int copy = 0; copy < copies; ++copy) {
        threads.emplace_back([this, copy] {
            // Each thread has its own client, as separate copies of the app would, so a lock held
            // inside one object would not keep them apart.
            FileKeychain own(folder, [](const std::string&) {});
            for (int i = 0; i < itemsEach; ++i) {
                const std::string account = std::to_string(copy) + "-" + std::to_string(i);
                EXPECT_EQ(own.add("svc", account, secret, "label"), KeychainStatus::success);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int copy = 0; copy < copies; ++copy) {
        for (int i = 0; i < itemsEach; ++i) {
            // This client was made before the threads wrote, so it finds the items only by reading
            // the file again.
            EXPECT_EQ(keychain.read("svc", std::to_string(copy) + "-" + std::to_string(i)).data, secret);
        }
    }
}

TEST_F(FileKeychainTest, MovingItemsOutTakesThemFromTheFile) {
    ASSERT_EQ(keychain.add("svc", "a", secret, "A"), KeychainStatus::success);
    ASSERT_EQ(keychain.add("svc", "b", KeychainData{'b'}, "B"), KeychainStatus::success);
    std::vector<std::string> offered;
    // The callback decides for each item: true takes it out of the file, false leaves it there.
    // Here "a" goes and "b" stays.
    keychain.moveOut([&](const FileKeychain::Item& item) {
        offered.push_back(item.account + "/" + item.label);
        return item.account == "a";
    });
    EXPECT_EQ(offered, (std::vector<std::string>{"a/A", "b/B"}));
    EXPECT_EQ(keychain.read("svc", "a").status, KeychainStatus::itemNotFound);
    EXPECT_EQ(keychain.read("svc", "b").data, KeychainData{'b'});
    keychain.moveOut([](const FileKeychain::Item&) { return true; });
    EXPECT_FALSE(fs::exists(keychain.file()));  // the file goes once empty
}

TEST_F(FileKeychainTest, CoreStoreRoundTripsThroughIt) {
    core::KeychainStore store("io.velmorra.tarnhollow.account", std::make_shared<FileKeychain>(folder),
                              [this](const std::string& line) { lines.push_back(line); });
    EXPECT_EQ(store.read("session"), std::nullopt);
    EXPECT_TRUE(store.write(secret, "session", "Tarnhollow account"));
    // The item exists by now and a plain add would answer duplicateItem, so the store has to
    // replace the value for the write to succeed.
    EXPECT_TRUE(store.write(KeychainData{'2'}, "session", "Tarnhollow account"));
    EXPECT_EQ(store.read("session"), KeychainData{'2'});
    store.remove("session");
    EXPECT_EQ(store.read("session"), std::nullopt);
}

}  // namespace
}  // namespace tarnhollow::app
