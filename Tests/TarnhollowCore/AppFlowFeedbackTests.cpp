/*
 * Drives the feedback form of the app flow from opening through editing and sending to the answer,
 * against a service that replies only when the test opens its gate. Drafts outlive a closed form
 * until they are sent, and the tests check which draft, key and screenshot token still count after
 * the form was left or changed. A send needs settle before its answer can be opened, because the
 * request must have reached the gate by then. The last test covers where the form may open at all.
 */
#include <gtest/gtest.h>

#include "AppFlowFixture.h"

namespace tarnhollow::testing::flow {
namespace {

using Stage = AppFlow::FeedbackSheet::Stage;

// These ten bytes are enough for attachScreenshot to take them as an image, while {1, 2, 3} is
// turned down with an error.
const std::vector<std::uint8_t> png{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 1, 2};

// The service has to be set before make, which hands the pointer to the flow, and the sheet has to
// be open before the form can be.
struct FeedbackFixture : FlowFixture {
    FeedbackFixture() {
        feedback = std::make_shared<FakeFeedback>();
        make();
        openSheet();
    }
    // Needs an open form with a kind chosen; both the form and its draft are dereferenced without
    // a check.
    const FeedbackDraft& draft() const { return *flow->feedback()->draft; }
    // The lambda refers to the parameter message, so it relies on editFeedback running it before
    // write returns.
    void write(FeedbackKind kind, std::string message) {
        flow->openFeedback(kind);
        flow->editFeedback([&message](FeedbackDraft& d) { d.message = std::move(message); });
    }
};

TEST(AppFlowFeedback, LimitsAppliedOnEveryEdit) {
    FeedbackFixture f;
    f.write(FeedbackKind::feedback, std::string(6000, 'x'));
    // The draft keeps up to 5200 characters, which is more than can be sent: text of that length
    // stays in the form, but sendFeedback leaves the stage at writing.
    EXPECT_EQ(f.draft().message.size(), 5200u);
    f.flow->sendFeedback();  // too long to send
    EXPECT_EQ(f.flow->feedback()->stage, Stage::writing);
    EXPECT_TRUE(f.feedback->sent.empty());

    struct Case {
        FeedbackKind kind;
        std::int64_t rating;
        std::optional<std::int64_t> kept;
    };
    // A rating is kept only for the feedback kind and only within 1 to 5, so 0 and 6 leave none,
    // and so does a 4 on a feature request.
    for (const auto& c : std::vector<Case>{{FeedbackKind::feedback, 3, 3},
                                           {FeedbackKind::feedback, 0, std::nullopt},
                                           {FeedbackKind::feedback, 6, std::nullopt},
                                           {FeedbackKind::feature, 4, std::nullopt}}) {
        FeedbackFixture g;
        g.flow->openFeedback(c.kind);
        g.flow->rateFeedback(c.rating);
        EXPECT_EQ(g.draft().rating, c.kept);
    }
    FeedbackFixture g;
    g.flow->openFeedback(FeedbackKind::feedback);
    g.flow->rateFeedback(4);
    g.flow->rateFeedback(4);  // a second tap clears it
    EXPECT_EQ(g.draft().rating, std::nullopt);
    g.flow->editFeedback([](FeedbackDraft& d) { d.email = std::string(300, 'e'); });
    EXPECT_EQ(g.draft().email.size(), 254u);
}

TEST(AppFlowFeedback, EmailCheckedOnlyWhenAReplyIsWanted) {
    FeedbackFixture f;
    f.write(FeedbackKind::feature, "Dark mode");
    f.flow->editFeedback([](FeedbackDraft& d) { d.email = "nobody.example.com"; });
    // Asking for a reply is what makes the address matter: it has no @ sign, so the send stops
    // with an error. Without a reply the same address goes through.
    f.flow->toggleFeedbackReply();
    f.flow->sendFeedback();
    EXPECT_EQ(f.flow->feedback()->error, "That email address doesn't look right.");
    f.flow->toggleFeedbackReply();  // any edit clears the line; no reply: valid
    EXPECT_EQ(f.flow->feedback()->error, std::nullopt);
    f.flow->sendFeedback();
    EXPECT_EQ(f.flow->feedback()->stage, Stage::sending);
}

TEST(AppFlowFeedback, RetryOfTheSameDraftKeepsItsKey) {
    FeedbackFixture f;
    f.flow->openFeedback(FeedbackKind::feedback);
    f.flow->rateFeedback(5);  // a rating alone is content
    f.flow->sendFeedback();
    settle();
    // The settle before this lets the request arrive at the gate; opening a gate nobody waits at
    // throws.
    f.feedback->answers.open(std::unexpected(FeedbackError::offline()));
    EXPECT_EQ(f.flow->feedback()->stage, Stage::writing);
    EXPECT_EQ(*f.flow->feedback()->error, FeedbackError::offline().message());
    f.flow->sendFeedback();
    settle();
    f.feedback->answers.open(std::unexpected(FeedbackError::tooMany()));
    f.flow->editFeedback([](FeedbackDraft& d) { d.message = "!"; });
    f.flow->sendFeedback();
    settle();
    f.feedback->answers.open({});
    ASSERT_EQ(f.feedback->sent.size(), 3u);
    // The first two sends carry the same unedited draft and share a key, even though the first one
    // failed. The edit to "!" before the third gives it a new key.
    EXPECT_EQ(f.feedback->sent[0].second, f.feedback->sent[1].second);
    EXPECT_NE(f.feedback->sent[1].second, f.feedback->sent[2].second);
    EXPECT_EQ(f.flow->feedback()->stage, Stage::sent);
    // Three sends but one event: the two failed answers are not counted as sent feedback.
    EXPECT_EQ(f.usage->all<TelemetryEvent::FeedbackSent>(),
              (std::vector<TelemetryEvent::FeedbackSent>{{FeedbackKind::feedback, 5, false}}));

    // Back from sent closes; the same kind starts afresh.
    f.flow->feedbackBack();
    EXPECT_FALSE(f.flow->feedback());
    f.flow->openFeedback(FeedbackKind::feedback);
    EXPECT_EQ(f.draft(), FeedbackDraft(FeedbackKind::feedback));
}

TEST(AppFlowFeedback, ALateAnswerAfterClosingChangesNothing) {
    FeedbackFixture f;
    f.write(FeedbackKind::bug, "Crashes");
    f.flow->sendFeedback();
    settle();
    f.flow->closeFeedback();
    f.flow->openFeedback(std::nullopt);
    // The answer belongs to the form that was closed. The new form must stay at choosing, and the
    // success must not be counted.
    f.feedback->answers.open({});
    EXPECT_EQ(f.flow->feedback()->stage, Stage::choosing);
    EXPECT_TRUE(f.usage->all<TelemetryEvent::FeedbackSent>().empty());
    // The kept draft is still there.
    f.flow->chooseFeedbackKind(FeedbackKind::bug);
    EXPECT_EQ(f.draft().message, "Crashes");
}

TEST(AppFlowFeedback, ScreenshotTokensGoStaleWithTheDraftsKind) {
    FeedbackFixture f;
    f.write(FeedbackKind::bug, "Look");
    const auto stale = f.flow->beginScreenshotLoad();
    f.flow->feedbackBack();
    f.flow->chooseFeedbackKind(FeedbackKind::bug);
    // The kind is the same as before, but going back and choosing it again has already ended the
    // token's life, so the image is dropped without a word.
    f.flow->attachScreenshot(png, stale);
    EXPECT_FALSE(f.draft().screenshot);

    const auto current = f.flow->beginScreenshotLoad();
    // A refused image does not use up the token: the next line attaches a proper one with it.
    f.flow->attachScreenshot({1, 2, 3}, current);
    EXPECT_EQ(f.flow->feedback()->error, "A screenshot is a PNG or JPEG image, up to 5 MB.");
    f.flow->attachScreenshot(png, current);
    EXPECT_EQ(f.draft().screenshot, png);
    f.flow->closeFeedback();
    f.flow->openFeedback(FeedbackKind::bug);
    EXPECT_EQ(f.draft().screenshot, png);  // kept with the draft

    // A newer load makes the older one stale.
    const auto older = f.flow->beginScreenshotLoad();
    f.flow->beginScreenshotLoad();
    // Removes the image kept from above, so that one attached by the older token would show in the
    // last check.
    f.flow->removeScreenshot();
    f.flow->attachScreenshot(png, older);
    EXPECT_FALSE(f.draft().screenshot);
}

TEST(AppFlowFeedback, OpensOnlyOnTheSheetOrInASession) {
    FlowFixture f;
    f.feedback = std::make_shared<FakeFeedback>();
    f.make();
    f.flow->openFeedback(std::nullopt);  // idle
    EXPECT_FALSE(f.flow->feedback());
    f.flow->startTour();
    f.openSheet();
    f.flow->openFeedback(std::nullopt);  // tour
    EXPECT_FALSE(f.flow->feedback());

    // With no feedback service given, the form stays shut even on an open sheet.
    FlowFixture without;
    without.make();
    without.openSheet();
    without.flow->openFeedback(std::nullopt);
    EXPECT_FALSE(without.flow->feedback());

    // In a session the menu closes; the icon then closes the form, and the
    // end of the session drops it.
    FlowFixture s;
    s.feedback = std::make_shared<FakeFeedback>();
    s.runSession();
    s.flow->statusItemClicked();
    s.flow->openFeedback(FeedbackKind::feature);
    EXPECT_FALSE(s.flow->menuOpen());
    s.flow->statusItemClicked();
    EXPECT_FALSE(s.flow->feedback());
    EXPECT_FALSE(s.flow->menuOpen());
    s.flow->openFeedback(std::nullopt);
    s.flow->menuEnd();
    // The form is gone as soon as the end is confirmed, with no settle in between.
    s.flow->confirmEnd();
    EXPECT_FALSE(s.flow->feedback());
}

}  // namespace
}  // namespace tarnhollow::testing::flow
