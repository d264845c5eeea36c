/*
 * Turns one JSON request into a reading of, or a change to, the simulated desktop, and into one
 * answer line. handleLine parses the text and handle drives the rest: it finds the operation in
 * the table built by findOperation, asks refusal whether this connection may use it, notes a
 * change where one may follow, and runs it. Operations work on the model (apps, windows,
 * permissions, browsers) and on the compositor (pixels). What belongs to one connection, such as
 * its subscriptions, passed descriptors and screen buffer, is kept in its RequestContext. Helpers
 * report failure by throwing, and handle turns that into a failure line.
 */
#include "DesktopSim/RequestHandler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Desktop/Protocol.h"
#include "Platform/Foundation/JSON.h"

namespace tarnhollow::desktopsim {

namespace protocol = platform::desktop::protocol;
using nlohmann::json;

namespace {

// A request that names an operation but cannot be carried out as asked.
struct BadRequest : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Absence becomes JSON null inside a successful answer, so a caller can tell "there is none" from
// a request that failed.
template <typename T>
json optionalJSON(const std::optional<T>& value) {
    return value ? json(*value) : json(nullptr);
}

// Works by throwing: the error's message leaves the operation at once and handle forms the failure
// line from it. It therefore belongs in operations run under handle's try, with an error type that
// has a message field. For errors that are plain text, expectedLine does the same job without a
// throw.
template <typename T, typename E>
json expectedJSON(const std::expected<T, E>& value) {
    if (!value) {
        throw BadRequest(value.error().message);
    }
    return json(*value);
}

// A whole number of type T from the request's `name`, through the one
// checked conversion (a float is taken only when whole and in T's range).
// Numbers inside the request's records go through the same conversion in
// their decoders.
template <typename T>
T wholeNumber(const json& request, const char* name) {
    // A missing field makes at() throw the JSON library's own exception, which handle answers as
    // "bad request: …"; a field of the wrong type or range gets the message below instead. For a
    // pid, 12 and 12.0 both give 12, while 12.5 is refused.
    if (auto n = platform::foundation::json::wholeNumber<T>(request.at(name))) return *n;
    throw BadRequest(std::string("\"") + name + "\" " + platform::foundation::json::wholeNumberRange<T>());
}

// Takes the bare name instead of the whole request so that secondsSinceLastEvents can use it for
// each entry of its list. A name that is not text throws a JSON exception before the lookup.
desktop::InputKind inputKindNamed(const json& name) {
    auto kind = desktop::inputKindFromText(name.get<std::string>());
    if (!kind) {
        throw BadRequest("unknown input kind " + name.dump());
    }
    return *kind;
}

desktop::InputKind inputKind(const json& request) { return inputKindNamed(request.at("kind")); }

desktop::ActivationPolicy policy(const json& request) {
    auto value = desktop::activationPolicyFromText(request.at("policy").get<std::string>());
    if (!value) {
        throw BadRequest("unknown activation policy " + request.at("policy").dump());
    }
    return *value;
}

desktop::Pid pid(const json& request) { return wholeNumber<desktop::Pid>(request, "pid"); }

desktop::Permission permission(const json& request) {
    auto value = desktop::permissionFromText(request.at("permission").get<std::string>());
    if (!value) throw BadRequest("unknown permission " + request.at("permission").dump());
    return *value;
}
// Status items are addressed by this field too: setStatusItemWidth puts it through the same
// ownership check as a window's number.
desktop::WindowNumber number(const json& request) { return wholeNumber<desktop::WindowNumber>(request, "number"); }

// The installed apps from `from` on, as many as fit in a page, and where the
// next page starts.
json installedPage(const std::vector<desktop::InstalledApp>& apps, std::size_t from) {
    json page = json::array();
    std::size_t bytes = 0;
    // A start past the end is clamped, so it gives an empty page with a null "next" instead of
    // reading outside the list.
    std::size_t at = std::min(from, apps.size());
    for (; at < apps.size(); ++at) {
        json app = apps[at];
        // The app is dumped only to measure it; the extra byte stands for the comma that separates
        // it from its neighbour.
        const std::size_t size = platform::foundation::json::dump(app).size() + 1;
        // The first app goes in whatever its size, otherwise one larger than the page would give
        // an empty page whose "next" is its own start, and a caller would ask for it forever. Were
        // the limit 100 bytes and three apps 40 bytes each, they would count 41, 82 and 123: two
        // go in, and "next" is 2.
        if (!page.empty() && bytes + size > protocol::installedPageBytes) break;
        bytes += size;
        page.push_back(std::move(app));
    }
    // "next" is the index to send back as "from"; null means the list is finished.
    return json{{"apps", std::move(page)}, {"next", at < apps.size() ? json(at) : json(nullptr)}};
}

// An unanswered request yields an empty line, which handle passes on as it is. An error within the
// answer is still sent as a result, through toJSON, and not as a failure line.
std::string automationLine(const json& id, const AutomationAnswer& answer) {
    if (answer.unanswered) return std::string();
    return protocol::answerLine(id, answer.toJSON());
}

// For operations that form their own line and whose error is already a text; the error goes
// straight into the failure line, with the caller's id, without passing through BadRequest.
template <typename T>
std::string expectedLine(const json& id, const std::expected<T, std::string>& value) {
    if (!value) return protocol::failureLine(id, value.error());
    return protocol::answerLine(id, json(*value));
}

// A trust check that asks for the system's prompt ("prompt": true; anything
// else is a plain check).
bool asksForPrompt(const json& request) {
    // Looks the field up by hand because value() would throw on a field of another type. Thus
    // "prompt": 1 is a plain check and not an error, and Operation::changes can call this before
    // the operation has run.
    auto prompt = request.find("prompt");
    return prompt != request.end() && prompt->is_boolean() && prompt->get<bool>();
}

// The verbs an app's connection is refused: only the desktop's own control
// tool may ask them (RequestContext::control), as on the platform only the
// system and the person may. The in-process desktop has no connections and
// serves its test directly.
enum class Held {
    always,
    // Asked of a process that joined by itself (the app, its watcher); the
    // desktop's own apps may still be asked to quit, as apps may ask others.
    ofProcessesOfTheirOwn,
    // Aimed at the desktop's own windows (its prompts, its settings window):
    // a press through accessibility, a pointer press on one.
    onTheDesktopsWindows,
    // Honoured from the app the desktop was started for too.
    butByTheAppItWasStartedFor,
};
// Pairs an operation's name with the condition under which it is refused. The name must match the
// one given in findOperation letter for letter, since nothing ties the two lists together and a
// name that matches nothing holds nothing back.
struct ControlToolVerb {
    std::string_view op;
    Held held;
};
// An operation not listed here is open to every connection, so adding one that must be held means
// adding it both here and to the table in findOperation. The list is searched from the front, so
// with a name listed twice only the first entry would count.
constexpr std::array controlToolVerbs{
    // The privacy store: grants, denials and resets.
    ControlToolVerb{"setPermission", Held::always},
    ControlToolVerb{"setAutomationAccess", Held::always},
    ControlToolVerb{"browserPermissions", Held::always},
    ControlToolVerb{"resetPermissions", Held::always},
    // Answering the desktop's prompts, or switching its settings, for the person.
    ControlToolVerb{"answerPrompt", Held::always},
    ControlToolVerb{"pressAccessibility", Held::onTheDesktopsWindows},
    ControlToolVerb{"ax", Held::onTheDesktopsWindows},
    ControlToolVerb{"input", Held::onTheDesktopsWindows},
    // Ending other processes, and the desktop.
    ControlToolVerb{"terminate", Held::ofProcessesOfTheirOwn},
    ControlToolVerb{"forceTerminate", Held::always},
    ControlToolVerb{"endSession", Held::always},
    ControlToolVerb{"endWithCaller", Held::butByTheAppItWasStartedFor},
};

// A pointer press lands where the pointer is pressed (or let go).
std::optional<desktop::Point> pressedAt(const json& request) {
    // Gives no point for input that is missing, is not an object or is not one of the four press
    // kinds. refusal then lets the request through, and the "input" operation decodes it and
    // reports what is wrong with it.
    auto input = request.find("input");
    if (input == request.end() || !input->is_object()) return std::nullopt;
    auto kind = desktop::syntheticInputKindFromText(input->value("kind", std::string()));
    using Kind = desktop::SyntheticInput::Kind;
    if (!kind || (*kind != Kind::click && *kind != Kind::drag && *kind != Kind::mouseDown && *kind != Kind::mouseUp)) {
        return std::nullopt;
    }
    return input->value("at", json::object()).get<desktop::Point>();
}

}  // namespace

// Returns the reason for refusing, or nothing when the request may go on. It reads fields of the
// request and so may throw on a malformed one, which is why handle calls it inside its try. It
// changes nothing on the desktop.
std::optional<std::string> RequestHandler::refusal(std::string_view op, const json& request,
                                                   const RequestContext& context) const {
    // The control tool passes before anything is read from the request, so none of the conditions
    // below apply to it.
    if (context.control) return std::nullopt;
    auto found = std::ranges::find(controlToolVerbs, op, &ControlToolVerb::op);
    if (found == controlToolVerbs.end()) return std::nullopt;
    const std::string refused = "\"" + std::string(op) + "\" is the desktop's control tool's alone";
    switch (found->held) {
        case Held::always: return refused;
        case Held::ofProcessesOfTheirOwn: {
            const desktop::Pid target = pid(request);
            // A pid that the model does not know is not refused here: the request goes on, and the
            // model's own answer for that pid is what the caller gets.
            if (!model_.app(target) || model_.isPlaceholder(target)) return std::nullopt;
            return refused + " for a process that is not one of the desktop's apps";
        }
        case Held::onTheDesktopsWindows: {
            if (op == "input") {
                auto at = pressedAt(request);
                // The window under the point decides, not a pid in the request, because a pointer
                // press names no target. A press on the bare desktop or on a window of another
                // process finds no match and goes on.
                auto hit = at ? model_.windowAt(*at) : std::nullopt;
                if (!hit || model_.windowOwner(*hit) != model_.systemPid()) return std::nullopt;
            } else if (!request.contains("pid") || pid(request) != model_.systemPid() ||
                       (op == "ax" && !request.contains("perform"))) {
                // Reached when the request names no pid or a process other than the system's, and
                // also for an "ax" that has no "perform": such a request only reads a tree, and
                // reading the desktop's own windows is not held.
                return std::nullopt;
            }
            return refused + " on the desktop's own windows";
        }
        case Held::butByTheAppItWasStartedFor:
            if (context.startedFor) return std::nullopt;
            return refused + ", and the app's it was started for";
    }
    // Refuses when the entry holds a value outside the enumeration, so a kind of hold added
    // without a case here closes the operation instead of opening it.
    return refused;
}

// One operation of the protocol: what it does to the desktop, and how it is
// carried out.
struct RequestHandler::Operation {
    // Whether the operation may change what the screen shows, and so leave a
    // viewer's picture out of date. Settings of the caller's own connection
    // (what it subscribes to), pictures drawn for the caller and records that
    // nothing on the screen shows (permission answers) count as reading.
    enum class Effect {
        reads,
        changes,
        changesWhenPerforming,  // reads, unless the request names an action to perform
        changesWhenPrompting,   // reads, unless the request asks for the system's prompt
    };
    // The answer's result; thrown BadRequest and JSON errors become an error answer.
    using Result = json (*)(RequestHandler&, const json& request, RequestContext&);
    // The whole answer line, for operations that form their own (or give none).
    using Line = std::string (*)(RequestHandler&, const json& id, const json& request, RequestContext&);

