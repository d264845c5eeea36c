// The start sheet's settings page against the preferences store: every row
// changes its setting and the store holds it at once; a store that cannot
// write leaves each row showing the saved value and the page says so; the
// page's own parts (back, backdrop row, optional rows, footer states).
#include "SettingsFixture.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Settings/SettingsPage.h"
#include "TarnhollowUI/Settings/SettingsSections.h"
#include "TarnhollowUI/Window/WindowSettingsView.h"

namespace tarnhollow::ui::settingstest {
namespace {

using core::AfterSleep;
using core::AppIconStyle;
using core::ExitMode;
using core::HeadsUpLead;
using core::Preferences;

// A flow already on its settings page, with that page mounted. mount is declared after s, so it is
// destroyed first, while the flow and the fakes behind it still exist.
struct SettingsSheet {
    SettingsFlow s;
    std::unique_ptr<SettingsMount> mount;
    explicit SettingsSheet(bool withDiagnostics = false) : s(withDiagnostics) {
        s.flow->openSheet(core::SheetSource::menuBar);
        s.flow->openSettings();
        s.settle();
        mount = std::make_unique<SettingsMount>(SettingsPage(s.flow), v::Size{460, 3200});
    }
    v::ViewDriver& d() { return mount->driver; }
    void click(const std::string& id) {
        d().click(id);
        mount->settle();
    }
};

// control is the identifier to click, and changed tells whether the preferences hold the value
// that click gives. It must be false for a fresh fixture, otherwise the row proves nothing.
struct RowCase {
    const char* control;
    std::function<bool(const Preferences&)> changed;
};

// A new row needs a target that differs from the starting value: skip and snooze start allowed, so
// their checks are negated. The list is built on first use and lives to the end of the run, so the
// returned reference stays valid.
const std::vector<RowCase>& rowCases() {
    static const std::vector<RowCase> cases{
        {"app-icon-teal", [](const Preferences& p) { return p.appIcon == AppIconStyle::teal; }},
        {"default-exit-impossible", [](const Preferences& p) { return p.exitMode == ExitMode::impossible; }},
        {"toggle-allow-skip", [](const Preferences& p) { return !p.reservationSettings.allowSkip; }},
        {"toggle-allow-snooze", [](const Preferences& p) { return !p.reservationSettings.allowSnooze; }},
        {"setting-heads-up-5 min",
         [](const Preferences& p) { return p.reservationSettings.headsUpLead == HeadsUpLead::fiveMinutes; }},
        {"setting-after-sleep-Skip it",
         [](const Preferences& p) { return p.reservationSettings.afterSleep == AfterSleep::skip; }},
        {"toggle-Open at login", [](const Preferences& p) { return p.openAtLogin; }},
        {"usage-counts", [](const Preferences& p) { return p.telemetry.on; }},
    };
    return cases;
}

TEST(SettingsPage, EveryRowSavesItsSettingAtOnce) {
    for (const auto& c : rowCases()) {
        SCOPED_TRACE(c.control);
        // A fresh sheet for each row, so no earlier click has touched its settings or its store.
        SettingsSheet sheet;
        ASSERT_FALSE(c.changed(sheet.s.stored()));
        // Counted after mounting, so saves made while opening the page are left out and the click
        // must account for exactly one.
        const std::size_t saves = sheet.s.f.store->saves.size();
        sheet.click(c.control);
        EXPECT_TRUE(c.changed(sheet.s.stored()));
        EXPECT_TRUE(c.changed(sheet.s.flow->preferences()));
        EXPECT_EQ(sheet.s.f.store->saves.size(), saves + 1);
        EXPECT_FALSE(sheet.d().exists("settings-not-saved"));
    }
}

TEST(SettingsPage, AnUnwritableStoreLeavesEveryRowAsSavedAndSaysSo) {
    for (const auto& c : rowCases()) {
        if (std::string(c.control) == "toggle-Open at login") continue;  // the login item is the system's own state
        SCOPED_TRACE(c.control);
        SettingsSheet sheet;
        const std::string shownBefore = sheet.mount->texts(c.control);
        // The store fails only from here on, so the page opens with a working one and shownBefore
        // is what it showed then.
        sheet.s.f.store->writable = false;
        sheet.click(c.control);
        EXPECT_FALSE(c.changed(sheet.s.flow->preferences()));
        EXPECT_FALSE(c.changed(sheet.s.stored()));
        EXPECT_EQ(sheet.mount->texts(c.control), shownBefore);
        ASSERT_TRUE(sheet.d().exists("settings-not-saved"));
        EXPECT_EQ(sheet.d().element("settings-not-saved").label, std::string(core::Copy::preferencesNotSaved));
    }
    // The reservation centre itself goes back to the saved rules.
    SettingsSheet sheet;
    sheet.s.f.store->writable = false;
    sheet.click("setting-heads-up-Off");
    EXPECT_EQ(sheet.s.flow->reservations()->settings().headsUpLead, HeadsUpLead::oneMinute);
    // Selection is a trait, which texts does not include, so it is read from the element itself.
    EXPECT_NE(sheet.d().element("setting-heads-up-1 min").traits & v::traitSelected, 0u);
}

TEST(SettingsPage, BackBackdropRowOptionalRowsAndFooter) {
    // Passing true supplies the fake diagnostics whose answer is opened below.
    SettingsSheet sheet(true);
    // Without account or feedback services those rows are absent.
    EXPECT_FALSE(sheet.d().exists("settings-account"));
    EXPECT_FALSE(sheet.d().exists("send-feedback"));
    EXPECT_TRUE(sheet.d().exists("take-tour"));
    EXPECT_NE(sheet.mount->texts("settings-backdrop").find("Liquid timer"), std::string::npos);

    sheet.click("export-diagnostics");
    EXPECT_NE(sheet.mount->texts("settings").find("Exporting…"), std::string::npos);
    // The button's identifier is gone while the export waits for its answer, and comes back with
    // the retry text once an empty answer arrives.
    EXPECT_FALSE(sheet.d().exists("export-diagnostics"));
    sheet.s.f.diagnostics->answers.open(std::nullopt);
    sheet.mount->settle();
    EXPECT_EQ(sheet.d().element("export-diagnostics").label, "Couldn’t export diagnostics. Try again.");

    sheet.click("settings-backdrop");
    EXPECT_EQ(sheet.s.flow->page(), core::AppFlow::Page::gallery);
    // The mount holds the settings page whatever page the flow is on, so the gallery is left
    // through the flow, and the back button then leads from settings to main.
    sheet.s.flow->closeGallery();
    sheet.click("back");
    EXPECT_EQ(sheet.s.flow->page(), core::AppFlow::Page::main);
}

TEST(SettingsPage, TheLeavingEarlyHoverPillLiesInFrontOfTheSelectionPill) {
    SettingsFlow s;
    SettingsMount m(LeavingEarlySection(s.flow), {460, 600});
    const std::string chosen(core::rawValue(s.flow->preferences().exitMode));
    // Hovering the option already in use puts both pills on the same option, where their order
    // matters.
    m.driver.hover("default-exit-" + chosen);
    m.settle();
    // The mount is light by default, so the light palette's colours are the ones to look for.
    const Palette& p = Palette::light();
    const auto& ops = m.driver.host().displayList().ops;
    // Gives the index of the first fill in that colour, or the number of ops if there is none. The
    // two assertions below rule the latter out, since a missing hover pill would otherwise count
    // as drawn last.
    const auto first = [&](Color color) {
        return std::ranges::find_if(ops, [&](const v::DrawOp& op) {
                   return op.kind == v::DrawOp::Kind::fill && op.paint == v::Paint(color);
               }) - ops.begin();
    };
    const auto hover = first(p.hover), selection = first(p.selection);
    ASSERT_LT(hover, std::ssize(ops));
    ASSERT_LT(selection, std::ssize(ops));
    EXPECT_GT(hover, selection) << "drawn later, so in front";
}

// No sheet is opened here, unlike in SettingsSheet, and the real previews check at the end relies
// on that.
TEST(WindowSettingsPage, SectionsRowsAndTheShapesSlider) {
    SettingsFlow s;
    SettingsMount m(WindowSettingsView(s.flow), {1100, 1800});
    for (const char* id : {"app-icon-frost", "default-exit-easy", "allowed-search", "toggle-allow-skip",
                           "privacy-section", "take-tour", "toggle-Open at login", "toggle-Real previews",
                           "setting-background-shapes"}) {
        EXPECT_TRUE(m.driver.exists(id)) << id;
    }
    m.driver.click("app-icon-mint");
    m.settle();
    EXPECT_EQ(s.stored().appIcon, AppIconStyle::mint);
    // Real previews never switch on directly: outside the sheet nothing happens.
    m.driver.click("toggle-Real previews");
    m.settle();
    EXPECT_FALSE(s.stored().realPreviews);
    EXPECT_EQ(m.driver.element("toggle-Real previews").value, "off");
}

}  // namespace
}  // namespace tarnhollow::ui::settingstest
