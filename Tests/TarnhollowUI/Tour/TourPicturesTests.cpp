// Pictures of every tour step, light and dark, over a desktop-like ground,
// checked against the committed ones (docs/pictures/tour-*.png).
#include <gtest/gtest.h>

#include "../ComponentFixture.h"
#include "../DriverPicture.h"
#include "../InterfaceFixture.h"
#include "Platform/Views/DisplayOptions.h"
#include "TarnhollowUI/Sheet/StartSheetView.h"
#include "TarnhollowUI/Tour/TourCallout.h"
#include "TarnhollowUI/Tour/TourDemo.h"
#include "TarnhollowCore/Services/Telemetry.h"
#include "TarnhollowUI/Tour/TourScrim.h"

namespace tarnhollow::ui::uitest {
namespace {

using core::TourStep;

// A desktop of two plain windows under the tour's layers.
v::View tourGround(bool dark, v::View layers) {
    // The windows are placed by offset from the top left corner, which is why the stack aligns
    // there. The layers come last in the list and so are drawn over both windows.
    auto window = [dark](double x, double y, double w, double h, v::Color content) {
        // With no spacing, the content takes what the 28-point title bar leaves: 460 - 28 = 432
        // for the first window. The clip comes before the offset, so the rounded corners travel
        // with the window.
        return v::VStack({.spacing = 0},
                         {v::Shape::rectangle().fill(v::Color::hex(dark ? 0x3A3F4B : 0xE9EAEE)).frame({.height = 28}),
                          v::Shape::rectangle().fill(content)})
            .frame({.width = w, .height = h})
            .clipShape(v::Shape::roundedRectangle(10))
            .offset(x, y);
    };
    return v::ZStack(v::Alignment::topLeading(),
                     {v::Shape::rectangle().fill(v::Color::hex(dark ? 0x1B2233 : 0x9DB4D6)),
                      window(120, 120, 640, 460, v::Color::hex(dark ? 0x2B303B : 0xFFFFFF)),
                      window(620, 300, 700, 480, v::Color::hex(dark ? 0x24303A : 0xF4F1E8)),
                      std::move(layers)});
}

class TourPictures : public InterfaceTest {
protected:
    TourPictures() { f.make(); }
    // Walks forward from the current step and starts a tour only when none is running. A step
    // already passed is not found again: the loop then runs until the tour ends.
    void goTo(TourStep step) {
        if (!flow().tour()) flow().startTour();
        while (flow().tour() && *flow().tour() != step) {
            // The consent step needs an answer before the tour goes on, and tourNext does not give
            // one.
            if (*flow().tour() == TourStep::consent)
                flow().answerConsent(false);
            else
                flow().tourNext();
        }
        settle();
    }
    // `placeHole`, when given, runs once the scene has been laid out (the
    // sheet's controls have reported where they are), before the ring settles.
    void check(v::View scene, const std::string& name, bool dark, const std::function<void()>& placeHole = {}) {
        v::ViewDriver driver(themed(std::move(scene)), {1440, 900}, environmentOf(dark), 1);
        driver.step(1);
        if (placeHole) {
            placeHole();
            driver.step(1.5);
        }
        // The appearance is part of the name: "demo" in dark is compared as tour-demo-dark.
        EXPECT_TRUE(matchesCommittedPicture(driver, {.name = "tour-" + name + (dark ? "-dark" : "-light")}));
    }
};

TEST_F(TourPictures, EveryStepLightAndDark) {
    // One geometry serves both appearances, so hole and capsule carry over from step to step. The
    // pointing steps below therefore set both values themselves.
    auto geometry = std::make_shared<TourGeometry>();
    for (bool dark : {false, true}) {
        flow().startTour();
        for (TourStep step : core::allTourSteps) {
            goTo(step);
            v::View scrim = v::View(TourScrim(f.flow, {})).environment<TourGeometryKey>(geometry);
            v::View layers = scrim;
            std::function<void()> placeHole;
            // The demo replaces the scrim instead of lying over it.
            if (step == TourStep::demo) layers = TourDemo(f.flow, {});
            if (step == TourStep::menuBar) {
                // The icon in the menu bar.
                geometry->setCapsule(true);
                // As a capsule the hole grows by 5 on each side, so the cut-out is {1235, -3, 40,
                // 30}.
                geometry->setHole(Rect{1240, 2, 30, 20});
                layers = v::ZStack(v::Alignment::topLeading(), {scrim, v::View(TourCallout(f.flow)).offset(1100, 40)});
            } else if (core::onSheet(step)) {
                // The start sheet hanging under the icon, its control ringed
                // where the sheet itself reports it.
                const v::Point sheetAt{1440 - 12 - StartSheetView::width, 32};
                auto sheetGeometry = std::make_shared<SheetGeometry>();
                v::View sheet = v::View(StartSheetView(f.flow, sheetGeometry))
                                    .frame({.width = StartSheetView::width})
                                    .fixedSize(false, true)
                                    .offset(sheetAt.x, sheetAt.y);
                geometry->setCapsule(false);
                // Clears the ring of the step before, so a step for which the sheet reports no
                // anchor shows none.
                geometry->setHole(std::nullopt);
                // Captured by value, the shared pointers keep both geometries alive until check
                // calls this. Anchors are in the sheet's own coordinates and need the sheet's
                // offset added to become scene coordinates.
                placeHole = [geometry, sheetGeometry, sheetAt, step] {
                    const auto& anchors = sheetGeometry->anchors();
                    if (auto found = anchors.find(step); found != anchors.end())
                        geometry->setHole(found->second.offsetBy(sheetAt.x, sheetAt.y));
                };
                layers = v::ZStack(v::Alignment::topLeading(),
                                   {sheet, scrim, v::View(TourCallout(f.flow)).offset(sheetAt.x - 360, 140)});
            }
            check(tourGround(dark, layers), std::string(core::caseName(step)), dark, placeHole);
            if (step == TourStep::ready) break;
        }
        // The next appearance has to begin without a running tour left at the last step.
        flow().endTour();
        settle();
    }
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
