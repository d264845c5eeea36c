/*
 * Turns the desktop's value types into JSON and back, and its enum values into the words used for
 * them there. Three constant tables pair enum values with words, and the text functions search
 * them in both directions, so reading and writing share one spelling. The to_json and from_json
 * pairs are found by nlohmann::json through argument-dependent lookup whenever a value is assigned
 * to or read from JSON, also when it is nested, as a Rect is in a Display. Keys fetched with at()
 * must be present, while optional members and the policy may be left out. Bad input is reported by
 * exception, so a caller that reads JSON from a peer has to be ready to catch it.
 */
#include "Platform/Desktop/DesktopTypes.h"

#include <algorithm>
#include <array>
#include <utility>

#include <nlohmann/json.hpp>

#include "Platform/Desktop/WireHelpers.h"

namespace tarnhollow::platform::desktop {

namespace {

using wire::readIfPresent;
using wire::textOf;
using wire::wholeNumberAt;
using wire::valueOf;

// These words go into the JSON, so a changed spelling is no longer understood by a peer that still
// uses the old one. The array size is written by hand: a number larger than the rows compiles and
// leaves extra pairs with a zero enum value and an empty name.
constexpr std::array<std::pair<ActivationPolicy, std::string_view>, 3> policyNames{{
    {ActivationPolicy::regular, "regular"},
    {ActivationPolicy::accessory, "accessory"},
    {ActivationPolicy::prohibited, "prohibited"},
}};

// The row order is also the order in which allInputKinds() lists the kinds, and a kind without a
// row is missing there too.
constexpr std::array<std::pair<InputKind, std::string_view>, 8> inputKindNames{{
    {InputKind::leftMouseDown, "leftMouseDown"},
    {InputKind::rightMouseDown, "rightMouseDown"},
    {InputKind::mouseMoved, "mouseMoved"},
    {InputKind::leftMouseDragged, "leftMouseDragged"},
    {InputKind::keyDown, "keyDown"},
    {InputKind::flagsChanged, "flagsChanged"},
    {InputKind::scrollWheel, "scrollWheel"},
    {InputKind::otherMouseDown, "otherMouseDown"},
}};

// A new kind needs a row here, since reading a Notification throws for a word that the lookup does
// not find.
constexpr std::array<std::pair<NotificationKind, std::string_view>, 12> notificationNames{{
    {NotificationKind::appLaunched, "appLaunched"},
    {NotificationKind::appActivated, "appActivated"},
    {NotificationKind::appHidden, "appHidden"},
    {NotificationKind::appUnhidden, "appUnhidden"},
    {NotificationKind::appTerminated, "appTerminated"},
    {NotificationKind::activeSpaceChanged, "activeSpaceChanged"},
    {NotificationKind::willSleep, "willSleep"},
    {NotificationKind::didWake, "didWake"},
    {NotificationKind::screensDidWake, "screensDidWake"},
    {NotificationKind::screenParametersChanged, "screenParametersChanged"},
    {NotificationKind::screenLocked, "screenLocked"},
    {NotificationKind::screenUnlocked, "screenUnlocked"},
}};

// An absent key and an explicit null both end as an empty optional. The reset matters when the
// caller passes in an object that already holds a value. The key goes to valueAs along with the
// element.
template <typename T>
void readOptional(const nlohmann::json& j, const char* key, std::optional<T>& out) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) {
        out.reset();
        return;
    }
    out = foundation::json::valueAs<T>(*it, key);
}

// An empty optional leaves its key out instead of writing null. The test is for presence, not for
// the value: an optional holding 0 or an empty string is still written.
template <typename T>
void writeOptional(nlohmann::json& j, const char* key, const std::optional<T>& value) {
    if (value) {
        j[key] = *value;
    }
}

// Only a missing or null policy falls back to regular. A word outside the table, such as "hidden",
// throws instead of passing as regular, and a policy that is not a string throws from get.
ActivationPolicy readPolicy(const nlohmann::json& j) {
    auto it = j.find("policy");
    if (it == j.end() || it->is_null()) {
        return ActivationPolicy::regular;
    }
    auto policy = activationPolicyFromText(it->get<std::string>());
    if (!policy) {
        // other_error derives from nlohmann::json::exception, so one handler for that base also
        // covers the errors thrown by at() and get().
        throw nlohmann::json::other_error::create(501, "unknown activation policy", &j);
    }
    return *policy;
}

}  // namespace

std::string_view toText(ActivationPolicy policy) { return textOf(policyNames, policy); }
std::optional<ActivationPolicy> activationPolicyFromText(std::string_view text) { return valueOf(policyNames, text); }

std::string_view toText(InputKind kind) { return textOf(inputKindNames, kind); }
std::optional<InputKind> inputKindFromText(std::string_view text) { return valueOf(inputKindNames, text); }