    // The two constructors differ only in the type of function they take. Overload resolution
    // thereby sorts operations into those that return a result and those that write their own
    // line, and exactly one of the two pointers is set.
    constexpr Operation(Effect effect, Result result) : effect(effect), result(result) {}
    constexpr Operation(Effect effect, Line line) : effect(effect), line(line) {}

    // Decided from the request alone, before the operation runs, so it tells what may change and
    // not what did. A wrong "reads" is the costly mistake: screenFrame skips drawing while the
    // change count stands still, so a viewer would keep an old picture.
    bool changes(const json& request) const {
        switch (effect) {
            case Effect::reads: return false;
            case Effect::changes: return true;
            // The mere presence of the field counts, even when it holds null or an action that
            // then fails.
            case Effect::changesWhenPerforming: return request.contains("perform");
            case Effect::changesWhenPrompting: return asksForPrompt(request);
        }
        // Not reached for the four effects above; a value without a case counts as a change, which
        // costs a needless redraw at worst.
        return true;
    }

    Effect effect;
    // Stays null in an operation that forms its own line; handle tests the line pointer first and
    // calls this one only when that is null.
    Result result = nullptr;
    Line line = nullptr;
};

// The answer to text that does not parse carries a null id, since no id could be read from it.
std::string RequestHandler::handleLine(std::string_view line, RequestContext& context) {
    auto request = platform::foundation::json::parse(line);
    if (!request) {
        return protocol::failureLine(nullptr, "malformed request: " + request.error().message);
    }
    return handle(*request, context);
}

// The steps go from what must hold to answer at all (an object, a plain id, a text for "op") to
// what depends on the operation. The first checks return directly, and only the refusal check and
// the operation itself run under the try.
std::string RequestHandler::handle(const json& request, RequestContext& context) {
    if (!request.is_object()) {
        return protocol::failureLine(nullptr, "malformed request: not a JSON object");
    }
    // Only a plain id is echoed: anything else could make the answer as large
    // or as deep as the caller liked.
    json id = nullptr;
    if (auto given = request.find("id"); given != request.end()) {
        if (!given->is_number() && !given->is_string() && !given->is_null()) {
            return protocol::failureLine(nullptr, "malformed request: \"id\" must be a number, a text or null");
        }
        // Copied as given, so a text id comes back as a text and a number as a number; a caller
        // can match answers to requests by it.
        id = *given;
    }
    auto op = request.find("op");
    // The text check is what permits the get_ref calls below, which throw on any other type.
    if (op == request.end() || !op->is_string()) {
        return protocol::failureLine(id, "malformed request: no \"op\"");
    }
    // The name is looked up before the refusal check, so a misspelled operation is answered as
    // unknown, whoever asks.
    const Operation* operation = findOperation(op->get_ref<const std::string&>());
    if (operation == nullptr) {
        return protocol::failureLine(id, "unknown request " + op->dump());
    }
    std::string answer;
    try {
        // Thrown and not returned so that a refusal takes the same way out as other failures and
        // the "answer" field is honoured for it too. It stands before noteChange, so a refused
        // request does not make viewers draw again.
        if (auto refused = refusal(op->get_ref<const std::string&>(), request, context)) {
            throw BadRequest(*refused);
        }
        // Counted before the operation runs, so one that fails halfway, after altering something,
        // is still counted. The price is that a request that fails without altering anything
        // counts as well.
        if (operation->changes(request)) noteChange();
        // A line operation is handed the id because it writes the whole line; a result operation
        // returns only the value, and the id is put around it here.
        answer = operation->line != nullptr ? operation->line(*this, id, request, context)
                                            : protocol::answerLine(id, operation->result(*this, request, context));
    } catch (const BadRequest& error) {
        answer = protocol::failureLine(id, error.what());
    } catch (const json::exception& error) {
        // Covers missing fields and wrong types met by at() and get() anywhere in an operation, so
        // the operations need no checks of their own for those. Exceptions of other kinds are not
        // caught here and reach handle's caller.
        answer = protocol::failureLine(id, std::string("bad request: ") + error.what());
    }
    // A caller that waits for no answer is sent none, not even a failure.
    if (auto wanted = request.find("answer"); wanted != request.end() && wanted->is_boolean() && !wanted->get<bool>())
        return {};
    return answer;
}

// Compares the window's owner with the pid of the connection, never with a pid written in the
// request. Operations on the caller's own windows call it first, before they touch the model or
// the compositor, so a failed check leaves the window as it was.
void RequestHandler::requireOwnWindow(const json& request, const RequestContext& context) const {
    auto owner = model_.windowOwner(number(request));
    if (!owner) {
        throw BadRequest("no window " + request.at("number").dump());
    }
    if (*owner != context.pid) {
        throw BadRequest("window " + request.at("number").dump() + " belongs to another process");
    }
}

// Every operation of the protocol, by name, each marked as reading or changing
// the screen where it is carried out, so that the change count cannot miss one.
const RequestHandler::Operation* RequestHandler::findOperation(std::string_view name) {
    constexpr auto reads = Operation::Effect::reads;
    constexpr auto changes = Operation::Effect::changes;
    constexpr auto changesWhenPerforming = Operation::Effect::changesWhenPerforming;
    constexpr auto changesWhenPrompting = Operation::Effect::changesWhenPrompting;
    using Self = RequestHandler;
    using Context = RequestContext;
    // Built on the first lookup and never altered afterwards, so the pointers handed out stay
    // valid. The keys are views of string literals, which live as long as the program; a name put
    // together at run time would leave a dangling key.
    static const auto operations = [] {
        std::unordered_map<std::string_view, Operation> table;
        auto add = [&table](std::string_view opName, Operation::Effect effect, auto run) {
            // The plus sign turns the lambda into a function pointer, whose type then picks the
            // constructor of Operation. It works only for lambdas that capture nothing, so an
            // operation must get all it needs from its arguments. A name added twice throws here
            // instead of being dropped silently by emplace.
            if (!table.emplace(opName, Operation(effect, +run)).second) {
                throw std::logic_error("operation listed twice: " + std::string(opName));
            }
        };
        // Forms its own line because the window list has its own writer in the protocol. Without
        // options it lists on-screen windows and leaves out desktop elements; "owner" narrows the
        // list to one process.
        add("windowList", reads, [](Self& self, const json& id, const json& request, Context&) -> std::string {
            desktop::WindowListOptions options{request.value("onScreenOnly", true),
                                               request.value("excludeDesktopElements", true)};
            if (request.contains("owner")) options.owner = wholeNumber<desktop::Pid>(request, "owner");
            // The displays travel in the same answer on request, so a caller that needs both gets
            // them with one request.
            if (request.value("withDisplays", false)) {
                const auto displays = self.model_.displays();
                return protocol::windowListAnswerLine(id, self.model_.windows(options), &displays);
            }
            return protocol::windowListAnswerLine(id, self.model_.windows(options));
        });
        // Workspace.
        // The control tool also asks for the icon each app shows.
        add("runningApps", reads, [](Self& self, const json& request, Context&) -> json {
            json apps = self.model_.runningApps();
            if (!request.value("icons", false)) return apps;
            for (auto& app : apps) {
                // "icon" is added only to apps for which iconFacts has something to tell; for the
                // others the field is absent, not null.
                if (auto icon = iconFacts(self.model_.iconOf(app.at("pid").get<desktop::Pid>()))) app["icon"] = *icon;
            }
            return apps;
        });
        add("app", reads, [](Self& self, const json& request, Context&) -> json {
            return optionalJSON(self.model_.app(pid(request)));
        });
        add("frontmostApp", reads,
            [](Self& self, const json&, Context&) -> json { return optionalJSON(self.model_.frontmost()); });
        // Both parts are read within one request, so the front app matches the list; with two
        // requests an app could start, quit or come forward in between.
        add("runningAppsAndFront", reads, [](Self& self, const json&, Context&) -> json {
            return json{{"apps", self.model_.runningApps()}, {"front", optionalJSON(self.model_.frontmost())}};
        });
        add("hide", changes,
            [](Self& self, const json& request, Context&) -> json { return self.model_.hide(pid(request)); });
        add("unhide", changes,
            [](Self& self, const json& request, Context&) -> json { return self.model_.unhide(pid(request)); });
        add("activate", changes, [](Self& self, const json& request, Context&) -> json {
            return self.model_.activate(pid(request), request.value("force", false));
        });
        add("terminate", changes,
            [](Self& self, const json& request, Context&) -> json { return self.model_.terminate(pid(request)); });
        add("forceTerminate", changes,
            [](Self& self, const json& request, Context&) -> json { return self.model_.forceTerminate(pid(request)); });
        add("installedApp", reads, [](Self& self, const json& request, Context&) -> json {
            return optionalJSON(self.model_.installed(request.at("bundleID").get<std::string>()));
        });
        add("installedApps", reads, [](Self& self, const json&, Context&) -> json {
            json page = installedPage(self.model_.installedApps(), 0);
            // A list that does not fit is refused whole instead of being cut short, because this
            // answer is a bare list with no place to say that more follows.
            if (!page["next"].is_null()) {
                throw BadRequest(std::to_string(self.model_.installedApps().size()) +
                                 " apps are installed, more than one answer holds: ask for them in pages "
                                 "(installedAppsPage)");
            }
            return std::move(page["apps"]);
        });
        add("installedAppsPage", reads, [](Self& self, const json& request, Context&) -> json {
            return installedPage(self.model_.installedApps(), wholeNumber<std::size_t>(request, "from"));
        });
        add("openApplication", changes, [](Self& self, const json& request, Context&) -> json {
            return expectedJSON(self.model_.open(request.at("bundlePath").get<std::string>(),
                                                 request.value("options", json::object()).get<desktop::OpenOptions>()));
        });
        add("registerSelf", changes, [](Self& self, const json& request, Context& context) -> json {
            return expectedJSON(self.model_.registerProcess(
                context.pid, request.value("self", json::object()).get<desktop::SelfRegistration>()));
        });
        add("setActivationPolicy", changes, [](Self& self, const json& request, Context& context) -> json {
            return self.model_.setPolicy(context.pid, policy(request));
        });
        add("setApplicationIcon", changes, [](Self& self, const json& request, Context& context) -> json {
            const auto& given = request.at("png");
            // An explicit null takes the icon away, while a request without "png" has already
            // failed at the line above. Clearing the icon therefore has to be asked for by name.
            if (given.is_null()) return self.model_.setAppIcon(context.pid, std::nullopt);
            auto png = protocol::decodeBase64(given.get<std::string>());
            if (!png) throw BadRequest("the icon is not base64");
            return self.model_.setAppIcon(context.pid, std::move(*png));
        });
        add("endWithCaller", reads, [](Self&, const json&, Context& context) -> json {
            // Only raises a flag in the connection's context; nothing on the desktop ends while
            // the request is handled. endSession below works the same way, so the caller still
            // gets its answer.
            context.endWhenGone = true;
            return true;
        });
        add("endSession", reads, [](Self&, const json&, Context& context) -> json {
            context.endSession = true;
            return true;
        });
        add("subscribe", reads, [](Self&, const json&, Context& context) -> json {
            // Touches this connection's context and nothing else, so repeating it has no further
            // effect and "unsubscribe" undoes it however often it was asked.
            context.subscribed = true;
            return true;
        });
        add("unsubscribe", reads, [](Self&, const json&, Context& context) -> json {
            context.subscribed = false;
            return true;
        });

        // Window server, displays, idle time, code signatures.
        add("windowExists", reads, [](Self& self, const json& request, Context&) -> json {
            return self.model_.windowExists(number(request));
        });
        add("displays", reads, [](Self& self, const json&, Context&) -> json { return json(self.model_.displays()); });
        add("mainDisplayAsleep", reads,
            [](Self& self, const json&, Context&) -> json { return self.model_.mainDisplayAsleep(); });
        add("desktopPicture", reads, [](Self& self, const json& request, Context&) -> json {
            auto file = self.model_.displayPicture(wholeNumber<desktop::DisplayID>(request, "display"));
            return file ? json(file->string()) : json(nullptr);
        });
        add("secondsSinceLastEvent", reads, [](Self& self, const json& request, Context&) -> json {
            return self.model_.idleSeconds(inputKind(request));
        });
        add("secondsSinceLastEvents", reads, [](Self& self, const json& request, Context&) -> json {
            // The answer holds one number for each kind, in the order given, so the caller pairs
            // them by position. One unknown kind fails the whole request, since leaving it out
            // would shift the numbers after it.
            json seconds = json::array();
            const json& kinds = request.at("kinds");
            if (!kinds.is_array()) throw BadRequest("\"kinds\" must be a list");
            for (const auto& kind : kinds) seconds.push_back(self.model_.idleSeconds(inputKindNamed(kind)));
            return seconds;
        });
        add("isAppleSigned", reads,
            [](Self& self, const json& request, Context&) -> json { return self.model_.isAppleSigned(pid(request)); });

        // Hot keys.
        add("registerHotKey", changes, [](Self& self, const json& request, Context& context) -> json {
            auto result =
                self.model_.registerHotKey(context.pid, context.client, request.at("chord").get<desktop::HotKeyChord>(),
                                           request.value("name", std::string()));
            // "registration" is the number that unregisterHotKey takes. The outcome is in "status"
            // and not in an error answer, so a caller has to look at it even when the request
            // itself succeeded.
            return json{{"status", result.status}, {"registration", result.id}};
        });
        add("unregisterHotKey", changes, [](Self& self, const json& request, Context& context) -> json {
            // The caller's pid goes along with the registration number, so the model can tell
            // whose registration it is asked to end.
            return self.model_.unregisterHotKey(wholeNumber<std::uint64_t>(request, "registration"), context.pid);
        });

        // The caller's own windows.
        add("createWindow", changes, [](Self& self, const json& request, Context& context) -> json {
            auto newWindow = request.value("newWindow", json::object()).get<desktop::NewWindow>();
            // Whatever the request says, a window an app creates starts off screen; the app shows
            // it with orderFront once its frame and content are set. openWindow, the scripting
            // counterpart, keeps the flag as it was given.
            newWindow.onScreen = false;
            return optionalJSON(self.model_.createWindow(context.pid, newWindow));
        });
        add("setFrame", changes, [](Self& self, const json& request, Context& context) -> json {
            self.requireOwnWindow(request, context);
            return self.model_.setFrame(number(request), request.at("frame").get<desktop::Rect>());
        });
        add("setLevel", changes, [](Self& self, const json& request, Context& context) -> json {
            self.requireOwnWindow(request, context);
            return self.model_.setLevel(number(request), wholeNumber<desktop::Level>(request, "level"));
        });
        add("orderFront", changes, [](Self& self, const json& request, Context& context) -> json {
            self.requireOwnWindow(request, context);
            return self.model_.orderFront(number(request));
        });
        add("orderOut", changes, [](Self& self, const json& request, Context& context) -> json {
            self.requireOwnWindow(request, context);
            return self.model_.orderOut(number(request));
        });
        add("minimize", changes, [](Self& self, const json& request, Context& context) -> json {
            self.requireOwnWindow(request, context);
            return self.model_.minimize(number(request));
        });
        add("closeWindow", changes, [](Self& self, const json& request, Context& context) -> json {
            self.requireOwnWindow(request, context);
            return self.model_.closeWindow(number(request));
        });
        add("isVisible", reads,
            [](Self& self, const json& request, Context&) -> json { return self.model_.isVisible(number(request)); });
        add("setStyle", changes, [](Self& self, const json& request, Context& context) -> json {
            self.requireOwnWindow(request, context);
            return self.model_.setStyle(number(request), request.at("style").get<desktop::WindowStyle>());
        });
        // Told, not asked, as damage is: a card fading in changes its
        // regions' opacity frame by frame.
        add("setMaterials", changes, [](Self& self, const json& request, Context& context) -> json {
            self.requireOwnWindow(request, context);
            const json& regions = request.at("regions");
            // The size is checked on the raw JSON, before the regions are decoded, so an overlong
            // list costs no decoding.
            if (!regions.is_array() || regions.size() > desktop::maximumMaterialRegions) {
                throw BadRequest("setMaterials takes up to 64 regions");
            }
            if (!self.model_.setMaterials(number(request), regions.get<std::vector<desktop::MaterialRegion>>())) {
                throw BadRequest("a material region that is not finite or not within bounds");
            }
            return true;
        });
        add("setAlpha", changes, [](Self& self, const json& request, Context& context) -> json {
            self.requireOwnWindow(request, context);
            return self.model_.setAlpha(number(request), request.at("alpha").get<double>());
        });
        add("makeKey", changes, [](Self& self, const json& request, Context& context) -> json {
            self.requireOwnWindow(request, context);
            return self.model_.makeKey(context.pid, number(request));
        });
        add("keyWindow", reads, [](Self& self, const json&, Context& context) -> json {
            auto key = self.model_.keyWindow();
            // The key window of another process is reported as null, the same as no key window, so
            // an app learns only whether one of its own windows has the keyboard.
            if (!key || self.model_.windowOwner(*key) != context.pid) return nullptr;
            return *key;
        });

        // Accessibility and privacy.
        add("publishAccessibility", changes, [](Self& self, const json& request, Context& context) -> json {
            self.requireOwnWindow(request, context);
            return self.model_.publishAccessibility(context.pid, number(request), request.at("tree"));
        });
        add("readAccessibility", reads, [](Self& self, const json& request, Context& context) -> json {
            return expectedJSON(self.model_.readAccessibility(context.pid, pid(request)));
        });
        add("pressAccessibility", changes, [](Self& self, const json& request, Context& context) -> json {
            auto pressed =
                self.model_.pressAccessibility(context.pid, pid(request), request.at("identifier").get<std::string>());
            // The model's value is not needed here, only whether the press worked, so this tests
            // the result itself instead of using expectedJSON; the other operations that answer
            // plain true do likewise.
            if (!pressed) throw BadRequest(pressed.error().message);
            return true;
        });
        add("permission", reads, [](Self& self, const json& request, Context& context) -> json {
            return std::string(toText(self.model_.permission(context.pid, permission(request))));
        });
        add("requestPermission", changes, [](Self& self, const json& request, Context& context) -> json {
            return std::string(toText(self.model_.requestPermission(context.pid, permission(request))));
        });
        add("automationAccess", reads, [](Self& self, const json& request, Context& context) -> json {
            const auto target = request.at("target").get<std::string>();
            return std::string(toText(self.model_.automationPermission(context.pid, target)));
        });
        add("requestAutomationAccess", changes, [](Self& self, const json& request, Context& context) -> json {
            return std::string(
                toText(self.model_.requestAutomationPermission(context.pid, request.at("target").get<std::string>())));
        });
        add("setAutomationAccess", changes, [](Self& self, const json& request, Context&) -> json {
            auto state = desktop::permissionStateFromText(request.at("state").get<std::string>());
            if (!state) throw BadRequest("unknown permission state " + request.at("state").dump());
            // The pid comes from the request because the control tool sets access for another
            // process. requestAutomationAccess above takes it from the connection, because there
            // an app asks for itself.
            return self.model_.setAutomationPermission(pid(request), request.at("target").get<std::string>(), *state);
        });
        add("setPermission", changes, [](Self& self, const json& request, Context&) -> json {
            auto state = desktop::permissionStateFromText(request.at("state").get<std::string>());
            if (!state) throw BadRequest("unknown permission state " + request.at("state").dump());
            return self.model_.setPermission(pid(request), permission(request), *state);
        });
        add("openSettings", changes, [](Self& self, const json& request, Context& context) -> json {
            auto page = desktop::permissionFromText(request.at("page").get<std::string>());
            if (!page) throw BadRequest("unknown settings page " + request.at("page").dump());
            return self.model_.openSettings(context.pid, *page, request.value("app", std::string()));
        });
        add("prompts", reads, [](Self& self, const json&, Context&) -> json {
            json prompts = json::array();
            for (const auto& prompt : self.model_.prompts()) {
                prompts.push_back({{"id", prompt.id},
                                   {"pid", prompt.pid},
                                   {"controller", prompt.controller},
                                   {"permission", toText(prompt.permission)}});
                // "target" is left out when it is empty, so its presence tells the caller that the
                // prompt concerns the control of another app.
                if (!prompt.target.empty()) prompts.back()["target"] = prompt.target;
            }
            return prompts;
        });
        add("resetPermissions", changes, [](Self& self, const json& request, Context&) -> json {
            const auto service = request.value("service", std::string("all"));
            auto kind = desktop::permissionFromText(service);
            // A text that names no permission is accepted only when it is "all", and the empty
            // kind then goes on to the model. Reading "service" again for the message cannot fail:
            // had it been missing, the default "all" would have passed this test.
            if (!kind && service != "all") throw BadRequest("unknown service " + request.at("service").dump());
            const auto client = request.at("client").get<std::string>();
            if (client.empty()) throw BadRequest("a reset needs the bundle identifier of an app");
            return self.model_.resetPermissions(client, kind);
        });
        add("answerPrompt", changes, [](Self& self, const json& request, Context&) -> json {
            // "prompt" here is the number that the "prompts" operation lists as "id", unlike the
            // true or false of the same name in accessibilityTrusted. A prompt the model cannot
            // answer comes back as a failure with its message.
            auto answered =
                self.model_.answerPrompt(wholeNumber<std::uint64_t>(request, "prompt"), request.at("allow").get<bool>());
            if (!answered) throw BadRequest(answered.error().message);
            return true;
        });
        add("windowPicture", reads, [](Self& self, const json& request, Context& context) -> json {
            const auto recording = self.model_.permission(context.pid, desktop::Permission::screenRecording);
            // Tested on each request, so a permission withdrawn while the app runs takes effect at
            // its next picture. Any state other than granted is refused, and asking for a picture
            // brings up no prompt by itself.
            if (recording != desktop::PermissionState::granted) {
                throw BadRequest("window pictures need the Screen Recording permission");
            }
            auto png = self.compositor_.windowPNG(number(request), wholeNumber<int>(request, "maxWidth"),
                                                  wholeNumber<int>(request, "maxHeight"));
            if (!png) throw BadRequest(png.error().message);
            return json{{"png", protocol::encodeBase64(*png)}};
        });

        // The menu bar, input and settings.
        add("addStatusItem", changes, [](Self& self, const json& request, Context& context) -> json {
            return optionalJSON(self.model_.addStatusItem(context.pid, request.at("width").get<double>()));
        });
        add("setStatusItemWidth", changes, [](Self& self, const json& request, Context& context) -> json {
            self.requireOwnWindow(request, context);
            return self.model_.setStatusItemWidth(number(request), request.at("width").get<double>());
        });
        add("popUpMenu", changes, [](Self& self, const json& request, Context& context) -> json {
            return expectedJSON(self.model_.popUpMenu(context.pid, request.at("menu").get<desktop::Menu>(),
                                                      request.at("under").get<desktop::Rect>()));
        });
        add("beginOpenPanel", changes, [](Self& self, const json& request, Context& context) -> json {
            return expectedJSON(self.model_.beginOpenPanel(
                context.pid, request.value("options", json::object()).get<desktop::OpenPanelOptions>()));
        });
        add("closeMenu", changes, [](Self& self, const json& request, Context& context) -> json {
            // Here "menu" is a number that names an open menu, whereas in popUpMenu it is the
            // menu's whole description.
            return self.model_.closeMenu(context.pid, wholeNumber<std::uint64_t>(request, "menu"));
        });
        add("setMainMenu", changes, [](Self& self, const json& request, Context& context) -> json {
            return expectedJSON(self.model_.setMainMenu(context.pid, request.at("menu").get<desktop::Menu>()));
        });
        add("subscribeEvents", reads, [](Self&, const json&, Context& context) -> json {
            context.events = true;
            return true;
        });
        add("mouseLocation", reads,
            [](Self& self, const json&, Context&) -> json { return json(self.model_.mouseLocation()); });
        add("modifierFlags", reads,
            [](Self& self, const json&, Context&) -> json { return self.model_.modifierFlags(); });
        add("setCursor", changes, [](Self& self, const json& request, Context& context) -> json {
            auto cursor = desktop::cursorFromText(request.at("cursor").get<std::string>());
            if (!cursor) throw BadRequest("unknown cursor " + request.at("cursor").dump());
            // Kept by process, so an app sets only its own cursor; which one is shown is for the
            // model to say, and screenFrame reports that to viewers.
            self.model_.setCursor(context.pid, *cursor);
            return true;
        });
        add("settings", reads, [](Self& self, const json&, Context&) -> json { return json(self.model_.settings()); });
        add("systemTextsFolder", reads, [](Self& self, const json&, Context&) -> json {
            const auto& folder = self.model_.systemTexts().folder;
            return folder ? json(folder->string()) : json(nullptr);
        });
        add("clipboardText", reads,
            [](Self& self, const json&, Context&) -> json { return optionalJSON(self.model_.clipboardText()); });
        add("setClipboardText", changes, [](Self& self, const json& request, Context&) -> json {
            self.model_.setClipboardText(request.at("text").get<std::string>());
            return true;
        });
        add("announce", changes, [](Self& self, const json& request, Context& context) -> json {
            self.model_.announce(context.pid, request.at("text").get<std::string>(), request.value("priority", 50));
            return true;
        });
        add("input", changes, [](Self& self, const json& request, Context&) -> json {
            auto performed = self.model_.perform(request.at("input").get<desktop::SyntheticInput>());
            if (!performed) throw BadRequest(performed.error().message);
            return true;
        });
        add("openMenu", reads,
            [](Self& self, const json&, Context&) -> json { return optionalJSON(self.model_.openMenu()); });
        add("chooseMenuItem", changes, [](Self& self, const json& request, Context&) -> json {
            auto chosen = self.model_.chooseMenuItem(request.at("item").get<std::string>());
            if (!chosen) throw BadRequest(chosen.error().message);
            return true;
        });
        add("changeSettings", changes, [](Self& self, const json& request, Context&) -> json {
            self.model_.setSettings(request.at("settings").get<desktop::DesktopSettings>());
            return true;
        });

        // Scripting the simulated world.
        add("install", changes, [](Self& self, const json& request, Context& context) -> json {
            auto app = request.at("app").get<desktop::InstalledApp>();
            // A platform signature comes from the scenario (or the control
            // tool standing in for it), never from an app's own request: a
            // launch copies it to the process it starts.
            if (!context.control) app.appleSigned = false;
            self.model_.install(std::move(app));
            return true;
        });
        add("launch", changes, [](Self& self, const json& request, Context&) -> json {
            return expectedJSON(
                self.model_.launch(request.at("bundleID").get<std::string>(),
                                   request.value("options", json::object()).get<desktop::OpenOptions>()));
        });
        add("setIdle", changes, [](Self& self, const json& request, Context&) -> json {
            double seconds = request.at("seconds").get<double>();
            // With "kind" the idle time of that one kind of input is set, otherwise the call
            // without a kind is used. An unknown kind is an error and does not fall back to the
            // general call.
            if (request.contains("kind")) {
                self.model_.setIdle(inputKind(request), seconds);
            } else {
                self.model_.setIdle(seconds);
            }
            return true;
        });
        add("setDisplaySleep", changes, [](Self& self, const json& request, Context&) -> json {
            self.model_.setDisplaySleep(request.at("asleep").get<bool>());
            return true;
        });
        add("addDisplay", changes, [](Self& self, const json& request, Context&) -> json {
            std::optional<desktop::Rect> bounds;
            // A missing "bounds" and a null one are treated alike: the model gets no rectangle and
            // places the display itself.
            if (auto it = request.find("bounds"); it != request.end() && !it->is_null()) {
                bounds = it->get<desktop::Rect>();
            }
            return optionalJSON(self.model_.addDisplay(bounds));
        });
        add("removeDisplay", changes, [](Self& self, const json& request, Context&) -> json {
            return self.model_.removeDisplay(wholeNumber<desktop::DisplayID>(request, "display"));
        });
        add("moveDisplay", changes, [](Self& self, const json& request, Context&) -> json {
            return self.model_.moveDisplay(wholeNumber<desktop::DisplayID>(request, "display"),
                                           request.at("bounds").get<desktop::Rect>());
        });
        add("press", changes, [](Self& self, const json& request, Context&) -> json {
            return optionalJSON(self.model_.press(request.at("chord").get<desktop::HotKeyChord>()));
        });
        add("holdHotKey", changes, [](Self& self, const json& request, Context&) -> json {
            desktop::Pid holder = pid(request);
            // Checked here so that a test script naming a process that has gone gets a clear
            // message instead of a status to interpret.
            if (!self.model_.app(holder)) {
                throw BadRequest("no running app with pid " + std::to_string(holder));
            }
            // Passes 0 where registerHotKey passes the connection's client, since the key is held
            // for another process and not for the one that asks. Only the status is answered, so
            // the holder's registration number is not told.
            return self.model_
                .registerHotKey(holder, 0, request.at("chord").get<desktop::HotKeyChord>(),
                                request.value("name", std::string()))
                .status;
        });
        add("openWindow", changes, [](Self& self, const json& request, Context&) -> json {
            return optionalJSON(self.model_.createWindow(
                pid(request), request.value("newWindow", json::object()).get<desktop::NewWindow>()));
        });
        add("closeWindowOf", changes,
            [](Self& self, const json& request, Context&) -> json { return self.model_.closeWindow(number(request)); });
        add("moveWindow", changes, [](Self& self, const json& request, Context&) -> json {
            return self.model_.setFrame(number(request), request.at("frame").get<desktop::Rect>());
        });
        add("setWindowOnScreen", changes, [](Self& self, const json& request, Context&) -> json {
            // One flag picks between the two calls that an app makes for its own windows with
            // orderFront and orderOut, so the window passes through the same model code either
            // way.
            return request.at("onScreen").get<bool>() ? self.model_.orderFront(number(request))
                                                      : self.model_.orderOut(number(request));
        });
        add("switchSpace", changes, [](Self& self, const json&, Context&) -> json {
            self.model_.switchSpace();
            return true;
        });
        add("sleepSystem", changes, [](Self& self, const json&, Context&) -> json {
            self.model_.sleepSystem();
            return true;
        });
        add("wakeSystem", changes, [](Self& self, const json&, Context&) -> json {
            self.model_.wakeSystem();
            return true;
        });
        add("setScreenLocked", changes, [](Self& self, const json& request, Context&) -> json {
            self.model_.setScreenLocked(request.at("locked").get<bool>());
            return true;
        });
        add("dump", reads, [](Self& self, const json&, Context&) -> json { return self.model_.dump(); });
        add("screenshot", reads,
            [](Self& self, const json& request, Context&) -> json { return self.screenshot(request); });
        add("attachWindowBuffer", changes, [](Self& self, const json& request, Context& context) -> json {
            return self.attachWindowBuffer(request, context);
        });
        add("screenFrame", reads, [](Self& self, const json& request, Context& context) -> json {
            return self.screenFrame(request, context);
        });
        add("windowDamage", changes, [](Self& self, const json& request, Context& context) -> json {
            self.requireOwnWindow(request, context);
            // Composition reads the shared pixels as they are; the damaged
            // parts tell a viewer's picture, which is only updated, what to
            // repaint.
            const json& rects = request.at("rects");
            // The limit is applied before decoding. An empty list passes and hands the compositor
            // no parts, although the request still counts as a change.
            if (!rects.is_array() || rects.size() > 256) throw BadRequest("windowDamage takes up to 256 rectangles");
            std::vector<desktop::Rect> parts;
            for (const json& rect : rects) {
                auto r = rect.get<desktop::Rect>();
                // Written as a negated test so that a width or height that is not a number fails
                // it as well; a plain "less than zero" would let that through. Infinite values
                // pass here and are caught by the next line.
                if (!(r.width >= 0 && r.height >= 0)) throw BadRequest("a damaged rectangle has a negative size");
                if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) || !std::isfinite(r.height)) {
                    throw BadRequest("a damaged rectangle that is not finite");
                }
                parts.push_back(r);
            }
            // Reached only when all rectangles have passed, so a bad one at the end of the list
            // does not leave the earlier ones already marked.
            self.compositor_.damage(wholeNumber<desktop::WindowNumber>(request, "number"), parts);
            return true;
        });

