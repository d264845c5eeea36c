/*
 * Checks two list decorations by searching the mounted view's draw list for a fill of a known
 * colour. The hairline test mounts one decorated row per case and compares the line's position,
 * thickness and opacity with the row's frame. The pill test mounts three rows driven by one
 * observed index, changes the index inside an animation and steps the driver to sample the pill's
 * top edge before, during and after the slide.
 */
#include <gtest/gtest.h>

#include "ComponentFixture.h"
#include "Platform/Foundation/Observation.h"
#include "TarnhollowUI/Components/PillSegmented.h"
#include "TarnhollowUI/Components/SearchField.h"

using namespace tarnhollow::ui;
using namespace tarnhollow::ui::uitest;
namespace f = tarnhollow::platform::foundation;

namespace {

TEST(RowHairline, CentredInTheGapIndentedAndQuiet) {
    struct Case {
        RowHairline line;
        // Measured from the row's bottom edge, half the gap: a gap of 2 gives 1, a gap of 0 puts
        // the centre on the edge itself.
        std::optional<double> centreBelowRow;  // none: no line
        double opacity;
    };
    const Case cases[] = {
        {{.shown = true, .quiet = false, .inset = 56, .gap = 2}, 1, 1},
        {{.shown = true, .quiet = false, .inset = 0, .gap = 0}, 0, 1},
        {{.shown = true, .quiet = true, .inset = 56, .gap = 2}, 1, 0},
        {{.shown = false, .quiet = false, .inset = 56, .gap = 2}, std::nullopt, 1},
    };
    for (const auto& c : cases) {
        Mount m(c.line.apply(v::Shape::rectangle().fill(v::Color::clear()).frame({.width = 200, .height = 40}))
                    .accessibilityIdentifier("row"),
                {200, 60});
        auto row = m.frame("row");
        EXPECT_EQ(row.height, 40) << "the line does not change the row's size";
        const v::DrawOp* line = nullptr;
        for (const auto& op : m.list().ops)
            if (op.kind == v::DrawOp::Kind::fill && op.paint == v::Paint(Palette::light().divider)) line = &op;
        // A faded line may be left out of the drawing altogether.
        if (c.opacity == 0 && !line) continue;
        // The hidden case expects opacity 1, so the skip above can't excuse it: it gets here and
        // must have no line.
        ASSERT_EQ(line != nullptr, c.centreBelowRow.has_value()) << c.line.inset << " " << c.line.quiet;
        if (!line) continue;
        auto fx = effectsOver(m.list(), line->bounds);
        double centre = line->bounds.midY() + fx.offsetY;
        EXPECT_NEAR(centre, row.maxY() + *c.centreBelowRow, 1e-6);
        EXPECT_NEAR(line->bounds.x, row.x + c.line.inset, 1e-6);
        EXPECT_NEAR(line->bounds.height, 0.5, 1e-9);
        EXPECT_NEAR(fx.opacity, c.opacity, 1e-6);
    }
}

// Three rows; the chosen one carries the selection pill.
struct Rows final : v::Component {
    explicit Rows(f::ObservedValue<int>* chosen) : chosen(chosen) {}
    f::ObservedValue<int>* chosen;
    v::View body() const override {
        // Held as state so that a rerun of body passes the same namespace to the pills.
        auto ns = state<std::string>(newPillNamespace());
        std::vector<v::View> rows;
        for (int i = 0; i < 3; ++i)
            rows.push_back(selectionPill(v::Text("Row").frame({.width = 200, .height = 30}), chosen->get() == i, *ns,
                                         Color::white(), 12)
                               .id(i));
        return v::VStack(v::HorizontalAlignment::center, 0.0, v::ViewList(std::move(rows)));
    }
};

TEST(SelectionPill, SlidesBetweenRowsInsteadOfJumping) {
    f::ObservedValue<int> chosen(0);
    Mount m(Rows(&chosen), {200, 90});
    auto pillTop = [&] {
        for (const auto& op : m.list().ops)
            if (op.kind == v::DrawOp::Kind::fill && op.paint == v::Paint(Color::white())) return op.bounds.y;
        // No expected position matches -1, so a missing pill fails each check below.
        return -1.0;
    };
    EXPECT_EQ(pillTop(), 0);
    v::withAnimation(v::Animation::easeInOut(0.3), [&] { chosen.set(2); });
    // Half of the 0.3 s run. The pill travels from 0 to 60 (two rows of 30), so a jump would read
    // as either end and fail the bounds.
    m.driver.step(0.15);
    double mid = pillTop();
    EXPECT_GT(mid, 5);
    EXPECT_LT(mid, 55);
    m.driver.step(0.4);
    EXPECT_EQ(pillTop(), 60);
}

}  // namespace
