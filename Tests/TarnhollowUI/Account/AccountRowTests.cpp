// The settings' account row signed in, over the real account model: who is
// signed in and through which provider, a name too long for the row kept
// on one line, the sign-out capsule that signs out and nothing else, and
// the rest of the row that opens the account.
#include <gtest/gtest.h>

#include "TarnhollowUI/Settings/SettingsRows.h"
#include "TarnhollowUI/Update/FormsViewFixture.h"

namespace tarnhollow::ui::uitest {
namespace {

struct AccountRowScene : FormsScene {
    int opened = 0;
    explicit AccountRowScene(core::Account kept) {
        accountService->kept = std::move(kept);
        mount(SettingsAccountRow(shared(), account(), [this] { ++opened; }), {380, 80});
        redraw();
    }
    bool rowSays(const std::string& text) {
        const auto row = driver->tree();
        return v::findFirst(row, {.where = [&](const v::AccessibilityNode& n) { return n.label == text; }}) != nullptr;
    }
};

TEST(SettingsAccountRow, SignedInItNamesTheAccountAndItsProvider) {
    struct Case {
        core::SignInProvider via;
        std::string line;
    };
    for (const auto& c : std::vector<Case>{{core::SignInProvider::apple, "Signed in with Apple"},
                                           {core::SignInProvider::google, "Signed in with Google"},
                                           {core::SignInProvider::email, "Signed in with email"}}) {
        SCOPED_TRACE(c.line);
        AccountRowScene s(sampleAccount("Robin Vale", "robin@example.com", c.via));
        ASSERT_TRUE(s.driver->exists("settings-account")) << s.driver->dump();
        EXPECT_TRUE(s.rowSays("Robin Vale"));
        EXPECT_TRUE(s.rowSays(c.line));
        // The initials are the avatar's, hidden from assistive technologies;
        // the capsule is an element of its own inside the row.
        EXPECT_FALSE(s.rowSays("RV"));
        EXPECT_TRUE(s.driver->element("settings-sign-out").traits & v::traitButton);
        EXPECT_FALSE(s.driver->element("settings-account").traits & v::traitButton);
    }
}

TEST(SettingsAccountRow, ALongNameStaysOnOneLine) {
    const double shortHeight = AccountRowScene(sampleAccount("Robin Vale")).driver->frame("settings-account").height;
    AccountRowScene s(sampleAccount(std::string(12, 'W') + " " + std::string(40, 'x')));
    EXPECT_DOUBLE_EQ(s.driver->frame("settings-account").height, shortHeight);
    // The capsule keeps its place at the trailing end, inside the row.
    EXPECT_LE(s.driver->frame("settings-sign-out").maxX(), s.driver->frame("settings-account").maxX());
}

TEST(SettingsAccountRow, TheCapsuleSignsOutAndTheRestOfTheRowOpens) {
    AccountRowScene s(sampleAccount());
    const auto row = s.driver->frame("settings-account");
    s.driver->click(v::Point{row.x + 80, row.y + row.height / 2});  // on the name
    s.redraw();
    EXPECT_EQ(s.opened, 1);
    EXPECT_TRUE(s.account()->account().has_value());

    s.driver->click("settings-sign-out");
    s.redraw();
    EXPECT_EQ(s.opened, 1);  // signing out opens nothing
    EXPECT_FALSE(s.account()->account().has_value());
    EXPECT_EQ(s.accountService->calls.back(), "signOut");
    // Signed out, the row invites to sign in and is one button.
    EXPECT_FALSE(s.driver->exists("settings-sign-out"));
    EXPECT_TRUE(s.driver->element("settings-account").traits & v::traitButton);
    EXPECT_NE(s.driver->element("settings-account").label.find("Sign in"), std::string::npos);
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
