/*
 * Checks the rules that decide whether a feedback draft can be sent: content, message length,
 * reply address and screenshot format. Further tables cover the address check on its own, the
 * texts of feedback kinds, and the messages of feedback and account errors. The draft tests build
 * a draft, set the fields in question and read the derived answers, which follow the current field
 * values.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TarnhollowCore/Domain/Account.h"
#include "TarnhollowCore/Domain/Feedback.h"

using namespace tarnhollow::core;

namespace {

// Leaves the reply fields at their defaults, which do not block sending, so canSend in the callers
// depends on message and rating unless they set more.
FeedbackDraft draft(FeedbackKind kind, std::string message, std::optional<std::int64_t> rating = std::nullopt) {
    FeedbackDraft d(kind);
    d.message = std::move(message);
    d.rating = rating;
    return d;
}

// A rating counts as content only for plain feedback, so a bug report with rating 4 and no text
// cannot be sent. Whitespace is no content, and that includes the no-break space and the line
// separator U+2028.
TEST(FeedbackDraft, ContentIsAMessageOrARatingOnPlainFeedback) {
    struct Case {
        FeedbackKind kind;
        const char* message;
        std::optional<std::int64_t> rating;
        bool hasContent;
    };
    const std::vector<Case> cases{
        {FeedbackKind::feedback, "", 4, true},     {FeedbackKind::bug, "", 4, false},
        {FeedbackKind::feature, "", 5, false},     {FeedbackKind::feedback, " \n\t\u00A0\u2028", std::nullopt, false},
        {FeedbackKind::feedback, " \n ", 1, true}, {FeedbackKind::bug, "  It froze.\n", std::nullopt, true},
    };
    for (const Case& c : cases) {
        auto d = draft(c.kind, c.message, c.rating);
        EXPECT_EQ(d.hasContent(), c.hasContent) << rawValue(c.kind) << " '" << c.message << "'";
        EXPECT_EQ(d.canSend(), c.hasContent);
    }
    // Only the ends are trimmed; the space between the words stays.
    EXPECT_EQ(draft(FeedbackKind::bug, "  It froze.\n").trimmedMessage(), "It froze.");
}

TEST(FeedbackDraft, MessageLimitCountsCharactersAfterTrimming) {
    // Three emoji joined by two zero-width joiners: 5 code points and 18 bytes in UTF-8, but one
    // character as the reader sees it.
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // one character, many bytes
    std::string atLimit;
    // Alternates the emoji with "a", giving 2,500 of each: 5,000 characters in 47,500 bytes.
    // Counting bytes or code points would reject this text, so it passes only if visible
    // characters are counted.
    for (int i = 0; i < 5000; ++i) atLimit += i % 2 ? "a" : family;
    EXPECT_TRUE(draft(FeedbackKind::bug, "  \n" + atLimit + "\n  ").canSend());
    EXPECT_FALSE(draft(FeedbackKind::bug, atLimit + "a").canSend());
    // A rating does not excuse an overlong message: 5,001 characters block sending even on rated
    // feedback.
    EXPECT_FALSE(draft(FeedbackKind::feedback, atLimit + family, 5).canSend());
}

// The address matters only when a reply is wanted, and a blank one then counts as no address, not
// as a wrong one. A malformed address is still returned by replyAddress, but it blocks sending and
// is not named in the thanks line.
TEST(FeedbackDraft, ReplyAddressValidityAndThanksLine) {
    struct Case {
        bool wantsReply;
        const char* email;
        bool emailIsValid;
        std::optional<std::string> replyAddress;
        const char* thanks;
    };
    const std::vector<Case> cases{
        {false, "not an address", true, std::nullopt, "We read every message."},
        {true, "   ", true, std::nullopt, "We read every message."},
        {true, "  mara@example.org \n", true, "mara@example.org", "We'll reply to mara@example.org."},
        {true, "mara@example", false, "mara@example", "We read every message."},
        {false, "mara@example.org", true, std::nullopt, "We read every message."},
    };
    for (const Case& c : cases) {
        auto d = draft(FeedbackKind::feedback, "Hello");
        d.wantsReply = c.wantsReply;
        d.email = c.email;
        EXPECT_EQ(d.emailIsValid(), c.emailIsValid) << c.email;
        // The message is a plain "Hello", so the address is the only thing left that can block
        // sending.
        EXPECT_EQ(d.canSend(), c.emailIsValid) << c.email;
        EXPECT_EQ(d.replyAddress(), c.replyAddress) << c.email;
        EXPECT_EQ(d.thanksLine(), c.thanks) << c.email;
    }
}

TEST(FeedbackDraft, AcceptsOnlyPngOrJpegScreenshotsWithinTheLimit) {
    using Bytes = std::vector<std::uint8_t>;
    const Bytes png{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    // Exactly at the limit, with the PNG signature in front and zeros after it. It is accepted,
    // which shows that the limit is inclusive and that only the leading bytes are examined; one
    // more byte makes it too large.
    Bytes largestPng(FeedbackDraft::screenshotLimit, 0);
    std::copy(png.begin(), png.end(), largestPng.begin());
    Bytes tooLarge = largestPng;
    tooLarge.push_back(0);

    EXPECT_TRUE(FeedbackDraft::isAcceptedImage(png));
    EXPECT_TRUE(FeedbackDraft::isAcceptedImage({0xFF, 0xD8, 0xFF, 0xE0}));
    // Three bytes are enough to recognise a JPEG. The two-byte case at the end is refused, so
    // short input must be checked for length before its bytes are read.
    EXPECT_TRUE(FeedbackDraft::isAcceptedImage({0xFF, 0xD8, 0xFF}));
    EXPECT_TRUE(FeedbackDraft::isAcceptedImage(largestPng));
    EXPECT_FALSE(FeedbackDraft::isAcceptedImage(tooLarge));
    EXPECT_FALSE(FeedbackDraft::isAcceptedImage({}));
    EXPECT_FALSE(FeedbackDraft::isAcceptedImage({0x47, 0x49, 0x46, 0x38}));  // GIF
    EXPECT_FALSE(FeedbackDraft::isAcceptedImage({0x89, 0x50, 0x4E, 0x47}));  // a PNG signature cut short
    EXPECT_FALSE(FeedbackDraft::isAcceptedImage({0xFF, 0xD8}));
}

TEST(FeedbackKind, RawValuesAndTexts) {
    for (FeedbackKind kind : allFeedbackKinds) EXPECT_EQ(feedbackKindFromRawValue(rawValue(kind)), kind);
    EXPECT_FALSE(feedbackKindFromRawValue("Bug").has_value());
    EXPECT_EQ(label(FeedbackKind::feature), "Feature request");
    EXPECT_EQ(subtitle(FeedbackKind::bug), "Something isn't working");
    EXPECT_EQ(placeholder(FeedbackKind::feedback), "Tell us anything. One sentence is enough.");
    EXPECT_EQ(sendLabel(FeedbackKind::feature), "Send request");
    EXPECT_EQ(sentLine(FeedbackKind::bug), "Thanks, we\u2019re on it.");
    EXPECT_EQ(heading(FeedbackKind::feedback), "How's it going?");
    // Index 0 has an empty label and index 5 the label for a rating of 5, so ratings index the
    // array without subtracting one.
    EXPECT_EQ(FeedbackDraft::ratingLabels[0], "");
    EXPECT_EQ(FeedbackDraft::ratingLabels[5], "Love it");
}

// Equality covers the carried text as well as the kind of error, so two refusals are equal only if
// their messages match.
TEST(FeedbackError, MessagesAndEquality) {
    EXPECT_EQ(FeedbackError::refused("Too long.").message(), "Too long.");
    EXPECT_EQ(FeedbackError::tooMany().message(), "That's a lot of messages from this Mac. Try again in a while.");
    EXPECT_EQ(FeedbackError::offline().message(),
              "Couldn't send it. Check your connection and try again; what you wrote is still here.");
    EXPECT_EQ(FeedbackError::unavailable().message(), "This copy of Tarnhollow can't send messages.");
    EXPECT_EQ(FeedbackError::refused("a"), FeedbackError::refused("a"));
    EXPECT_NE(FeedbackError::refused("a"), FeedbackError::refused("b"));
    EXPECT_NE(FeedbackError::offline(), FeedbackError::unavailable());
}

TEST(EmailAddress, LooksRightTable) {
    const std::string local(242, 'a');  // 242 + "@example.org" (12) = 254 characters
    struct Case {
        std::string address;
        bool looksRight;
    };
    // Outer whitespace is trimmed before the length is counted, so the padded 254-character
    // address passes while 255 fails. The check is loose on dots, allowing them around the local
    // part and doubled in the domain. It does insist on one '@' with text before it, no inner
    // whitespace, and a domain with a dot that is neither first nor last.
    const std::vector<Case> cases{
        {"mara@example.org", true},
        {" \n mara@example.org\t ", true},
        {".mara.@example..org", true},
        {"mara@ex-ample.o", true},
        {"m\u00E4ra@b\u00FCcher.example", true},
        {local + "@example.org", true},
        {"   " + local + "@example.org   ", true},
        {local + "a@example.org", false},
        {"mara quill@example.org", false},
        {"mara@exam\u00A0ple.org", false},
        {"mara@exam\tple.org", false},
        {"mara.example.org", false},
        {"mara@@example.org", false},
        {"ma@ra@example.org", false},
        {"@example.org", false},
        {"mara@example", false},
        {"mara@.example.org", false},
        {"mara@example.org.", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(EmailAddress::looksRight(c.address), c.looksRight) << c.address;
}

TEST(AccountError, MessagesAndEquality) {
    // An empty refusal text is still a message, while a cancelled sign-in has none. Callers must
    // test for the value itself and not for empty text.
    EXPECT_EQ(AccountError::refused("").message(), std::optional<std::string>(""));
    EXPECT_FALSE(AccountError::cancelled().message().has_value());
    EXPECT_EQ(AccountError::offline().message(),
              "Couldn\u2019t reach Tarnhollow. Check your connection and try again.");
    EXPECT_EQ(AccountError::unavailable().message(), "This copy of Tarnhollow can\u2019t sign in that way.");
    EXPECT_NE(AccountError::refused("a"), AccountError::refused("b"));
}

}  // namespace
