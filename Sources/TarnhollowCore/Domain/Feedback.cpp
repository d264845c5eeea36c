/*
 * Looks up the form's texts by kind in one table and decides from a draft's fields whether it can
 * be sent. The checks work on trimmed text, and `canSend` combines content, address and length
 * into the one answer. Screenshots are judged apart from that, by size and first bytes, so
 * `canSend` says nothing about them.
 */
#include "TarnhollowCore/Domain/Feedback.h"

#include <algorithm>

#include "Platform/Foundation/Text.h"
#include "TarnhollowCore/Domain/Account.h"

namespace tarnhollow::core {

namespace {

namespace unicode = platform::foundation::text;

struct FeedbackTexts {
    FeedbackKind kind;
    std::string_view raw;
    std::string_view label;
    std::string_view subtitle;
    std::string_view heading;
    std::string_view placeholder;
    std::string_view sendLabel;
    std::string_view sentLine;
};

// A new kind needs a row here and a larger array size. Without a row, `textsOf` falls back to the
// first one and the kind would show the plain feedback texts.
constexpr std::array<FeedbackTexts, 3> feedbackTexts{{
    {FeedbackKind::feedback, "feedback", "Feedback", "How it's going, good or bad", "How's it going?",
     "Tell us anything. One sentence is enough.", "Send feedback", "Thanks for the feedback."},
    {FeedbackKind::feature, "feature", "Feature request", "Something you wish it did", "What should we build?",
     "Describe the idea, and what it would help you do.", "Send request", "Thanks for the idea."},
    {FeedbackKind::bug, "bug", "Bug", "Something isn't working", "What went wrong?",
     "What happened, and what did you expect instead?", "Send report", "Thanks, we’re on it."},
}};

const FeedbackTexts& textsOf(FeedbackKind kind) {
    for (const FeedbackTexts& texts : feedbackTexts) {
        if (texts.kind == kind) return texts;
    }
    return feedbackTexts.front();
}

constexpr std::array<std::uint8_t, 8> pngSignature{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::array<std::uint8_t, 3> jpegStart{0xFF, 0xD8, 0xFF};

template <std::size_t N>
bool beginsWith(const std::vector<std::uint8_t>& bytes, const std::array<std::uint8_t, N>& start) {
    // The size test must come first: `std::equal` reads N bytes and does not check that the vector
    // holds them.
    return bytes.size() >= N && std::equal(start.begin(), start.end(), bytes.begin());
}

}  // namespace

std::string_view rawValue(FeedbackKind kind) { return textsOf(kind).raw; }

std::optional<FeedbackKind> feedbackKindFromRawValue(std::string_view raw) {
    for (const FeedbackTexts& texts : feedbackTexts) {
        if (texts.raw == raw) return texts.kind;
    }
    return std::nullopt;
}

std::string_view label(FeedbackKind kind) { return textsOf(kind).label; }
std::string_view subtitle(FeedbackKind kind) { return textsOf(kind).subtitle; }
std::string_view heading(FeedbackKind kind) { return textsOf(kind).heading; }
std::string_view placeholder(FeedbackKind kind) { return textsOf(kind).placeholder; }
std::string_view sendLabel(FeedbackKind kind) { return textsOf(kind).sendLabel; }
std::string_view sentLine(FeedbackKind kind) { return textsOf(kind).sentLine; }

std::string FeedbackDraft::trimmedMessage() const { return unicode::trimmingWhitespace(message); }

std::string FeedbackDraft::trimmedEmail() const { return unicode::trimmingWhitespace(email); }

bool FeedbackDraft::hasContent() const {
    // A rating counts only on a plain feedback draft; a bug report with a rating and a blank
    // message still has no content.
    if (kind == FeedbackKind::feedback && rating) return true;
    return !trimmedMessage().empty();
}

std::optional<std::string> FeedbackDraft::replyAddress() const {
    if (!wantsReply) return std::nullopt;
    std::string address = trimmedEmail();
    if (address.empty()) return std::nullopt;
    return address;
}

bool FeedbackDraft::emailIsValid() const {
    std::string address = trimmedEmail();
    // An address left in the field while no reply is wanted is ignored, so a half-typed one cannot
    // block sending.
    if (!wantsReply || address.empty()) return true;
    return EmailAddress::looksRight(address);
}

bool FeedbackDraft::canSend() const {
    // A rating alone passes with a message of 0 characters. After trimming, 5000 characters pass
    // and 5001 do not.
    return hasContent() && emailIsValid() && unicode::characterCount(trimmedMessage()) <= messageLimit;
}

std::string FeedbackDraft::thanksLine() const {
    std::string address = trimmedEmail();
    // The address is tested here as well, so the line promises no reply to one that `emailIsValid`
    // would turn down.
    if (wantsReply && !address.empty() && EmailAddress::looksRight(address)) return "We'll reply to " + address + ".";
    return "We read every message.";
}

bool FeedbackDraft::isAcceptedImage(const std::vector<std::uint8_t>& bytes) {
    // The limit itself is allowed: 5,000,000 bytes pass this line, one more does not.
    if (bytes.empty() || bytes.size() > screenshotLimit) return false;
    return beginsWith(bytes, pngSignature) || beginsWith(bytes, jpegStart);
}

std::string FeedbackError::message() const {
    switch (kind) {
        case Kind::refused: return text;
        case Kind::tooMany: return "That's a lot of messages from this Mac. Try again in a while.";
        case Kind::offline:
            return "Couldn't send it. Check your connection and try again; what you wrote is still here.";
        case Kind::unavailable: return "This copy of Tarnhollow can't send messages.";
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return text;
}

}  // namespace tarnhollow::core
