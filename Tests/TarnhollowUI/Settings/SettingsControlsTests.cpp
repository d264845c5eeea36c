// The shared settings controls: the identifier rules of switch and choice
// rows, and that a control only calls its operation (the caller's model
// changes the shown state).
#include "SettingsFixture.h"
#include "TarnhollowUI/Settings/SettingsControls.h"

namespace tarnhollow::ui::settingstest {
namespace {

// A given identifier is used as it stands; without one the label gets the prefix "toggle-".
// choiceTitle takes the first option with the value, so "Again" is not reached, and a value not in
// the list yields an empty string.
TEST(SettingsControls, IdentifierAndTitleRules) {
    EXPECT_EQ(settingToggleIdentifier("Open at login", std::nullopt), "toggle-Open at login");
    EXPECT_EQ(settingToggleIdentifier("Allow snooze", "toggle-allow-snooze"), "toggle-allow-snooze");
    const std::vector<std::pair<int, std::string>> options{{1, "One"}, {2, "Two"}, {2, "Again"}};
    EXPECT_EQ(choiceTitle(options, 2), "Two");
    EXPECT_EQ(choiceTitle(options, 3), "");
}

TEST(SettingsControls, ControlsCallTheirOperationAndKeepTheGivenState) {
    int flips = 0;
    std::vector<int> chosen;
    int links = 0;
    // The on and chosen values are constants here, so a control that kept its own state would show
    // a changed value after the click.
    v::View page = v::VStack(
        {SettingToggle({.label = "Loud", .detail = "Makes noise", .on = false, .flip = [&flips] { ++flips; }}),
         SettingChoice<int>({.label = "Level",
                             .detail = "How much",
                             .identifier = "level",
                             .options = {{1, "One"}, {2, "Two"}},
                             .chosen = 1,
                             .choose = [&chosen](const int& value) { chosen.push_back(value); }}),
         LinkRow({.title = "More", .detail = "Go on", .identifier = "more", .action = [&links] { ++links; }}),
         v::Spacer()});
    SettingsMount m(page, {420, 400});
    m.driver.click("toggle-Loud");
    m.settle();
    EXPECT_EQ(flips, 1);
    EXPECT_EQ(m.driver.element("toggle-Loud").value, "off");
    m.driver.press("toggle-Loud");
    EXPECT_EQ(flips, 2);
    // An option's identifier is the row's identifier, a hyphen and the option's title. Option 1 is
    // already the chosen one, yet clicking it still calls choose, so ignoring repeats is up to the
    // caller.
    m.driver.click("level-Two");
    m.driver.click("level-One");
    EXPECT_EQ(chosen, (std::vector<int>{2, 1}));
    m.driver.click("more");
    EXPECT_EQ(links, 1);
}

}  // namespace
}  // namespace tarnhollow::ui::settingstest