const std::vector<InputKind>& allInputKinds() {
    // Built from the table on the first call, which the language makes thread-safe, and then kept,
    // so the returned reference stays valid between calls.
    static const std::vector<InputKind> kinds = [] {
        std::vector<InputKind> all;
        for (const auto& [kind, name] : inputKindNames) {
            all.push_back(kind);
        }
        return all;
    }();
    return kinds;
}

std::string_view toText(NotificationKind kind) { return textOf(notificationNames, kind); }
std::optional<NotificationKind> notificationKindFromText(std::string_view text) {
    return valueOf(notificationNames, text);
}

void to_json(nlohmann::json& j, const RunningApp& value) {
    j = nlohmann::json{{"pid", value.pid},
                       {"policy", toText(value.policy)},
                       {"hidden", value.hidden},
                       {"active", value.active},
                       {"terminated", value.terminated}};
    // The optional keys have to follow the assignment above, which replaces everything j held
    // before.
    writeOptional(j, "bundleID", value.bundleID);
    writeOptional(j, "name", value.name);
    writeOptional(j, "bundlePath", value.bundlePath);
    writeOptional(j, "startTime", value.startTime);
}

void from_json(const nlohmann::json& j, RunningApp& value) {
    // Starting from a fresh value keeps a reused object from carrying over fields that this JSON
    // does not set.
    value = RunningApp{};
    value.pid = wholeNumberAt<Pid>(j, "pid");
    readOptional(j, "bundleID", value.bundleID);
    readOptional(j, "name", value.name);
    readOptional(j, "bundlePath", value.bundlePath);
    value.policy = readPolicy(j);
    readIfPresent(j, "hidden", value.hidden);
    readIfPresent(j, "active", value.active);
    readIfPresent(j, "terminated", value.terminated);
    // A peer that doesn't know start times leaves it out; anything but a
    // whole number is taken as unknown, never as a failed reply.
    if (auto it = j.find("startTime"); it != j.end() && it->is_number_unsigned()) {
        // For example, 12 is stored, while -3, 1.5, "12" and null leave startTime empty.
        value.startTime = it->get<std::uint64_t>();
    }
}

void to_json(nlohmann::json& j, const WindowInfo& value) {
    j = nlohmann::json{{"number", value.number}, {"pid", value.pid},     {"level", value.level},
                       {"bounds", value.bounds}, {"alpha", value.alpha}, {"onScreen", value.onScreen},
                       {"title", value.title}};
}

void from_json(const nlohmann::json& j, WindowInfo& value) {
    value = WindowInfo{};
    value.number = wholeNumberAt<WindowNumber>(j, "number");
    value.pid = wholeNumberAt<Pid>(j, "pid");
    readIfPresent(j, "level", value.level);
    // A window read from the desktop must have bounds: at() throws when the key is missing.
    // NewWindow reads the same key with readIfPresent.
    value.bounds = j.at("bounds").get<Rect>();
    readIfPresent(j, "alpha", value.alpha);
    readIfPresent(j, "onScreen", value.onScreen);
    readIfPresent(j, "title", value.title);
}

void to_json(nlohmann::json& j, const Display& value) {
    j = nlohmann::json{{"id", value.id}, {"bounds", value.bounds}};
}

void from_json(const nlohmann::json& j, Display& value) {
    value = Display{wholeNumberAt<DisplayID>(j, "id"), j.at("bounds").get<Rect>()};
}

void to_json(nlohmann::json& j, const Notification& value) {
    j = nlohmann::json{{"kind", toText(value.kind)}};
    writeOptional(j, "app", value.app);
}

// The kind is looked up before value is touched, so an unknown word leaves the caller's object as
// it was. There is no fresh start here as in the other readers; readOptional clears an app left
// from an earlier notification.
void from_json(const nlohmann::json& j, Notification& value) {
    auto kind = notificationKindFromText(j.at("kind").get<std::string>());
    if (!kind) {
        throw nlohmann::json::other_error::create(501, "unknown notification kind", &j);
    }
    value.kind = *kind;
    readOptional(j, "app", value.app);
}

void to_json(nlohmann::json& j, const HotKeyChord& value) {
    j = nlohmann::json{{"keyCode", value.keyCode}, {"modifiers", value.modifiers}};
}

void from_json(const nlohmann::json& j, HotKeyChord& value) {
    // A plain get<std::uint32_t>() converts without a check: 4294967297 would become 1, and so
    // would 1.5. Both members are filled by position, so keyCode has to stay first.
    value = HotKeyChord{wholeNumberAt<std::uint32_t>(j, "keyCode"), wholeNumberAt<std::uint32_t>(j, "modifiers")};
}

void to_json(nlohmann::json& j, const NewWindow& value) {
    j = nlohmann::json{{"bounds", value.bounds},
                       {"level", value.level},
                       {"alpha", value.alpha},
                       {"onScreen", value.onScreen},
                       {"title", value.title}};
}

