// What a backdrop shows in its free space, kind by kind (texts, pane,
// progress bar, placeholder), and the two painted pieces of the covers read
// back as pixels: the inner shadow's sliver, rim and lower edge, and the
// painted glass panel's dark pane, top line, bottom shade and corners.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "Platform/Views/ViewDriver.h"
#include "Platform/Views/Views.h"
#include "TarnhollowUI/Backdrops/BackdropContent.h"
#include "TarnhollowUI/Backdrops/InnerShadow.h"
#include "TarnhollowUI/Backdrops/PaintedGlass.h"

namespace tarnhollow::ui {
namespace {

namespace cv = platform::views;
using core::BackdropKind;

struct ContentMount {
    cv::ViewDriver driver;
    explicit ContentMount(const core::BackdropProps& props)
        : driver(BackdropContent({.props = props, .caption = 22}), {1400, 1100}, {}, 1) {
        driver.settle();
    }
    std::set<std::string> texts() {
        std::set<std::string> all;
        for (const auto& op : driver.items(cv::DrawOp::Kind::text)) {
            std::string text;
            for (const auto& run : op.text.runs) text += run.text;
            all.insert(text);
        }
        return all;
    }
    std::vector<cv::DrawOp> fills(const cv::Color& color) {
        auto all = driver.items(cv::DrawOp::Kind::fill);
        std::erase_if(all, [&](const cv::DrawOp& op) { return !(op.paint == cv::Paint(color)); });
        return all;
    }
};

core::BackdropProps contentProps(BackdropKind kind, const std::function<void(core::BackdropProps&)>& edit = {}) {
    core::BackdropProps props;
    props.kind = kind;
    props.time = "24:13";
    props.until = "10:30";
    props.fraction = 0.5;
    props.quote = {"Less, but better.", "A. Maker"};
    props.intent = "Write the letter";
    if (edit) edit(props);
    return props;
}

TEST(BackdropContent, EachKindShowsItsTextsInItsPane) {
    struct Case {
        std::string name;
        core::BackdropProps props;
        std::set<std::string> texts;
        std::optional<double> pane;  // the frosted pane's white fill
    };
    const std::vector<Case> cases{
        {"timer", contentProps(BackdropKind::timer), {"24:13", "until 10:30"}, 0.06},
        {"quote", contentProps(BackdropKind::quote), {"\u201CLess, but better.\u201D", "A. Maker", "24:13 left"}, 0.05},
        {"intent", contentProps(BackdropKind::intent), {"RIGHT NOW", "Write the letter", "24:13 left"}, std::nullopt},
        {"wall", contentProps(BackdropKind::wall), {}, std::nullopt},
        {"own words", contentProps(BackdropKind::own, [](auto& p) { p.text = "Only this"; }), {"Only this"}, 0.07},
        {"own picture", contentProps(BackdropKind::own, [](auto& p) { p.imagePath = "/pictures/sea.png"; }), {},
         std::nullopt},
        {"own words and picture",
         contentProps(BackdropKind::own,
                      [](auto& p) {
                          p.text = "Only this";
                          p.imagePath = "/pictures/sea.png";
                      }),
         {"Only this"},
         0.07},
        {"own placeholder", contentProps(BackdropKind::own), {"+", "Your image and words"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ContentMount m(c.props);
        EXPECT_EQ(m.texts(), c.texts);
        for (double fill : {0.05, 0.06, 0.07}) {
            EXPECT_EQ(m.fills(cv::Color::white(1, fill)).size(), c.pane == fill ? 1u : 0u) << fill;
        }
    }
    // The quotation's pane is 980 points wide, however long the quotation.
    ContentMount quote(contentProps(BackdropKind::quote, [](auto& p) { p.quote.text = std::string(400, 'w'); }));
    const auto pane = quote.fills(cv::Color::white(1, 0.05));
    ASSERT_EQ(pane.size(), 1u);
    EXPECT_NEAR(pane[0].bounds.width, 980, 1);
    // The placeholder's square is outlined in dashes of 8 on, 6 off.
    ContentMount placeholder(contentProps(BackdropKind::own));
    const auto strokes = placeholder.driver.items(cv::DrawOp::Kind::stroke);
    EXPECT_TRUE(std::ranges::any_of(strokes, [](const cv::DrawOp& op) {
        return op.stroke.dash == std::vector<double>{8, 6} && std::abs(op.stroke.lineWidth - 2) < 1e-9;
    }));
}

TEST(BackdropContent, TheTimersBarIsClampedAndAnEmptyIntentionKeepsItsLine) {
    struct Bar {
        double fraction, width;
    };
    for (const auto& b : std::vector<Bar>{{1.4, 440}, {0.25, 110}, {-0.2, 0}}) {
        SCOPED_TRACE(b.fraction);
        ContentMount m(contentProps(BackdropKind::timer, [&](auto& p) { p.fraction = b.fraction; }));
        EXPECT_EQ(m.fills(cv::Color::white(1, 0.12)).front().bounds.width, 440);
        const auto fill = m.fills(cv::Color::white(1, 0.8));
        const double width = fill.empty() ? 0 : fill.front().bounds.width;
        EXPECT_NEAR(width, b.width, 0.5);
    }
    auto lineHeight = [](const std::string& intent) {
        ContentMount m(contentProps(BackdropKind::intent, [&](auto& p) { p.intent = intent; }));
        for (const auto& op : m.driver.items(cv::DrawOp::Kind::text)) {
            if (!op.text.runs.empty() && op.text.runs[0].text == (intent.empty() ? " " : intent)) return op.rect.height;
        }
        return 0.0;
    };
    EXPECT_GT(lineHeight(""), 60);
    EXPECT_DOUBLE_EQ(lineHeight(""), lineHeight("Write"));
}

// A shape's inside edge, drawn alone at 1× on a clear window.
struct ShadowMount {
    cv::ViewDriver driver;
    static constexpr int margin = 40;
    explicit ShadowMount(cv::View view, cv::Size size = {200, 100})
        : driver(view.frame({.width = size.width, .height = size.height}).padding(margin),
                 {size.width + 2 * margin, size.height + 2 * margin}, {}, 1) {
        driver.settle();
    }
    // At a point of the shape's own frame.
    double alpha(int x, int y) { return at(x, y).alpha; }
    cv::Color at(int x, int y) { return driver.host().image().pixel(x + margin, y + margin); }
};

TEST(InnerShadow, PaintsWhereTheMovedShapeLeavesTheInsideUncovered) {
    using S = InnerShadowShape;
    const cv::Color ink = cv::Color::black();
    struct Probe {
        int x, y;
        bool painted;
    };
    struct Case {
        std::string name;
        InnerShadow::Input input;
        std::vector<Probe> probes;
    };
    const std::vector<Case> cases{
        // A hard sliver along the top inside edge, nothing below it or
        // outside the corner.
        {"sliver", {ink, 0, 2, 0, S::roundedRect(20)}, {{100, 0, true}, {100, 1, true}, {100, 4, false}, {100, 98, false}, {0, 0, false}}},
        // Not moved and not blurred: the shape covers itself everywhere.
        {"nothing", {ink, 0, 0, 0, S::roundedRect(20)},
         {{100, 0, false}, {1, 50, false}, {100, 99, false}, {198, 50, false}, {100, 50, false}}},
        // Not moved but blurred: a soft rim all round, the middle clear.
        {"rim", {ink, 0, 0, 12, S::roundedRect(20)}, {{100, 0, true}, {0, 50, true}, {100, 99, true}, {199, 50, true}, {100, 50, false}}},
        // An ellipse moved up shades its lower inside edge only.
        {"lower edge", {ink, 0, -30, 0, S::ellipse()}, {{100, 97, true}, {100, 3, false}, {100, 50, false}, {2, 2, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShadowMount m(InnerShadow(c.input));
        for (const auto& probe : c.probes) {
            const double alpha = m.alpha(probe.x, probe.y);
            if (probe.painted) {
                EXPECT_GT(alpha, 0.1) << probe.x << "," << probe.y;
            } else {
                EXPECT_LT(alpha, 0.02) << probe.x << "," << probe.y;
            }
        }
    }
}

TEST(PaintedGlass, ADarkPaneWithALightTopLineAShadedFootAndRoundCorners) {
    ShadowMount m(PaintedGlass({.radius = 40, .insetShadowBlur = 40, .edge = 1, .top = 3, .bottomShadow = 18}),
                  {400, 300});
    const auto middle = m.at(200, 120);
    // The pane: sRGB (10, 10, 15) at 0.55.
    EXPECT_NEAR(middle.alpha, 0.55, 0.02);
    EXPECT_NEAR(middle.red * 255, 10, 2);
    EXPECT_NEAR(middle.blue * 255, 15, 2);
    // The light line along the top inside edge, three points tall.
    const auto line = m.at(200, 1);
    EXPECT_GT(line.red, middle.red + 0.2);
    EXPECT_LT(m.at(200, 6).red, middle.red + 0.05);
    // The dark inner shadow at the foot: more opaque, no lighter.
    const auto foot = m.at(200, 295);
    EXPECT_GT(foot.alpha, middle.alpha + 0.05);
    // The faint border along the sides, lighter than the pane.
    EXPECT_GT(m.at(0, 150).red, middle.red + 0.05);
    // The pane's corners are rounded: nothing at the very corner.
    EXPECT_LT(m.at(1, 1).alpha, 0.02);
    EXPECT_LT(m.at(398, 298).alpha, 0.02);
}

}  // namespace
}  // namespace tarnhollow::ui
