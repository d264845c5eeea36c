// The accessibility stand-in against a simulated Firefox in a served desktop,
// read and driven as the Firefox reader and driver do: the walk to the tab
// strip, the address field and the web area; presses, settable attributes and
// posted keys; the trust check and the errors of stale elements.

#include <deque>
#include <fstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "DesktopSim/DesktopProcess.h"
#include "Platform/Accessibility/Accessibility.h"
#include "Platform/Desktop/DesktopClient.h"
#include "Support/ServedScenario.h"
#include "Support/TempDir.h"

namespace tarnhollow::platform::accessibility {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;

// Serves a desktop with one running Firefox, then reads and drives its windows through
// accessibility elements and posted keys. SetUp starts a new desktop for each test and finds the
// browser's process id, which app() and press() depend on. Reads go from app() to windows() and on
// through find(), while press() posts to the process and not to an element. What accessibility
// can't arrange, such as full screen, permissions or a hang, is set through automate on the same
// client. The steps within a test build on each other, so tab and window counts depend on their
// order.
const char* const scenario = R"({
  "installed": [{"bundleID": "org.mozilla.firefox", "name": "Firefox", "bundlePath": "/Applications/Firefox.app"}],
  "running": [{"bundleID": "org.mozilla.firefox", "browser": {"windows": [
      {"tabs": [{"url": "https://www.example.com/", "title": "Example Domain"},
                {"url": "https://www.example.org/", "title": "Example Org"},
                {"url": "https://elsewhere.example/"}], "current": 2},
      {"tabs": [{"url": "about:privatebrowsing"}], "private": true}]}}]
})";

// Passed as the flags of a posted key to make it a Command chord; press() without it sends the key
// plain.
constexpr std::uint64_t command = 0x100000;

class Accessibility : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests may use server, desktop
    // and firefox without checking them.
    void SetUp() override {
        auto started = tarnhollow::testing::serveScenario(folder.path(), scenario);
        ASSERT_TRUE(started.has_value()) << started.error().message;
        server = std::move(*started);
        // The poster drops whatever it is handed, so a test here can't wait for a posted callback
        // and has to read the state itself.
        desktop = desktop::makeDesktopClient(desktop::DesktopClientOptions{.socketPath = server->socketPath().string(),
                                                                           .poster = [](std::function<void()>) {}});
        for (const auto& running : desktop->runningApps()) {
            if (running.bundleID == "org.mozilla.firefox") firefox = running.pid;
        }
        ASSERT_GT(firefox, 0);
    }

    AXElement app() const { return AXElement::application(firefox, desktop); }
    // An error, a missing attribute and a value that isn't a string all come back as the empty
    // string. Tests that care which error it was use errorOf on the answer itself.
    std::string text(const AXElement& element, const std::string& attribute) const {
        auto value = element.copyAttribute(attribute);
        return value && value->is_string() ? value->get<std::string>() : std::string();
    }
    static int errorOf(const std::expected<json, int>& answer) { return answer ? axError::success : answer.error(); }
    // Reads the list afresh at each call, so an index holds only until a window opens or closes:
    // after Command-N the new window is at 0 and the earlier ones have moved up by one.
    std::vector<AXElement> windows() const { return app().elements(app().copyAttribute("AXWindows").value_or(json())); }

    // Breadth-first, never into web content, as the reader searches.
    std::optional<AXElement> find(const AXElement& start, const std::string& attribute,
                                  const std::string& wanted) const {
        // Searches level by level from the start element, at most 13 levels counting its own.
        // Because text() gives an empty string for a missing attribute, an empty wanted value
        // would match the first element that lacks it.
        std::deque<AXElement> level{start};
        for (int depth = 0; depth < 13 && !level.empty(); ++depth) {
            std::deque<AXElement> next;
            for (const auto& node : level) {
                // The match comes before the web area check, so a search for the web area itself
                // succeeds although its children are never visited.
                if (text(node, attribute) == wanted) return node;
                if (text(node, "AXRole") == "AXWebArea") continue;
                for (const auto& child : node.elements(node.copyAttribute("AXChildren").value_or(json())))
                    next.push_back(child);
            }
            level = std::move(next);
        }
        return std::nullopt;
    }
    // Takes the address from the loaded page, not from the address field, so text that was typed
    // but not yet entered doesn't show here. A window without a web area gives an empty string.
    std::string shownAddress(const AXElement& window) const {
        auto web = find(window, "AXRole", "AXWebArea");
        return web ? text(*web, "AXURL") : std::string();
    }
    // Posts the key down and then up, as a real press arrives. Text travels in characters, so
    // typing a piece needs no key code of its own and passes 0.
    void press(std::uint16_t key, std::uint64_t flags = 0, const std::string& characters = {}) const {
        EXPECT_EQ(postKeyEvent(desktop, firefox, key, true, flags, characters), axError::success);
        EXPECT_EQ(postKeyEvent(desktop, firefox, key, false, flags, characters), axError::success);
    }

    // Members are destroyed in reverse order: the client goes first, then the server, and last the
    // folder the server was given. Moving folder below server would delete it while the server
    // still runs.
    tarnhollow::testing::TempDir folder;
    std::unique_ptr<desktopsim::DesktopProcess> server;
    std::shared_ptr<desktop::Desktop> desktop;
    desktop::Pid firefox = 0;
};

