// The Firefox reader: over hand-built accessibility trees (what counts as a
// window, tab, page and private window; how ids live in the registry) and
// against a simulated Firefox (retries of a first read, refusals, dialogs).

#include <unistd.h>

#include <map>

#include <gtest/gtest.h>

#include "SimulatedFirefox.h"
#include "TarnhollowEngine/Browsers/FirefoxReader.h"

namespace tarnhollow::engine {
namespace {

using ReadErrorKind = FirefoxReadError::Kind;

// A hand-built accessibility element; the same element only as itself.
struct Node : FirefoxNode {
    std::map<std::string, std::string> texts;
    std::map<std::string, std::int64_t> numbers;
    std::vector<std::shared_ptr<Node>> kids;
    std::optional<Rect> rect = Rect{10, 20, 800, 600};

    std::optional<std::string> string(const std::string& attribute) const override {
        auto found = texts.find(attribute);
        return found == texts.end() ? std::nullopt : std::optional(found->second);
    }
    std::optional<std::int64_t> number(const std::string& attribute) const override {
        auto found = numbers.find(attribute);
        return found == numbers.end() ? std::nullopt : std::optional(found->second);
    }
    std::vector<FirefoxNodePtr> children() const override { return {kids.begin(), kids.end()}; }
    std::optional<Rect> frame() const override { return rect; }
    bool same(const FirefoxNode& other) const override { return this == &other; }
};
using NodePtr = std::shared_ptr<Node>;

NodePtr node(std::map<std::string, std::string> texts, std::vector<NodePtr> kids = {}) {
    auto made = std::make_shared<Node>();
    made->texts = std::move(texts);
    made->kids = std::move(kids);
    return made;
}
NodePtr dom(const std::string& identifier, std::vector<NodePtr> kids = {}) {
    return node({{"AXDOMIdentifier", identifier}, {"AXRole", "AXGroup"}}, std::move(kids));
}
NodePtr tab(const std::string& title, bool selected = false) {
    auto made = node({{"AXSubrole", "AXTabButton"}, {"AXRole", "AXRadioButton"}, {"AXTitle", title}},
                     {node({{"AXRole", "AXButton"}})});
    made->numbers["AXValue"] = selected ? 1 : 0;
    return made;
}
NodePtr web(const std::string& url) {
    return node({{"AXRole", "AXWebArea"}, {"AXURL", url}}, {dom("tabbrowser-tabs")});
}
NodePtr window(std::vector<NodePtr> kids, std::string title = "Page — Firefox", bool standard = true) {
    std::map<std::string, std::string> texts{{"AXRole", "AXWindow"}, {"AXTitle", std::move(title)}};
    if (standard) texts["AXSubrole"] = "AXStandardWindow";
    return node(std::move(texts), std::move(kids));
}
// A normal window: toolbar, a tab strip whose tabs sit one group down, and the page.
NodePtr browserWindow(std::vector<NodePtr> tabs, const std::string& url = "https://a.example/",
                      std::vector<NodePtr> toolbar = {}) {
    tabs.push_back(dom("tabs-newtab-button"));
    return window({dom("nav-bar", std::move(toolbar)),
                   node({{"AXRole", "AXGroup"}}, {dom("tabbrowser-tabs", {node({{"AXRole", "AXGroup"}}, tabs)})}),
                   dom("tabbrowser-tabpanels", {node({{"AXRole", "AXGroup"}}, {web(url)})})});
}

std::expected<FirefoxSnapshot, FirefoxReadError> snap(FirefoxRegistry& registry, std::vector<NodePtr> windows,
                                                      Pid pid = ::getpid()) {
    return firefox_reader::snapshot({windows.begin(), windows.end()}, registry, pid);
}

TEST(FirefoxReaderTests, ReadsANormalWindow) {
    FirefoxRegistry registry;
    auto w = browserWindow({tab("One"), tab("Two", true), tab("Three")}, "https://two.example/");
    w->numbers["AXMinimized"] = 1;
    const auto snapshot = snap(registry, {w});
    ASSERT_TRUE(snapshot.has_value());
    ASSERT_EQ(snapshot->windows.size(), 1u);
    const auto& read = snapshot->windows[0];
    // Tab ids come first, in strip order, then the window's.
    EXPECT_EQ(read, (FirefoxSnapshot::Window{.id = "ff4",
                                             .title = "Page — Firefox",
                                             .minimized = true,
                                             .tabs = {{"ff1", "One"}, {"ff2", "Two"}, {"ff3", "Three"}},
                                             .selected = "ff2",
                                             .url = "https://two.example/",
                                             .frame = Rect{10, 20, 800, 600}}));
    EXPECT_EQ(registry.node("ff2").get(), w->kids[1]->kids[0]->kids[0]->kids[1].get());
}

TEST(FirefoxReaderTests, WhichWindowsCountAndHow) {
    struct Case {
        const char* name;
        NodePtr w;
        std::optional<std::string> kind;  // "normal", "dialog", "popup"; none: left out
        bool unrecognized = false;
    };
    const Case cases[] = {
        {"normal", browserWindow({tab("A", true)}), "normal"},
        {"dialog", window({node({{"AXRole", "AXGroup"}}, {dom("window-modal-dialog")})}), "dialog"},
        {"pop-up", window({dom("tabbrowser-tabpanels", {web("https://pop.example/")})}), "popup", true},
        {"nothing known", window({node({{"AXRole", "AXGroup"}})}), std::nullopt, true},
        {"not standard, no strip", window({dom("tabbrowser-tabpanels")}, "x", false), std::nullopt},
        {"not standard, with strip", window({dom("tabbrowser-tabs", {tab("A", true)})}, "x", false), "normal"},
        {"strip below a page", window({web("https://a.example/")}), std::nullopt, true},
        {"strip too deep",
         [] {
             NodePtr inner = dom("tabbrowser-tabs", {tab("A", true)});
             for (int i = 0; i < 12; ++i) inner = node({{"AXRole", "AXGroup"}}, {inner});
             return window({inner});
         }(),
         std::nullopt, true},
    };
    for (const auto& c : cases) {
        FirefoxRegistry registry;
        const auto snapshot = snap(registry, {c.w});
        if (c.unrecognized) {
            ASSERT_FALSE(snapshot.has_value()) << c.name;
            EXPECT_EQ(snapshot.error(), (FirefoxReadError{ReadErrorKind::unrecognized,
                                                          "no Firefox window has a tab strip Tarnhollow recognizes"}));
            // With a normal window beside it, the same window reads.
            const auto beside = snap(registry, {c.w, browserWindow({tab("B", true)})});
            ASSERT_TRUE(beside.has_value()) << c.name;
            EXPECT_EQ(beside->windows.size(), c.kind ? 2u : 1u) << c.name;
            if (c.kind) {
                EXPECT_EQ(beside->windows[0].url, "https://pop.example/") << c.name;
            }
            continue;
        }
        ASSERT_TRUE(snapshot.has_value()) << c.name;
        ASSERT_EQ(snapshot->windows.size(), c.kind ? 1u : 0u) << c.name;
        if (!c.kind) continue;
        const auto& w = snapshot->windows[0];
        EXPECT_EQ(w.dialog, *c.kind == "dialog") << c.name;
        EXPECT_EQ(w.popup, *c.kind == "popup") << c.name;
        EXPECT_EQ(w.tabs.empty(), *c.kind != "normal") << c.name;
    }
}

TEST(FirefoxReaderTests, PrivateSelectedAndFrame) {
    FirefoxRegistry registry;
    auto noFrame = browserWindow({tab("A"), tab("B")});
    noFrame->rect.reset();
    const auto snapshot = snap(
        registry,
        {browserWindow({tab("A", true)}, "https://a.example/", {dom("urlbar-input"), dom("reset-pbm-toolbar-button")}),
         window(browserWindow({tab("A", true)})->kids, "A — Mozilla Firefox — Private Browsing"),
         window(browserWindow({tab("A", true)})->kids, "Private Browsing tips — Mozilla Firefox"),
         browserWindow({tab("A", true), tab("B", true)}), noFrame});
    ASSERT_TRUE(snapshot.has_value());
    const auto& w = snapshot->windows;
    ASSERT_EQ(w.size(), 5u);
    EXPECT_TRUE(w[0].isPrivate);   // the toolbar's private-browsing button
    EXPECT_TRUE(w[1].isPrivate);   // the title's suffix
    EXPECT_FALSE(w[2].isPrivate);  // the words elsewhere in the title
    EXPECT_EQ(w[3].selected, w[3].tabs[0].id);
    EXPECT_FALSE(w[4].selected.has_value());
    EXPECT_FALSE(w[4].frame.has_value());
}

TEST(FirefoxReaderTests, IdsStayWhileSeenAndGoAfterAFullRead) {
    FirefoxRegistry registry;
    auto kept = tab("Kept", true);
    auto closing = tab("Closing");
    auto w = browserWindow({kept, closing});
    const auto first = snap(registry, {w});
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(snap(registry, {w}), first);
    const std::string closingID = first->windows[0].tabs[1].id;

    // The tab closes while a dialog window is open: its id stays.
    w->kids[1]->kids[0]->kids[0]->kids.erase(w->kids[1]->kids[0]->kids[0]->kids.begin() + 1);
    auto dialog = window({dom("window-modal-dialog")});
    ASSERT_TRUE(snap(registry, {w, dialog}).has_value());
    EXPECT_NE(registry.node(closingID), nullptr);
    // The dialog closed: the next read forgets it; a tab that comes back is new.
    ASSERT_TRUE(snap(registry, {w}).has_value());
    EXPECT_EQ(registry.node(closingID), nullptr);
    EXPECT_NE(registry.node(first->windows[0].tabs[0].id), nullptr);
    // No windows at all forgets every id of the process, but not of another running one.
    const auto other = snap(registry, {browserWindow({tab("X", true)})}, ::getppid());
    ASSERT_TRUE(snap(registry, {}).has_value());
    EXPECT_EQ(registry.node(first->windows[0].id), nullptr);
    EXPECT_NE(registry.node(other->windows[0].id), nullptr);
}

TEST(FirefoxReaderTests, EndedProcessesLoseTheirIds) {
    FirefoxRegistry registry;
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    const auto theirs = snap(registry, {browserWindow({tab("A", true)})}, child);
    ASSERT_TRUE(theirs.has_value());
    EXPECT_NE(registry.node(theirs->windows[0].id), nullptr);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(snap(registry, {browserWindow({tab("B", true)})}).has_value());
    EXPECT_EQ(registry.node(theirs->windows[0].id), nullptr);
}

TEST(FirefoxReaderTests, TwoReadsAtOnceKeepEachOthersIds) {
    FirefoxRegistry registry;
    const Pid pid = ::getpid();
    auto a = tab("A", true);
    auto opened = tab("Opened");
    // The catalogue's read began before the tab opened; a guard's pass began
    // after, saw it and finished first.
    auto catalogue = std::make_unique<FirefoxRegistry::Reading>(registry.reading(pid));
    const std::string aID = catalogue->id(a);
    {
        auto pass = registry.reading(pid);
        EXPECT_EQ(pass.id(a), aID);
        const std::string openedID = pass.id(opened);
        pass.keep({a, opened});
        catalogue->keep({a});
        catalogue.reset();
        EXPECT_NE(registry.node(openedID), nullptr) << "the older read dropped the newer read's tab";
    }
    // The other way round: the older read still in flight saw a tab that the newer one no longer sees.
    auto older = std::make_unique<FirefoxRegistry::Reading>(registry.reading(pid));
    auto closing = tab("Closing");
    const std::string closingID = older->id(closing);
    {
        auto newer = registry.reading(pid);
        newer.id(a);
        newer.keep({a});
    }
    EXPECT_NE(registry.node(closingID), nullptr) << "a read in flight lost an id it handed out";
    older.reset();
    ASSERT_TRUE(snap(registry, {browserWindow({a})}).has_value());
    EXPECT_EQ(registry.node(closingID), nullptr);
}

TEST(FirefoxReaderTests, BreadthFirstSearchStopsAtPagesAndDepth) {
    auto deep = dom("target");
    NodePtr chain = deep;
    for (int i = 0; i < 3; ++i) chain = node({{"AXRole", "AXGroup"}}, {chain});
    auto start = node({{"AXRole", "AXGroup"}}, {web("https://x/"), chain});
    EXPECT_EQ(firefox_reader::findID(start, "target", 4), deep);
    EXPECT_EQ(firefox_reader::findID(start, "target", 3), nullptr);
    EXPECT_EQ(firefox_reader::findID(start, "tabbrowser-tabs", 12), nullptr);  // only inside the page
    EXPECT_NE(firefox_reader::findRole(start, "AXWebArea", 1), nullptr);
}

// Against the simulated Firefox --------------------------------------------------

class FirefoxLiveReadTest : public testing::SimulatedFirefox {};

const nlohmann::json twoWindows = nlohmann::json::parse(R"([
    {"tabs": [{"url": "https://a.example/", "title": "A"}, {"url": "https://b.example/", "title": "B"}], "current": 2},
    {"tabs": [{"url": "https://c.example/"}], "private": true, "minimized": true}])");

TEST_F(FirefoxLiveReadTest, ReadsTheTreeWithStableIds) {
    start(twoWindows);
    const auto first = read();
    ASSERT_EQ(first.windows.size(), 2u);
    const auto& front = first.windows[0];
    ASSERT_EQ(front.tabs.size(), 2u);
    EXPECT_EQ(front.tabs[1].title, "B");
    EXPECT_EQ(front.selected, front.tabs[1].id);
    EXPECT_EQ(front.url, "https://b.example/");
    EXPECT_TRUE(front.frame.has_value());
    EXPECT_FALSE(front.isPrivate);
    EXPECT_TRUE(first.windows[1].isPrivate);
    EXPECT_TRUE(first.windows[1].minimized);
    EXPECT_EQ(read(), first);
    EXPECT_TRUE(pauses.empty());
}

TEST_F(FirefoxLiveReadTest, BatchedValuesLastOnlyAsLongAsTheirRead) {
    start(twoWindows);
    const auto first = read();
    // A node the registry keeps from that read reads Firefox afresh later.
    const auto window = registry.node(first.windows[1].id);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->number("AXMinimized"), 1);
    person({{"do", "minimize"}, {"window", state()["windows"][1]["id"]}, {"restore", true}});
    EXPECT_EQ(window->number("AXMinimized"), 0);
    EXPECT_FALSE(read().windows[1].minimized);

