// The always-allowed apps section as a person uses it with the keyboard and
// the pointer: focus opens the list, typing filters, Down and Return allow,
// Backspace removes the last chip, Escape closes; and a click elsewhere on
// the window's settings page closes the list while a click inside does not.
#include "SettingsFixture.h"
#include "TarnhollowUI/Settings/AllowedAppsView.h"
#include "TarnhollowUI/Window/WindowSettingsView.h"

namespace tarnhollow::ui::settingstest {
namespace {

struct AllowedSection {
    SettingsFlow s;
    std::unique_ptr<SettingsMount> mount;
    v::Rect reported;
    AllowedSection() {
        auto frame = v::Binding<v::Rect>([this] { return reported; }, [this](v::Rect r) { reported = r; });
        mount = std::make_unique<SettingsMount>(
            v::VStack({v::View(AllowedAppsSection(s.flow, frame)), v::Spacer()})
                .padding(20)
                .coordinateSpace(AllowedAppsSection::space),
            v::Size{460, 560});
    }
    v::ViewDriver& d() { return mount->driver; }
    core::AllowedAppsPicker& picker() { return s.flow->allowedPicker(); }
    std::vector<std::string> allowed() {
        std::vector<std::string> ids;
        for (const auto& app : s.flow->preferences().allowed) ids.push_back(app.bundleID);
        return ids;
    }
    void key(v::Key key) {
        d().key(key);
        mount->settle();
    }
    void type(const std::string& text) {
        d().type(text);
        mount->settle();
    }
};

TEST(AllowedAppsSection, KeysAllowFilterRemoveAndClose) {
    AllowedSection a;
    EXPECT_FALSE(a.d().exists("allowed-suggestions"));
    EXPECT_EQ(a.d().element("allowed-search").label, "Search apps to allow");
    // The section told its host where it lies.
    EXPECT_GT(a.reported.height, 0);

    a.d().click("allowed-search");
    a.mount->settle();
    EXPECT_TRUE(a.picker().isOpen());
    ASSERT_TRUE(a.d().exists("allowed-suggestions"));

    a.type("ma");
    const auto matches = a.picker().matches();
    ASSERT_GE(matches.size(), 2u);
    for (const auto& match : matches) EXPECT_TRUE(a.d().exists("allow-" + match.app.bundleID));
    EXPECT_FALSE(a.d().exists("allow-com.example.Notes"));

    // Down moves the highlight; Return allows it, clears the text and keeps
    // the list open.
    a.key(v::Key::downArrow);
    EXPECT_NE(a.d().element("allow-" + matches[1].app.bundleID).traits & v::traitSelected, 0u);
    a.key(v::Key::returnKey);
    EXPECT_EQ(a.allowed(), std::vector<std::string>{matches[1].app.bundleID});
    EXPECT_TRUE(a.d().exists("allowed-" + matches[1].app.bundleID));
    EXPECT_EQ(a.picker().query(), "");
    EXPECT_TRUE(a.picker().isOpen());
    EXPECT_EQ(a.d().element("allowed-search").label, "Add another app");
    EXPECT_EQ(a.s.stored().allowed.size(), 1u);

    // Up on the first row stays there; Return allows it.
    a.key(v::Key::upArrow);
    a.key(v::Key::upArrow);
    const std::string first = a.picker().matches().front().app.bundleID;
    a.key(v::Key::returnKey);
    EXPECT_EQ(a.allowed().size(), 2u);
    EXPECT_EQ(a.allowed().back(), first);

    // Backspace deletes text first, then removes chips one per press.
    a.type("x");
    a.key(v::Key::deleteBackward);
    EXPECT_EQ(a.allowed().size(), 2u);
    EXPECT_EQ(a.picker().query(), "");
    a.key(v::Key::deleteBackward);
    EXPECT_EQ(a.allowed(), std::vector<std::string>{matches[1].app.bundleID});
    a.key(v::Key::deleteBackward);
    EXPECT_TRUE(a.allowed().empty());
    a.key(v::Key::deleteBackward);
    EXPECT_TRUE(a.allowed().empty());

    // No match: the list shows the no-match line; Return allows nothing.
    a.type("zzz");
    EXPECT_NE(a.mount->texts("allowed-suggestions").find("No apps match \u201Czzz\u201D"), std::string::npos)
        << a.mount->texts("allowed-suggestions");
    a.key(v::Key::returnKey);
    EXPECT_TRUE(a.allowed().empty());

    // Escape clears, closes and takes focus away; a second one passes on.
    EXPECT_TRUE(a.d().key(v::Key::escape));
    a.mount->settle();
    EXPECT_FALSE(a.picker().isOpen());
    EXPECT_EQ(a.picker().query(), "");
    EXPECT_FALSE(a.d().exists("allowed-suggestions"));
    EXPECT_FALSE(a.d().key(v::Key::escape));
}

TEST(AllowedAppsSection, ClicksOnRowsChipsAndTheFieldGap) {
    AllowedSection a;
    a.s.flow->allow({"com.example.Slack", "Slack"});
    a.mount->settle();
    // A click anywhere on the field (here right of the chip) focuses and opens.
    const v::Rect chip = a.d().frame("allowed-com.example.Slack");
    a.d().click(v::Point{chip.maxX() + 3, chip.y + chip.height / 2});
    a.mount->settle();
    EXPECT_TRUE(a.picker().isOpen());
    // Another part of the app raising the focus counter focuses the field.
    a.key(v::Key::escape);
    EXPECT_FALSE(a.picker().isOpen());
    a.picker().requestFocus();
    a.mount->settle();
    EXPECT_TRUE(a.picker().isOpen());

    a.d().hover("allow-com.example.Mail");
    a.mount->settle();
    EXPECT_NE(a.d().element("allow-com.example.Mail").traits & v::traitSelected, 0u);
    a.d().click("allow-com.example.Mail");
    a.mount->settle();
    EXPECT_EQ(a.allowed(), (std::vector<std::string>{"com.example.Slack", "com.example.Mail"}));
    a.d().click(v::ElementQuery{.label = "Remove Slack"});
    a.mount->settle();
    EXPECT_EQ(a.allowed(), std::vector<std::string>{"com.example.Mail"});
    EXPECT_TRUE(a.picker().isOpen());
}

TEST(AllowedAppsSection, OnTheWindowPageAClickElsewhereClosesTheList) {
    SettingsFlow s;
    SettingsMount m(WindowSettingsView(s.flow), {1100, 1500});
    m.driver.click("allowed-search");
    m.settle();
    ASSERT_TRUE(s.flow->allowedPicker().isOpen());
    // Inside the section (its list included) the list stays open.
    m.driver.click("allowed-suggestions");
    m.settle();
    EXPECT_TRUE(s.flow->allowedPicker().isOpen());
    // A switch elsewhere both works and closes the list.
    const bool before = s.stored().reservationSettings.allowSnooze;
    m.driver.click("toggle-allow-snooze");
    m.settle();
    EXPECT_FALSE(s.flow->allowedPicker().isOpen());
    EXPECT_NE(s.stored().reservationSettings.allowSnooze, before);
}

}  // namespace
}  // namespace tarnhollow::ui::settingstest
