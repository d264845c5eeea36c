// The consent card and the privacy block over a real usage-count centre:
// the card's eyebrow in and out of the tour and its answers, the switch and
// its detail with and without somewhere to send, the list that opens and
// counts each opening, and the deletion note for a draft that opened and
// one that did not.
#include "SettingsFixture.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Settings/PrivacyViews.h"

namespace tarnhollow::ui::settingstest {
namespace {

namespace Copy = core::Copy;

TEST(ConsentCard, EyebrowOnlyInTheTourAndTheTwoAnswers) {
    for (const bool inTour : {false, true}) {
        SCOPED_TRACE(inTour);
        SettingsFlow s;
        SettingsMount m(ConsentCard(s.flow, inTour), {600, 420});
        EXPECT_EQ(m.texts("consent-card").find("7 · Your choice") != std::string::npos, inTour);
        EXPECT_NE(m.texts("consent-card").find("Help make Tarnhollow better"), std::string::npos);
        EXPECT_LT(m.driver.frame("consent-no").x, m.driver.frame("consent-help").x);
    }
    // Outside the tour, an owed card answered yes turns counts on.
    SettingsFlow s(false, [](auto& f) { f.store->stored.tourSeen = true; });
    s.flow->offerConsentIfNeeded();
    ASSERT_TRUE(s.flow->consentCardShown());
    SettingsMount m(ConsentCard(s.flow, false), {600, 420});
    m.driver.click("consent-help");
    m.settle();
    EXPECT_TRUE(s.flow->telemetry()->isOn());
    EXPECT_FALSE(s.flow->consentCardShown());
}

struct PrivacyMount {
    SettingsFlow s;
    std::unique_ptr<SettingsMount> mount;
    PrivacyMount() { mount = std::make_unique<SettingsMount>(v::VStack({v::View(PrivacySection(s.flow)), v::Spacer()}), v::Size{460, 1400}); }
    v::ViewDriver& d() { return mount->driver; }
    void click(const std::string& id) {
        d().click(id);
        mount->settle();
    }
};

TEST(PrivacySection, SwitchDetailListAndDeletionNotes) {
    PrivacyMount p;
    const std::string detail = p.d().element("usage-counts").label;
    EXPECT_EQ(detail.find(std::string(Copy::usageCountsNowhere)), std::string::npos);
    EXPECT_EQ(p.d().element("usage-counts").value, "off");
    EXPECT_FALSE(p.d().exists("delete-my-data"));

    p.click("usage-counts");
    EXPECT_TRUE(p.s.flow->telemetry()->isOn());
    EXPECT_TRUE(p.s.stored().telemetry.on);
    EXPECT_EQ(p.d().element("usage-counts").value, "on");

    // The list: twelve entries in order, opened and closed without moving
    // the switch.
    // Each opening counts one page view, closing none.
    EXPECT_FALSE(p.d().exists("what-is-sent-list"));
    const std::size_t sent = p.s.telemetry->sent.size();
    p.click("what-is-sent");
    ASSERT_TRUE(p.d().exists("what-is-sent-list"));
    const std::string list = p.mount->texts("what-is-sent-list");
    EXPECT_LT(list.find("Launching"), list.find("With every event"));
    p.click("what-is-sent");
    EXPECT_FALSE(p.d().exists("what-is-sent-list"));
    p.click("what-is-sent");
    EXPECT_EQ(p.s.telemetry->sent.size(), sent + 2);

    // A deletion whose draft opened names the identifier that was in use.
    const auto id = *p.s.flow->telemetry()->installID();
    p.click("delete-my-data");
    ASSERT_TRUE(p.d().exists("deletion-note"));
    EXPECT_EQ(p.d().element("deletion-note").label, Copy::deletionRequested(id.uuidString()));
    EXPECT_TRUE(p.d().exists("delete-my-data"));

    // One whose draft did not open says so, with the identifier to quote.
    p.s.telemetry->draftOpens = false;
    const auto next = *p.s.flow->telemetry()->installID();
    p.click("delete-my-data");
    EXPECT_EQ(p.d().element("deletion-note").label, Copy::deletionMailNotOpened(next.uuidString()));
    EXPECT_NE(p.d().element("deletion-note").label.find("Couldn’t open an email"), std::string::npos);

    // Switching off takes the row and the note away.
    p.click("usage-counts");
    EXPECT_FALSE(p.d().exists("delete-my-data"));
    EXPECT_FALSE(p.d().exists("deletion-note"));
}

TEST(PrivacySection, NowhereToSendAddsTheSecondSentence) {
    PrivacyMount p;
    p.s.telemetry->configured = false;
    SettingsMount m(PrivacySection(p.s.flow), {460, 600});
    EXPECT_NE(m.driver.element("usage-counts").label.find(std::string(Copy::usageCountsDetail) + " " +
                                                          std::string(Copy::usageCountsNowhere)),
              std::string::npos);
}

}  // namespace
}  // namespace tarnhollow::ui::settingstest
