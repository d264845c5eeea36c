#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "TarnhollowEngine/Fakes/TestLog.h"
#include "TarnhollowEngine/Session/ScreenWindow.h"

namespace tarnhollow::engine {
namespace {

namespace desktop = platform::desktop;

constexpr Pid browser = 10;
constexpr Pid other = 20;
// The frame the browser reports for its session window.
constexpr Rect frame{100, 100, 800, 600};

ScreenWindow win(Pid pid, WindowNumber number, Rect bounds, std::int64_t layer = 0, double alpha = 1.0) {
    return ScreenWindow{pid, layer, bounds, alpha, number, false};
}

SessionWindow at(std::string key, Rect bounds) {
    return SessionWindow{SessionWindow::State::at(bounds), std::move(key)};
}
SessionWindow unknown(std::string key) { return SessionWindow{SessionWindow::State::unknown(), std::move(key)}; }
SessionWindow safari(WindowNumber id, SessionWindow::State state, std::set<WindowNumber> others = {}) {
    return SessionWindow{state, std::to_string(id), id, std::move(others)};
}

// A window server that answers from a fixed list and remembers what it was asked.
class RecordingWindowServer final : public desktop::WindowServer {
public:
    std::vector<desktop::WindowInfo> windows;
    std::vector<desktop::WindowListOptions> listRequests;
    std::vector<WindowNumber> existsRequests;