        // The browsers: Apple events, accessibility and posted keys, permission
        // queries, managed preferences, and the controls the control tool and
        // tests use.
        add("script", changes, [](Self& self, const json& id, const json& request, Context& context) -> std::string {
            return automationLine(id, self.model_.browsers().script(context.pid, request));
        });
        // An app that publishes its own trees answers for itself; any other
        // target is a browser.
        add("ax", changesWhenPerforming,
            [](Self& self, const json& id, const json& request, Context& context) -> std::string {
                // Tried first, and it gives nothing for a browser or for an app without a
                // published tree; the request then goes on to the browsers unchanged.
                if (auto line = self.publishedAccessibility(id, request, context)) return *line;
                return automationLine(id, self.model_.browsers().accessibility(context.pid, request));
            });
        // Asking may put the desktop's prompt on screen.
        add("automationPermission", changes, [](Self& self, const json& id, const json& request, Context& context) {
            const auto bundleID = request.at("bundleID").get<std::string>();
            // Without "ask" the state is only looked up. The operation counts as a change either
            // way, because its effect is fixed in the table and does not look at this field.
            const bool ask = request.value("ask", false);
            return protocol::answerLine(id, self.model_.browsers().automationPermission(context.pid, bundleID, ask));
        });
        add("managedPreference", reads, [](Self& self, const json& id, const json& request, Context&) -> std::string {
            const auto bundleID = request.at("bundleID").get<std::string>(), key = request.at("key").get<std::string>();
            return protocol::answerLine(id, self.model_.browsers().managedPreference(bundleID, key));
        });
        // With "prompt", an untrusted caller is shown the desktop's prompt.
        add("accessibilityTrusted", changesWhenPrompting,
            [](Self& self, const json& id, const json& request, Context& context) -> std::string {
                // The same test decides in Operation::changes whether the request counts as a
                // change, so the two cannot disagree on whether a prompt was asked for.
                if (asksForPrompt(request)) return protocol::answerLine(id, self.model_.requestTrust(context.pid));
                return protocol::answerLine(id, self.model_.browsers().accessibilityTrusted(context.pid));
            });
        add("browser", changes, [](Self& self, const json& id, const json& request, Context&) -> std::string {
            return expectedLine(id, self.model_.browsers().person(request));
        });
        add("browserState", reads, [](Self& self, const json& id, const json& request, Context&) -> std::string {
            return expectedLine(id, self.model_.browsers().state(wholeNumber<desktop::Pid>(request, "pid")));
        });
        add("browserSeed", changes, [](Self& self, const json& id, const json& request, Context&) -> std::string {
            auto error = self.model_.browsers().seed(pid(request), request.value("browser", json::object()));
            // The optional holds the error, so a value means failure and an empty one means
            // success, the reverse of the expected values used elsewhere.
            return error ? protocol::failureLine(id, *error) : protocol::answerLine(id, true);
        });
        add("browserPermissions", reads, [](Self& self, const json& id, const json& request, Context&) -> std::string {
            auto error = self.model_.browsers().configure(request.value("permissions", json::object()));
            return error ? protocol::failureLine(id, *error) : protocol::answerLine(id, true);
        });
        add("browserPrompts", reads, [](Self& self, const json& id, const json&, Context&) -> std::string {
            return protocol::answerLine(id, self.model_.browsers().prompts());
        });
        return table;
    }();
    // An unknown name gives null and not an exception, because handle looks the name up outside
    // its try.
    auto found = operations.find(name);
    return found == operations.end() ? nullptr : &found->second;
}

