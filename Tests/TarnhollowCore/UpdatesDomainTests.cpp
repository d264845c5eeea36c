// Reading release notes, mapping update errors onto failures, and offers
// made from a feed item.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TarnhollowCore/Domain/UpdateRecords.h"
#include "TarnhollowCore/Domain/Updates.h"

using namespace tarnhollow::core;

namespace {

struct NotesCase {
    const char* label;
    std::string text;
    std::vector<std::string> points;
    std::optional<std::string> paragraph;
};

TEST(ReleaseNotes, ReadsTextAndHTMLAsTheTableSays) {
    const std::vector<NotesCase> cases{
        {"empty", "", {}, std::nullopt},
        {"headings only", "# One\n## Two", {}, std::nullopt},
        {"paragraph then items", "Intro line\n\n- First\n- Second", {"First", "Second"}, "Intro line"},
        {"indented continuation", "- Item\n  goes on", {"Item goes on"}, std::nullopt},
        {"continuation after blank", "- Item\n\n  goes on", {"Item goes on"}, std::nullopt},
        {"unindented after item", "- Item\nPlain", {"Item"}, "Plain"},
        {"first paragraph only", "One\nTwo\n\nThree", {}, "One Two"},
        {"crlf", "First\r\nSecond", {}, "First"},
        {"eight bullets", "- 1\n- 2\n- 3\n- 4\n- 5\n- 6\n- 7\n- 8", {"1", "2", "3", "4", "5", "6"}, std::nullopt},
        {"nested bullet", "- a\n  - b", {"a", "b"}, std::nullopt},
        {"markup",
         "See [the docs](https://x.y) with **bold**, __under__ and `code`",
         {},
         "See the docs with bold, under and code"},
        {"single markers",
         "_Fast_ and *very* fine, snake_case_name stays",
         {},
         "Fast and very fine, snake_case_name stays"},
        {"image link", "![shot](a.png) here", {}, "!shot here"},
        {"bold only paragraph", "**\n\nLater", {}, std::nullopt},
        {"not markers", "* * *\n---\n1. one\n• dot", {}, "--- 1. one • dot"},
        {"html list and p", "<ul><li>One &amp; two</li><li>Three</li></ul><p>Why</p>", {"One & two", "Three"}, "Why"},
        {"capital tags with attributes", "<P class=\"x\">Hello  <b>you</b></P>", {}, "Hello you"},
        {"empty p first", "<p></p><p>Second</p>", {}, "Second"},
        {"p inside li", "<ul><li><p>Both</p></li></ul>", {"Both"}, "Both"},
        {"nested list runs together", "<ul><li>Outer<ul><li>Inner</li></ul></li></ul>", {"OuterInner"}, std::nullopt},
        {"unclosed p", "<p>words", {}, std::nullopt},
        {"div is text", "<div>hi</div>", {}, "<div>hi</div>"},
        {"entities", "<p>&amp;lt; a&nbsp;&nbsp;b &AMP;</p>", {}, "< a b &AMP;"},
    };
    for (const auto& c : cases) {
        ReleaseNotes notes(c.text);
        EXPECT_EQ(notes.points, c.points) << c.label;
        EXPECT_EQ(notes.firstParagraph, c.paragraph) << c.label;
    }
}

TEST(ReleaseNotes, HugeNestedInputIsReadInOnePass) {
    std::string deep(200000, '[');
    std::string html;
    for (int i = 0; i < 20000; ++i) html += "<li>";
    EXPECT_TRUE(ReleaseNotes(deep).firstParagraph.has_value());
    EXPECT_TRUE(ReleaseNotes(html).points.empty());
}

TEST(UpdateOffer, ReadsItsNotesFromTheDescription) {
    EXPECT_EQ(UpdateOffer::reading("2.0", std::nullopt, true), (UpdateOffer{"2.0", {}, true, std::nullopt}));
    EXPECT_EQ(UpdateOffer::reading("2.0", "Fixes\n\n- A", false), (UpdateOffer{"2.0", {"A"}, false, "Fixes"}));
}

UpdateError net(std::int64_t code) { return {std::string(UpdateError::networkDomain), code, "net"}; }
UpdateError upd(std::int64_t code) { return {std::string(UpdateError::updaterDomain), code, "upd"}; }

TEST(UpdateFailureMapping, FollowsTheErrorChainInItsOrder) {
    struct Case {
        const char* label;
        UpdateError error;
        UpdateFailure expected;
    };
    // Ten errors; the only offline code sits in the ninth.
    UpdateError deep = net(UpdateError::notConnected).causedBy(upd(1));
    for (int i = 0; i < 8; ++i) deep = upd(1).causedBy(deep);
    const std::vector<Case> cases{
        {"network first", upd(UpdateError::runningFromDiskImage).causedBy(net(UpdateError::notConnected)),
         UpdateFailure::offline},
        {"location before security", upd(UpdateError::signatureFailed).causedBy(upd(UpdateError::runningTranslocated)),
         UpdateFailure::location},
        {"timed out", net(UpdateError::timedOut), UpdateFailure::offline},
        {"bad response", net(UpdateError::badServerResponse), UpdateFailure::other},
        {"no update code", upd(UpdateError::noUpdate), UpdateFailure::other},
        {"location code elsewhere", {"elsewhere", 1003, "x"}, UpdateFailure::other},
        {"signature", upd(UpdateError::signatureFailed), UpdateFailure::securityCheck},
        {"beyond the chain limit", deep, UpdateFailure::other},
    };
    for (const auto& c : cases) EXPECT_EQ(updateFailure(c.error), c.expected) << c.label;
    EXPECT_EQ(updateFailureFromRawValue("Offline"), std::nullopt);
    EXPECT_EQ(allUpdateLaters.back(), UpdateLater::tonight);
}

}  // namespace