TEST_F(Accessibility, AReaderWalksAWindowToItsTabsAndAddress) {
    ASSERT_TRUE(isProcessTrusted(desktop));
    auto all = windows();
    ASSERT_EQ(all.size(), 2u);
    const AXElement& window = all[0];
    EXPECT_EQ(text(window, "AXSubrole"), "AXStandardWindow");
    EXPECT_EQ(text(window, "AXTitle"), "Example Org — Mozilla Firefox");
    EXPECT_EQ(window.copyAttribute("AXMinimized").value_or(json()), false);
    EXPECT_TRUE(window.copyAttribute("AXPosition").has_value());

    auto strip = find(window, "AXDOMIdentifier", "tabbrowser-tabs");
    ASSERT_TRUE(strip.has_value());
    std::vector<std::string> titles;
    std::vector<int> selected;
    for (const auto& tab : strip->elements(strip->copyAttribute("AXChildren").value_or(json()))) {
        if (text(tab, "AXSubrole") != "AXTabButton") continue;
        titles.push_back(text(tab, "AXTitle"));
        // A tab without a value counts as 0, not selected.
        selected.push_back(tab.copyAttribute("AXValue").value_or(json(0)).get<int>());
    }
    // The third tab has no title in the scenario and shows its host instead. The scenario's
    // current tab, 2, counts from 1, so the second value below is the one that is set.
    EXPECT_THAT(titles, ElementsAre("Example Domain", "Example Org", "elsewhere.example"));
    EXPECT_THAT(selected, ElementsAre(0, 1, 0));

    auto field = find(window, "AXDOMIdentifier", "urlbar-input");
    ASSERT_TRUE(field.has_value());
    EXPECT_EQ(text(*field, "AXValue"), "https://www.example.org/");
    EXPECT_EQ(shownAddress(window), "https://www.example.org/");
    EXPECT_TRUE(find(window, "AXDOMIdentifier", "tabs-newtab-button").has_value());
    // A private window says so in its title and its toolbar.
    EXPECT_THAT(text(all[1], "AXTitle"), ::testing::EndsWith("Private Browsing"));
    EXPECT_TRUE(find(all[1], "AXDOMIdentifier", "reset-pbm-toolbar-button").has_value());
    // Two reads name the same element alike.
    EXPECT_EQ(windows()[0], window);
    // An attribute that refers to another element holds an object with that element's name, the
    // form element() and elements() turn back into an AXElement.
    const json focused{{"element", window.name()}};
    EXPECT_EQ(app().copyAttribute("AXFocusedWindow").value_or(json()), focused);
}

