// Pictures of the island's three faces hanging from a browser window's
// content top, light and dark, checked against the committed ones
// (docs/pictures/island-*.png).
#include <gtest/gtest.h>

#include "TarnhollowUI/ComponentFixture.h"
#include "TarnhollowUI/DriverPicture.h"
#include "TarnhollowUI/Islands/IslandView.h"

namespace tarnhollow::ui::uitest {
namespace {

using Date = core::SessionIsland::Date;

// The top of a browser window: its toolbar in the family's colour, and the
// page under it, with the island hanging from the page's top edge.
v::View islandOnBrowser(v::View island, bool dark) {
    // The family is the one the test below gives its IslandWindow, so the toolbar and the island
    // belong to the same browser.
    const v::Color toolbar = toolbarColor(IslandBrowser::chromium, dark);
    const v::Color page = v::Color::hex(dark ? 0x1B1D22 : 0xF7F8FA);
    const v::Color line = v::Color::hex(dark ? 0x8A8F99 : 0x9AA0AA, 0.35);
    v::ViewList text;
    for (double width : {420.0, 520.0, 470.0, 300.0, 500.0, 380.0}) {
        text.append(v::Shape::roundedRectangle(3).fill(line).frame({.width = width, .height = 8}));
    }
    // The bars start 130 points below the page's top, clear of the compact face (34 high) and the
    // alert face (52 high). The open face, with four rows of 46, reaches down over them.
    v::View content = v::VStack({.spacing = 14, .horizontal = v::HorizontalAlignment::leading},
                                {v::Shape::roundedRectangle(4).fill(line.opacity(2)).frame({.width = 260, .height = 18}),
                                 v::VStack({.spacing = 12, .horizontal = v::HorizontalAlignment::leading}, text)})
                          .padding(v::EdgeInsets{.top = 130, .leading = 60})
                          .frame({.maxWidth = v::infinity, .maxHeight = v::infinity, .alignment = v::Alignment::topLeading()});
    v::View address = v::Shape::capsule().fill(dark ? v::Color::hex(0x2A2A2A) : v::Color::hex(0xEEF0F3))
                          .frame({.width = 460, .height = 28});
    // The island comes last in the ZStack, so it is drawn over the page and its bars. With 52
    // points of toolbar and a 0.5 point line above, it hangs from y 52.5 of the picture.
    return v::VStack({.spacing = 0},
                     {v::ZStack({v::Shape::rectangle().fill(toolbar), address}).frame({.height = 52}),
                      v::Shape::rectangle().fill(line).frame({.height = 0.5}),
                      v::ZStack(v::Alignment::top(), {v::Shape::rectangle().fill(page), content, std::move(island)})});
}

// One face to picture: act takes an island at rest in its compact face to the wanted one, and name
// is the start of the picture's name.
struct IslandPictureCase {
    std::string name;
    std::function<void(IslandState&)> act;
};

TEST(IslandPictures, EveryFaceLightAndDark) {
    const std::vector<IslandPictureCase> cases{
        {"island-compact", [](IslandState&) {}},
        {"island-open",
         [](IslandState& state) { state.change([](core::SessionIsland& i) { i.pointer(true, Date{10}); }); }},
        {"island-alert",
         [](IslandState& state) {
             state.change([](core::SessionIsland& i) { i.bounce("https://www.videos.example.com/watch", Date{10}); });
         }},
    };
    for (const auto& c : cases) {
        for (bool dark : {false, true}) {
            SCOPED_TRACE(c.name + (dark ? " dark" : " light"));
            // Window, state and driver are made anew for each picture, so no face or motion
            // carries over from the one before.
            IslandWindow window{.id = "w", .pid = 1, .browser = IslandBrowser::chromium, .windowNumber = 1};
            window.tabs = {{"Design review notes", "https://docs.example.com/d/review"},
                           {"Quarterly planning", "https://sheets.example.com/plan"},
                           {"", "https://www.research.example.org/paper"},
                           {"Team calendar", "https://calendar.example.com/week"}};
            window.front = 0;
            auto state = std::make_shared<IslandState>(window, 45, "Typing");
            auto screen = std::make_shared<core::SessionScreen>();
            core::BackdropProps props;
            // 1935 seconds left reads as 33 min, because minutes round up, and a fraction of 0.28
            // leaves the ring at 72%.
            props.remaining = 32 * 60 + 15;
            props.fraction = 0.28;
            screen->setProps(props);
            v::ViewDriver driver(themed(islandOnBrowser(IslandView(state, screen), dark)), {720, 440},
                                 environmentOf(dark), 2);
            // The compact face comes to rest first, so that act starts from the same layout in
            // every case.
            driver.settle();
            driver.step(1);
            c.act(*state);
            driver.settle();
            // The opening and the shake need time to run out before the picture is taken. Nothing
            // here calls advance on the island, so the alert does not expire meanwhile.
            driver.step(1.5);
            EXPECT_TRUE(matchesCommittedPicture(driver, {.name = c.name + (dark ? "-dark" : "-light")}));
        }
    }
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