    // One request answers every cell, a failing cell with its own error.
    const auto& live = dynamic_cast<const LiveFirefoxNode&>(*window).element();
    const auto gone = live.element(nlohmann::json{{"element", "w:999999"}});
    ASSERT_TRUE(gone);
    const auto rows =
        platform::accessibility::AXElement::copyAttributeValues({live, *gone}, {"AXMinimized", "AXNothing"});
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0][0], nlohmann::json(false));
    EXPECT_EQ((*rows)[0][1].error(), platform::accessibility::axError::attributeUnsupported);
    EXPECT_EQ((*rows)[1][0].error(), platform::accessibility::axError::invalidElement);
}

TEST_F(FirefoxLiveReadTest, FirstReadWaitsForTheTree) {
    start(twoWindows, {{"treeDelay", 0.5}});
    EXPECT_EQ(read().windows.size(), 2u);
    EXPECT_EQ(pauses, (std::vector<double>{0.2, 0.2, 0.2}));

    // A tree that never comes: eleven tries, then the empty read; later reads try once.
    FirefoxRegistry fresh;
    knobs({{"treeDelay", 0}});
    person({{"do", "closeWindow"}, {"window", state()["windows"][0]["id"]}});
    person({{"do", "closeWindow"}, {"window", state()["windows"][0]["id"]}});
    pauses.clear();
    auto empty = firefox_reader::live(pid, fresh, access);
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->windows.empty());
    EXPECT_EQ(pauses.size(), 10u);
    pauses.clear();
    EXPECT_TRUE(firefox_reader::live(pid, fresh, access).has_value());
    EXPECT_TRUE(pauses.empty());
}

