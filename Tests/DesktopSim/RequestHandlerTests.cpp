// The protocol side of the server: requests in, answers out, whatever the
// input, with the caller's identity taken from the connection only.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "DesktopSim/RequestHandler.h"
#include "Platform/Desktop/Protocol.h"
#include "Platform/Graphics/Image.h"

namespace tarnhollow::desktopsim {
namespace {

using nlohmann::json;

// Members are built in the order they are declared and each is handed to the next: the model takes
// the host and a clock that reads now, and the handler takes the model. Keep that order when
// adding a member. The test framework makes a new fixture for each test, so apps, windows and
// prompts from one test do not reach the next.
class RequestHandlerTest : public ::testing::Test {
protected:
    // Read again at each call of the clock lambda, so a test can move the model's time by
    // assigning here.
    double now = 50.0;
    PlaceholderHost host;
    DesktopModel model{host, [this] { return now; }, ModelSink{}};
    RequestHandler handler{model};
    // The control tool's connection, unless a test says otherwise.
    RequestContext caller = [] {
        // Built in a lambda called on the spot because the control mark is set after construction.
        // The pid is the test's own process, so what the handler records for the caller can be
        // compared with getpid().
        RequestContext context{::getpid(), 1, false};
        context.control = true;
        return context;
    }();

