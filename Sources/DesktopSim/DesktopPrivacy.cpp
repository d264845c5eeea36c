// The privacy side of the desktop model: accessibility trees that apps
// publish for their own windows, read and pressed across processes by those
// trusted for Accessibility, and the permissions an app asks about, with the
// system's prompt and settings window, windows of the desktop's own that the
// person answers and switches (or the control tool does).
//
// Trust for Accessibility is the browsers' own record, so one switch governs
// reading a browser's tree and reading an app's.

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <tuple>

#include "DesktopSim/DesktopModel.h"
#include "Platform/Foundation/HexText.h"
#include "Platform/Foundation/JSON.h"

namespace tarnhollow::desktopsim {

using desktop::DesktopError;

using desktop::PermissionState;
using desktop::Pid;
using desktop::WindowNumber;
using nlohmann::json;

namespace {

// The root sits at depth 0, so a tree may be 65 levels deep and no deeper. findElement recurses
// without a bound of its own and relies on this one having been enforced when the tree was
// published.
constexpr int maximumTreeDepth = 64;

// An app known by its bundle identifier, not a process known by its id alone.
bool knownByBundleName(const std::string& controller) {
    // The space in the prefix matters: "pid 412" is a process, while an identifier that merely
    // begins with "pid" is still a bundle name. An empty controller is neither.
    return !controller.empty() && !controller.starts_with("pid ");
}

// A tree is an object with optional text fields, a frame, a list of action
// names and a list of children, no deeper than a bound.
bool wellFormed(const json& element, int depth) {
    if (!element.is_object() || depth > maximumTreeDepth) return false;
    for (const char* key : {"role", "identifier", "label", "value"}) {
        if (auto it = element.find(key); it != element.end() && !it->is_string() && !it->is_null()) return false;
    }
    if (auto actions = element.find("actions"); actions != element.end()) {
        // One entry that is not text rejects the whole tree, so pressAccessibility can compare the
        // actions with plain text.
        if (!actions->is_array() || !std::ranges::all_of(*actions, [](const json& a) { return a.is_string(); }))
            return false;
    }
    if (auto children = element.find("children"); children != element.end()) {
        if (!children->is_array()) return false;
        for (const json& child : *children) {
            if (!wellFormed(child, depth + 1)) return false;
        }
    }
    return true;
}

// Searches depth first, a parent before its children, so the first match in document order wins
// when an identifier occurs twice. The pointer leads into the tree passed in and lasts only while
// that tree is neither replaced nor erased.
const json* findElement(const json& element, const std::string& identifier) {
    if (element.value("identifier", std::string()) == identifier) return &element;
    if (auto children = element.find("children"); children != element.end()) {
        for (const json& child : *children) {
            if (const json* found = findElement(child, identifier)) return found;
        }
    }
    return nullptr;
}

}  // namespace

// Only the process that owns a window may publish for it. Each call replaces the window's whole
// tree; nothing is merged with the one before.
bool DesktopModel::publishAccessibility(Pid owner, WindowNumber number, const json& tree) {
    const auto* found = window(number);
    if (found == nullptr || found->pid != owner) return false;
    if (tree.is_null()) {
        // A null tree withdraws what was published. That succeeds even when the window had no
        // tree, so an app may withdraw twice.
        accessibility_.erase(number);
        return true;
    }
    // Checked before anything is stored: a rejected tree leaves the one published earlier in
    // place.
    if (!wellFormed(tree, 0)) return false;
    accessibility_[number] = tree;
    return true;
}

bool DesktopModel::hasPublishedAccessibility(Pid pid) const {
    if (pid == systemPid_ && (settingsWindow_ || !promptWindows_.empty() || openPanel_)) return true;
    // Trees are kept by window, not by process, so the owner of each entry is looked up in turn
    // until one belongs to `pid`.
    return std::ranges::any_of(accessibility_, [&](const auto& entry) { return windowOwner(entry.first) == pid; });
}

// Trust is asked for at each read, so withdrawing it takes effect with the next call. Windows are
// listed front to back. A target that has published nothing gets an empty list, not an error.
std::expected<json, DesktopError> DesktopModel::readAccessibility(Pid caller, Pid target) {
    if (!browsers().accessibilityTrusted(caller)) {
        return std::unexpected(DesktopError{"the caller is not trusted for Accessibility"});
    }
    json windows = json::array();
    for (const auto* candidate : zOrdered()) {
        if (candidate->pid != target) continue;
        // The desktop publishes no trees for its own dialogs: theirs are built from the dialog's
        // state at the moment of reading. For another process `shown` stays empty and the
        // published tree below is used.
        if (auto shown = target == systemPid_ ? dialog(candidate->number) : std::nullopt) {
            windows.push_back(
                {{"window", candidate->number}, {"frame", candidate->bounds}, {"tree", accessibilityTree(*shown)}});
            continue;
        }
        if (auto tree = accessibility_.find(candidate->number); tree != accessibility_.end()) {
            windows.push_back({{"window", candidate->number}, {"frame", candidate->bounds}, {"tree", tree->second}});
        }
    }
    return json{{"pid", target}, {"windows", windows}};
}

// A press on one of the desktop's own dialogs is carried out before this returns, and its error is
// passed on. A press on an app's element is only sent as an event: success means that the element
// exists and lists the action, not that the app has acted on it.
std::expected<void, DesktopError> DesktopModel::pressAccessibility(Pid caller, Pid target,
                                                                   const std::string& identifier) {
    if (!browsers().accessibilityTrusted(caller)) {
        return std::unexpected(DesktopError{"the caller is not trusted for Accessibility"});
    }
    if (target == systemPid_) {
        for (const auto* candidate : zOrdered()) {
            auto shown = candidate->pid == target ? dialog(candidate->number) : std::nullopt;
            // An entry scrolled out of sight is not among the elements drawn, so an "open-item:"
            // identifier is let through for the panel's window on its prefix alone. pressDialog
            // then checks it against the entries of the folder.
            const bool panelEntry = openPanel_ && openPanel_->shown.window == candidate->number &&
                                    identifier.starts_with("open-item:");
            if (shown && (panelEntry || std::ranges::find(shown->elements, identifier, &DialogElement::identifier) !=
                                            shown->elements.end())) {
                return pressDialog(candidate->number, identifier);
            }
        }
    }
    for (const auto& [number, tree] : accessibility_) {
        // The first window of the target with a matching element decides the outcome: if that
        // element can't be pressed, the search ends with an error instead of going on to another
        // window.
        if (windowOwner(number) != target) continue;
        const json* element = findElement(tree, identifier);
        if (element == nullptr) continue;
        const json actions = element->value("actions", json::array());
        // An element without a list of actions counts as one with an empty list, and so can't be
        // pressed.
        if (std::ranges::find(actions, json("AXPress")) == actions.end()) {
            return std::unexpected(DesktopError{"the element \"" + identifier + "\" cannot be pressed"});
        }
        desktop::DesktopEvent event;
        event.type = desktop::EventType::accessibilityPress;
        event.window = number;
        event.identifier = identifier;
        emit(target, 0, event);
        return {};
    }
    return std::unexpected(
        DesktopError{"process " + std::to_string(target) + " has no element \"" + identifier + "\""});
}

bool DesktopModel::setTrusted(Pid pid, bool trusted) {
    const std::string controller = browsers().controllerOf(pid);
    // A result here means the setting was not taken. Returning before rememberAnswer and the event
    // keeps the stored answer in step with the browsers' record and tells the app of no change
    // that did not happen.
    if (browsers().configure(json{{"accessibility", {{"trusted", {{controller, trusted}}}}}})) return false;
    rememberAnswer(controller, desktop::Permission::accessibility, {},
                   trusted ? PermissionState::granted : PermissionState::denied);
    desktop::DesktopEvent event;
    event.type = desktop::EventType::permissionsChanged;
    event.identifier = std::string(toText(desktop::Permission::accessibility));
    emit(pid, 0, event);
    refreshDialogs();
    return true;
}

PermissionState DesktopModel::permission(Pid pid, desktop::Permission kind) {
    if (kind == desktop::Permission::accessibility) {
        // Trust is a plain yes or no, so for accessibility this never returns notDetermined: an
        // app nobody has decided about reads as denied.
        return browsers().accessibilityTrusted(pid) ? PermissionState::granted : PermissionState::denied;
    }
    // Answers are looked up by controller, not by process, so processes of one client share an
    // answer and it outlives any one of them.
    auto found = permissions_.find({browsers().controllerOf(pid), kind});
    return found == permissions_.end() ? PermissionState::notDetermined : found->second;
}

// Returns the trust as it stands and does not wait for the person. The prompt it leaves cannot
// grant trust itself; it leads to the settings window, whose switch does.
bool DesktopModel::requestTrust(Pid pid) {
    if (browsers().accessibilityTrusted(pid)) return true;
    const std::string controller = browsers().controllerOf(pid);
    // One waiting prompt serves a controller, however many of its processes ask or how often.
    const bool asking = std::ranges::any_of(prompts_, [&](const Prompt& p) {
        return p.controller == controller && p.permission == desktop::Permission::accessibility;
    });
    if (!asking) {
        askedBy(controller);
        prompts_.push_back(Prompt{nextPrompt_++, pid, controller, desktop::Permission::accessibility});
    }
    refreshDialogs();
    return false;
}

PermissionState DesktopModel::requestPermission(Pid pid, desktop::Permission kind) {
    if (kind == desktop::Permission::accessibility) {
        return requestTrust(pid) ? PermissionState::granted : PermissionState::denied;
    }
    // Only an undecided permission leads to a prompt, so an app that was denied is not able to ask
    // the person again by calling once more. The state returned below is the one from before the
    // prompt; the answer arrives later as a permissionsChanged event.
    PermissionState state = permission(pid, kind);
    if (state != PermissionState::notDetermined) return state;
    const std::string controller = browsers().controllerOf(pid);
    bool asked = std::ranges::any_of(
        prompts_, [&](const Prompt& p) { return p.controller == controller && p.permission == kind; });
    if (!asked) {
        askedBy(controller);
        prompts_.push_back(Prompt{nextPrompt_++, pid, controller, kind});
    }
    // Runs also when the prompt was already waiting: one whose window could not be made earlier,
    // for want of a display, gets another try here.
    refreshDialogs();
    return state;
}

bool DesktopModel::setPermission(Pid pid, desktop::Permission kind, PermissionState state) {
    if (kind == desktop::Permission::accessibility) {
        // Trust has no undecided state to go back to, so that request is refused. resetPermissions
        // is the way to forget it.
        if (state == PermissionState::notDetermined) return false;
        return setTrusted(pid, state == PermissionState::granted);
    }
    // Only `pid` is told here, though the record holds for its whole client. Answers given in a
    // dialog go to the client's other running processes too.
    recordPermission(browsers().controllerOf(pid), kind, {}, state, {pid});
    return true;
}

namespace {

// Two enums meet here: the unqualified Permission is the state of a browser record, while
// desktop::Permission names the kind of permission. The switch has no default, so compilers can
// warn when an enumerator is added; the return after it covers a value outside the enum.
PermissionState stateOf(Permission permission) {
    switch (permission) {
        case Permission::granted: return PermissionState::granted;
        case Permission::denied: return PermissionState::denied;
        case Permission::notDetermined: return PermissionState::notDetermined;
    }
    return PermissionState::notDetermined;
}

}  // namespace

// Automation is decided for a pair, the controller and the app it wants to control, so the same
// app may be granted for one target and denied for another.
PermissionState DesktopModel::automationPermission(Pid pid, const std::string& target) {
    return stateOf(browsers().automationRecord(browsers().controllerOf(pid), target));
}

PermissionState DesktopModel::requestAutomationPermission(Pid pid, const std::string& target) {
    PermissionState state = automationPermission(pid, target);
    // Without a target there is nothing to ask the person about, so the state is returned and no
    // prompt is made.
    if (state != PermissionState::notDetermined || target.empty()) return state;
    const std::string controller = browsers().controllerOf(pid);
    bool asked = std::ranges::any_of(prompts_, [&](const Prompt& p) {
        // The target is part of the match: an app may have several automation prompts waiting, one
        // for each app it wants to control.
        return p.controller == controller && p.permission == desktop::Permission::automation && p.target == target;
    });
    if (!asked) {
        askedBy(controller);
        prompts_.push_back(Prompt{nextPrompt_++, pid, controller, desktop::Permission::automation, target});
    }
    refreshDialogs();
    return state;
}

bool DesktopModel::setAutomationPermission(Pid pid, const std::string& target, PermissionState state) {
    // An automation answer must name its target. restorePrivacy leaves out one that doesn't, so it
    // is refused before it can be recorded.
    if (target.empty()) return false;
    recordPermission(browsers().controllerOf(pid), desktop::Permission::automation, target, state, {pid});
    return true;
}

// Takes a prompt away without recording an answer, so the app may ask again; its row is added to
// the settings so that the person finds a switch there. `prompt` must not refer into prompts_,
// because its id is read while that list is being erased from; pressDialog passes a copy.
void DesktopModel::dismissPrompt(const Prompt& prompt) {
    listedInSettings_.insert({prompt.permission, prompt.controller, prompt.target});
    std::erase_if(prompts_, [&](const Prompt& p) { return p.id == prompt.id; });
    refreshDialogs();
}

// Changes the record in force and nothing else: no answer is remembered, no event sent, no dialog
// refreshed. recordPermission adds those steps, while restorePrivacy needs them left out.
void DesktopModel::applyRecord(const std::string& controller, desktop::Permission kind, const std::string& target,
                               PermissionState state) {
    switch (kind) {
        case desktop::Permission::accessibility:
            browsers().configure(
                json{{"accessibility", {{"trusted", {{controller, state == PermissionState::granted}}}}}});
            break;
        case desktop::Permission::automation:
            browsers().configure(json{
                {"automation",
                 {{"grants",
                   json::array({{{"controller", controller}, {"target", target}, {"state", toText(state)}}})}}}});
            break;
        case desktop::Permission::screenRecording: permissions_[{controller, kind}] = state; break;
    }
}

// The common path for answers from prompts, settings switches and the setters. The record changes
// first, so an app that asks on hearing the event gets the new state, and dialogs are refreshed
// last, when the prompts are gone and the switches have their new values. `controller` and
// `target` must not refer into prompts_, which is erased from here.
void DesktopModel::recordPermission(const std::string& controller, desktop::Permission kind, const std::string& target,
                                    PermissionState state, const std::vector<Pid>& tell) {
    applyRecord(controller, kind, target, state);
    rememberAnswer(controller, kind, target, state);
    // Goes by what was asked, not by a prompt's id, so a switch turned in the settings also
    // removes a prompt still waiting for the same thing.
    std::erase_if(prompts_, [&](const Prompt& p) {
        return p.controller == controller && p.permission == kind && p.target == target;
    });
    desktop::DesktopEvent event;
    event.type = desktop::EventType::permissionsChanged;
    event.identifier = std::string(toText(kind));
    for (Pid pid : tell) emit(pid, 0, event);
    refreshDialogs();
}

std::expected<void, DesktopError> DesktopModel::answerPrompt(std::uint64_t id, bool allow) {
    auto found = std::ranges::find(prompts_, id, &Prompt::id);
    if (found == prompts_.end()) return std::unexpected(DesktopError{"no prompt " + std::to_string(id)});
    // A copy, because recordPermission erases this prompt while it still uses the controller and
    // target handed to it by reference.
    Prompt prompt = *found;
    const PermissionState answer = allow ? PermissionState::granted : PermissionState::denied;
    std::vector<Pid> tell = processesOf(prompt.controller);
    // The process that asked may not be among the live ones of its client, for one known only as
    // "pid N" without an app record. It is added so that it hears the answer, and the check keeps
    // it from hearing twice.
    if (std::ranges::find(tell, prompt.pid) == tell.end()) tell.push_back(prompt.pid);
    recordPermission(prompt.controller, prompt.permission, prompt.target, answer, tell);
    return {};
}

// Identity and the store ----------------------------------------------------------

namespace {

// Digits of a key that tell an app under a borrowed identifier by its key.
constexpr std::size_t shownKeyDigits = 16;

// The identifier a client is named after: all of it, or what comes before
// the mark of another app under it ("ID~KEY", "ID@BUNDLE-PATH"); neither
// mark can be part of a bundle identifier.
std::string identifierOf(const std::string& client) { return client.substr(0, client.find_first_of("~@")); }

// The store as it is written, every field read through the checked
// conversion: a field of another type, a number out of range, a record
// where a list should be, all fail the whole store.
struct StoredAnswer {
    // Service and state stay text here and become enums in restorePrivacy. An unknown word
    // therefore costs only its own answer, while a field of the wrong type fails the whole store.
    std::string service;
    std::string client;
    std::string state;
    // Present for automation answers only; storedPrivacy leaves the field out when the target is
    // empty.
    std::optional<std::string> target;
};

void from_json(const json& j, StoredAnswer& answer) {
    namespace checked = platform::foundation::json;
    // at() throws when the field is missing, so an answer without a service, client or state fails
    // the decoding.
    answer.service = checked::valueAs<std::string>(j.at("service"), "service");
    answer.client = checked::valueAs<std::string>(j.at("client"), "client");
    answer.state = checked::valueAs<std::string>(j.at("state"), "state");
    answer.target = checked::optionalValueAt<std::string>(j, "target");
}

struct StoredPrivacy {
    int format = 0;
    // Keys by identifier, as hexadecimal text. `bundles` holds the path instead for an identifier
    // that has no key yet; storedPrivacy writes an identifier to one of the two, never both.
    std::map<std::string, std::string> signers;
    std::map<std::string, std::string> bundles;
    std::vector<StoredAnswer> answers;
};

void from_json(const json& j, StoredPrivacy& stored) {
    namespace checked = platform::foundation::json;
    if (!j.is_object()) throw json::type_error::create(302, "the store is no object", &j);
    stored.format = checked::wholeNumberAt<int>(j, "format");
    using Names = std::map<std::string, std::string>;
    // A store without signers, bundles or answers reads as one where they are empty.
    stored.signers = checked::optionalValueAt<Names>(j, "signers").value_or(Names{});
    stored.bundles = checked::optionalValueAt<Names>(j, "bundles").value_or(Names{});
    stored.answers = checked::optionalValueAt<std::vector<StoredAnswer>>(j, "answers").value_or(std::vector<StoredAnswer>{});
}

}  // namespace

std::optional<BundleIdentity> DesktopModel::bundleIdentity(Pid pid) {
    if (runsOwnProgram(executableOfProcess(pid))) return std::nullopt;
    return identities_.ofProcess(pid);
}

std::optional<ProcessIdentities::FileKey> DesktopModel::awaitedCode(Pid pid) {
    if (runsOwnProgram(executableOfProcess(pid))) return std::nullopt;
    return identities_.awaitedCode(pid);
}

// Names the client that answers are kept under. Say an identifier ID is new: the first sealed code
// under it becomes plain "ID". Code sealed with another key is then "ID~" and the first 16 digits
// of that key, and unsealed code is "ID@" and its bundle path. Unsealed code never claims an
// identifier, even when it comes first. The call may change signers_, so it is more than a lookup.
std::string DesktopModel::privacyClient(const BundleIdentity& code) {
    const auto kept = signers_.find(code.identifier);
    const bool known = kept != signers_.end();
    // Worked out before signers_ is touched, since the branch below replaces the entry that `kept`
    // points to.
    const bool atLegacyBundle = known && kept->second.legacyBundle == code.bundle;
    // A key is taken on in two cases only: the identifier is unknown, or it has no key yet and
    // this code lies in the very bundle kept for it. Sealed code found elsewhere can't take over
    // an identifier that is tied to a bundle, and a key once set is not replaced here.
    if (code.signer && (!known || (!kept->second.key && atLegacyBundle))) {
        // The first sealed code met under the identifier (where its answers
        // were given, for a store of before seals) makes its key the app's.
        signers_[code.identifier] = Signer{.key = code.signer};
        // Controllers named before the identifier had this key may go by another name now, so
        // names worked out earlier must not be used again.
        browsers().forgetControllers();
        // Only an identifier already known is reported, as its stored bundle gives way to a key. A
        // new one has no entry to replace, and its first answer is reported by rememberAnswer.
        if (known && sink_.privacyChanged) sink_.privacyChanged();
        return code.identifier;
    }
    if (code.signer && known && kept->second.key == code.signer) return code.identifier;
    // Until a key is known, unsealed code in the bundle kept for the identifier goes on using its
    // answers. Once sealed code there has supplied a key, unsealed code in the same place falls to
    // the "@" form below.
    if (!code.signer && atLegacyBundle && !kept->second.key) return code.identifier;
    if (code.signer) return code.identifier + "~" + code.signer->substr(0, shownKeyDigits);
    // What is left is unsealed code that does not own the identifier; its full path tells copies
    // in different places apart.
    return code.identifier + "@" + code.bundle.string();
}

std::optional<std::string> DesktopModel::bundleClient(Pid pid) {
    auto code = bundleIdentity(pid);
    if (!code) return std::nullopt;
    return privacyClient(*code);
}

std::string DesktopModel::clientOf(const AppRecord& record) const {
    // The client settled for the record comes before the bundle identifier it claims. The last
    // resort, "pid N", is the form pidOfController reads back, so the two must keep the same
    // spelling.
    if (record.client) return *record.client;
    return record.app.bundleID.value_or("pid " + std::to_string(record.app.pid));
}

std::optional<std::string> DesktopModel::appClient(Pid pid) const {
    const auto* record = live(pid);
    // A record may still be held for an app that has terminated; it no longer speaks for a client.
    if (record == nullptr || record->app.terminated) return std::nullopt;
    return clientOf(*record);
}

void DesktopModel::rememberAnswer(const std::string& controller, desktop::Permission kind, const std::string& target,
                                  PermissionState state) {
    // A process known by its id alone is another process next time.
    if (!knownByBundleName(controller)) return;
    // The target counts for automation alone. For the other kinds the key has an empty one, as
    // restorePrivacy builds it, so that an answer given and an answer loaded share one entry.
    const auto key = std::tuple{kind, controller, kind == desktop::Permission::automation ? target : std::string()};
    // Undecided is kept as the absence of an entry, so the store never contains that state and
    // restorePrivacy can reject it as unreadable.
    if (state == PermissionState::notDetermined) {
        answers_.erase(key);
    } else {
        answers_[key] = state;
    }
    if (sink_.privacyChanged) sink_.privacyChanged();
}

json DesktopModel::storedPrivacy() const {
    json answers = json::array();
    std::set<std::string> identifiers;
    for (const auto& [key, state] : answers_) {
        const auto& [kind, client, target] = key;
        // Without a key or bundle to tell its code by, and claims not
        // believed, the next reader could not tell whose they are.
        if (!believesClaims_ && identifierOf(client) == client && !signers_.contains(client)) continue;
        json answer{{"service", toText(kind)}, {"client", client}, {"state", toText(state)}};
        if (!target.empty()) answer["target"] = target;
        answers.push_back(std::move(answer));
        // An answer of "ID~KEY" or "ID@PATH" adds plain ID, so the owner's key or bundle is
        // written even when the owner has no answers. Without it, other code could claim the
        // identifier after the next start.
        identifiers.insert(identifierOf(client));
    }
    // Kept for every identifier an answer names, itself or another app
    // under it, so that the same code is the same client next time.
    json signers = json::object(), bundles = json::object();
    for (const auto& identifier : identifiers) {
        auto found = signers_.find(identifier);
        if (found == signers_.end()) continue;
        if (found->second.key) {
            signers[identifier] = *found->second.key;
        } else if (found->second.legacyBundle) {
            bundles[identifier] = found->second.legacyBundle->string();
        }
    }
    // The format number must match the one restorePrivacy accepts; a store with any other is
    // turned down whole.
    return json{{"format", 1}, {"signers", signers}, {"bundles", bundles}, {"answers", answers}};
}

// Fails in two ways. A store that can't be decoded or has another format is refused before
// anything changes. After that, single entries with faults are left out and the rest is applied,
// so text returned from here does not mean that nothing was restored.
std::optional<std::string> DesktopModel::restorePrivacy(const json& document) {
    auto stored = platform::foundation::json::decode<StoredPrivacy>(document);
    if (!stored) return "not a privacy store of this desktop (" + stored.error().message + ")";
    if (stored->format != 1) return "a privacy store of another format (" + std::to_string(stored->format) + ")";
    std::optional<std::string> fault;
    auto note = [&](std::string why) {
        // Only the first fault is reported; later ones still cost their own entries.
        if (!fault) fault = std::move(why);
    };
    // An identifier whose code can't be told (its key or bundle unreadable)
    // keeps none of its own answers: the first code that claimed it would
    // otherwise get them, whatever sealed it.
    std::set<std::string> untold;
    for (const auto& [client, key] : stored->signers) {
        const auto bytes = platform::foundation::fromHexText(key);
        // A key is 32 bytes, 64 hexadecimal digits. The text is what gets kept, not the bytes,
        // because privacyClient compares and shortens it as text.
        if (!bytes || bytes->size() != 32) {
            note("the key of " + client + " is no public key; its answers are left out");
            untold.insert(client);
            continue;
        }
        signers_[client] = Signer{.key = key};
    }
    for (const auto& [client, path] : stored->bundles) {
        if (!std::filesystem::path(path).is_absolute()) {
            note("the bundle of " + client + " is no absolute path; its answers are left out");
            untold.insert(client);
            continue;
        }
        // A key wins over a bundle: try_emplace leaves an entry made above alone. An identifier
        // whose key was unreadable does not fall back to its bundle either, or a damaged key would
        // let unsealed code there have the answers.
        if (!untold.contains(client)) signers_.try_emplace(client, Signer{.legacyBundle = path});
    }
    // Unless claims are believed, an identifier is told by its code: one
    // with neither a key nor a bundle keeps none of its answers either.
    auto withoutSigner = [&](const std::string& client) {
        // Only plain identifiers are held to this. "ID~KEY" and "ID@PATH" carry in their own name
        // what tells their code apart.
        return !believesClaims_ && identifierOf(client) == client && !stored->signers.contains(client) &&
               !stored->bundles.contains(client);
    };
    for (const auto& answer : stored->answers) {
        // Passed over without a note, as the fault was noted when the identifier was put in
        // `untold`.
        if (untold.contains(answer.client)) continue;
        if (withoutSigner(answer.client)) {
            note("no key or bundle is kept for " + answer.client + "; its answers are left out");
            continue;
        }
        const auto kind = desktop::permissionFromText(answer.service);
        const auto state = desktop::permissionStateFromText(answer.state);
        const std::string target = answer.target.value_or(std::string());
        // The last test demands a target for automation and none for the rest. Automation without
        // one gives true == true, and screen recording with one gives false == false; both are
        // left out.
        if (!kind || !state || *state == PermissionState::notDetermined || !knownByBundleName(answer.client) ||
            (*kind == desktop::Permission::automation) == target.empty()) {
            note("an answer that can't be read: " + answer.service + " of " + answer.client);
            continue;
        }
        // Written straight into answers_ and not through rememberAnswer, so loading the store does
        // not report a change for each answer just read from it.
        applyRecord(answer.client, *kind, target, *state);
        answers_[{*kind, answer.client, target}] = *state;
    }
    return fault;
}

// The client itself comes first, even with no record at all. A plain identifier brings along the
// "~" and "@" clients under it; a marked client stands alone.
std::vector<std::string> DesktopModel::clientsUnder(const std::string& client) const {
    std::vector<std::string> clients{client};
    if (identifierOf(client) != client) return clients;
    auto consider = [&](const std::string& other) {
        if (identifierOf(other) == client && std::ranges::find(clients, other) == clients.end()) {
            clients.push_back(other);
        }
    };
    // Four places are searched because a client may be recorded in one and missing in another: a
    // trusted controller, for instance, need not have a remembered answer.
    for (const auto& [key, state] : answers_) consider(std::get<1>(key));
    for (const auto& [key, state] : permissions_) consider(key.first);
    for (const auto& [key, state] : browsers().automationRecords()) consider(key.first);
    for (const auto& controller : browsers().trustedControllers()) consider(controller);
    return clients;
}

// Forgets one service, or all three when none is given, for the client and those under it. The
// count is of records in force that were dropped; remembered answers removed along with them don't
// add to it. Only a full reset of a plain identifier also drops its key or bundle, since after a
// partial one the remaining answers still depend on it.
int DesktopModel::resetPermissions(const std::string& client, std::optional<desktop::Permission> service) {
    int forgotten = 0;
    for (const auto& each : clientsUnder(client)) {
        for (desktop::Permission kind : {desktop::Permission::accessibility, desktop::Permission::automation,
                                         desktop::Permission::screenRecording}) {
            if (service && kind != *service) continue;
            switch (kind) {
                case desktop::Permission::accessibility: forgotten += browsers().forgetTrust(each); break;
                case desktop::Permission::automation: forgotten += browsers().forgetAutomation(each); break;
                case desktop::Permission::screenRecording: forgotten += int(permissions_.erase({each, kind})); break;
            }
            std::erase_if(answers_, [&](const auto& entry) {
                return std::get<0>(entry.first) == kind && std::get<1>(entry.first) == each;
            });
            desktop::DesktopEvent event;
            event.type = desktop::EventType::permissionsChanged;
            event.identifier = std::string(toText(kind));
            // Each running process of the client hears of each service reset, whether or not there
            // was a record to forget.
            for (Pid pid : processesOf(each)) emit(pid, 0, event);
        }
    }
    // Nothing of the identifier is left: the next sealed code met is its app.
    if (!service && identifierOf(client) == client && signers_.erase(client) > 0) browsers().forgetControllers();
    if (sink_.privacyChanged) sink_.privacyChanged();
    refreshDialogs();
    return forgotten;
}

// The desktop's own windows ------------------------------------------------------

namespace {

// The process an app without a bundle identifier is known by ("pid N").
std::optional<Pid> pidOfController(const std::string& controller) {
    if (!controller.starts_with("pid ")) return std::nullopt;
    try {
        return Pid(std::stol(controller.substr(4)));
    } catch (const std::exception&) {
        // Reached for "pid " followed by no number, or by one too large for a long; std::stol
        // throws for both, and the text then names no process.
        return std::nullopt;
    }
}

}  // namespace

void DesktopModel::askedBy(const std::string& controller) {
    // Its prompt goes when it does (processExited).
    if (auto pid = pidOfController(controller)) host_.watch(*pid);
}

std::vector<Pid> DesktopModel::processesOf(const std::string& controller) const {
    if (auto pid = pidOfController(controller)) {
        // At most one process, and only while it is live, since the number alone identifies it.
        return live(*pid) != nullptr ? std::vector<Pid>{*pid} : std::vector<Pid>{};
    }
    std::vector<Pid> found;
    for (const auto& [pid, record] : live_) {
        if (clientOf(*record) == controller) found.push_back(pid);
    }
    return found;
}

// Tries the best source first: an installed app, a running one with exactly this client, then one
// with the same bundle identifier. A marked client falls back to its plain identifier, and a name
// found nowhere gives the client text itself. The call to itself happens once at most, as the
// plain identifier has no mark left to cut.
std::string DesktopModel::appName(const std::string& client) const {
    if (auto pid = pidOfController(client)) {
        const auto* record = live(*pid);
        return record != nullptr && record->app.name ? *record->app.name : client;
    }
    if (auto app = installed(client)) return app->name;
    const std::string identifier = identifierOf(client);
    std::optional<std::string> named;
    for (const auto& [pid, record] : live_) {
        if (!record->app.name) continue;
        if (clientOf(*record) == client) return *record->app.name;
        // Remembered instead of returned, because a process later in the list may match the client
        // exactly and has the better claim to the name.
        if (record->app.bundleID == identifier) named = record->app.name;
    }
    if (named) return *named;
    return identifier != client ? appName(identifier) : client;
}

// Built anew at each call from the waiting prompts, the rows listed and the records, with nothing
// cached, so a switch shows the state in force. Without a settings window it describes the
// automation page.
SettingsPage DesktopModel::settingsPage() const {
    SettingsPage page{.page = settingsWindow_ ? settingsWindow_->page : desktop::Permission::automation,
                      .words = screenRecordingText({})};
    // (controller, target) pairs, sorted; a process without a name ("pid
    // N", no app of the desktop) has no row a person could recognise.
    std::set<std::pair<std::string, std::string>> rows;
    auto add = [&](const std::string& controller, const std::string& target) {
        // appName hands "pid 412" back unchanged when that process has no name, and this
        // comparison detects it. With a name the process does get a row.
        if (controller.empty() || (controller.starts_with("pid ") && appName(controller) == controller)) return;
        rows.insert({controller, target});
    };
    for (const auto& [kind, controller, target] : listedInSettings_) {
        if (kind == page.page) add(controller, kind == desktop::Permission::automation ? target : std::string());
    }
    for (const auto& prompt : prompts_) {
        if (prompt.permission == page.page) add(prompt.controller, prompt.target);
    }
    switch (page.page) {
        case desktop::Permission::accessibility:
            for (const auto& controller : browsers().trustedControllers()) add(controller, {});
            break;
        case desktop::Permission::screenRecording:
            for (const auto& [key, state] : permissions_) {
                if (key.second == desktop::Permission::screenRecording) add(key.first, {});
            }
            break;
        case desktop::Permission::automation:
            for (const auto& [key, state] : browsers().automationRecords()) add(key.first, key.second);
            break;
    }
    for (const auto& [controller, target] : rows) {
        // openSettings may list an app on the automation page without a target. There is no pair
        // to switch then, so such a row is dropped here.
        if (page.page == desktop::Permission::automation && target.empty()) continue;
        SettingsSwitch entry{.controller = controller, .controllerName = appName(controller), .target = target};
        if (!target.empty()) entry.targetName = appName(target);
        switch (page.page) {
            case desktop::Permission::accessibility: entry.on = browsers().trusted(controller); break;
            case desktop::Permission::automation:
                entry.on = browsers().automationRecord(controller, target) == Permission::granted;
                break;
            case desktop::Permission::screenRecording: {
                auto found = permissions_.find({controller, desktop::Permission::screenRecording});
                // Denied and never decided both show as off; turning the switch on grants either.
                entry.on = found != permissions_.end() && found->second == PermissionState::granted;
                break;
            }
        }
        page.switches.push_back(std::move(entry));
    }
    return page;
}

void DesktopModel::setSystemTexts(SystemTexts texts) {
    systemTexts_ = std::move(texts);
    // The kept words were made from the old folder and languages, so they must go or dialogs would
    // go on showing them.
    screenWords_.clear();
}

// Read once for each app name and then kept, as dialogs are rebuilt each time they are looked at.
// Without a folder of system texts the built-in English is used.
desktop::ScreenRecordingText DesktopModel::screenRecordingText(const std::string& appName) const {
    auto kept = screenWords_.find(appName);
    if (kept != screenWords_.end()) return kept->second;
    auto words = systemTexts_.folder ? desktop::readScreenRecordingText(appName, desktop::screenRecordingTables(*systemTexts_.folder),
                                                                        systemTexts_.languages)
                                     : desktop::ScreenRecordingText::english(appName);
    return screenWords_.emplace(appName, std::move(words)).first->second;
}

std::optional<WindowNumber> DesktopModel::quitAlert() const {
    if (!quitAlert_) return std::nullopt;
    return quitAlert_->number;
}

// A dialog is not stored: its content is made from present state each time, and the window number
// only selects which kind to build. An empty result means the number belongs to none of the
// desktop's dialogs.
std::optional<Dialog> DesktopModel::dialog(WindowNumber number) const {
    if (openPanel_ && openPanel_->shown.window == number) return openPanelDialog(openPanel_->shown.view);
    if (settingsWindow_ && settingsWindow_->number == number) return settingsDialog(settingsPage());
    if (quitAlert_ && quitAlert_->number == number) return quitDialog(screenRecordingText(quitAlert_->name));
    for (const auto& [id, shown] : promptWindows_) {
        if (shown != number) continue;
        auto prompt = std::ranges::find(prompts_, id, &Prompt::id);
        // A prompt may be answered and its window not yet closed by refreshDialogs; in between,
        // the window has no dialog.
        if (prompt == prompts_.end()) return std::nullopt;
        return promptDialog(question(*prompt));
    }
    return std::nullopt;
}

PromptQuestion DesktopModel::question(const Prompt& prompt) const {
    PromptQuestion asked{.app = appName(prompt.controller), .permission = prompt.permission, .target = appName(prompt.target)};
    if (prompt.permission == desktop::Permission::screenRecording) asked.words = screenRecordingText(asked.app);
    return asked;
}

// The platform asks an app that was just allowed to record the screen to
// quit first, as it may not record before.
void DesktopModel::askToQuitAndReopen(Pid pid) {
    const auto* record = live(pid);
    // An app that is gone or already on its way out needs no asking.
    if (record == nullptr || record->quitting) return;
    // There is one alert at a time: a newer one takes the place of the one showing.
    if (quitAlert_) closeWindow(quitAlert_->number);
    // The name is settled now and kept in the QuitAlert, since dialog() needs it each time it
    // rebuilds the alert.
    const std::string name = record->app.name.value_or(record->app.bundleID.value_or("pid " + std::to_string(pid)));
    auto number = showDialog(quitDialog(screenRecordingText(name)), 200, 0);
    if (number) quitAlert_ = QuitAlert{*number, pid, name};
}

// Quits the app in its orderly way and opens it again once it has gone, as
// it was opened: a simulated app from its bundle, a process of its own with
// the program, arguments, environment and folder it had.
void DesktopModel::quitAndReopen(Pid pid) {
    auto* record = live(pid);
    if (record == nullptr) return;
    if (record->placeholder) {
        // An app that could not be opened again is not quit either; the same holds for a process
        // without relaunch details below.
        if (!record->app.bundleID) return;
        reopening_[pid] = *record->app.bundleID;
    } else {
        auto how = host_.relaunchOf(pid);
        if (!how) return;
        reopening_[pid] = std::move(*how);
    }
    // Comes last: the way to reopen must already be in reopening_ when the exit is handled, or
    // reopenIfAsked finds nothing to do.
    terminate(pid);
}

void DesktopModel::reopenIfAsked(Pid pid) {
    auto asked = reopening_.find(pid);
    if (asked == reopening_.end()) return;
    // Taken out of the map before the entry is erased, and erased before the launch, so one
    // request reopens an app once.
    auto how = std::move(asked->second);
    reopening_.erase(asked);
    // Once the quit has been told: the copy opened again is a new app.
    after(0, [this, how = std::move(how)] {
        if (const auto* bundleID = std::get_if<std::string>(&how)) {
            (void)launch(*bundleID, desktop::OpenOptions{});
        } else {
            (void)host_.relaunch(std::get<Relaunch>(how));
        }
    });
}

// A new window of the desktop's own, centred across the primary display.
std::optional<WindowNumber> DesktopModel::showDialog(const Dialog& dialog, double top, double offset) {
    if (displays_.empty()) return std::nullopt;
    const auto& primary = displays_.front().bounds;
    desktop::NewWindow shown;
    shown.level = dialogLevel;
    shown.title = dialog.title;
    // On a display 1440 wide starting at x = 0, a dialog 300 wide begins at 720 - 150 = 570; an
    // offset of 24 moves it to 594 and as far down. Rounding comes before the offset, so an odd
    // width does not leave the window on half a point.
    shown.bounds = {std::round(primary.midX() - dialog.size.width / 2) + offset, primary.minY() + top + offset,
                    dialog.size.width, dialog.size.height};
    auto number = createWindow(systemPid_, shown);
    if (!number) return std::nullopt;
    // As a panel with a material it never counts as covering in covers(), so app windows behind it
    // are still reported visible. It takes no focus from the app in use, and it follows the person
    // across spaces.
    window(*number)->style = desktop::WindowStyle{.kind = desktop::WindowKind::panel,
                                                  .canBecomeKey = false,
                                                  .canBecomeMain = false,
                                                  .nonActivating = true,
                                                  .hasShadow = true,
                                                  .joinsAllSpaces = true,
                                                  .material = desktop::Material::menu};
    return number;
}

// Brings the windows in line with prompts_ and the settings, and may be called at any time:
// prompts that already have a window are left alone. Code that changes prompts or records calls it
// afterwards.
void DesktopModel::refreshDialogs() {
    // Prompts answered (by a button, a switch or the control tool) go.
    std::vector<WindowNumber> answered;
    for (const auto& [id, number] : promptWindows_) {
        // Only collected here and closed after the loop, so closing a window can change
        // promptWindows_ without upsetting the iteration.
        if (std::ranges::find(prompts_, id, &Prompt::id) == prompts_.end()) answered.push_back(number);
    }
    for (WindowNumber number : answered) closeWindow(number);
    for (const auto& prompt : prompts_) {
        if (promptWindows_.contains(prompt.id)) continue;
        const auto dialog = promptDialog(question(prompt));
        // Several at once lie a little apart, the newest in front.
        if (auto number = showDialog(dialog, 180, 24.0 * double(promptWindows_.size()))) {
            // Entered only when the window exists, so a prompt that got none is tried again at the
            // next refresh. The offset grows with the windows showing: 0 for the first, then 24,
            // then 48.
            promptWindows_[prompt.id] = *number;
        }
    }
    if (settingsWindow_) {
        // Rows come and go with the records, so the height follows them; position and width stay
        // as they are.
        if (auto* shown = window(settingsWindow_->number)) shown->bounds.height = settingsDialog(settingsPage()).size.height;
    }
    // The question is pointless once the app has gone by itself.
    if (quitAlert_ && live(quitAlert_->pid) == nullptr) closeWindow(quitAlert_->number);
}

bool DesktopModel::openSettings(Pid caller, desktop::Permission page, const std::string& target) {
    const std::string controller = browsers().controllerOf(caller);
    // Lists the caller even if nothing is recorded about it, so the person finds a row to switch
    // on the page it sent them to.
    listedInSettings_.insert({page, controller, page == desktop::Permission::automation ? target : std::string()});
    if (settingsWindow_ && window(settingsWindow_->number) != nullptr) {
        settingsWindow_->page = page;
        orderFront(settingsWindow_->number);
    } else {
        // The page has to be set before the dialog is built, as settingsPage reads it from here.
        // The number is 0 until the window exists, and a failure takes the whole entry back so
        // that no settings window is thought to be open.
        settingsWindow_ = SettingsWindow{0, page};
        auto number = showDialog(settingsDialog(settingsPage()), 90, 0);
        if (!number) {
            settingsWindow_.reset();
            return false;
        }
        settingsWindow_->number = *number;
        // Prompts stay in front of it.
        for (const auto& [id, shown] : promptWindows_) orderFront(shown);
    }
    refreshDialogs();
    return true;
}

// Finds out which of the desktop's windows was pressed and acts for it: open panel, settings, quit
// alert or prompt. Except for panel entries, the identifier must belong to an element that can be
// pressed, or the call fails and changes nothing.
std::expected<void, DesktopError> DesktopModel::pressDialog(WindowNumber number, const std::string& identifier) {
    if (openPanel_ && openPanel_->shown.window == number) {
        // Any entry of its folder, also one scrolled out of sight.
        const auto& view = openPanel_->shown.view;
        const bool entry = std::ranges::any_of(
            view.entries, [&](const OpenPanelEntry& e) { return openPanelItemIdentifier(e.name) == identifier; });
        const auto shown = openPanelDialog(view);
        const auto element = std::ranges::find(shown.elements, identifier, &DialogElement::identifier);
        if (!entry && (identifier.empty() || element == shown.elements.end() || !element->pressable())) {
            return std::unexpected(DesktopError{"the open panel has no element \"" + identifier + "\""});
        }
        // This may change the folder or end the panel, so `view`, which refers into openPanel_,
        // must not be used after it.
        pressOpenPanel(identifier);
        return {};
    }
    auto shown = dialog(number);
    if (!shown) return std::unexpected(DesktopError{"window " + std::to_string(number) + " is not the desktop's"});
    auto element = std::ranges::find(shown->elements, identifier, &DialogElement::identifier);
    // An empty identifier is turned away first, since it would match an element that has none.
    if (identifier.empty() || element == shown->elements.end() || !element->pressable()) {
        return std::unexpected(DesktopError{"the desktop's window has no button \"" + identifier + "\""});
    }
    if (settingsWindow_ && settingsWindow_->number == number) {
        if (identifier == settingsClose) {
            closeWindow(number);
            return {};
        }
        for (desktop::Permission page : {desktop::Permission::accessibility, desktop::Permission::automation,
                                         desktop::Permission::screenRecording}) {
            if (identifier != settingsPageIdentifier(page)) continue;
            settingsWindow_->page = page;
            refreshDialogs();
            return {};
        }
        // The rows are a snapshot that lasts for the loop. `entry.on` therefore still holds the
        // old state after recordPermission has changed the record, and the test for screen
        // recording below relies on that: off there means just turned on.
        for (const auto& entry : settingsPage().switches) {
            if (settingsSwitchIdentifier(entry) != identifier) continue;
            // Turned as `ctl permission` would: the same record, the same event.
            const auto running = processesOf(entry.controller);
            const auto page = settingsWindow_->page;
            recordPermission(entry.controller, page, entry.target,
                             entry.on ? PermissionState::denied : PermissionState::granted, running);
            if (page == desktop::Permission::screenRecording && !entry.on) {
                for (Pid pid : running) {
                    // One alert is enough, so the first process still live is asked and the loop
                    // ends.
                    if (live(pid) == nullptr) continue;
                    askToQuitAndReopen(pid);
                    break;
                }
            }
            return {};
        }
        return std::unexpected(DesktopError{"no switch \"" + identifier + "\""});
    }
    if (quitAlert_ && quitAlert_->number == number) {
        // Taken before the window closes, as closing it may clear quitAlert_. Any button other
        // than the reopen one just closes the alert.
        const Pid pid = quitAlert_->pid;
        closeWindow(number);
        if (identifier == quitReopen) quitAndReopen(pid);
        return {};
    }
    // The other kinds of window have returned above, and dialog() gave a result, so the number is
    // a prompt's window and its prompt is still in prompts_. That is why neither search here is
    // checked for a miss.
    auto prompt = std::ranges::find_if(promptWindows_, [&](const auto& entry) { return entry.second == number; });
    const std::uint64_t id = prompt->first;
    // A copy, because both dismissing and answering erase the prompt, and its fields are needed
    // afterwards to open the settings.
    const auto asked = *std::ranges::find(prompts_, id, &Prompt::id);
    // Trust is only ever given by the switch in the settings window.
    if (asked.permission == desktop::Permission::accessibility) {
        // Dismissed, not denied: closing this prompt leaves no answer on record.
        dismissPrompt(asked);
        if (identifier == promptOpenSettings) openSettings(asked.pid, asked.permission, {});
        return {};
    }
    if (identifier == promptAllow) return answerPrompt(id, true);
    // Any button but the allowing one records a denial, including the one that opens the settings.
    // Answering first means that the settings page then shows the switch off, ready to be turned
    // on.
    auto answered = answerPrompt(id, false);
    if (identifier == promptOpenSettings) openSettings(asked.pid, asked.permission, asked.target);
    return answered;
}

}  // namespace tarnhollow::desktopsim
