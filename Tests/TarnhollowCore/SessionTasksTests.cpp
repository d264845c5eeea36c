/*
 * Checks the task list's limits and the JSON form of a task. A title is cut to 60 characters, then
 * trimmed, and refused if nothing is left; at most five tasks are kept. Bad indexes are ignored,
 * while bad JSON throws.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TarnhollowCore/Domain/SessionTasks.h"

using namespace tarnhollow::core;

namespace {

// Repeats a whole string, because the std::string fill constructor repeats a single byte and some
// pieces here are characters of several bytes.
std::string repeat(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(SessionTaskList, AddCleansTitles) {
    struct Case {
        std::string text;
        std::optional<std::string> stored;
    };
    const std::string letters60 = repeat("a", 60);
    // Five spaces and 60 letters: the cut at 60 keeps 55 letters, and the trim then removes the
    // spaces. An e with a combining accent is two code points but counts as one character, so 61
    // of them are cut to 60.
    for (const auto& c : std::vector<Case>{
             {" \n\t \u2028", std::nullopt},
             {"", std::nullopt},
             {repeat("b", 70), repeat("b", 60)},
             {"     " + letters60, repeat("a", 55)},        // the cut comes before the trim
             {repeat("\u00e9", 61), repeat("\u00e9", 60)},  // characters, not bytes
             {repeat("e\u0301", 61), repeat("e\u0301", 60)},
             {repeat("x", 59) + " y", repeat("x", 59)},  // a cut that leaves a trailing space
             {"  Write intro  ", "Write intro"},
         }) {
        SessionTaskList list;
        EXPECT_EQ(list.add(c.text), c.stored.has_value());
        if (c.stored) {
            ASSERT_EQ(list.items().size(), 1u);
            EXPECT_EQ(list.items()[0], SessionTask(*c.stored, false));
        } else {
            EXPECT_TRUE(list.items().empty());
        }
    }
}

TEST(SessionTaskList, HoldsAtMostFive) {
    SessionTaskList list;
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(list.isFull());
        EXPECT_TRUE(list.add("same"));  // equal titles are allowed
    }
    EXPECT_TRUE(list.isFull());
    EXPECT_FALSE(list.add("sixth"));
    EXPECT_EQ(list.items().size(), 5u);
}

TEST(SessionTaskList, MadeFromTasksDropsBlanksBeforeTheLimit) {
    std::vector<SessionTask> given{{"one", true},   {"  ", false}, {"three", false}, {"four", true},
                                   {"five", false}, {"six", true}, {"seven", false}};
    // Seven tasks less the blank are six, and the first five stay. Cutting first would have left
    // four.
    SessionTaskList list(given);
    EXPECT_EQ(list.items(), (std::vector<SessionTask>{
                                {"one", true}, {"three", false}, {"four", true}, {"five", false}, {"six", true}}));
}

TEST(SessionTaskList, ToggleAndRemoveIgnoreBadIndexes) {
    SessionTaskList list({{"a", false}, {"b", false}, {"c", false}});
    auto before = list;
    for (std::ptrdiff_t bad : {-1, 3}) {
        list.toggle(bad);
        list.remove(bad);
    }
    EXPECT_EQ(list, before);
    list.toggle(1);
    EXPECT_TRUE(list.items()[1].done);
    // The later tasks move down one place and keep their done marks.
    list.remove(0);
    EXPECT_EQ(list.items(), (std::vector<SessionTask>{{"b", true}, {"c", false}}));
}

TEST(SessionTask, JSONNeedsBothKeys) {
    nlohmann::json json = SessionTask("Draft", true);
    EXPECT_EQ(json, nlohmann::json::parse(R"({"title":"Draft","done":true})"));
    EXPECT_EQ(json.get<SessionTask>(), SessionTask("Draft", true));
    EXPECT_ANY_THROW(nlohmann::json::parse(R"({"title":"Draft"})").get<SessionTask>());
    // Done must be a boolean; the text "yes" is not converted.
    EXPECT_ANY_THROW(nlohmann::json::parse(R"({"title":"Draft","done":"yes"})").get<SessionTask>());
}

}  // namespace