TEST_F(FirefoxLiveReadTest, RefusedOrSilentFirefox) {
    start(twoWindows, {}, {{"accessibility", {{"default", false}}}});
    auto refused = firefox_reader::live(pid, registry, access);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(),
              (FirefoxReadError{ReadErrorKind::notAllowed, "Accessibility isn't allowed for Tarnhollow"}));
    EXPECT_TRUE(pauses.empty());

    sim->automate(
        nlohmann::json{{"op", "browserPermissions"}, {"permissions", {{"accessibility", {{"default", true}}}}}}.dump(),
        5);
    knobs({{"hung", true}});
    auto silent = firefox_reader::live(pid, registry, access);
    ASSERT_FALSE(silent.has_value());
    EXPECT_EQ(silent.error(),
              (FirefoxReadError{ReadErrorKind::notResponding, "Firefox didn't answer (AXError -25204)"}));
}

TEST_F(FirefoxLiveReadTest, NothingIsForgottenWhileADialogIsOpen) {
    start(twoWindows);
    const auto before = read();
    const std::string tabA = before.windows[0].tabs[0].id;
    const nlohmann::json held = state()["windows"][0];
    person({{"do", "closeTab"}, {"window", held["id"]}, {"tab", held["tabs"][0]["id"]}});
    const auto dialog = person({{"do", "open"}, {"url", ""}, {"dialog", true}});
    const auto during = read();
    ASSERT_EQ(during.windows.size(), 3u);
    EXPECT_TRUE(during.windows[0].dialog);
    EXPECT_NE(registry.node(tabA), nullptr);
    EXPECT_EQ(during.windows[1].id, before.windows[0].id);

    person({{"do", "closeWindow"}, {"window", dialog["window"]}});
    read();
    EXPECT_EQ(registry.node(tabA), nullptr);
}

}  // namespace
}  // namespace tarnhollow::engine
