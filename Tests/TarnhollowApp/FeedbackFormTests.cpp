// The feedback request's form and the outcome of each kind of answer.
#include <gtest/gtest.h>

#include <string>

#include "TarnhollowApp/LiveFeedback.h"

using namespace tarnhollow::app;
using tarnhollow::core::FeedbackDraft;
using tarnhollow::core::FeedbackError;
using tarnhollow::core::FeedbackKind;

namespace {

// Copies by range, so a zero byte in a file part doesn't cut the text short.
std::string text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Fixed values keep the request body the same on whatever machine the tests run.
const LiveFeedback::Facts facts{"1.4 (212)", "1.4", "Linux 6.1.0", "en_US"};

// Lists the field names in the order they appear in the body. The search text begins with the
// semicolon and space, so the name inside filename="..." isn't taken for a field.
std::vector<std::string> fieldNames(const std::string& body) {
    std::vector<std::string> names;
    std::size_t at = 0;
    while ((at = body.find("; name=\"", at)) != std::string::npos) {
        // Skips the 8 characters of the search text, so the name starts here and runs to the
        // closing quote.
        at += 8;
        names.push_back(body.substr(at, body.find('"', at) - at));
    }
    return names;
}

// Rating, email, screenshot and diagnostics were never set, and their parts are left out entirely
// instead of being sent empty.
TEST(FeedbackForm, APlainBugSendsTheFiveFieldsInOrder) {
    FeedbackDraft draft(FeedbackKind::bug);
    draft.message = "  It broke  \n";
    std::string body = text(LiveFeedback::form(draft, facts, std::nullopt, "B").body());
    EXPECT_EQ(fieldNames(body), (std::vector<std::string>{"kind", "message", "app_version", "os_version", "locale"}));
    // A part's value sits between the blank line after its headers and the next line break, so
    // this match shows the message trimmed at both ends.
    EXPECT_NE(body.find("\r\n\r\nIt broke\r\n"), std::string::npos);
    EXPECT_NE(body.find("\r\n\r\nbug\r\n"), std::string::npos);
}

TEST(FeedbackForm, FilesByTheirBytesAndTheDiagnosticsCap) {
    FeedbackDraft draft(FeedbackKind::feedback);
    draft.message = "Hi";
    draft.rating = 4;
    draft.wantsReply = true;
    draft.email = " me@example.com ";
    draft.includeDiagnostics = true;
    draft.screenshot = std::vector<std::uint8_t>{0x89, 0x50, 0x4E, 0x47, 1};
    // Diagnostics of exactly the limit are still sent; the cap is inclusive.
    std::string withPNG =
        text(LiveFeedback::form(draft, facts, LiveFeedback::Bytes(LiveFeedback::diagnosticsLimit, 'z'), "B").body());
    EXPECT_EQ(fieldNames(withPNG), (std::vector<std::string>{"kind", "message", "rating", "email", "app_version",
                                                             "os_version", "locale", "screenshot", "diagnostics"}));
    EXPECT_NE(withPNG.find("filename=\"screenshot.png\"\r\nContent-Type: image/png"), std::string::npos);
    EXPECT_NE(withPNG.find("filename=\"diagnostics.zip\"\r\nContent-Type: application/zip"), std::string::npos);

    // The type is told from the leading bytes alone: with these the same field becomes a JPEG, in
    // file name and content type.
    draft.screenshot = std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF};
    std::string withJPEG = text(
        LiveFeedback::form(draft, facts, LiveFeedback::Bytes(LiveFeedback::diagnosticsLimit + 1, 'z'), "B").body());
    EXPECT_NE(withJPEG.find("filename=\"screenshot.jpg\"\r\nContent-Type: image/jpeg"), std::string::npos);
    // One byte over the limit drops the diagnostics part, while the rest of the form is still
    // built.
    EXPECT_EQ(withJPEG.find("diagnostics.zip"), std::string::npos);
}

TEST(FeedbackForm, OnlyHTTPSOrLoopbackAddresses) {
    // Plain http is accepted for loopback hosts only, and the host must match as a whole: one that
    // merely begins with "localhost" is refused. The scheme may be in capitals, https still needs
    // a host, and ftp is refused even on loopback.
    const std::vector<std::pair<const char*, bool>> cases{
        {"http://localhost:8080/", true},
        {"http://127.0.0.1/", true},
        {"http://[::1]:9/", true},
        {"HTTPS://feedback.velmorra.io/", true},
        {"http://feedback.velmorra.io/", false},
        {"https:///nohost", false},
        {"ftp://127.0.0.1/", false},
        {"http://localhost.evil.io/", false},
    };
    for (auto [url, allowed] : cases) EXPECT_EQ(LiveFeedback::isAllowed(url), allowed) << url;
    auto feedback = LiveFeedback::make(Bundle({}, {{"TNFeedbackURL", "http://localhost:8080/base"}}));
    ASSERT_TRUE(feedback);
    // The configured path "/base" is kept and the request path is added after it, with a single
    // slash between them.
    EXPECT_EQ(feedback->endpoint(), "http://localhost:8080/base/v1/feedback");
    EXPECT_FALSE(LiveFeedback::make(Bundle({}, {{"TNFeedbackURL", "http://feedback.velmorra.io/"}})));
}

TEST(FeedbackOutcome, EachAnswerTheServerMayGive) {
    struct Case {
        std::expected<HTTPAnswer, std::string> answer;
        std::expected<void, FeedbackError> outcome;
    };
    const std::string longDetail(1000, 'x');
    // The server's detail is shown only if the whole body parses and the detail is a string. It is
    // then put on one line, with control characters turned into spaces, and cut to detailLimit.
    // Any other refusal gets the general sentence, while a 503 and a lost connection both count as
    // offline.
    const std::vector<Case> cases{
        {HTTPAnswer{204, ""}, {}},
        {HTTPAnswer{429, ""}, std::unexpected(FeedbackError::tooMany())},
        {HTTPAnswer{422, R"({"detail": "Message too short"})"},
         std::unexpected(FeedbackError::refused("Message too short"))},
        {HTTPAnswer{422, R"({"detail": "line\u0000one\nline two"})"},
         std::unexpected(FeedbackError::refused("line one line two"))},
        {HTTPAnswer{422, "{\"detail\": \"" + longDetail + "\"}"},
         std::unexpected(FeedbackError::refused(std::string(LiveFeedback::detailLimit, 'x')))},
        {HTTPAnswer{400, "<html><body>Bad</body></html>"},
         std::unexpected(FeedbackError::refused("That couldn't be sent."))},
        {HTTPAnswer{400, R"({"detail": 5})"}, std::unexpected(FeedbackError::refused("That couldn't be sent."))},
        {HTTPAnswer{400, std::string(100000, '[')}, std::unexpected(FeedbackError::refused("That couldn't be sent."))},
        {HTTPAnswer{422, R"({"detail": "Deep", "x": )" + std::string(65, '[') + std::string(65, ']') + "}"},
         std::unexpected(FeedbackError::refused("That couldn't be sent."))},  // nested past the readers' limit
        {HTTPAnswer{503, ""}, std::unexpected(FeedbackError::offline())},
        {std::unexpected(std::string("connection reset")), std::unexpected(FeedbackError::offline())},
    };
    for (const auto& c : cases) EXPECT_EQ(LiveFeedback::outcome(c.answer, FeedbackKind::bug), c.outcome);
}

}  // namespace
