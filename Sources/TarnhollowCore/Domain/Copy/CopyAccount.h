#pragma once
// Account and feedback texts: the account page (signing in with Apple, Google
// or an e-mail link, the signed-in state, changing the address, signing out,
// deleting the account) and the feedback form, with the two refusals raised
// while it is filled in. Conventions in Copy/CopyShared.h.

#include <optional>
#include <string>
#include <string_view>

#include "TarnhollowCore/Domain/Copy/CopyShared.h"

namespace tarnhollow::core::Copy {

// The consent line reads agreeTo, terms, and_, privacyPolicy in that order,
// the two links being controls of their own.
inline constexpr std::string_view accountTitle = "Account";
inline constexpr std::string_view signIn = "Sign in";
// account panel title before sign-in
inline constexpr std::string_view signInTitle = "Sign in to Tarnhollow";
// e-mail sign-in button
inline constexpr std::string_view continueWithEmail = "Continue with email";
// button of the sign-in choices that leaves without signing in
inline constexpr std::string_view notNow = "Not now";
// divider between the providers and the e-mail field
inline constexpr std::string_view or_ = "or";
// consent line, first part
inline constexpr std::string_view agreeTo = "By continuing you agree to the";
// consent line link
inline constexpr std::string_view terms = "Terms";
// consent line word between the links
inline constexpr std::string_view and_ = "and";
// consent line link
inline constexpr std::string_view privacyPolicy = "Privacy Policy";
// title after the link is sent
inline constexpr std::string_view checkInboxTitle = "Check your inbox";
// button back to the e-mail field
inline constexpr std::string_view useDifferentEmail = "Use a different email";
// title once signed in
inline constexpr std::string_view signedInTitle = "You're signed in";
// button that changes the e-mail address (also the feedback kind)
inline constexpr std::string_view change = "Change";
// title of the change-address step
inline constexpr std::string_view changeEmailTitle = "Change your email";
inline constexpr std::string_view changeEmailDetail = "We’ll send a link to the new address. Open it on this Mac.";
inline constexpr std::string_view signOut = "Sign out";
inline constexpr std::string_view deleteAccount = "Delete account";
// the same button after a first click
inline constexpr std::string_view deleteAccountConfirm = "Delete your account and sign out? Click again";
// page title and send button
inline constexpr std::string_view sendFeedback = "Send feedback";
// session menu item
inline constexpr std::string_view sendFeedbackMenu = "Send feedback…";
// line under the title
inline constexpr std::string_view sendFeedbackDetail = "Feedback, a feature request, or a bug";
// greeting before a kind is chosen
inline constexpr std::string_view feedbackChoose = "Hi! What's on your mind?";
inline constexpr std::string_view feedbackChooseDetail = "Choose one to get started.";
// reply address label
inline constexpr std::string_view feedbackEmailTitle = "Add your email if you want a reply";
// note under the address
inline constexpr std::string_view feedbackEmailNote = "Optional. Only used to reply to this.";
inline constexpr std::string_view optional = "Optional";
// screenshot row title
inline constexpr std::string_view attachScreenshot = "Attach screenshot";
inline constexpr std::string_view attachScreenshotDetail = "Helps us find it faster";
// screenshot row once attached
inline constexpr std::string_view screenshotAttached = "Screenshot attached";
inline constexpr std::string_view includeDiagnostics = "Include diagnostics";
inline constexpr std::string_view includeDiagnosticsDetail =
    "Attaches the Export diagnostics file: the log (web addresses cut down to their site) and crash reports, which can "
    "include folder paths.";
// send button while sending
inline constexpr std::string_view sending = "Sending…";
// error when a chosen file is not an accepted image
inline constexpr std::string_view screenshotRefused = "A screenshot is a PNG or JPEG image, up to 5 MB.";
// error when the reply address does not look like one
inline constexpr std::string_view feedbackEmailInvalid = "That email address doesn't look right.";
// Placeholder of the reply address: a sample at a domain reserved for
// examples, never a real mailbox.
inline constexpr std::string_view feedbackEmailPlaceholder = "you@example.com";

std::string checkInboxDetail(std::string_view email);
// The word of a rating from 1 to 5; a single space for no rating or any other
// number, so the caption keeps its height.
std::string ratingWord(std::optional<int> rating);

}  // namespace tarnhollow::core::Copy
