// The session task editor through the keyboard and the pointer: tasks typed
// and added with Return, ticked and unticked by a click, removed with their
// button (the rows below taking the freed numbers), the limit of five and
// the 60-character cut; and the remove button's shapes.
#include "SettingsFixture.h"
#include "TarnhollowUI/Settings/SessionTasksView.h"

namespace tarnhollow::ui::settingstest {
namespace {

struct TasksMount {
    SettingsFlow s;
    std::unique_ptr<SettingsMount> mount;
    TasksMount() {
        mount = std::make_unique<SettingsMount>(
            v::VStack({v::View(SessionTasksSection(std::shared_ptr<core::StartSheetModel>(s.flow, &s.flow->sheet()))),
                       v::Spacer()}),
            v::Size{420, 420});
    }
    v::ViewDriver& d() { return mount->driver; }
    const core::StartSheetModel& sheet() { return s.flow->sheet(); }
    void add(const std::string& title) {
        d().focus("task-draft");
        d().type(title);
        mount->settle();
        d().key(v::Key::returnKey);
        mount->settle();
        d().step(1);  // the inserted row settles in
    }
    void click(const std::string& id) {
        d().click(id);
        mount->settle();
        d().step(1);
    }
};

TEST(SessionTasksSection, AddTickRemoveAndRenumber) {
    TasksMount t;
    // Empty: the heading and the field only.
    EXPECT_FALSE(t.d().exists("task-0"));
    EXPECT_NE(t.mount->texts("session-tasks").find("Tasks for this session · optional"), std::string::npos);

    t.add("  Outline the essay  ");
    ASSERT_TRUE(t.d().exists("task-0"));
    EXPECT_EQ(t.d().element("task-0").label, "Outline the essay");
    EXPECT_EQ(t.d().element("task-0").value, "Not done");
    EXPECT_EQ(t.sheet().taskDraft(), "");
    // Spaces only stay in the field and add nothing.
    t.add("   ");
    EXPECT_FALSE(t.d().exists("task-1"));
    EXPECT_EQ(t.sheet().taskDraft(), "   ");
    t.d().focus("task-draft");
    for (int i = 0; i < 3; ++i) t.d().key(v::Key::deleteBackward);
    t.add("Read chapter 2");
    t.add("Send notes");

    t.click("task-1");
    EXPECT_EQ(t.d().element("task-1").value, "Done");
    EXPECT_NE(t.mount->texts("task-1").find("\u2713"), std::string::npos);
    EXPECT_TRUE(t.sheet().tasks().items()[1].done);
    t.click("task-1");
    EXPECT_EQ(t.d().element("task-1").value, "Not done");

    t.click("task-remove-0");
    EXPECT_EQ(t.d().element("task-0").label, "Read chapter 2");
    EXPECT_EQ(t.d().element("task-1").label, "Send notes");
    EXPECT_FALSE(t.d().exists("task-2"));
}

TEST(SessionTasksSection, FiveAtMostAndSixtyCharacters) {
    TasksMount t;
    for (int i = 0; i < 5; ++i) t.add("Task " + std::to_string(i + 1));
    t.add("Sixth");
    EXPECT_FALSE(t.d().exists("task-5"));
    EXPECT_EQ(t.sheet().taskDraft(), "Sixth");
    // Removing one lets the same Return succeed.
    t.click("task-remove-4");
    t.d().focus("task-draft");
    t.d().key(v::Key::returnKey);
    t.mount->settle();
    EXPECT_EQ(t.d().element("task-4").label, "Sixth");

    TasksMount u;
    u.d().focus("task-draft");
    u.d().setClipboard(std::string(70, 'a'));
    u.d().command("paste");
    u.mount->settle();
    EXPECT_EQ(u.sheet().taskDraft(), std::string(60, 'a'));
}

TEST(SessionTasksSection, RemoveButtonCorners) {
    EXPECT_EQ(RemoveButton({.size = 24, .radius = std::nullopt}).cornerRadius(), 12);
    EXPECT_EQ(RemoveButton({.size = 20, .radius = 6}).cornerRadius(), 6);
}

}  // namespace
}  // namespace tarnhollow::ui::settingstest