namespace {
// A descriptor closed when it goes out of scope.
struct OwnedFD {
    // Negative means no descriptor. The type has no copy protection: a copy would close the same
    // number twice, so keep it a local that is not passed on.
    int fd;
    ~OwnedFD() {
        if (fd >= 0) ::close(fd);
    }
};

// Pixels in memory shared with a client: premultiplied ARGB32 rows of
// `stride` bytes in a memfd passed with the request. The memfd must be sealed
// against shrinking, or its owner could cut the pages from under the
// compositor (which would then fault reading them).
graphics::Image mapSharedPixels(const json& request, RequestContext& context, const char* what, bool writable) {
    // Descriptors arrive beside the JSON and are matched to requests by order alone, so each
    // request that shares pixels takes one from the front.
    if (context.descriptors.empty()) {
        throw BadRequest(std::string(what) + " needs a descriptor passed with the request");
    }
    // Held by the guard before it leaves the queue, so each throw below still closes it. A request
    // rejected for its measures has therefore used up its descriptor and must send another one.
    OwnedFD fd{context.descriptors.front()};
    context.descriptors.pop_front();
    long long width = wholeNumber<long long>(request, "width"), height = wholeNumber<long long>(request, "height");
    long long stride = wholeNumber<long long>(request, "stride");
    // The bounds come before the arithmetic: with both sides and the stride limited by
    // maximumSide, the products below fit easily in a long long, and the narrowing to int at the
    // end loses nothing.
    if (width <= 0 || height <= 0 || width > Compositor::maximumSide || height > Compositor::maximumSide) {
        throw BadRequest(std::string("a ") + what + " of " + std::to_string(width) + "×" + std::to_string(height) +
                         " pixels");
    }
    // Four bytes a pixel: a width of 100 needs a stride of at least 400, and 404 is also accepted,
    // while 402 is not a multiple of 4 and would put rows off the pixel grid.
    if (stride < width * 4 || stride % 4 != 0 || stride > 4LL * Compositor::maximumSide) {
        throw BadRequest(std::string("a ") + what + "'s stride must hold its row");
    }
    long long bytes = stride * height;
    // The seal is checked before the size on purpose. Once shrinking is sealed the size can only
    // stay or grow, so the check that follows remains true; the other way round, the file could be
    // cut between the two. A descriptor that knows no seals gives a negative value and is refused.
    int seals = ::fcntl(fd.fd, F_GET_SEALS);
    if (seals < 0 || !(seals & F_SEAL_SHRINK)) {
        throw BadRequest(std::string("a ") + what + " must be a memfd sealed against shrinking");
    }
    struct stat info {};
    // At a stride of 400 and a height of 50 the file must hold at least 20000 bytes. A larger file
    // is accepted and its remainder is not mapped.
    if (::fstat(fd.fd, &info) != 0 || info.st_size < bytes) {
        throw BadRequest(std::string("a ") + what + " smaller than its pixels");
    }
    // MAP_SHARED lets each side see what the other writes without sending it again; a private
    // mapping would cut a viewer off from what is drawn. The mapping outlives the descriptor,
    // which is closed on return.
    void* mapped =
        ::mmap(nullptr, std::size_t(bytes), writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd.fd, 0);
    if (mapped == MAP_FAILED) throw BadRequest(std::string("a ") + what + " that cannot be mapped");
    // The image takes the mapping over: its release function unmaps exactly the length that was
    // mapped. Pointers into the pixels must not be kept longer than the image.
    return graphics::Image::wrap(static_cast<std::uint8_t*>(mapped), int(width), int(height), int(stride), 1,
                                 [mapped, bytes] { ::munmap(mapped, std::size_t(bytes)); });
}

}  // namespace

