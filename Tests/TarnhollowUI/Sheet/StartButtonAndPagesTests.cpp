// The start button's looks by state (fill, text colours, opacity, the
// pointer's brightening, whether a click runs), and the sheet's pages laid
// over the main page: which are present, which take clicks, and how the
// pages underneath are faded and shifted.
#include <gtest/gtest.h>

#include "TarnhollowUI/Sheet/SheetViewFixture.h"
#include "TarnhollowUI/Sheet/StartButton.h"

namespace tarnhollow::ui::uitest {
namespace {

struct StartButtonLookCase {
    const char* name;
    bool enabled, done, dimmed, hovered;
    bool green;  // the finished fill, else the accent
    double opacity, brightness;
    bool runs;
};

TEST(StartButtonLooks, FillTextsOpacityHoverAndClickByState) {
    const StartButtonLookCase cases[] = {
        {"enabled", true, false, false, false, false, 1, 0, true},
        {"enabled, hovered", true, false, false, true, false, 1, 0.03, true},
        {"enabled and dimmed", true, false, true, true, false, 0.45, 0.03, true},
        {"not enabled", false, false, false, true, false, 0.45, 0, false},
        {"not enabled, dimmed", false, false, true, false, false, 0.45, 0, false},
        {"done", true, true, true, true, true, 1, 0.03, true},
        {"done, resting", true, true, false, false, true, 1, 0, true},
        {"done, not enabled", false, true, false, true, true, 1, 0, false},
    };
    for (const bool dark : {false, true})
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (dark ? ", dark" : ", light"));
        const auto& p = dark ? Palette::darkPalette() : Palette::light();
        int runs = 0;
        Mount m(StartButton({.label = "Start focus \u00b7 45 min",
                             .subline = "Keeping Notes",
                             .enabled = c.enabled,
                             .done = c.done,
                             .dimmed = c.dimmed,
                             .identifier = "start",
                             .action = [&runs] { ++runs; }}),
                {400, 80}, dark);
        auto& d = m.driver;
        const auto frame = d.frame("start");
        EXPECT_GE(frame.height, 52);
        EXPECT_NEAR(frame.width, 400, 0.5) << "the pill fills the width";
        if (c.hovered) {
            d.hover(v::Point{frame.midX(), frame.midY()});
            d.settle();
        }
        d.step(0.5);  // the looks' animations end
        const auto fx = effectsOver(m.list(), frame);
        EXPECT_NEAR(fx.opacity, c.opacity, 1e-6);
        EXPECT_NEAR(fx.brightness, c.brightness, 1e-6);
        const auto fills = fillsIn(m.list(), frame);
        ASSERT_FALSE(fills.empty());
        EXPECT_EQ(fills.front(), c.green ? StartButton::doneFill() : p.accent);
        std::vector<v::Color> inks;
        for (const auto& op : m.list().ops)
            // A run's own colour wins over the colour around the text.
            if (op.kind == v::DrawOp::Kind::text && !op.text.runs.empty())
                inks.push_back(op.text.runs.front().color.value_or(op.textColor));
        ASSERT_EQ(inks.size(), 2u);
        EXPECT_EQ(inks[0], c.done ? v::Color::white() : p.accentInk);
        EXPECT_EQ(inks[1], c.done ? v::Color::white().opacity(0.84) : p.accentSub);
        d.click(v::Point{frame.midX(), frame.midY()});
        d.settle();
        EXPECT_EQ(runs, c.runs ? 1 : 0);
    }
}

// A page laid over the main page: a button over its whole frame that counts
// the clicks it takes.
v::View sheetStandInPage(const std::string& id, int& clicks) {
    return v::View(v::Button([&clicks] { ++clicks; },
                             v::Shape::rectangle().fill(v::Color::white()).frame(
                                 {.maxWidth = v::infinity, .maxHeight = v::infinity})))
        .accessibilityIdentifier(id);
}

TEST(StartSheetPages, EachPageLiesOverTheMainPageAsTheFlowSays) {
    using Page = core::AppFlow::Page;
    struct Case {
        Page page;
        bool settings, gallery, previews;
        double mainShift;  // of the main page's content, from where it rests
        const char* clicked;
    } const cases[] = {
        {Page::main, false, false, false, 0, ""},
        {Page::settings, true, false, false, -24, "settings"},
        {Page::gallery, true, true, false, -24, "gallery"},
        {Page::previews, true, false, true, -24, "previews"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.page));
        SheetScene s;
        int settingsClicks = 0, galleryClicks = 0, previewsClicks = 0;
        const StartSheetPages pages{
            .settings = [&] { return sheetStandInPage("page-settings", settingsClicks); },
            .gallery = [&] { return sheetStandInPage("page-gallery", galleryClicks); },
            .previews = [&] { return sheetStandInPage("page-previews", previewsClicks); },
        };
        s.mount(StartSheetView(s.shared(), s.geometry, pages), {StartSheetView::width, 1100});
        const auto rest = s.driver->frame("sheet-close");
        const auto sheet = s.driver->frame("start-sheet");
        if (c.page == Page::settings || c.page == Page::gallery) s.flow().openSettings();
        if (c.page == Page::gallery) s.flow().openGallery();
        if (c.page == Page::previews) s.flow().openPreviewsSetup();
        s.redraw();
        ASSERT_EQ(s.flow().page(), c.page);
        s.finish();

        EXPECT_EQ(s.has("page-settings"), c.settings);
        EXPECT_EQ(s.has("page-gallery"), c.gallery);
        EXPECT_EQ(s.has("page-previews"), c.previews);
        EXPECT_NEAR(s.driver->frame("sheet-close").x - rest.x, c.mainShift, 0.5);
        if (c.page == Page::gallery || c.page == Page::previews) {
            // The settings page stays underneath, shifted like the main page.
            EXPECT_NEAR(s.driver->frame("page-settings").x - sheet.x, -24, 0.5);
        }
        for (const char* id : {"page-settings", "page-gallery", "page-previews"}) {
            if (!s.has(id)) continue;
            EXPECT_NEAR(s.driver->frame(id).height, sheet.height, 0.5) << id << " is not the main page's size";
        }
        // A click in the middle reaches the page on top only.
        s.driver->click(v::Point{sheet.midX(), sheet.midY()});
        s.redraw();
        EXPECT_EQ(settingsClicks, std::string(c.clicked) == "settings" ? 1 : 0);
        EXPECT_EQ(galleryClicks, std::string(c.clicked) == "gallery" ? 1 : 0);
        EXPECT_EQ(previewsClicks, std::string(c.clicked) == "previews" ? 1 : 0);
    }
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
