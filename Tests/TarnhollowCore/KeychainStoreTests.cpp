/*
 * Runs KeychainStore against a keychain held in memory and checks the calls it makes, the items it
 * leaves and the lines it logs. An account is normally stored under its own name; when that item
 * belongs to another build, reads and writes move to a second account with ".own" appended and the
 * first stays as it was. The fixture shares the fake with the store, so a test plants items or
 * forced statuses first and inspects calls and items afterwards. A failed call gives the caller no
 * value or false, and its status number goes to the log.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "TarnhollowCore/Services/KeychainStore.h"

using namespace tarnhollow::core;

namespace {

// A keychain of generic-password items. An item marked foreign was written
// by another build: it answers every call with "interaction not allowed".
class FakeKeychain final : public KeychainClient {
public:
    // The label is kept beside the data so tests can see that an update leaves it alone.
    struct Item {
        KeychainData data;
        std::string label;
        bool foreign = false;
    };

    std::map<std::string, Item> items;          // by account
    std::map<std::string, std::int32_t> fails;  // account → status every call answers
    // Each method notes its call before deciding the outcome, so refused calls are listed too.
    std::vector<std::string> calls;

    ReadResult read(const std::string& service, const std::string& account) override {
        calls.push_back("read " + account);
        // A status from answer() ends the call here. Without one the account is known to exist, so
        // the lookup below can't throw.
        if (auto status = answer(service, account)) return {*status, std::nullopt};
        return {KeychainStatus::success, items.at(account).data};
    }
    std::int32_t update(const std::string& service, const std::string& account, const KeychainData& data) override {
        calls.push_back("update " + account);
        if (auto status = answer(service, account)) return *status;
        // Only the data is replaced; the label stays the one given when the item was added.
        items.at(account).data = data;
        return KeychainStatus::success;
    }
    // Doesn't go through answer(), because a missing item is the normal case for adding. A forced
    // status still wins, and an item already there is refused whether it is foreign or not.
    std::int32_t add(const std::string& service, const std::string& account, const KeychainData& data,
                     const std::string& label) override {
        calls.push_back("add " + account);
        EXPECT_EQ(service, "io.velmorra.tarnhollow.account");
        if (fails.contains(account)) return fails.at(account);
        if (items.contains(account)) return -25299;  // duplicate item
        // The foreign flag keeps its default of false, so whatever the store adds is readable by
        // it afterwards.
        items[account] = Item{data, label};
        return KeychainStatus::success;
    }
    std::int32_t remove(const std::string& service, const std::string& account) override {
        calls.push_back("remove " + account);
        if (auto status = answer(service, account)) return *status;
        items.erase(account);
        return KeychainStatus::success;
    }

private:
    // Gives the status that stops a call, or nothing when the call may go ahead. The order counts:
    // a forced status wins over the item's state, and a missing account has to be caught before
    // its item is looked up.
    std::optional<std::int32_t> answer(const std::string& service, const std::string& account) const {
        EXPECT_EQ(service, "io.velmorra.tarnhollow.account");
        if (fails.contains(account)) return fails.at(account);
        if (!items.contains(account)) return KeychainStatus::itemNotFound;
        if (items.at(account).foreign) return KeychainStatus::interactionNotAllowed;
        return std::nullopt;
    }
};

// The keychain and the log are declared before the store: the store takes the keychain when it is
// built, and its callback writes to the log, so both must exist first and outlive it.
struct KeychainStoreTest : ::testing::Test {
    std::shared_ptr<FakeKeychain> keychain = std::make_shared<FakeKeychain>();
    std::vector<std::string> log;
    KeychainStore store{"io.velmorra.tarnhollow.account", keychain,
                        [this](const std::string& line) { log.push_back(line); }};
    // The zero byte in the middle would cut the value short if a step on the way took it for a C
    // string.
    const KeychainData secret{'s', 'e', 'c', 0, 'r'};
    // The word "account" in the prefix is the last part of the service name.
    const std::string foreignLine =
        "keychain account: session was saved by another build of Tarnhollow; using this build's own copy";
};

TEST_F(KeychainStoreTest, OwnItemIsAddedThenUpdatedAndReadQuietly) {
    EXPECT_FALSE(store.read("session").has_value());
    EXPECT_TRUE(store.write(secret, "session", "Tarnhollow account"));
    // The item exists by now, so this write becomes an update and its label goes unused.
    EXPECT_TRUE(store.write({'n', 'e', 'w'}, "session", "ignored on update"));
    EXPECT_EQ(store.read("session"), (KeychainData{'n', 'e', 'w'}));
    EXPECT_EQ(keychain->items.at("session").label, "Tarnhollow account");
    // Each write reads first to choose between the two: nothing found leads to add, an item found
    // leads to update. With the plain reads at both ends that makes six calls.
    EXPECT_EQ(keychain->calls, (std::vector<std::string>{"read session", "read session", "add session", "read session",
                                                         "update session", "read session"}));
    // The first read found nothing, and a missing item is not worth a line.
    EXPECT_TRUE(log.empty());
}

TEST_F(KeychainStoreTest, ForeignItemIsLeftAloneAndTheOwnCopyUsedBesideIt) {
    keychain->items["session"] = {{'o', 'l', 'd'}, "Other build", true};

    // The foreign item can't be read and there is no own copy yet, so the result is empty. Only
    // the foreign item is logged, not the missing copy.
    EXPECT_FALSE(store.read("session").has_value());
    EXPECT_EQ(log, (std::vector<std::string>{foreignLine}));

    EXPECT_TRUE(store.write(secret, "session", "Tarnhollow account"));
    EXPECT_EQ(keychain->items.at("session.own").data, secret);
    EXPECT_EQ(keychain->items.at("session.own").label, "Tarnhollow account");
    // The other build's data must survive this build's write.
    EXPECT_EQ(keychain->items.at("session").data, (KeychainData{'o', 'l', 'd'}));

    EXPECT_EQ(store.read("session"), secret);
    EXPECT_TRUE(store.write({'2'}, "session", "Tarnhollow account"));
    EXPECT_EQ(keychain->items.at("session.own").data, (KeychainData{'2'}));
    // The two reads and two writes above each try the plain account first, which gives the four
    // lines.
    EXPECT_EQ(log, std::vector<std::string>(4, foreignLine));  // one line per call that meets it
}

TEST_F(KeychainStoreTest, FailuresAreLoggedOnceWithTheirStatus) {
    // A forced status needs no item: the fake answers it before looking the account up.
    keychain->fails["broken"] = -34018;
    EXPECT_FALSE(store.read("broken").has_value());
    EXPECT_FALSE(store.write(secret, "broken", "label"));

    keychain->items["session"] = {{}, "Other build", true};
    keychain->fails["session.own"] = KeychainStatus::authFailed;  // the own copy is unreadable too
    // Two lines come from this one call: first the notice about the foreign item, then the status
    // of the own copy, -25293 for authFailed.
    EXPECT_FALSE(store.read("session").has_value());
    EXPECT_FALSE(store.write(secret, "session", "label"));

    EXPECT_EQ(log, (std::vector<std::string>{
                       "keychain account: couldn't read (-34018)",
                       "keychain account: couldn't save (-34018)",
                       foreignLine,
                       "keychain account: couldn't read (-25293)",
                       foreignLine,
                       "keychain account: couldn't save (-25293)",
                   }));
}

TEST_F(KeychainStoreTest, RemoveTriesBothItemsAndLogsOnlyRealFailures) {
    // Both accounts are tried even though neither exists, and removing what isn't there is no
    // failure.
    store.remove("session");
    EXPECT_EQ(keychain->calls, (std::vector<std::string>{"remove session", "remove session.own"}));
    EXPECT_TRUE(log.empty());

    keychain->items["session"] = {{}, "Other build", true};
    keychain->items["session.own"] = {secret, "Tarnhollow account"};
    // The foreign item refuses with -25308 and is logged, yet the own copy is still removed: a
    // failure on the first account must not stop the second.
    store.remove("session");
    EXPECT_FALSE(keychain->items.contains("session.own"));
    EXPECT_EQ(log, (std::vector<std::string>{"keychain account: couldn't remove (-25308)"}));

    log.clear();
    // This status on the plain account goes unlogged, while -25291 on the own copy is reported, so
    // one line remains.
    keychain->fails["session"] = KeychainStatus::invalidOwnerEdit;
    keychain->fails["session.own"] = -25291;
    store.remove("session");
    EXPECT_EQ(log, (std::vector<std::string>{"keychain account: couldn't remove (-25291)"}));
}

TEST(KeychainStoreName, LogPrefixIsTheLastNonEmptyPartOfTheService) {
    struct Case {
        const char* service;
        const char* line;
    };
    // The dot at the end of the second service leaves an empty last part, which is skipped in
    // favour of "vault". A service of dots alone has no part to use and appears whole.
    for (const Case& c : std::vector<Case>{{"tarnhollow", "keychain tarnhollow: couldn't read (-1)"},
                                           {"io.velmorra.vault.", "keychain vault: couldn't read (-1)"},
                                           {"...", "keychain ...: couldn't read (-1)"}}) {
        // Answers -1 to everything, so one read is enough to bring out a log line with its prefix.
        struct Failing final : KeychainClient {
            ReadResult read(const std::string&, const std::string&) override { return {-1, std::nullopt}; }
            std::int32_t update(const std::string&, const std::string&, const KeychainData&) override { return -1; }
            std::int32_t add(const std::string&, const std::string&, const KeychainData&, const std::string&) override {
                return -1;
            }
            std::int32_t remove(const std::string&, const std::string&) override { return -1; }
        };
        std::vector<std::string> log;
        KeychainStore store(c.service, std::make_shared<Failing>(),
                            [&](const std::string& line) { log.push_back(line); });
        EXPECT_FALSE(store.read("a").has_value());
        EXPECT_EQ(log, std::vector<std::string>{c.line}) << c.service;
    }
}

}  // namespace