json RequestHandler::attachWindowBuffer(const json& request, RequestContext& context) {
    requireOwnWindow(request, context);
    // Mapped for reading only, since the compositor just takes the window's pixels. An app draws
    // into the same memory afterwards and reports what it drew with windowDamage, so it need not
    // attach the buffer for each frame.
    auto pixels = mapSharedPixels(request, context, "window buffer", false);
    auto attached = compositor_.setContent(wholeNumber<desktop::WindowNumber>(request, "number"), pixels);
    if (!attached) throw BadRequest(attached.error().message);
    return true;
}

// The whole screen for a viewer: every display composed at `scale` and placed
// as they are arranged, in one picture spanning them all (black where no
// display lies), drawn into a buffer the viewer shares once and keeps. The
// answer tells the picture's size and where it lies on the desktop; a viewer
// without a buffer of that size is asked for one ("needsBuffer"). Only what
// changed since the viewer's last picture is copied into its buffer, and the
// answer lists those parts ("damage", buffer pixels; "drawn" when there are
// any), so that the viewer too takes in only them. A viewer that asks to
// "watch" is sent a "screenChanged" event once when the screen may have
// changed after the picture it was given (the server sends it), and asks
// again then: it need not ask while nothing moves.
json RequestHandler::screenFrame(const json& request, RequestContext& context) {
    std::vector<desktop::Display> displays = model_.displays();
    if (displays.empty()) throw BadRequest("no display");
    double scale = request.value("scale", 1.0);
    // The negated form also refuses a scale that is not a number, for which both comparisons are
    // false.
    if (!(scale >= 1 && scale <= 4)) throw BadRequest("scale must be 1 to 4");
    desktop::Rect area;
    for (const auto& display : displays) area = area.unionWith(display.bounds);
    // Rounded up so that a fraction of a pixel at the far edge still has room: a width of 1367 at
    // scale 1.25 is 1708.75 and gives 1709 pixels.
    const double pixelWidth = std::ceil(area.width * scale), pixelHeight = std::ceil(area.height * scale);
    // Done on the doubles, before the conversion to int, because converting a value that does not
    // fit in an int is undefined.
    if (!(pixelWidth >= 1 && pixelHeight >= 1 && pixelWidth <= Compositor::maximumSide &&
          pixelHeight <= Compositor::maximumSide)) {
        throw BadRequest("the displays are too large to picture together");
    }
    const int width = int(pixelWidth), height = int(pixelHeight);
    if (request.contains("buffer")) {
        // The old buffer is let go first, so the two are never mapped together. If the new one is
        // then rejected, the connection is left with an empty buffer, and the next request is told
        // that it needs one.
        context.screenBuffer = graphics::Image();
        context.screenBuffer = mapSharedPixels(request.at("buffer"), context, "screen buffer", true);
        // Nothing has been drawn into the new memory yet, so the mark goes, which forces a full
        // drawing below even if the change count has not moved.
        context.screenDrawnAt.reset();
    }
    // Only ever switched on here; a later request without "watch" leaves it on.
    if (request.value("watch", false)) context.screenWatched = true;
    // Cleared on each request that gets this far, even when nothing is drawn, so that the next
    // change can be announced again.
    context.screenToldChanged = false;
    json answer{{"width", width},       {"height", height},         {"scale", scale}, {"area", area},
                {"displays", displays}, {"changes", changeCount()}, {"drawn", false},
                {"cursor", desktop::toText(model_.shownCursor())}};
    auto& buffer = context.screenBuffer;
    // Returns before the marks of the last drawing are touched. After a display is added or
    // resized, the viewer reads the new width and height from this answer, shares a buffer of that
    // size and asks again.
    if (buffer.isEmpty() || buffer.pixelWidth() != width || buffer.pixelHeight() != height) {
        answer["needsBuffer"] = true;
        return answer;
    }
    // Nothing has changed since the last drawing, so the answer keeps "drawn" false and has no
    // "damage". An unset mark never equals the count, so a new buffer always gets past this line.
    if (context.screenDrawnAt == changeCount() && context.screenDrawnScale == scale) return answer;

    // A buffer drawn before at this scale and arrangement takes only what
    // each display repainted since; a new one is drawn whole.
    const bool afresh =
        !context.screenDrawnAt || context.screenDrawnScale != scale || context.screenDisplays != displays;
    // Forgetting what was copied from each display makes the loop below take every picture whole.
    // The earlier marks belong to another buffer, scale or arrangement and would leave stale
    // pixels.
    if (afresh) context.screenCompositions.clear();
    std::uint8_t* target = buffer.data();
    const std::size_t stride = std::size_t(buffer.stride());
    json damage = json::array();
    // Displays of different sizes can leave gaps between them, so the whole buffer is set to zero
    // first and reported as one damaged rectangle; the parts copied later lie inside it and are
    // not listed again. With one display the clearing is skipped and its copied parts are listed.
    if (afresh && displays.size() > 1) {
        std::memset(target, 0, stride * std::size_t(height));
        damage.push_back({0, 0, width, height});
    }
    std::map<desktop::DisplayID, std::uint64_t> shown;
    for (const auto& display : displays) {
        // Comes before repaintedSince, so that the parts reported there include what this call has
        // just repainted.
        auto picture = compositor_.updateDisplay(display.id, scale);
        if (!picture) throw BadRequest(picture.error().message);
        // Measured from the corner of the common area, which may be negative: with displays at x
        // -1920 and 0 and a scale of 2, the pictures start at columns 0 and 3840.
        const int left = int(std::lround((display.bounds.minX() - area.minX()) * scale));
        const int top = int(std::lround((display.bounds.minY() - area.minY()) * scale));
        const auto before = context.screenCompositions.find(display.id);
        auto repainted = compositor_.repaintedSince(
            display.id, before == context.screenCompositions.end() ? 0 : before->second);
        // The composition number is remembered per display and given back at the next request, so
        // each display reports only what it repainted after the picture this viewer already has.
        shown[display.id] = repainted.composition;
        // A display not copied before, or one whose record of parts no longer reaches back far
        // enough to list them, is taken as a single rectangle covering its picture.
        if (before == context.screenCompositions.end() || repainted.whole) {
            repainted.parts = {graphics::PixelRect{0, 0, picture->pixelWidth(), picture->pixelHeight()}};
        }
        for (const graphics::PixelRect& part : repainted.parts) {
            // The part within the picture and the buffer.
            const int x0 = std::max(part.x, std::max(0, -left)), y0 = std::max(part.y, std::max(0, -top));
            // Rounding the position and the size separately can push a picture a pixel past the
            // buffer. With a buffer 2000 wide and a picture 1001 wide at column 1000, the limits
            // are 1001 and 2000 - 1000, so 1000 columns are copied and the last is dropped.
            const int x1 = std::min({part.x + part.width, picture->pixelWidth(), width - left});
            const int y1 = std::min({part.y + part.height, picture->pixelHeight(), height - top});
            // A part that lies wholly outside leaves no columns or rows; going on would turn a
            // negative width into a huge copy length.
            if (x1 <= x0 || y1 <= y0) continue;
            for (int row = y0; row < y1; ++row) {
                // Copied row by row because the two strides may differ. The part's coordinates are
                // those of the picture, and left and top shift them into the buffer.
                std::memcpy(target + std::size_t(top + row) * stride + std::size_t(left + x0) * 4,
                            picture->data() + std::size_t(row) * std::size_t(picture->stride()) + std::size_t(x0) * 4,
                            std::size_t(x1 - x0) * 4);
            }
            if (!(afresh && displays.size() > 1)) damage.push_back({left + x0, top + y0, x1 - x0, y1 - y0});
        }
    }
    // The marks are stored only after all displays have been copied, so a failure partway keeps
    // the old ones and the next request copies those parts again. Replacing the map whole also
    // drops displays that are gone.
    context.screenCompositions = std::move(shown);
    context.screenDisplays = displays;
    context.screenDrawnAt = changeCount();
    context.screenDrawnScale = scale;
    // The change count can move without altering a pixel, for instance after a request that
    // failed; the list is then empty and the viewer has nothing to take in.
    answer["drawn"] = !damage.empty();
    answer["damage"] = std::move(damage);
    return answer;
}

