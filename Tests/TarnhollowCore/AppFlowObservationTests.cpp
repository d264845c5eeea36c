// What a view or a loop that reads the flow is told: every state getter and
// the queries built on them report their reads, so a change re-runs the
// reader, and an unrelated change does not.
#include <gtest/gtest.h>

#include <functional>

#include "AppFlowFixture.h"
#include "Platform/Foundation/Observation.h"

namespace tarnhollow::testing::flow {
namespace {

namespace foundation = platform::foundation;

struct Reader {
    const char* name;
    std::function<void(const AppFlow&)> read;
};

TEST(AppFlowObservation, OpeningTheSheetWakesEveryReaderOfPhase) {
    const std::vector<Reader> readers = {
        {"phase", [](const AppFlow& f) { (void)f.phase(); }},
        {"statusIcon", [](const AppFlow& f) { (void)f.statusIcon(); }},
        {"canOpenFromMenu", [](const AppFlow& f) { (void)f.canOpenFromMenu(); }},
        {"confirming", [](const AppFlow& f) { (void)f.confirming(); }},
        {"isQuiet", [](const AppFlow& f) { (void)f.isQuiet(); }},
        // The start button, drawn disabled while no sheet was up.
        {"canStart", [](const AppFlow& f) { (void)f.canStart(); }},
    };
    for (const auto& reader : readers) {
        FlowFixture f;
        f.make();
        int changes = 0;
        foundation::ObservationTracker tracker([&changes] { ++changes; });
        tracker.track([&] { reader.read(*f.flow); });
        f.flow->openSheet(SheetSource::menuBar);
        settle();
        EXPECT_GE(changes, 1) << reader.name;
    }
}

TEST(AppFlowObservation, PreferencesAndFormsReportTheirReads) {
    FlowFixture f;
    f.make();
    int iconChanges = 0;
    foundation::ObservationTracker icon([&iconChanges] { ++iconChanges; });
    icon.track([&] { (void)f.flow->preferences().appIcon; });
    int menuChanges = 0;
    foundation::ObservationTracker menu([&menuChanges] { ++menuChanges; });
    menu.track([&] { (void)f.flow->menuOpen(); });

    f.flow->setAppIcon(f.flow->preferences().appIcon);  // the same style: nothing changes
    EXPECT_EQ(iconChanges, 0);
    f.flow->setAppIcon(f.flow->preferences().appIcon == AppIconStyle::teal ? AppIconStyle::mint : AppIconStyle::teal);
    EXPECT_EQ(iconChanges, 1);
    EXPECT_EQ(menuChanges, 0);  // another field changed
}

}  // namespace
}  // namespace tarnhollow::testing::flow
