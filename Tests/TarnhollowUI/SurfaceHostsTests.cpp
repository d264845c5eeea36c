// What the surfaces host: an empty view of the surface's size until its view
// is given, and the hover card's arguments for a hovered row and tab.
#include <gtest/gtest.h>

#include "TarnhollowCore/StartSheetFixtures.h"
#include "TarnhollowUI/Panels/SurfaceHosts.h"

namespace tarnhollow::ui::uitest {
namespace {

using core::TabItem;
using core::TargetRow;
using Hint = HoverPreview::Hint;

TEST(SurfaceHosts, AnEmptySurfaceTakesItsSizeUntilItsViewIsGiven) {
    namespace v = platform::views;
    // The graph has to be updated before its root can be measured. With no size proposed, the view
    // answers with the size it would take by itself.
    auto measure = [](v::View view) {
        v::ViewGraph graph(std::move(view));
        graph.update();
        return graph.root().measure(v::ProposedSize::unspecified());
    };
    EXPECT_EQ(measure(surfaceView(SurfaceID::sheet, nullptr, {})), (v::Size{430, 520}));
    EXPECT_EQ(measure(surfaceView(SurfaceID::fullScreen, nullptr, {})), (v::Size{0, 0}));
    // A given view replaces the empty one and its size together, so the sheet measures 200 by 90
    // and no longer 430 by 520.
    const SurfaceViews given{{SurfaceID::sheet, [] { return v::EmptyView().frame({.width = 200, .height = 90}); }}};
    EXPECT_EQ(measure(surfaceView(SurfaceID::sheet, nullptr, given)), (v::Size{200, 90}));
}

TEST(SurfaceHosts, HoverCardShowsTheFrontTabsPictureAndTheRightHint) {
    namespace sheet = tarnhollow::testing::sheet;
    // A window whose front tab is t2.
    const core::WindowItem window = sheet::window("7", {sheet::tab("t1"), sheet::tab("t2")}, 2);
    const TargetRow row = TargetRow::browserWindow(window, 1);
    const TargetRow app = TargetRow::app(core::AppItem{"com.example.Notes", "Notes", 1, std::nullopt, 300});
    // The picture is empty, as the test only asks whether it is passed on.
    const auto picture = std::make_shared<const core::WindowImage>();
    const TabItem front = *window.tab("t2");
    const TabItem back = *window.tab("t1");

    struct Case {
        const char* name;
        TargetRow row;
        std::optional<TabItem> tab;
        bool hasTarget, previewsOn;
        bool image;
        std::optional<Hint> hint;
        std::string identityEnd;
    };
    // The picture belongs to the front tab, so it is shown for the row itself or for t2 and held
    // back for t1. Having previews off outranks the hint about the front tab, as "back tab,
    // previews off" shows, and without a target there is no hint at all.
    const Case cases[] = {
        {"row, previews on", row, std::nullopt, true, true, true, std::nullopt, "/"},
        {"front tab", row, front, true, true, true, std::nullopt, "/t2"},
        {"back tab", row, back, true, true, false, Hint::frontOnly, "/t1"},
        {"row, previews off", row, std::nullopt, true, false, true, Hint::previewsOff, "/"},
        {"back tab, previews off", row, back, true, false, false, Hint::previewsOff, "/t1"},
        {"no target", app, std::nullopt, false, false, true, std::nullopt, "/"},
        {"no target, a tab", app, back, false, true, false, std::nullopt, "/t1"},
    };
    for (const auto& c : cases) {
        const auto preview = hoverPreview(c.row, c.tab, c.hasTarget, c.previewsOn, picture);
        EXPECT_EQ(preview.image != nullptr, c.image) << c.name;
        EXPECT_EQ(preview.hint, c.hint) << c.name;
        // The identity is the row's id, a slash and the tab's id, with nothing after the slash for
        // the row itself. Moving from t1 to t2 in one window therefore gives a new identity.
        EXPECT_EQ(preview.identity, c.row.id() + c.identityEnd) << c.name;
    }
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