TEST_F(Accessibility, TypedAddressAndReturnNavigateTheCurrentTab) {
    AXElement window = windows()[0];
    auto field = find(window, "AXDOMIdentifier", "urlbar-input");
    ASSERT_TRUE(field.has_value());
    EXPECT_EQ(field->setAttribute("AXFocused", true), axError::success);
    // Setting the value only edits the field; the page loads at the Return posted below.
    EXPECT_EQ(field->setAttribute("AXValue", "https://typed.example/page"), axError::success);
    EXPECT_EQ(shownAddress(window), "https://www.example.org/");  // not before Return
    press(36);
    EXPECT_EQ(shownAddress(window), "https://typed.example/page");

    // Command-L, typing and Return, all as key events.
    press(37, command);
    // The two pieces join to one address, and nothing of the earlier one is left, so Command-L
    // made the first piece replace the field's text and the second was added to it.
    for (const char* piece : {"https://keys", ".example/"}) press(0, 0, piece);
    press(36);
    EXPECT_EQ(shownAddress(window), "https://keys.example/");
}

TEST_F(Accessibility, KeysAndPressesOpenSwitchAndCloseAsABrowserDoes) {
    AXElement window = windows()[0];
    auto strip = find(window, "AXDOMIdentifier", "tabbrowser-tabs");
    // Asks for the children again at each call, since the tabs change between calls, and counts
    // only those that are tab buttons.
    auto tabCount = [&] {
        int count = 0;
        for (const auto& child : strip->elements(strip->copyAttribute("AXChildren").value_or(json()))) {
            count += text(child, "AXSubrole") == "AXTabButton";
        }
        return count;
    };
    // From the scenario's three tabs this makes four, with the new one current; Command-W then
    // closes that one and leaves three again.
    press(17, command);  // Command-T
    EXPECT_EQ(tabCount(), 4);
    EXPECT_EQ(shownAddress(window), "about:newtab");
    press(13, command);  // Command-W
    EXPECT_EQ(tabCount(), 3);

    auto first = strip->elements(strip->copyAttribute("AXChildren").value_or(json()))[0];
    EXPECT_EQ(first.performAction("AXPress"), axError::success);
    EXPECT_EQ(shownAddress(window), "https://www.example.com/");
    auto newTab = find(window, "AXDOMIdentifier", "tabs-newtab-button");
    EXPECT_EQ(newTab->performAction("AXPress"), axError::success);
    EXPECT_EQ(tabCount(), 4);

    press(45, command);  // Command-N
    ASSERT_EQ(windows().size(), 3u);
    AXElement opened = windows()[0];
    auto close = opened.element(opened.copyAttribute("AXCloseButton").value_or(json()));
    ASSERT_TRUE(close.has_value());
    EXPECT_EQ(close->performAction("AXPress"), axError::success);
    EXPECT_EQ(windows().size(), 2u);
    // The element outlives its window as a mere name, and reading it gives an error instead of
    // another window's title.
    EXPECT_EQ(errorOf(opened.copyAttribute("AXTitle")), axError::invalidElement);
}

TEST_F(Accessibility, MinimizingGoesThroughTheAttributeAndFullScreenRefuses) {
    AXElement window = windows()[0];
    EXPECT_EQ(window.setAttribute("AXMinimized", true), axError::success);
    EXPECT_EQ(window.copyAttribute("AXMinimized").value_or(json()), true);
    EXPECT_EQ(window.setAttribute("AXMinimized", "yes"), axError::illegalArgument);
    // Brings the window back, so that the refusal below comes from full screen and not from a
    // window already minimized.
    EXPECT_EQ(window.setAttribute("AXMinimized", false), axError::success);
    EXPECT_EQ(window.performAction("AXRaise"), axError::success);

    // Element names of windows are "w:" and a number, while this request wants the number alone:
    // "w:12" gives 12.
    json request{
        {"op", "browser"}, {"do", "fullScreen"}, {"pid", firefox}, {"window", std::stoi(window.name().substr(2))}};
    ASSERT_TRUE(desktop->automate(request.dump(), 5).has_value());
    // Full screen gives a different error from the wrong type above: the value is valid, but the
    // window can't take it in this state.
    EXPECT_EQ(window.setAttribute("AXMinimized", true), axError::cannotComplete);
    EXPECT_EQ(window.performAction("AXShowMenu"), axError::actionUnsupported);
    EXPECT_EQ(errorOf(window.copyAttribute("AXNoSuchThing")), axError::attributeUnsupported);
}

