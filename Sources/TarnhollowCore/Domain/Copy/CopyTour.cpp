/*
 * Turns a tour step into the complete text of its card, and words the line that names the
 * Automation permission. `tour` picks the texts by step and passes them to `card`, which copies
 * them into strings the returned card owns. Texts that also exist as catalogue constants, such as
 * the consent wording and the skip button, are taken from there so that they cannot drift apart.
 */
#include "TarnhollowCore/Domain/Copy/CopyTour.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "TarnhollowCore/Domain/Copy/CopySettings.h"
#include "TarnhollowCore/Domain/Copy/CopyShared.h"

namespace tarnhollow::core::Copy {

namespace {

TourCard card(std::string_view eyebrow, std::string_view title, std::string_view body, std::string_view next,
              std::optional<std::string_view> other) {
    // The second button's text is converted by hand because a string is only explicitly
    // constructible from a string_view, so the optional would not convert by itself in this braced
    // return. An absent value stays `nullopt` and does not become an empty string, which keeps "no
    // second button" distinct from a button without a label. The order of the values must follow
    // the order of the fields in `TourCard`.
    return {std::string(eyebrow), std::string(title), std::string(body), std::string(next),
            other ? std::optional<std::string>(*other) : std::nullopt};
}

}  // namespace

TourCard tour(TourStep step) {
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a newly added step. Without a case of its own, such a step would get the closing card
    // below.
    switch (step) {
        case TourStep::welcome:
            return card("Welcome to Tarnhollow", "One thing at a time.",
                        "Tarnhollow keeps one app or page open and turns everything else dark "
                        "until your timer ends. Here’s a 40-second tour.",
                        "Show me", skipTour);
        case TourStep::demo:
            // The only card without an eyebrow, a title and a second button; whoever shows it has
            // to cope with both empty strings and the missing value.
            return card("", "",
                        "This is a session. Only your chosen window works.\n"
                        "Everything else stays dark until the timer ends.",
                        "Next ›", std::nullopt);
        case TourStep::menuBar:
            return card("1 · Start", "Tarnhollow lives in your menu bar", "Click the ring to start a session.",
                        "Open it for me", "Back");
        case TourStep::targets:
            return card("2 · Pick one thing", "Choose what stays open",
                        "An app, a browser window or a single tab. Hover any row to see a "
                        "preview.",
                        "Next", "Back");
        case TourStep::duration:
            return card("3 · Set a time", "Pick how long", "Use a preset, or choose Custom to type your own.", "Next",
                        "Back");
        case TourStep::strictness:
            return card("4 · Decide how strict", "Choose how hard leaving is",
                        "Pick a difficulty from Easy to Impossible. Point at each one to see how "
                        "leaving works.",
                        "Continue", "Back");
        case TourStep::permissions:
            return card("5 · Almost there", "Two quick permissions",
                        "macOS asks you to approve these yourself. Here’s exactly what to click.", "Continue",
                        "Set up later");
        case TourStep::limits:
            return card("6 · Good to know", "A few honest limits", "Better to say these once than surprise you later.",
                        "Got it", "Back");
        case TourStep::consent: return card("7 · Your choice", consentTitle, consentBody, consentHelp, consentNo);
        // Leaves the switch for the return after it, which also gives the function a result for a
        // value outside the enumerators.
        case TourStep::ready: break;
    }
    return card("All set", "You’re ready.",
                "Your first session is one click away. Tarnhollow waits in the menu bar whenever "
                "you need it.",
                "Start my first session", later());
}

std::string automationMacName(const std::vector<std::string>& browsers) {
    // Returns early because the format below would otherwise end in a dangling " · " with no name
    // after it.
    if (browsers.empty()) return "macOS calls this Automation";
    // The separator goes between names only: one name stands alone, two read "Safari and Chrome",
    // and three would read "A and B and C", without commas. Names keep the order of the vector,
    // and duplicates are not removed.
    return fmt::format("macOS calls this Automation · {}", fmt::join(browsers, " and "));
}

}  // namespace tarnhollow::core::Copy
