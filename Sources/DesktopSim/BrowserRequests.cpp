// The browser side of the desktop protocol: Apple events ("script"),
// accessibility and posted keys ("ax"), permission queries, and the controls
// the control tool and tests use; managed preferences ("browser", "browserState", "browserSeed",
// "browserPermissions", "browserPrompts").

#include "DesktopSim/RequestHandler.h"

#include "Platform/Desktop/Protocol.h"

namespace tarnhollow::desktopsim {

namespace protocol = platform::desktop::protocol;
using nlohmann::json;

namespace {

// A script or accessibility call that gets no answer becomes an empty line instead of a reply with
// the id. browserRequest still returns a value for it, which differs from the nullopt of an
// unknown op.
std::string automationLine(const json& id, const AutomationAnswer& answer) {
    if (answer.unanswered) return std::string();
    return protocol::answerLine(id, answer.toJSON());
}

template <typename T>
std::string expectedLine(const json& id, const std::expected<T, std::string>& value) {
    // The error text becomes a failure reply; a value is converted to JSON, so T needs a JSON
    // conversion.
    if (!value) return protocol::failureLine(id, value.error());
    return protocol::answerLine(id, json(*value));
}

}  // namespace

// Tries the ops one by one and returns nullopt for a name it does not know, so the caller can tell
// "not mine" from a failure. Fields read with at() are required and throw a JSON exception when
// missing, which is not caught here; those read with value() have defaults.
std::optional<std::string> RequestHandler::browserRequest(const std::string& op, const json& id, const json& request,
                                                          RequestContext& context) {
    BrowserModel& browsers = model_.browsers();
    if (op == "script") return automationLine(id, browsers.script(context.pid, request));
    if (op == "ax") return automationLine(id, browsers.accessibility(context.pid, request));
    if (op == "automationPermission") {
        return protocol::answerLine(
            id, browsers.automationPermission(context.pid, request.at("bundleID").get<std::string>(),
                                              request.value("ask", false)));
    }
    if (op == "managedPreference") {
        return protocol::answerLine(id, browsers.managedPreference(request.at("bundleID").get<std::string>(),
                                                                   request.at("key").get<std::string>()));
    }
    if (op == "accessibilityTrusted") return protocol::answerLine(id, browsers.accessibilityTrusted(context.pid));
    if (op == "browser") return expectedLine(id, browsers.person(request));
    if (op == "browserState") return expectedLine(id, browsers.state(request.at("pid").get<desktop::Pid>()));
    if (op == "browserSeed") {
        // The result is an optional error text: absent means success, which is answered with true.
        auto error = browsers.seed(request.at("pid").get<desktop::Pid>(), request.value("browser", json::object()));
        return error ? protocol::failureLine(id, *error) : protocol::answerLine(id, true);
    }
    if (op == "browserPermissions") {
        auto error = browsers.configure(request.value("permissions", json::object()));
        return error ? protocol::failureLine(id, *error) : protocol::answerLine(id, true);
    }
    if (op == "browserPrompts") return protocol::answerLine(id, browsers.prompts());
    return std::nullopt;
}

}  // namespace tarnhollow::desktopsim
