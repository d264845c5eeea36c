// Pictures of the update window in each state, the updates settings block,
// the account panel's stages, the feedback panel's faces and the previews
// guide's scenes with its setup page, light and dark, checked against the
// committed ones (docs/pictures/update-*, account-*, feedback-*, guide-*).
#include <gtest/gtest.h>

#include "TarnhollowUI/Account/AccountView.h"
#include "TarnhollowUI/DriverPicture.h"
#include "TarnhollowUI/Feedback/FeedbackView.h"
#include "TarnhollowUI/Feedback/ScreenshotFile.h"
#include "TarnhollowUI/Guide/PreviewsGuideView.h"
#include "TarnhollowUI/Update/FormsViewFixture.h"
#include "TarnhollowUI/Update/UpdateLines.h"
#include "TarnhollowUI/Update/UpdateWindowView.h"

namespace tarnhollow::ui::uitest {
namespace {

using core::UpdateEvent;
using core::UpdateOffer;

v::View onFormsBackdrop(v::View card, bool dark) {
    const v::Color back = v::Color::hex(dark ? 0x20263A : 0xD9DFEA);
    return v::ZStack({v::Shape::rectangle().fill(back), std::move(card)});
}

// prepare brings the scene to its state and returns the view before anything is mounted. act is
// for input that needs a mounted view, such as a click through the driver, and is left null where
// the state alone is enough.
struct FormsPictureCase {
    std::string name;
    v::Size size;
    std::function<v::View(FormsScene&)> prepare;
    std::function<void(FormsScene&)> act = nullptr;
};

const UpdateOffer pictureOffer{"2.0", {"Sessions start faster", "Clearer summary after each session"}, false, std::nullopt};

// The returned function outlives this call, so reach is captured by copy. It runs before the
// window is created, so the picture starts from the state already reached.
std::function<v::View(FormsScene&)> updateWindowIn(std::function<void(FormsScene&)> reach) {
    return [reach](FormsScene& s) -> v::View {
        reach(s);
        return UpdateWindowView(s.shared());
    };
}

void offerFound(FormsScene& s) { s.updates().updateFound(pictureOffer, false); }
// Install follows an offer, so the offer is made first. The downloading, ready and failed cases
// then feed in the later events by hand, which lets each picture stop at one point.
void installAsked(FormsScene& s) {
    offerFound(s);
    s.updates().install();
}

// Opens the form, applies the optional steps, then settles so that pending work is finished before
// the view is built. A null reach pictures the form as it opens.
v::View accountIn(FormsScene& s, const std::function<void(FormsScene&)>& reach) {
    s.account()->openAccountForm(core::AccountOrigin::settings);
    if (reach) reach(s);
    tarnhollow::testing::flow::settle();
    return AccountView(s.shared(), s.account());
}

// The sheet is opened first, as in use, and then the feedback panel. No kind leads to the chooser.
// Callers go on changing the draft after this returns; that still shows, because the view is
// mounted only later.
v::View feedbackIn(FormsScene& s, std::optional<core::FeedbackKind> kind) {
    s.f.openSheet();
    s.flow().openFeedback(kind);
    return FeedbackView(s.shared());
}

TEST(FormsPictures, EveryWindowPanelAndStageLightAndDark) {
    const std::vector<FormsPictureCase> cases{
        {"update-available", {460, 420}, updateWindowIn(offerFound)},
        {"update-later-menu", {460, 420}, updateWindowIn(offerFound),
         [](FormsScene& s) { s.driver->click("update-later"); }},
        {"update-important", {460, 320}, updateWindowIn([](FormsScene& s) {
             s.updates().updateFound(UpdateOffer{"2.1", {}, true, std::nullopt}, false);
         })},
        {"update-installing", {460, 320}, updateWindowIn([](FormsScene& s) {
             installAsked(s);
             s.updates().update(UpdateEvent::Downloading{pictureOffer, 0.4});
         })},
        {"update-ready", {460, 340}, updateWindowIn([](FormsScene& s) {
             installAsked(s);
             s.updates().update(UpdateEvent::Ready{pictureOffer});
         })},
        {"update-failed", {460, 300}, updateWindowIn([](FormsScene& s) {
             installAsked(s);
             s.updates().update(UpdateEvent::Failed{core::UpdateFailure::offline});
         })},
        {"update-settings-block", {460, 360}, [](FormsScene& s) -> v::View {
             // Changed before the view is made, so the block is pictured with notifications off.
             s.updates().setNotify(false);
             return v::View(UpdatesSection(s.shared())).padding(20);
         }},
        {"update-settings-downloading", {460, 300}, [](FormsScene& s) -> v::View {
             installAsked(s);
             s.updates().update(UpdateEvent::Downloading{pictureOffer, 0.6});
             return v::View(UpdatesSection(s.shared())).padding(20);
         }},
        {"update-summary-line", {380, 140}, [](FormsScene& s) -> v::View {
             return v::View(SummaryUpdateLine(s.shared(), UpdateOffer{"2.1", {}, true, std::nullopt})).padding(20);
         }},
        {"account-sign-in", {480, 640}, [](FormsScene& s) { return accountIn(s, nullptr); }},
        {"account-waiting", {480, 400}, [](FormsScene& s) {
             // No answer is given to the sign-in here, so the panel stays in its waiting stage.
             return accountIn(s, [](FormsScene& t) { t.account()->signIn(core::IdentityProvider::google); });
         }},
        {"account-check-inbox", {480, 460}, [](FormsScene& s) {
             return accountIn(s, [](FormsScene& t) {
                 t.account()->setAccountEmail("sam@example.org");
                 t.account()->submitAccountEmail();
                 // Lets the submitted address reach the fake service before its answer is
                 // released. accountIn settles once more afterwards, which brings that answer back
                 // to the panel.
                 tarnhollow::testing::flow::settle();
                 t.accountService->links.open(core::SignInLink{"l1", "s", {}});
             });
         }},
        {"account-signed-in", {480, 520}, [](FormsScene& s) {
             // The account has to be in place before the form opens, since that is when the
             // signed-in stage is chosen.
             s.accountService->kept = sampleAccount();
             return accountIn(s, nullptr);
         },
         [](FormsScene& s) { s.driver->click("account-delete"); }},
        {"feedback-chooser", {470, 600}, [](FormsScene& s) { return feedbackIn(s, std::nullopt); }},
        {"feedback-feedback", {470, 760}, [](FormsScene& s) {
             auto view = feedbackIn(s, core::FeedbackKind::feedback);
             // Needs the draft that feedbackIn has just opened, so the order of these two lines
             // matters.
             s.flow().rateFeedback(4);
             return view;
         }},
        {"feedback-bug-screenshot", {470, 820}, [](FormsScene& s) {
             auto view = feedbackIn(s, core::FeedbackKind::bug);
             s.flow().editFeedback([](core::FeedbackDraft& d) { d.message = "The timer froze at 3:00."; });
             auto picture = platform::graphics::Image::create(120, 80);
             for (int y = 0; y < 80; ++y) {
                 for (int x = 0; x < 120; ++x) {
                     // The row offset is in bytes, so it is added before the cast to 32-bit
                     // pixels. Red reaches at most 119 * 2 = 238 and blue 79 * 3 = 237, so neither
                     // spills into the next channel. The pixel at x = 10, y = 20 becomes
                     // 0xFF145A3C.
                     reinterpret_cast<std::uint32_t*>(picture.data() + y * picture.stride())[x] =
                         0xFF000000u | (std::uint32_t(x * 2) << 16) | (90u << 8) | std::uint32_t(y * 3);
                 }
             }
             // The pixels were written straight into memory, so the image is told of the change
             // before it is encoded.
             picture.markDirty();
             // The value from beginScreenshotLoad is handed back with the PNG, tying the
             // attachment to that load. The two arguments may be evaluated in either order, as
             // encoding takes nothing from the flow.
             s.flow().attachScreenshot(ScreenshotFile::plainPNG(picture), s.flow().beginScreenshotLoad());
             s.flow().toggleFeedbackReply();
             s.flow().editFeedback([](core::FeedbackDraft& d) { d.email = "kit@example.net"; });
             return view;
         }},
        {"feedback-sent", {470, 640}, [](FormsScene& s) {
             auto view = feedbackIn(s, core::FeedbackKind::feature);
             s.flow().editFeedback([](core::FeedbackDraft& d) { d.message = "Dark stripes"; });
             s.flow().sendFeedback();
             tarnhollow::testing::flow::settle();
             // The fake service holds back its reply until this call; the settle before it lets
             // the request arrive first.
             s.f.feedback->answers.open({});
             return view;
         }},
        {"guide-allow", {460, 320}, [](FormsScene&) -> v::View { return v::View(PreviewsGuideView(false, 0, std::nullopt, 1.9)).padding(16); }},
        {"guide-switch-on", {460, 320}, [](FormsScene&) -> v::View { return v::View(PreviewsGuideView(false, 0, std::nullopt, 5.7)).padding(16); }},
        {"guide-reopen", {460, 320}, [](FormsScene&) -> v::View { return v::View(PreviewsGuideView(false, 0, std::nullopt, 8.6)).padding(16); }},
        {"guide-done", {460, 320}, [](FormsScene&) -> v::View { return v::View(PreviewsGuideView(false, 0, std::nullopt, 12.5)).padding(16); }},
        {"guide-setup-page", {440, 900}, [](FormsScene& s) -> v::View {
             s.f.openSheet();
             s.flow().openPreviewsSetup();
             // A fixed time is passed in, so the page's animated part is drawn at the same moment
             // on each run.
             return PreviewsSetupPage(s.shared(), 1.2);
         }},
    };
    for (const auto& c : cases) {
        for (bool dark : {false, true}) {
            // A new scene for each case and appearance keeps a draft, offer or account from
            // leaking into the next picture.
            FormsScene s;
            auto view = c.prepare(s);
            s.mount(onFormsBackdrop(view, dark), c.size, dark);
            if (c.act) {
                c.act(s);
                // Brings what the action changed, such as an opened menu, into the view before
                // time moves on.
                s.redraw();
            }
            s.driver->step(1.2);
            // A mismatch is recorded without stopping the loop, so one run reports each picture
            // that differs.
            EXPECT_TRUE(matchesCommittedPicture(*s.driver, {.name = c.name + (dark ? "-dark" : "-light")}));
        }
    }
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
