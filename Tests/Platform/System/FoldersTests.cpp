/*
 * Checks the per-user root folders and the making of a private folder. The first test sets
 * environment variables through EnvironmentScope objects and calls the root functions while these
 * are in place, so a root has to be worked out at each call, not remembered. The second changes
 * the mode of one folder between calls, so its steps depend on their order.
 */
#include "Platform/System/Folders.h"

#include "Support/EnvironmentScope.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tarnhollow::platform::system {
namespace {

TEST(Folders, XdgVariablesWithFallbacks) {
    testing::EnvironmentScope home("HOME", "/home/tester");
    // A variable counts only when it holds an absolute path. Unset (null), empty and
    // "relative/path" lead to the default under HOME, /home/tester/.local/state for logsRoot,
    // while "/var/state" is taken as it stands.
    struct Case {
        const char* variable;
        const char* value;
        std::filesystem::path (*root)();
        std::string expected;
    } cases[] = {
        {"XDG_STATE_HOME", nullptr, logsRoot, "/home/tester/.local/state"},
        {"XDG_STATE_HOME", "", logsRoot, "/home/tester/.local/state"},
        {"XDG_STATE_HOME", "relative/path", logsRoot, "/home/tester/.local/state"},
        {"XDG_STATE_HOME", "/var/state", logsRoot, "/var/state"},
        {"XDG_DATA_HOME", nullptr, applicationSupportRoot, "/home/tester/.local/share"},
        {"XDG_DATA_HOME", "/data", applicationSupportRoot, "/data"},
        {"XDG_CONFIG_HOME", nullptr, configRoot, "/home/tester/.config"},
    };
    for (const auto& c : cases) {
        testing::EnvironmentScope var(c.variable, c.value);
        EXPECT_EQ(c.root().string(), c.expected) << c.variable << "=" << (c.value ? c.value : "(unset)");
    }
}

TEST(Folders, EnsurePrivateFolderCreatesAndRefusesOpenFolders) {
    testing::TempDir dir;
    auto nested = dir / "a/b/c";
    ASSERT_TRUE(ensurePrivateFolder(nested).has_value());
    struct stat info {};
    ASSERT_EQ(stat(nested.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Readable by others is still private; writable by others is refused
    // and left as it is.
    chmod(nested.c_str(), 0755);
    EXPECT_TRUE(ensurePrivateFolder(nested).has_value());
    chmod(nested.c_str(), 0777);
    const auto refused = ensurePrivateFolder(nested);
    ASSERT_FALSE(refused.has_value());
    EXPECT_NE(refused.error().find("group or others can write"), std::string::npos) << refused.error();
    stat(nested.c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0777u);

    // A plain file in the folder's place and an empty path are refused as well.
    auto file = dir / "plain";
    FILE* f = fopen(file.c_str(), "w");
    fclose(f);
    EXPECT_FALSE(ensurePrivateFolder(file).has_value());
    EXPECT_FALSE(ensurePrivateFolder("").has_value());
}

}  // namespace
}  // namespace tarnhollow::platform::system