void from_json(const nlohmann::json& j, NewWindow& value) {
    value = NewWindow{};
    readIfPresent(j, "bounds", value.bounds);
    readIfPresent(j, "level", value.level);
    readIfPresent(j, "alpha", value.alpha);
    readIfPresent(j, "onScreen", value.onScreen);
    readIfPresent(j, "title", value.title);
}

void to_json(nlohmann::json& j, const AppBehaviour& value) {
    j = nlohmann::json{{"refusesHide", value.refusesHide},
                       {"refusesUnhide", value.refusesUnhide},
                       {"hiddenKeepsWindow", value.hiddenKeepsWindow},
                       {"ignoresGentleActivation", value.ignoresGentleActivation},
                       {"quitDelay", value.quitDelay},
                       {"noWindow", value.noWindow}};
    // No key means there is no such delay, which differs from a delay of 0, written as 0.
    writeOptional(j, "unhidesAfter", value.unhidesAfter);
}

void from_json(const nlohmann::json& j, AppBehaviour& value) {
    value = AppBehaviour{};
    readIfPresent(j, "refusesHide", value.refusesHide);
    readIfPresent(j, "refusesUnhide", value.refusesUnhide);
    readOptional(j, "unhidesAfter", value.unhidesAfter);
    readIfPresent(j, "hiddenKeepsWindow", value.hiddenKeepsWindow);
    readIfPresent(j, "ignoresGentleActivation", value.ignoresGentleActivation);
    readIfPresent(j, "quitDelay", value.quitDelay);
    readIfPresent(j, "noWindow", value.noWindow);
}

void to_json(nlohmann::json& j, const InstalledApp& value) {
    j = nlohmann::json{{"bundleID", value.bundleID},       {"name", value.name},
                       {"bundlePath", value.bundlePath},   {"policy", toText(value.policy)},
                       {"appleSigned", value.appleSigned}, {"windows", value.windows},
                       {"behaviour", value.behaviour}};
}

void from_json(const nlohmann::json& j, InstalledApp& value) {
    value = InstalledApp{};
    // The bundleID is the one key fetched with at() here, so an entry without it throws.
    value.bundleID = j.at("bundleID").get<std::string>();
    readIfPresent(j, "name", value.name);
    readIfPresent(j, "bundlePath", value.bundlePath);
    value.policy = readPolicy(j);
    readIfPresent(j, "appleSigned", value.appleSigned);
    readIfPresent(j, "windows", value.windows);
    readIfPresent(j, "behaviour", value.behaviour);
}

void to_json(nlohmann::json& j, const OpenOptions& value) {
    j = nlohmann::json{{"activates", value.activates},
                       {"arguments", value.arguments},
                       {"createsNewInstance", value.createsNewInstance}};
}

void from_json(const nlohmann::json& j, OpenOptions& value) {
    value = OpenOptions{};
    readIfPresent(j, "activates", value.activates);
    readIfPresent(j, "arguments", value.arguments);
    readIfPresent(j, "createsNewInstance", value.createsNewInstance);
}

void to_json(nlohmann::json& j, const SelfRegistration& value) {
    j = nlohmann::json{{"policy", toText(value.policy)}, {"appleSigned", value.appleSigned}};
    writeOptional(j, "bundleID", value.bundleID);
    writeOptional(j, "name", value.name);
    writeOptional(j, "bundlePath", value.bundlePath);
}

// Unlike an InstalledApp, a registration may lack a bundleID: an empty object gives no bundleID,
// name or bundlePath, and the regular policy.
void from_json(const nlohmann::json& j, SelfRegistration& value) {
    value = SelfRegistration{};
    readOptional(j, "bundleID", value.bundleID);
    readOptional(j, "name", value.name);
    readOptional(j, "bundlePath", value.bundlePath);
    value.policy = readPolicy(j);
    readIfPresent(j, "appleSigned", value.appleSigned);
}

}  // namespace tarnhollow::platform::desktop

namespace tarnhollow::platform::graphics {

// This pair stands in the graphics namespace because argument-dependent lookup searches the
// namespace of Rect, not that of the desktop types which contain one.
void to_json(nlohmann::json& j, const Rect& value) {
    j = nlohmann::json{{"x", value.x}, {"y", value.y}, {"width", value.width}, {"height", value.height}};
}

void from_json(const nlohmann::json& j, Rect& value) {
    // All four numbers are required, and a missing one throws instead of counting as 0. They are
    // passed by position: x, y, width, height.
    value = Rect{j.at("x").get<double>(), j.at("y").get<double>(), j.at("width").get<double>(),
                 j.at("height").get<double>()};
}

}  // namespace tarnhollow::platform::graphics