TEST_F(Accessibility, AnUntrustedReaderIsRefusedAndATrustedOneServed) {
    // Gives this client the bundle identifier under which the permissions below list it.
    ASSERT_TRUE(desktop->registerSelf({.bundleID = "io.velmorra.tarnhollow", .name = "Tarnhollow"}));
    // An ASSERT inside the lambda leaves only the lambda, so the test goes on after a failed
    // request.
    auto set = [&](const char* permissions) {
        ASSERT_TRUE(
            desktop->automate(json{{"op", "browserPermissions"}, {"permissions", json::parse(permissions)}}.dump(), 5));
    };
    set(R"({"accessibility": {"default": true, "trusted": {"io.velmorra.tarnhollow": false}}})");
    // The client's own entry wins over the default, which is true here.
    EXPECT_FALSE(isProcessTrusted(desktop));
    EXPECT_EQ(errorOf(app().copyAttribute("AXWindows")), axError::apiDisabled);
    EXPECT_EQ(postKeyEvent(desktop, firefox, 45, true, command), axError::apiDisabled);
    // Asking with the prompt option puts up the desktop's prompt, once.
    const auto prompts = [&] { return json::parse(desktop->automate(R"({"op": "prompts"})", 5).value_or("null")); };
    EXPECT_TRUE(prompts().empty());
    EXPECT_FALSE(isProcessTrustedWithOptions(desktop, {.prompt = true}));
    EXPECT_FALSE(isProcessTrustedWithOptions(desktop, {.prompt = true}));
    // Two requests were made, yet one prompt stands. A fatal check is needed because the lines
    // below index the first entry.
    ASSERT_EQ(prompts().size(), 1u) << prompts().dump();
    EXPECT_EQ(prompts()[0]["permission"], "accessibility");
    EXPECT_EQ(prompts()[0]["controller"], "io.velmorra.tarnhollow");
    set(R"({"accessibility": {"trusted": {"io.velmorra.tarnhollow": true}}})");
    // The grant takes effect on the client already connected; no new one has to be made.
    EXPECT_TRUE(isProcessTrusted(desktop));
    EXPECT_EQ(windows().size(), 2u);
}

TEST_F(Accessibility, AHungFirefoxTimesOutAndUnknownNamesAreInvalid) {
    AXElement application = app();
    EXPECT_EQ(errorOf(AXElement::application(999999, desktop).copyAttribute("AXWindows")), axError::cannotComplete);
    // A well-formed name with no window behind it and a malformed one below both yield an element,
    // and the error comes only when it is read.
    EXPECT_EQ(application.element(json{{"element", "w:9999"}})->copyAttribute("AXRole").error(),
              axError::invalidElement);
    EXPECT_EQ(application.element(json{{"element", "no such thing"}})->copyAttribute("AXRole").error(),
              axError::invalidElement);
    json hang{{"op", "browser"}, {"do", "knobs"}, {"pid", firefox}, {"knobs", {{"hung", true}}}};
    ASSERT_TRUE(desktop->automate(hang.dump(), 5).has_value());
    // Must be set before the read, which would otherwise wait out the default limit on the hung
    // browser.
    application.setMessagingTimeout(0.2);
    EXPECT_EQ(errorOf(application.copyAttribute("AXWindows")), axError::cannotComplete);
    // The same request is sent again with only this knob changed; until it arrives, windows()
    // would get no answer either.
    hang["knobs"]["hung"] = false;
    ASSERT_TRUE(desktop->automate(hang.dump(), 5).has_value());
    EXPECT_EQ(windows().size(), 2u);
}

}  // namespace
}  // namespace tarnhollow::platform::accessibility
