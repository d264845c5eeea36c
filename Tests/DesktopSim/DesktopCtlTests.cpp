// The control tool's help and dispatcher, read from the same tables: every
// verb the help lists is one the dispatcher takes, and each is listed with
// its arguments. No desktop is reached: a listed verb fails on the missing
// socket or on its words, never as an unknown verb.

#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DesktopSim/DesktopCtl.h"

namespace tarnhollow::desktopsim {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct CtlRun {
    int status = 0;
    std::string out, err;
};

CtlRun runCtlInProcess(std::vector<std::string> words) {
    words.insert(words.begin(), {"--socket", "/nonexistent/ctl-test.sock"});
    std::ostringstream out, err;
    const int status = runControl(words, out, err);
    return {status, out.str(), err.str()};
}

TEST(DesktopCtl, HelpListsEveryVerbTheDispatcherTakesWithItsArguments) {
    const auto help = runCtlInProcess({"help"});
    ASSERT_EQ(help.status, 0) << help.err;
    const auto verbs = controlVerbs();
    // The desktop's own verbs and the browser's, in one list.
    for (const char* expected : {"launch", "key", "click", "screenshot", "set", "press", "browser-open", "ax-press"}) {
        EXPECT_TRUE(std::ranges::any_of(verbs, [&](const ControlVerb& verb) { return verb.name == expected; }))
            << expected;
    }
    for (const auto& verb : verbs) {
        const bool spaced = verb.arguments.empty() || verb.arguments.starts_with(' ');
        EXPECT_THAT(help.out, HasSubstr("\n  " + verb.name + (spaced ? "" : " ") + verb.arguments + "\n"));
        const auto run = runCtlInProcess({verb.name});
        EXPECT_THAT(run.err, Not(HasSubstr("unknown verb"))) << verb.name;
    }
    EXPECT_THAT(help.out, HasSubstr("  key KEY [MODIFIERS]"));
}

TEST(DesktopCtl, NoVerbOrAnUnknownOneShowsTheHelpAsAUsageError) {
    const auto help = runCtlInProcess({"help"}).out;
    for (const auto& words : {std::vector<std::string>{}, std::vector<std::string>{"frobnicate"}}) {
        const auto run = runCtlInProcess(words);
        EXPECT_EQ(run.status, 2);
        EXPECT_THAT(run.err, HasSubstr(help));
    }
    EXPECT_THAT(runCtlInProcess({"frobnicate"}).err, HasSubstr("unknown verb: frobnicate"));
}

TEST(DesktopCtl, KeyWordsThatNameNoKeyAreRefusedBeforeTheDesktopIsAsked) {
    struct Case {
        std::vector<std::string> words;
        int status;
        const char* said;
    };
    const Case cases[] = {
        {{"key", "cmd+shift+e"}, 1, "key: "},  // read, then the missing desktop
        {{"key", "36", "command"}, 1, "key: "},
        {{"key", "hyper+e"}, 2, "key: unknown modifier \"hyper\""},
        {{"key", "e", "cmd+meta"}, 2, "key: unknown modifier \"meta\""},
        {{"key", "returnn"}, 2, "key: unknown key \"returnn\""},
        {{"browser-key", "12", "cmd+q"}, 1, "browser-key: "},
        {{"browser-key", "12", "cmd+"}, 2, "browser-key: no key in \"cmd+\""},
    };
    for (const auto& c : cases) {
        const auto run = runCtlInProcess(c.words);
        EXPECT_EQ(run.status, c.status) << c.words[1] << ": " << run.err;
        EXPECT_THAT(run.err, HasSubstr(c.said)) << c.words[1];
    }
}

}  // namespace
}  // namespace tarnhollow::desktopsim