// Writes a picture of a display (the first when none is named) or of one
// window to an absolute path the caller gives; the caller is a process of the
// desktop's own user (the server checks its peers), writing where it may.
json RequestHandler::screenshot(const json& request) {
    std::string path = request.at("path").get<std::string>();
    // A relative path would be resolved against the working directory of this process, not the
    // caller's, so it is refused.
    if (path.empty() || path.front() != '/') {
        throw BadRequest("screenshot needs an absolute path");
    }
    double scale = request.value("scale", Compositor::defaultScale);
    std::expected<graphics::Image, desktop::DesktopError> picture;
    // "window" wins when both it and "display" are given.
    if (request.contains("window")) {
        picture = compositor_.captureWindow(wholeNumber<desktop::WindowNumber>(request, "window"), scale);
    } else {
        std::vector<desktop::Display> displays = model_.displays();
        if (displays.empty()) throw BadRequest("no display");
        desktop::DisplayID id =
            request.contains("display") ? wholeNumber<desktop::DisplayID>(request, "display") : displays.front().id;
        picture = compositor_.composeDisplay(id, scale);
    }
    if (!picture) throw BadRequest(picture.error().message);
    // An error while writing is answered as a failure of the request; the size below is sent only
    // once the file has been written. The answer gives pixels, so it already includes the scale.
    if (auto written = picture->writePNG(path); !written) throw BadRequest(written.error());
    return json{{"width", picture->pixelWidth()}, {"height", picture->pixelHeight()}};
}

