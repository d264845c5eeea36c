// A message the user writes to the makers from the feedback form: its kind
// (with the form's texts for it), what it says, an optional rating, reply
// address and screenshot, and whether diagnostics go with it; and the ways
// sending it can fail. Plain values: the app flow edits the draft and keeps
// its limits; the feedback port sends it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnhollow::core {

enum class FeedbackKind { feedback, feature, bug };

inline constexpr std::array<FeedbackKind, 3> allFeedbackKinds{FeedbackKind::feedback, FeedbackKind::feature,
                                                              FeedbackKind::bug};

// "feedback", "feature", "bug"; reading is exact, letter case included.
std::string_view rawValue(FeedbackKind kind);
std::optional<FeedbackKind> feedbackKindFromRawValue(std::string_view raw);

// The form's texts for a kind: the chooser button's caption and subtitle,
// the message field's heading and prompt, the send button and the line shown
// after a successful send.
std::string_view label(FeedbackKind kind);
std::string_view subtitle(FeedbackKind kind);
std::string_view heading(FeedbackKind kind);
std::string_view placeholder(FeedbackKind kind);
std::string_view sendLabel(FeedbackKind kind);
std::string_view sentLine(FeedbackKind kind);

struct FeedbackDraft {
    // The most characters a message may have to be sent, counted after trimming.
    static constexpr std::size_t messageLimit = 5000;
    static constexpr std::size_t screenshotLimit = 5'000'000;  // bytes
    // The words of the rating marks by rating value; position 0 is empty.
    static constexpr std::array<std::string_view, 6> ratingLabels{"", "Rough", "Not great", "Okay", "Good", "Love it"};

    FeedbackKind kind;
    std::string message;
    std::optional<std::int64_t> rating;  // 1...5
    std::string email;
    bool wantsReply = false;
    std::optional<std::vector<std::uint8_t>> screenshot;  // PNG or JPEG bytes
    bool includeDiagnostics = false;

    explicit FeedbackDraft(FeedbackKind kind) : kind(kind) {}

    std::string trimmedMessage() const;
    std::string trimmedEmail() const;
    // A message, or a rating on a plain feedback draft.
    bool hasContent() const;
    // The trimmed address when a reply is wanted and one was given; unchecked.
    std::optional<std::string> replyAddress() const;
    // True unless a reply is wanted with an address that does not look right.
    bool emailIsValid() const;
    bool canSend() const;
    // "We'll reply to <address>." for a wanted reply to a good address,
    // otherwise "We read every message.".
    std::string thanksLine() const;

    // Non-empty, at most screenshotLimit bytes, and beginning with the PNG
    // signature or the JPEG start; nothing after the first bytes is examined.
    static bool isAcceptedImage(const std::vector<std::uint8_t>& bytes);

    friend bool operator==(const FeedbackDraft&, const FeedbackDraft&) = default;
};

// Why sending a draft failed. The makers keep `text` empty for every case
// but `refused`, so equality is equality of case (and text).
struct FeedbackError {
    enum class Kind { refused, tooMany, offline, unavailable };

    Kind kind = Kind::unavailable;
    std::string text;

    static FeedbackError refused(std::string reason) { return {Kind::refused, std::move(reason)}; }
    static FeedbackError tooMany() { return {Kind::tooMany, {}}; }
    static FeedbackError offline() { return {Kind::offline, {}}; }
    static FeedbackError unavailable() { return {Kind::unavailable, {}}; }

    // What the feedback form shows: the server's text for `refused`.
    std::string message() const;

    friend bool operator==(const FeedbackError&, const FeedbackError&) = default;
};

}  // namespace tarnhollow::core