    std::vector<desktop::WindowInfo> windowList(const desktop::WindowListOptions& options) override {
        listRequests.push_back(options);
        return windows;
    }
    bool windowExists(WindowNumber number) override {
        existsRequests.push_back(number);
        return number == 7;
    }
};

TEST(ScreenWindowTests, ReadsTheOnScreenListWithoutDesktopElementsAndChecksOneWindow) {
    RecordingWindowServer server;
    server.windows = {{7, browser, 3, {1, 2, 300, 200}, 0.5, true, "Inspector"}, {9, other, 0, frame, 1.0, true, ""}};

    auto windows = ScreenWindow::current(server);
    ASSERT_EQ(server.listRequests.size(), 1u);
    EXPECT_TRUE(server.listRequests[0].onScreenOnly);
    EXPECT_TRUE(server.listRequests[0].excludeDesktopElements);
    EXPECT_EQ(windows, (std::vector{win(browser, 7, {1, 2, 300, 200}, 3, 0.5), win(other, 9, frame)}));

    EXPECT_TRUE(ScreenWindow::exists(server, 7));
    EXPECT_FALSE(ScreenWindow::exists(server, 8));
    EXPECT_FALSE(ScreenWindow::exists(server, 0));
    EXPECT_EQ(server.existsRequests, (std::vector<WindowNumber>{7, 8}));  // 0 is never asked about
}

// ---- Binding ------------------------------------------------------------------------

struct BindingCase {
    std::string name;
    SessionWindowBinding before;
    std::optional<SessionWindow> window;
    std::vector<ScreenWindow> targetWindows;
    std::set<WindowNumber> known;  // what the window server still knows
    SessionMatch expected;
    SessionWindowBinding after;
};

std::vector<BindingCase> bindingCases() {
    const SessionWindowBinding fresh;
    const SessionWindowBinding boundTo5{"w1", 5, false};
    const ScreenWindow onFrame = win(browser, 5, frame);
    const ScreenWindow elsewhere = win(browser, 6, {1000, 100, 500, 400});
    return {
        {"NoSessionWindowLeavesTheBindingAlone",
         boundTo5,
         std::nullopt,
         {onFrame},
         {5},
         SessionMatch::none(),
         boundTo5},
        {"GoneClearsKeyAndNumberButKeepsConfirmation",
         {"7", 7, true},
         SessionWindow{SessionWindow::State::gone(), "7"},
         {onFrame},
         {7},
         SessionMatch::gone(),
         {"", std::nullopt, true}},
        {"FreshBindingTakesTheOneCandidateOnTheFrame",
         fresh,
         at("w1", frame),
         {elsewhere, onFrame},
         {5, 6},
         SessionMatch::bound(5),
         boundTo5},
        {"FrameWithinTwoPointsOnEveryEdgeAgrees",
         fresh,
         at("w1", {102, 98, 796, 604}),
         {onFrame},
         {5},
         SessionMatch::bound(5),
         boundTo5},
        {"FrameThreePointsOffOnOneEdgeDoesNotAgree",
         fresh,
         at("w1", {100, 100, 803, 600}),
         {onFrame},
         {5},
         SessionMatch::geometry({100, 100, 803, 600}),
         {"w1", std::nullopt, false}},
        {"ChangedKeyDropsTheBoundNumberAndMatchesAfresh",
         boundTo5,
         at("w2", frame),
         {win(browser, 5, {1000, 100, 500, 400}), win(browser, 6, frame)},
         {5, 6},
         SessionMatch::bound(6),
         {"w2", 6, false}},
        {"TwoCandidatesOnTheFrameGiveGeometry",
         fresh,
         at("w1", frame),
         {onFrame, win(browser, 6, frame)},
         {5, 6},
         SessionMatch::geometry(frame),
         {"w1", std::nullopt, false}},
        {"BoundNumberThatExistsStaysBoundWhereverTheBrowserSaysItIs",
         boundTo5,
         at("w1", {0, 0, 300, 300}),
         {onFrame, win(browser, 6, {0, 0, 300, 300})},
         {5, 6},
         SessionMatch::bound(5),
         boundTo5},
        {"BoundNumberTheServerForgotIsReboundByFrame",
         boundTo5,
         at("w1", {1000, 100, 500, 400}),
         {elsewhere},
         {6},
         SessionMatch::bound(6),
         {"w1", 6, false}},
        {"UnknownPlaceWithoutNumberGivesNone",
         fresh,
         unknown("w1"),
         {onFrame},
         {5},
         SessionMatch::none(),
         {"w1", std::nullopt, false}},
        {"UnknownPlaceWithExistingNumberStaysBound",
         boundTo5,
         unknown("w1"),
         {onFrame},
         {5},
         SessionMatch::bound(5),
         boundTo5},
        {"UnknownPlaceWithForgottenNumberGivesNoneAndUnbinds",
         boundTo5,
         unknown("w1"),
         {},
         {},
         SessionMatch::none(),
         {"w1", std::nullopt, false}},
        {"NarrowWindowIsNoCandidate",
         fresh,
         at("w1", {100, 100, 40, 600}),
         {win(browser, 5, {100, 100, 40, 600})},
         {5},
         SessionMatch::geometry({100, 100, 40, 600}),
         {"w1", std::nullopt, false}},
        {"TransparentWindowIsNoCandidate",
         fresh,
         at("w1", frame),
         {win(browser, 5, frame, 0, 0.0)},
         {5},
         SessionMatch::geometry(frame),
         {"w1", std::nullopt, false}},
        {"WindowAboveTheNormalLevelIsNoCandidate",
         fresh,
         at("w1", frame),
         {win(browser, 5, frame, 3)},
         {5},
         SessionMatch::geometry(frame),
         {"w1", std::nullopt, false}},
        {"NonCandidatesDoNotMakeTheMatchAmbiguous",
         fresh,
         at("w1", frame),
         {win(browser, 6, frame, 3), win(browser, 7, frame, 0, 0.0), onFrame},
         {5, 6, 7},
         SessionMatch::bound(5),
         boundTo5},
        // Safari: its ids may be window numbers.
        {"SafariIdOnItsFrameConfirmsTheNumbers",
         fresh,
         safari(5, SessionWindow::State::at({102, 100, 800, 602}), {9}),
         {onFrame},
         {5},
         SessionMatch::safari({9}),
         {"5", 5, true}},
        {"SafariIdThreePointsOffIsNotConfirmed",
         fresh,
         safari(5, SessionWindow::State::at({103, 100, 800, 600}), {9}),
         {onFrame},
         {5},
         SessionMatch::geometry({103, 100, 800, 600}),
         {"5", std::nullopt, false}},
        {"SafariIdOfAnotherWindowOnTheFrameIsNotConfirmedButBinds",
         fresh,
         safari(4, SessionWindow::State::at(frame), {9}),
         {onFrame},
         {5},
         SessionMatch::bound(5),
         {"4", 5, false}},
        {"ConfirmedSafariNeedsNoFrame",
         {"5", std::nullopt, true},
         safari(5, SessionWindow::State::unknown(), {}),
         {},
         {},
         SessionMatch::safari({}),
         {"5", 5, true}},
        {"UnconfirmedSafariWithUnknownPlaceGivesNone",
         fresh,
         safari(5, SessionWindow::State::unknown(), {9}),
         {onFrame},
         {5},
         SessionMatch::none(),
         {"5", std::nullopt, false}},
    };
}

class BindingTableTest : public ::testing::TestWithParam<BindingCase> {};

TEST_P(BindingTableTest, UpdatesAsTheRulesSay) {
    const auto& c = GetParam();
    SessionWindowBinding binding = c.before;
    auto match = binding.update(c.window, c.targetWindows, [&](WindowNumber n) { return c.known.contains(n); });
    EXPECT_EQ(match, c.expected);
    EXPECT_EQ(binding, c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, BindingTableTest, ::testing::ValuesIn(bindingCases()),
                         [](const auto& info) { return info.param.name; });

TEST(SessionWindowBindingTests, HoldsItsWindowAcrossPassesAndConfirmsSafariOnce) {
    // A window followed over passes: bound once, kept while it moves, re-bound
    // after it disappears.
    SessionWindowBinding binding;
    std::set<WindowNumber> known{5, 6};
    auto exists = [&](WindowNumber n) { return known.contains(n); };
    EXPECT_EQ(binding.update(at("w", frame), {win(browser, 5, frame)}, exists), SessionMatch::bound(5));
    const Rect moved{300, 300, 800, 600};
    EXPECT_EQ(binding.update(at("w", moved), {win(browser, 5, moved), win(browser, 6, frame)}, exists),
              SessionMatch::bound(5));
    known.erase(5);
    EXPECT_EQ(binding.update(at("w", frame), {win(browser, 6, frame)}, exists), SessionMatch::bound(6));

    const std::string line = "Safari's window ids are window numbers: windows are told apart by them";
    const auto before = testing::logLinesContaining(line).size();
    SessionWindowBinding safariBinding;
    for (int pass = 0; pass < 3; ++pass) {
        EXPECT_EQ(
            safariBinding.update(safari(5, SessionWindow::State::at(frame), {9}), {win(browser, 5, frame)}, exists),
            SessionMatch::safari({9}));
    }
    EXPECT_EQ(testing::logLinesContaining(line).size(), before + 1);
}

// ---- Parts and foreign windows --------------------------------------------------

TEST(ScreenWindowTests, PartsAreStripsStackedOnTheWindowScanAfterScan) {
    const std::vector<ScreenWindow> windows{
        win(browser, 1, frame),
        win(browser, 2, {100, 40, 800, 30}),     // touches the first strip only: joins on the next scan
        win(browser, 3, {101, 68, 799, 30}),     // ends 2 points above the frame: a part
        win(browser, 4, {100, 702, 802, 150}),   // 2 points below, 2 points wider: a part
        win(browser, 5, {100, 852, 800, 201}),   // below part 4 but too tall
        win(browser, 6, {110, 852, 800, 30}),    // below part 4 but not at the frame's x
        win(other, 7, {100, 852, 800, 30}),      // another process
        win(browser, 8, {100, 852, 803.5, 30}),  // as wide as the grown area, not as the frame
    };
    EXPECT_EQ(ScreenWindow::parts(frame, windows, browser), (std::set<WindowNumber>{2, 3, 4}));
}

struct ForeignCase {
    std::string name;
    std::vector<SessionMatch> matches;
    std::set<WindowNumber> foreign;  // of the browser's windows; the other process's never are
};

class ForeignTableTest : public ::testing::TestWithParam<ForeignCase> {
protected:
    // The browser's windows around its session window (number 1, on `frame`).
    std::vector<ScreenWindow> windows{
        win(browser, 1, frame),
        win(browser, 2, {300, 300, 200, 200}),     // a dialog inside the session window
        win(browser, 3, {102, 101, 800, 600}),     // another window lying on top of it
        win(browser, 4, {850, 650, 100, 100}, 3),  // a popover reaching just outside it
        win(browser, 5, {1200, 900, 50, 50}, 3),   // a popover far away
        win(browser, 6, {100, 60, 800, 40}),       // a toolbar strip on top of it
        win(browser, 7, {500, 400, 800, 600}),     // a window mostly beside it
        win(browser, 8, {50, 50, 900, 700}),       // a window just around it
        win(other, 9, {500, 400, 800, 600}),
    };
};

TEST_P(ForeignTableTest, ClaimsAndMarks) {
    const auto& c = GetParam();
    auto marked = ScreenWindow::markingForeign(windows, {{browser, c.matches}});
    ASSERT_EQ(marked.size(), windows.size());
    std::set<WindowNumber> foreign;
    for (std::size_t i = 0; i < marked.size(); ++i) {
        auto unmarked = marked[i];
        unmarked.foreign = false;
        EXPECT_EQ(unmarked, windows[i]) << "order and fields are kept";
        if (marked[i].foreign) foreign.insert(marked[i].number);
    }
    EXPECT_EQ(foreign, c.foreign);
}

std::vector<ForeignCase> foreignCases() {
    using M = SessionMatch;
    return {
        {"NoMatchesMarkNothing", {}, {}},
        {"NoneAnywhereInTheListMarksNothing", {M::gone(), M::none()}, {}},
        {"SafariWithoutOthersMarksNothing", {M::safari({})}, {}},
        {"SafariMarksItsOthersAndOnlyTheFirstSafariCounts", {M::gone(), M::safari({3, 7}), M::safari({2})}, {3, 7}},
        // 2 lies inside and is small; 3 is as large as the session window;
        // 4 reaches within 60 points; 6 is a strip part; 7 and 8 lie mostly
        // outside or are larger.
        {"BoundClaimsItselfSmallInsideWindowsNearbyPopoversAndParts", {M::bound(1)}, {3, 5, 7, 8}},
        {"BoundToAWindowNotListedClaimsOnlyThatNumber", {M::bound(42)}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"GeometryClaimsWindowsOnTheFrameOrAroundIt", {M::geometry(frame)}, {5, 7}},
        {"GeometryOfZeroSizeClaimsEverything", {M::geometry({100, 100, 0, 600})}, {}},
        {"GoneClaimsNothing", {M::gone()}, {1, 2, 3, 4, 5, 6, 7, 8}},
        // 5 is a popover within 60 points of window 7.
        {"AWindowClaimedByALaterMatchIsNotForeign", {M::bound(1), M::bound(7)}, {3, 8}},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, ForeignTableTest, ::testing::ValuesIn(foreignCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tarnhollow::engine