// The control tool's accessibility verbs (a tree, a press) addressed to an
// app that publishes its own trees rather than to a browser; answered in the
// same shape as a browser's ({"value": …} or {"error": {"number", "message"}}).
std::optional<std::string> RequestHandler::publishedAccessibility(const json& id, const json& request,
                                                                  const RequestContext& context) {
    // "pid" is required even for a request that ends up with the browsers, because whose tree is
    // meant is settled here.
    const desktop::Pid target = pid(request);
    // An empty result means "not mine" and sends the request on to the browsers. A browser goes
    // there even if it has published a tree as well.
    if (model_.browsers().isBrowser(target) || !model_.hasPublishedAccessibility(target)) return std::nullopt;
    auto failure = [&](const std::string& message) {
        constexpr int apiDisabled = -25211, invalidElement = -25202;
        // The model's error is a text only, so the number is worked out afterwards from the
        // caller's standing: a caller without accessibility access gets apiDisabled, and any other
        // failure counts as an invalid element. The message is passed on unchanged in both cases.
        bool untrusted = !model_.browsers().accessibilityTrusted(context.pid);
        // Sent as a result that holds an "error" object and not as a failure line, so the caller
        // reads it in the same way as a browser's answer.
        return protocol::answerLine(
            id, json{{"error", {{"number", untrusted ? apiDisabled : invalidElement}, {"message", message}}}});
    };
    // "element" is the identifier under which the app published the control, the same text that
    // the pressAccessibility operation takes as "identifier".
    if (request.value("perform", std::string()) == "AXPress") {
        auto pressed = model_.pressAccessibility(context.pid, target, request.at("element").get<std::string>());
        if (!pressed) return failure(pressed.error().message);
        return protocol::answerLine(id, json{{"value", true}});
    }
    auto tree = model_.readAccessibility(context.pid, target);
    if (!tree) return failure(tree.error().message);
    return protocol::answerLine(id, json{{"value", *tree}});
}

}  // namespace tarnhollow::desktopsim