    // Goes in at handle with ready JSON, past the text parsing of handleLine. The answer must be
    // JSON: json::parse throws on an empty string, so requests that ask for no answer call
    // handler.handle directly.
    json ask(const json& request) { return json::parse(handler.handle(request, caller)); }
    // The context is passed by reference because the handler writes to it: tests read marks such
    // as subscribed and endSession back from the same object.
    json askAs(RequestContext& context, const json& request) { return json::parse(handler.handle(request, context)); }
    // Takes its argument by value, so a shared constant request can be sent several times without
    // the id sticking to it.
    static json requestWithID(json request) {
        request["id"] = 1;
        return request;
    }
};

TEST_F(RequestHandlerTest, BadRequestsGetAnErrorAnswerWithTheirID) {
    struct Case {
        const char* line;
        // Null where no id could be read from the line, otherwise the request's own id, number or
        // string alike.
        json id;
    };
    // The cases fail at successive stages: text that does not parse, JSON that is no object, an op
    // that is missing or no string, a missing or mistyped field, an unknown op or kind, and
    // finally well-formed requests that name something the model does not have, such as window 99.
    // Each needs the same shape of answer.
    const Case cases[] = {
        {"", nullptr},
        {"not json", nullptr},
        {"[1, 2]", nullptr},
        {R"({"id": 5})", 5},
        {R"({"id": 5, "op": 7})", 5},
        {R"({"id": "x", "op": "hide"})", "x"},
        {R"({"id": 6, "op": "hide", "pid": "abc"})", 6},
        {R"({"id": 7, "op": "format-disk"})", 7},
        {R"({"id": 8, "op": "setIdle", "seconds": 1, "kind": "telepathy"})", 8},
        {R"({"id": 9, "op": "launch", "bundleID": "com.example.none"})", 9},
        {R"({"id": 10, "op": "moveDisplay", "display": 1, "bounds": {"x": 0}})", 10},
        {R"({"id": 11, "op": "holdHotKey", "pid": 1, "chord": {"keyCode": 1, "modifiers": 0}})", 11},
        {R"({"id": 12, "op": "setFrame", "number": 99, "frame": {"x": 0, "y": 0, "width": 1, "height": 1}})", 12},
    };
    for (const auto& c : cases) {
        auto answer = json::parse(handler.handleLine(c.line, caller));
        EXPECT_EQ(answer["ok"], false) << c.line;
        EXPECT_EQ(answer["id"], c.id) << c.line;
        // The default makes an answer without an error field fail here as well, instead of
        // throwing.
        EXPECT_FALSE(answer.value("error", std::string()).empty()) << c.line;
    }
    // The handler is still good for a proper request afterwards.
    auto answer = json::parse(handler.handleLine(R"({"id": 13, "op": "displays"})", caller));
    EXPECT_EQ(answer["ok"], true);
    // A fresh model has one display, so the result shows that real data came back and not just an
    // ok.
    EXPECT_EQ(answer["result"].size(), 1u);
}

// Thousands of installed apps never make one long answer: the whole list is
// refused with the way to ask, and pages that each stay small hand over
// every app once, in order.
TEST_F(RequestHandlerTest, TheInstalledAppsComeInPagesThatStayWithinTheLine) {
    const std::size_t count = 5000;  // about 1.5 MB of answer
    for (std::size_t i = 0; i < count; ++i) {
        // The long name makes up most of each entry: 200 bytes of roughly 300, which times 5000
        // gives the 1.5 MB.
        model.install({.bundleID = "com.example.app" + std::to_string(i), .name = std::string(200, 'n')});
    }
    auto whole = json::parse(handler.handleLine(R"({"id": 1, "op": "installedApps"})", caller));
    EXPECT_EQ(whole["ok"], false);
    EXPECT_THAT(whole["error"].get<std::string>(), ::testing::HasSubstr("5000 apps are installed"));
    EXPECT_THAT(whole["error"].get<std::string>(), ::testing::HasSubstr("installedAppsPage"));

    std::vector<std::string> seen;
    std::size_t pages = 0;
    // Each round asks from the position the last answer gave as next, and a null next ends the
    // loop. The count goes up after every page, the last one included.
    for (json from = 0; !from.is_null(); ++pages) {
        const std::string line =
            handler.handleLine(json{{"id", 1}, {"op", "installedAppsPage"}, {"from", from}}.dump(), caller);
        // Half the limit, so a page has to keep well clear of it and not just fit.
        ASSERT_LT(line.size(), platform::desktop::protocol::maxLineBytes / 2);
        auto answer = json::parse(line);
        ASSERT_EQ(answer["ok"], true) << line.substr(0, 200);
        for (const auto& app : answer["result"]["apps"]) seen.push_back(app["bundleID"]);
        from = answer["result"]["next"];
        // Next has to equal the number of apps gathered so far: after pages of 700 and 650 apps it
        // must say 1350. A page that skipped or repeated an entry would break the match at once.
        // Null is accepted only when all 5000 have been seen.
        ASSERT_EQ(from.is_null() ? count : from.get<std::size_t>(), seen.size());
    }
    EXPECT_GT(pages, 4u);
    ASSERT_EQ(seen.size(), count);
    // This also pins the order to that of installing. Sorted as text, the last ID would be
    // com.example.app999, since 9 comes after 4.
    EXPECT_EQ(seen.back(), "com.example.app4999");

    struct Case {
        json from;
        bool ok;
    };
    // Starting at the end or beyond it is no error but an empty last page, so a list that shrinks
    // between two requests still ends the caller's loop. A negative or quoted position is refused.
    for (const Case& c : {Case{count, true}, Case{count + 10, true}, Case{-1, false}, Case{"3", false}}) {
        auto answer = ask(requestWithID({{"op", "installedAppsPage"}, {"from", c.from}}));
        ASSERT_EQ(answer["ok"], c.ok) << c.from;
        if (c.ok) {
            EXPECT_EQ(answer["result"], (json{{"apps", json::array()}, {"next", nullptr}})) << c.from;
        }
    }
}

TEST_F(RequestHandlerTest, WholeNumbersOutOfRangeOrWithFractionsAreRefused) {
    // The values sit at the edges of the conversions. 4294967297 is 2^32 + 1 and would become 1 if
    // cut to 32 bits; 4294967296.0 is 2^32 written as a float and would become 0;
    // 1.8446744073709552e19 is 2^64, one more than the largest unsigned 64-bit number. A cut value
    // could name a real process, display or prompt, hence the refusal.
    const char* lines[] = {
        R"({"id": 1, "op": "hide", "pid": 1e300})",
        R"({"id": 1, "op": "hide", "pid": -1e300})",
        R"({"id": 1, "op": "hide", "pid": 2.5})",
        R"({"id": 1, "op": "hide", "pid": 4294967297})",
        R"({"id": 1, "op": "removeDisplay", "display": -1})",
        R"({"id": 1, "op": "removeDisplay", "display": 4294967296.0})",
        R"({"id": 1, "op": "closeMenu", "menu": -1})",
        R"({"id": 1, "op": "answerPrompt", "prompt": 1.8446744073709552e19, "allow": true})",
        R"({"id": 1, "op": "unregisterHotKey", "registration": "7"})",
    };
    for (const char* line : lines) {
        auto answer = json::parse(handler.handleLine(line, caller));
        EXPECT_EQ(answer["ok"], false) << line;
        // The wording is checked because ok would be false for an unknown pid or display too; this
        // shows that the number itself was turned down.
        EXPECT_NE(answer.value("error", std::string()).find("must be a whole number"), std::string::npos)
            << line << " " << answer.dump();
    }
}

// Integers inside a request's records and those the browsers read go
// through the same checked conversion as the top-level ones: a spelling that
// is not a whole number in the field's range is refused, never rounded,
// wrapped (4294967297 as 1) or cast out of range.
TEST_F(RequestHandlerTest, NumbersInsideRecordsAreCheckedLikeTopLevelOnes) {
    // A request line is put together as before + spelling + after, so the number reaches the
    // parser exactly as spelled.
    struct Field {
        const char* what;
        std::string before, after;
        std::vector<std::string> refused;  // the spellings the field's type cannot hold
    };
    // These are pieces of JSON text, not values: the last one carries its own quotes and arrives
    // as a string.
    const std::vector<std::string> all = {"1e300", "4294967297", "2.5", "-1", "\"7\""};
    // The lists differ with the field's type. A window's level may be negative or beyond 32 bits,
    // so -1 and 4294967297 are left out for it; a click's count may be negative as far as the
    // conversion goes, but 4294967297 does not fit. When a field's type changes, its list has to
    // change with it.
    const Field fields[] = {
        {"a hot key's key code", R"({"id": 1, "op": "registerHotKey", "chord": {"keyCode": )",
         R"(, "modifiers": 0}})", all},
        {"a hot key's modifiers", R"({"id": 1, "op": "registerHotKey", "chord": {"keyCode": 1, "modifiers": )",
         "}}", all},
        {"a new window's level", R"({"id": 1, "op": "createWindow", "newWindow": {"level": )", "}}",
         {"1e300", "2.5", "\"7\""}},
        {"a click's count", R"({"id": 1, "op": "input", "input": {"kind": "click", "count": )", "}}",
         {"1e300", "4294967297", "2.5", "\"7\""}},
    };
    for (const auto& field : fields) {
        for (const auto& spelling : field.refused) {
            const std::string line = field.before + spelling + field.after;
            auto answer = json::parse(handler.handleLine(line, caller));
            EXPECT_EQ(answer["ok"], false) << field.what << ": " << line;
            EXPECT_NE(answer.value("error", std::string()).find("must be a whole number"), std::string::npos)
                << field.what << ": " << line << " " << answer.dump();
        }
    }
    // A browser's script request names its browser by pid: a pid that is no
    // whole number in range cannot be converted, one in range but not a
    // browser's is not running.
    for (const auto& spelling : all) {
        auto answer = json::parse(
            handler.handleLine(R"({"id": 1, "op": "script", "event": "count", "pid": )" + spelling + "}", caller));
        // Of the five spellings, -1 alone fits a signed pid: it passes the conversion and then
        // matches no browser, giving -600. The other four stop at the conversion with -1700. Both
        // come back inside the result, as a script error, and not as a refused request.
        const int expected = spelling == "-1" ? -600 : -1700;
        EXPECT_EQ(answer["result"]["error"]["number"], expected) << spelling << " " << answer.dump();
    }
}

TEST_F(RequestHandlerTest, OnlyPlainIDsAreEchoedAndDeepRequestsAreRefused) {
    // 100,000 levels of nesting. Echoing such an id would send it through the JSON library's dump,
    // which calls itself for each level and could run out of stack.
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    // In the last line the id is a plain 13 and the depth is elsewhere, yet the answer's id is
    // null too: a request nested this deeply is refused as a whole, before its id is taken over.
    const std::string refused[] = {
        R"({"id": [13], "op": "displays"})",
        R"({"id": {"n": 13}, "op": "displays"})",
        R"({"id": true, "op": "displays"})",
        R"({"id": )" + deep + R"(, "op": "displays"})",
        R"({"id": 13, "op": "displays", "extra": )" + deep + "}",
    };
    for (const auto& line : refused) {
        auto answer = json::parse(handler.handleLine(line, caller));
        // The deep lines are about 200 KB long, so messages show just their start.
        EXPECT_EQ(answer["ok"], false) << line.substr(0, 60);
        EXPECT_EQ(answer["id"], nullptr) << line.substr(0, 60);
    }
    // Numbers with a sign or fraction and strings come back unchanged, and a null id does not stop
    // a request from being served.
    for (const json& id : {json(13), json(-2.5), json("x"), json(nullptr)}) {
        auto answer = ask({{"id", id}, {"op", "displays"}});
        EXPECT_EQ(answer["ok"], true) << id;
        EXPECT_EQ(answer["id"], id);
    }
}

TEST_F(RequestHandlerTest, OnlyTheOwnerMayChangeItsWindows) {
    json newWindow = desktop::NewWindow{desktop::Rect{0, 0, 100, 100}, 0, 1.0, true, ""};
    auto created = ask({{"id", 1}, {"op", "createWindow"}, {"newWindow", newWindow}});
    ASSERT_EQ(created["ok"], true);
    auto number = created["result"].get<desktop::WindowNumber>();
    EXPECT_FALSE(model.isVisible(number));  // created ordered out, whatever the request said

    // Another pid on another connection, without the control mark. The window belongs to the pid
    // that created it.
    RequestContext stranger{caller.pid + 1, 2, false};
    for (const char* op : {"orderFront", "orderOut", "closeWindow"}) {
        auto refused = askAs(stranger, {{"id", 2}, {"op", op}, {"number", number}});
        EXPECT_EQ(refused["ok"], false) << op;
        // A false ok could also come from a bad window number, so the reason is checked as well.
        EXPECT_THAT(refused["error"].get<std::string>(), ::testing::HasSubstr("another process")) << op;
    }
    EXPECT_TRUE(model.windowExists(number));

    // The same verb on the same window works for the owner, which shows that the refusals above
    // came from who asked.
    EXPECT_EQ(ask({{"id", 3}, {"op", "orderFront"}, {"number", number}})["result"], true);
    EXPECT_TRUE(model.isVisible(number));
}

// A request that asks for no answer (a frame's damage) is carried out and
// answered with nothing, a failing one too; any other value asks for one.
TEST_F(RequestHandlerTest, ARequestThatAsksForNoAnswerIsCarriedOutAndAnsweredWithNothing) {
    json newWindow = desktop::NewWindow{desktop::Rect{0, 0, 100, 100}, 0, 1.0, true, ""};
    const auto number = ask({{"id", 1}, {"op", "createWindow"}, {"newWindow", newWindow}})["result"];
    // The call bypasses ask, which could not parse the empty answer.
    EXPECT_EQ(handler.handle({{"op", "orderFront"}, {"number", number}, {"answer", false}}, caller), "");
    EXPECT_TRUE(model.isVisible(number.get<desktop::WindowNumber>()));
    // One base request for both halves of the test; the copies below differ in their answer field
    // and, for the failure, in the window number.
    const json damage{{"op", "windowDamage"}, {"number", number}, {"rects", json::array({{{"x", 0}, {"y", 0}, {"width", 5}, {"height", 5}}})}};
    json told = damage;
    told["answer"] = false;
    EXPECT_EQ(handler.handle(told, caller), "");
    told["number"] = 999;
    EXPECT_EQ(handler.handle(told, caller), "") << "a failure is not sent either";
    // Silence takes the boolean false. Values that merely look like a no, such as 0 or the string,
    // still get an answer.
    for (const json& answer : {json(true), json("no"), json(0)}) {
        json asked = damage;
        asked["id"] = 2;
        asked["answer"] = answer;
        EXPECT_EQ(ask(asked)["ok"], true) << answer.dump();
    }
}

TEST_F(RequestHandlerTest, SelfRegistrationIsForTheCallingProcessWhateverTheRequestSays) {
    // The request claims pid 1 at its top level. The registration must land on the connection's
    // pid instead, and nothing may appear under pid 1.
    auto joined = ask({{"id", 1},
                       {"op", "registerSelf"},
                       {"pid", 1},
                       {"self", {{"bundleID", "io.velmorra.tarnhollow"}, {"policy", "accessory"}}}});
    ASSERT_EQ(joined["ok"], true);
    EXPECT_EQ(joined["result"]["pid"], caller.pid);
    EXPECT_FALSE(model.app(1).has_value());
    EXPECT_EQ(model.app(caller.pid)->bundleID, "io.velmorra.tarnhollow");
}

// An app sets its own icon (a PNG, or none for its bundle's), and the
// control tool's list of apps tells which icon each shows.
// What an app asks the screen reader to say is kept, the last ones only,
// under the app's name, for the control tool's dump.
TEST_F(RequestHandlerTest, WhatAnAppAsksToBeSpokenIsKeptForTheDumpTheLastOnesOnly) {
    ASSERT_EQ(
        ask({{"id", 1}, {"op", "registerSelf"}, {"self", {{"bundleID", "io.example.self"}, {"name", "Self"}}}})["ok"],
        true);
    // With the announcement after the loop there are spokenKept + 3 in all, so the three oldest,
    // said 0 to said 2, drop out and said 3 is at the front. This holds whatever spokenKept is.
    for (std::size_t i = 0; i < DesktopModel::spokenKept + 2; ++i) {
        EXPECT_EQ(ask({{"id", 2}, {"op", "announce"}, {"text", "said " + std::to_string(i)}})["result"], true);
    }
    EXPECT_EQ(ask({{"id", 3}, {"op", "announce"}, {"text", "No match"}, {"priority", 90}})["result"], true);
    const auto& spoken = model.spoken();
    ASSERT_EQ(spoken.size(), DesktopModel::spokenKept);
    EXPECT_EQ(spoken.front().text, "said 3");
    EXPECT_EQ(spoken.back().priority, 90);
    const std::string dump = model.dump();
    EXPECT_NE(dump.find("Self (io.example.self, pid " + std::to_string(caller.pid) + ") priority 90: \"No match\""),
              std::string::npos)
        << dump;
    // The quotes belong to the search: without them, said 2 would also match said 20.
    EXPECT_EQ(dump.find("\"said 2\""), std::string::npos) << "an old one kept";
    EXPECT_EQ(ask({{"id", 4}, {"op", "announce"}})["ok"], false) << "nothing to say";
}

TEST_F(RequestHandlerTest, TheIconAnAppSetsIsItsOwnAndTheControlToolTellsIt) {
    const json self{{"bundleID", "io.example.self"}, {"name", "Self"}};
    ASSERT_EQ(ask({{"id", 1}, {"op", "registerSelf"}, {"self", self}})["ok"], true);
    // Asks afresh at each call. An app without an icon gives null, while a caller missing from the
    // list gives a string, so the two cannot be mistaken for each other.
    auto iconOfCaller = [&]() -> json {
        const json listed = ask({{"id", 2}, {"op", "runningApps"}, {"icons", true}});
        for (const auto& app : listed["result"]) {
            if (app["pid"] == caller.pid) return app.value("icon", json());
        }
        return "not listed";
    };
    EXPECT_EQ(iconOfCaller(), json()) << "no icon set and no bundle";
    auto setIcon = [&](const json& png) {
        return ask({{"id", 3}, {"op", "setApplicationIcon"}, {"png", png}})["result"];
    };
    auto base64 = [](const std::vector<std::uint8_t>& bytes) {
        return platform::desktop::protocol::encodeBase64(bytes);
    };
    const auto png = graphics::Image::create(6, 4).encodePNG();
    ASSERT_TRUE(png);
    EXPECT_EQ(setIcon(base64(*png)), true);
    // The list tells where the icon comes from and its size, which must match the 6 by 4 image.
    EXPECT_EQ(iconOfCaller(), (json{{"from", "app"}, {"width", 6}, {"height", 4}}));
    EXPECT_FALSE(ask({{"id", 4}, {"op", "runningApps"}})["result"][0].contains("icon")) << "told only when asked";
    // Unreadable bytes give a result of false, and the next check shows that the icon set before
    // stays in place.
    EXPECT_EQ(setIcon(base64({1, 2, 3})), false) << "bytes that are no picture";
    EXPECT_EQ(iconOfCaller()["from"], "app");
    // A null png takes the app's own icon away, and the caller is back to having none.
    EXPECT_EQ(setIcon(nullptr), true);
    EXPECT_EQ(iconOfCaller(), json());
}

TEST_F(RequestHandlerTest, HotKeysAreHeldByTheCallingProcess) {
    json chord{{"keyCode", 14}, {"modifiers", 6912}};
    auto mine = ask({{"id", 1}, {"op", "registerHotKey"}, {"chord", chord}, {"name", "emergency"}});
    EXPECT_EQ(mine["result"]["status"], desktop::hotKeyStatus::ok);

    RequestContext other{caller.pid + 1, 2, false};
    // A chord already held is reported as a status within the result, not as a failed request.
    auto theirs = askAs(other, {{"id", 2}, {"op", "registerHotKey"}, {"chord", chord}});
    EXPECT_EQ(theirs["result"]["status"], desktop::hotKeyStatus::exists);
    // Knowing the right registration number is not enough: the release is turned down because
    // another process holds it.
    auto release =
        askAs(other, {{"id", 3}, {"op", "unregisterHotKey"}, {"registration", mine["result"]["registration"]}});
    EXPECT_EQ(release["result"], false);
    // The press is delivered to the first holder, so neither the second registration nor the
    // attempted release disturbed it.
    EXPECT_EQ(ask({{"id", 4}, {"op", "press"}, {"chord", chord}})["result"], caller.pid);
}

TEST_F(RequestHandlerTest, SubscribingMarksTheConnection) {
    ask({{"id", 1}, {"op", "subscribe"}});
    EXPECT_TRUE(caller.subscribed);
    ask({{"id", 2}, {"op", "unsubscribe"}});
    EXPECT_FALSE(caller.subscribed);
}

// The viewer is drawn a new picture only when the change count moved: every
// request that can change the desktop must move it, and queries must not.
TEST_F(RequestHandlerTest, ChangesMoveTheChangeCountAndQueriesDoNot) {
    // Made directly on the model and under the caller's pid, so the setFrame and orderOut cases
    // below pass the ownership check.
    const auto window =
        *model.createWindow(caller.pid, desktop::NewWindow{desktop::Rect{0, 0, 10, 10}, 0, 1.0, true, ""});
    struct Case {
        json request;
        bool changes;
    };
    // Some ops fall on either side depending on their fields: ax is a query until it has a
    // perform, and accessibilityTrusted counts as a change when prompt is the boolean true, not
    // the string. Subscribing alters the connection and not the desktop. A new op that alters the
    // model needs a true row here.
    const Case cases[] = {
        {{{"op", "windowList"}}, false},
        {{{"op", "displays"}}, false},
        {{{"op", "runningApps"}}, false},
        {{{"op", "isVisible"}, {"number", window}}, false},
        {{{"op", "subscribe"}}, false},
        {{{"op", "ax"}, {"pid", 1}}, false},
        {{{"op", "browserPrompts"}}, false},
        {{{"op", "accessibilityTrusted"}}, false},
        {{{"op", "accessibilityTrusted"}, {"prompt", "yes"}}, false},
        {{{"op", "no such operation"}}, false},
        {{{"id", 1}}, false},
        {{{"op", "setFrame"}, {"number", window}, {"frame", desktop::Rect{5, 5, 10, 10}}}, true},
        {{{"op", "orderOut"}, {"number", window}}, true},
        {{{"op", "setIdle"}, {"seconds", 5}}, true},
        {{{"op", "addDisplay"}}, true},
        {{{"op", "ax"}, {"pid", 1}, {"perform", "AXPress"}, {"element", "x"}}, true},
        {{{"op", "accessibilityTrusted"}, {"prompt", true}}, true},
        // A change counts even when it turns out to change nothing.
        {{{"op", "hide"}, {"pid", 999999}}, true},
    };
    for (const auto& c : cases) {
        const auto before = handler.changeCount();
        handler.handle(c.request, caller);
        // Compares for a difference, not for a step of one, and ignores the answers, since a
        // request that fails may count as well.
        EXPECT_EQ(handler.changeCount() != before, c.changes) << c.request.dump();
    }
}

// What only the desktop's control tool may ask: an app's connection is
// refused each verb (the store unchanged, the prompt still waiting, nothing
// ended), and the control tool's is served each. The refusals an app may
// still pass (asking the desktop's apps to quit, clicking its own windows,
// reading the desktop's prompts) are served to it.
TEST_F(RequestHandlerTest, TheControlToolsVerbsAreRefusedToAnAppsConnectionAndServedToTheToolsOwn) {
    // The desktop's own windows get a pid different from the test's. With the same pid, the
    // prompt's window would look like one of the app's own, which an app may click.
    const desktop::Pid systemPid = ::getpid() + 100000;
    model.setSystemPid(systemPid);
    desktop::InstalledApp notes{.bundleID = "com.example.notes", .name = "Notes", .bundlePath = "/Notes.app"};
    model.install(notes);
    auto placeholder = model.launch(notes.bundleID, {});
    ASSERT_TRUE(placeholder.has_value()) << placeholder.error().message;
    // An app that joined by itself: a child of this test, so that ending it ends no test.
    const pid_t joined = ::fork();
    // The child does nothing but wait until it is killed at the end. It leaves through _exit so
    // that it never runs the test program's exit handlers or the remaining tests.
    if (joined == 0) {
        ::pause();
        ::_exit(0);
    }
    ASSERT_TRUE(model.registerProcess(joined, {.bundleID = "io.example.joined"}).has_value());
    ASSERT_TRUE(model.registerProcess(::getpid(), {.bundleID = "io.velmorra.tarnhollow"}).has_value());
    // Puts up the prompt that several of the verbs below try to answer.
    model.requestPermission(::getpid(), desktop::Permission::screenRecording);
    ASSERT_EQ(model.prompts().size(), 1u);
    const auto prompt = model.prompts().front().id;
    std::optional<desktop::Rect> promptFrame;
    // The prompt's window is found by its owner, the system pid, among those on screen.
    for (const auto& window : model.windows({.onScreenOnly = true})) {
        if (window.pid == systemPid) promptFrame = window.bounds;
    }
    ASSERT_TRUE(promptFrame.has_value());
    // A click in the middle of the prompt's width and 20 units inside its maxY edge; for a frame
    // from 100 to 300 across, that is x 200.
    const json onThePrompt = desktop::SyntheticInput{.kind = desktop::SyntheticInput::Kind::click,
                                                     .at = {promptFrame->midX(), promptFrame->maxY() - 20}};

    // Sent twice, first by an app and then by the control tool. Four of them are different ways to
    // answer the same prompt: by its number, by pressing its button in two ways, and by a click.
    const json verbs[] = {
        {{"op", "setPermission"}, {"pid", ::getpid()}, {"permission", "screenRecording"}, {"state", "granted"}},
        {{"op", "setAutomationAccess"}, {"pid", ::getpid()}, {"target", "com.google.Chrome"}, {"state", "granted"}},
        {{"op", "browserPermissions"}, {"permissions", {{"accessibility", {{"default", true}}}}}},
        {{"op", "resetPermissions"}, {"client", "io.example.other"}, {"service", "all"}},
        {{"op", "answerPrompt"}, {"prompt", prompt}, {"allow", true}},
        {{"op", "pressAccessibility"}, {"pid", systemPid}, {"identifier", "prompt-allow"}},
        {{"op", "ax"}, {"pid", systemPid}, {"perform", "AXPress"}, {"element", "prompt-allow"}},
        {{"op", "input"}, {"input", onThePrompt}},
        {{"op", "terminate"}, {"pid", joined}},
        {{"op", "forceTerminate"}, {"pid", placeholder->pid}},
        {{"op", "endSession"}},
        {{"op", "endWithCaller"}},
    };
    // The same pid as the control tool's connection, but without the control mark, so the refusals
    // have to rest on the connection and not on the process.
    RequestContext app{::getpid(), 2, false};
    for (const json& verb : verbs) {
        auto answer = askAs(app, requestWithID(verb));
        EXPECT_EQ(answer["ok"], false) << verb.dump();
        EXPECT_THAT(answer.value("error", std::string()), ::testing::HasSubstr("alone")) << verb.dump();
    }
    // The refusal has to come before the effect: the permission is still undecided, the prompt
    // still waits, both apps are still there and the connection carries no request to end.
    EXPECT_EQ(model.permission(::getpid(), desktop::Permission::screenRecording), desktop::PermissionState::notDetermined);
    EXPECT_EQ(model.prompts().size(), 1u);
    EXPECT_TRUE(model.app(joined) && model.app(placeholder->pid) && !model.app(placeholder->pid)->terminated);
    EXPECT_FALSE(app.endSession || app.endWhenGone);

    // What apps may do is theirs still.
    for (const json& verb : {json{{"op", "ax"}, {"pid", systemPid}},
                             json{{"op", "input"}, {"input", desktop::SyntheticInput{.kind = desktop::SyntheticInput::Kind::click, .at = {2, 900}}}},
                             json{{"op", "terminate"}, {"pid", 999999}}}) {
        auto answer = askAs(app, requestWithID(verb));
        EXPECT_EQ(answer.value("error", std::string()).find("alone"), std::string::npos) << answer.dump();
    }
    RequestContext startedFor{::getpid(), 3, false};
    // This mark on a connection is enough for endWithCaller, without the control mark.
    startedFor.startedFor = true;
    EXPECT_EQ(askAs(startedFor, {{"id", 1}, {"op", "endWithCaller"}})["ok"], true);

    for (const json& verb : verbs) {
        auto answer = ask(requestWithID(verb));
        // Success is not demanded, because the verbs use up each other's targets: once the prompt
        // is answered, a later press on its button finds nothing.
        EXPECT_EQ(answer.value("error", std::string()).find("alone"), std::string::npos) << answer.dump();
    }
    EXPECT_TRUE(caller.endSession);
    EXPECT_TRUE(model.prompts().empty());
    ::kill(joined, SIGKILL);
    ::waitpid(joined, nullptr, 0);
}

// An app may install and launch, but a platform signature it claims in the
// install is not the launched process's; the control tool's is.
TEST_F(RequestHandlerTest, OnlyTheControlToolsInstallGivesAPlatformSignature) {
    RequestContext app{::getpid(), 2, false};
    struct Case {
        // A pointer, so that the handler works on the two real contexts and not on copies of them.
        RequestContext* by;
        const char* bundleID;
        bool signedAfterLaunch;
    };
    // Different bundle IDs, so the second install does not meet what the first left behind. The
    // first also shows that a com.apple name alone gives no signature.
    for (const Case& c : {Case{&app, "com.apple.dock", false}, Case{&caller, "com.apple.finder", true}}) {
        SCOPED_TRACE(c.bundleID);
        const json installed = askAs(
            *c.by,
            {{"id", 1}, {"op", "install"}, {"app", {{"bundleID", c.bundleID}, {"name", "Dock"}, {"appleSigned", true}}}});
        // The app's claim does not make the install fail; it shows up later as a launched process
        // that is not signed.
        ASSERT_EQ(installed["ok"], true) << installed.dump();
        const json launched = askAs(*c.by, {{"id", 2}, {"op", "launch"}, {"bundleID", c.bundleID}});
        ASSERT_EQ(launched["ok"], true) << launched.dump();
        const desktop::Pid pid = launched["result"]["pid"].get<desktop::Pid>();
        // The app's connection asks in both cases, so the answer depends on who installed and not
        // on who asks.
        EXPECT_EQ(askAs(app, {{"id", 3}, {"op", "isAppleSigned"}, {"pid", pid}})["result"], c.signedAfterLaunch);
        EXPECT_EQ(model.isAppleSigned(pid), c.signedAfterLaunch);
    }
}

TEST_F(RequestHandlerTest, WindowListRowsReadBackAsTheModelsWindows) {
    // The title mixes characters beyond ASCII, double quotes, backslashes and a tab, which all
    // have to survive the escaping, and the numbers include fractions.
    model.createWindow(
        7, desktop::NewWindow{desktop::Rect{1.5, 2, 300, 200}, 3, 0.5, true, "Über “quotes” \"q\" back\\\\slash\ttab"});
    model.createWindow(8, desktop::NewWindow{desktop::Rect{0, 0, 10, 10}, 0, 1.0, false, ""});
    // Asks for windows off the screen too, so the list does not depend on the two having been
    // ordered front.
    auto line = handler.handle({{"id", 1}, {"op", "windowList"}, {"onScreenOnly", false}}, caller);
    auto windows = desktop::protocol::readWindowListAnswer(line);
    ASSERT_TRUE(windows.has_value()) << line;
    EXPECT_EQ(*windows, model.windows(desktop::WindowListOptions{false, true}));
    // The same rows are read in two ways, from the raw line and from parsed JSON, and both must
    // agree with the model's list.
    EXPECT_EQ(desktop::protocol::decodeWindows(json::parse(line)["result"]), *windows);
}

}  // namespace
}  // namespace tarnhollow::desktopsim
