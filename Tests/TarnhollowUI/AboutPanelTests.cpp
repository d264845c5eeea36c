// The About panel: its version line from the bundle's two versions, and the
// panel on the desktop (one of it however often it is asked for, closed by
// its button).

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "PanelDesktopFixture.h"
#include "TarnhollowUI/Panels/AboutPanel.h"

namespace tarnhollow::ui::uitest {
namespace {

TEST(AboutVersionLine, ShowsTheBuildVersionOnlyWhenItSaysMore) {
    struct Case {
        std::optional<std::string> shortVersion, build;
        const char* line;
    };
    for (const auto& c : std::vector<Case>{
             {"1.4", "212", "Version 1.4 (212)"},
             {"0.1.0", "0.1.0", "Version 0.1.0"},
             {"1.4", std::nullopt, "Version 1.4"},
             {"1.4", "", "Version 1.4"},
             {std::nullopt, "212", "Version ? (212)"},
             {std::nullopt, std::nullopt, "Version ?"},
         }) {
        EXPECT_EQ(aboutVersionLine(c.shortVersion, c.build), c.line) << c.line;
    }
}

class AboutPanelTest : public PanelDesktopTest {
protected:
    // The About windows' published trees, as another app reads them.
    std::vector<std::string> aboutTrees() {
        std::vector<std::string> trees;
        auto tree = nlohmann::json::parse(*desk->readAccessibility(::getpid()));
        for (const auto& entry : tree["windows"]) {
            if (entry["tree"].dump().find(aboutWindowIdentifier) != std::string::npos) {
                trees.push_back(entry["tree"].dump());
            }
        }
        return trees;
    }
};

TEST_F(AboutPanelTest, ShowsTheNameAndVersionOnceAndClosesOnItsButton) {
    desk->setPermission(::getpid(), desktop::Permission::accessibility, desktop::PermissionState::granted);
    AboutPanel panel(desk, "Tarnhollow", "Version 0.1.0 (7)");
    panel.show();
    advance(1);
    panel.show();  // asked again: the same panel comes forward
    advance(1);
    const auto trees = aboutTrees();
    ASSERT_EQ(trees.size(), 1u);
    EXPECT_NE(trees[0].find("\"label\":\"Tarnhollow\""), std::string::npos) << trees[0];
    EXPECT_NE(trees[0].find("\"label\":\"Version 0.1.0 (7)\""), std::string::npos) << trees[0];
    EXPECT_TRUE(panel.visible());

    ASSERT_TRUE(desk->pressAccessibility(::getpid(), "alert-button").has_value());
    advance(1);
    EXPECT_FALSE(panel.visible());
    EXPECT_TRUE(aboutTrees().empty());
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
