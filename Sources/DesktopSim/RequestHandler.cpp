#include "DesktopSim/RequestHandler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <stdexcept>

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

template <typename T>
json optionalJSON(const std::optional<T>& value) {
    return value ? json(*value) : json(nullptr);
}

template <typename T, typename E>
json expectedJSON(const std::expected<T, E>& value) {
    if (!value) {
        throw BadRequest(value.error().message);
    }
    return json(*value);
}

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

desktop::Pid pid(const json& request) { return request.at("pid").get<desktop::Pid>(); }

desktop::Permission permission(const json& request) {
    auto value = desktop::permissionFromText(request.at("permission").get<std::string>());
    if (!value) throw BadRequest("unknown permission " + request.at("permission").dump());
    return *value;
}
desktop::WindowNumber number(const json& request) { return request.at("number").get<desktop::WindowNumber>(); }

// Requests that only read: they leave the screen as it was.
bool isQuery(const std::string& op, const json& request) {
    static const std::set<std::string, std::less<>> queries{"windowList",
                                                            "runningApps",
                                                            "app",
                                                            "frontmostApp",
                                                            "runningAppsAndFront",
                                                            "installedApp",
                                                            "installedApps",
                                                            "windowExists",
                                                            "displays",
                                                            "mainDisplayAsleep",
                                                            "secondsSinceLastEvent",
                                                            "secondsSinceLastEvents",
                                                            "isAppleSigned",
                                                            "isVisible",
                                                            "keyWindow",
                                                            "readAccessibility",
                                                            "permission",
                                                            "automationAccess",
                                                            "automationPermission",
                                                            "prompts",
                                                            "windowPicture",
                                                            "mouseLocation",
                                                            "modifierFlags",
                                                            "settings",
                                                            "clipboardText",
                                                            "openMenu",
                                                            "dump",
                                                            "screenshot",
                                                            "screenFrame",
                                                            "subscribe",
                                                            "unsubscribe",
                                                            "subscribeEvents",
                                                            "managedPreference",
                                                            "accessibilityTrusted",
                                                            "browserState",
                                                            "browserPermissions",
                                                            "browserPrompts"};
    if (op == "ax") return !request.contains("perform");
    return queries.contains(op);
}

}  // namespace

std::string RequestHandler::handleLine(std::string_view line, RequestContext& context) {
    auto request = platform::foundation::json::parse(line);
    if (!request) {
        return protocol::failureLine(nullptr, "malformed request: " + request.error().message);
    }
    return handle(*request, context);
}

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
        id = *given;
    }
    auto op = request.find("op");
    if (op == request.end() || !op->is_string()) {
        return protocol::failureLine(id, "malformed request: no \"op\"");
    }
    if (!isQuery(op->get<std::string>(), request)) noteChange();
    try {
        if (*op == "windowList") {
            desktop::WindowListOptions options{request.value("onScreenOnly", true),
                                               request.value("excludeDesktopElements", true)};
            if (request.value("withDisplays", false)) {
                const auto displays = model_.displays();
                return protocol::windowListAnswerLine(id, model_.windows(options), &displays);
            }
            return protocol::windowListAnswerLine(id, model_.windows(options));
        }
        if (*op == "ax") {
            if (auto line = publishedAccessibility(id, request, context)) return *line;
        }
        if (auto line = browserRequest(op->get<std::string>(), id, request, context)) {
            return *line;
        }
        return protocol::answerLine(id, perform(op->get<std::string>(), request, context));
    } catch (const BadRequest& error) {
        return protocol::failureLine(id, error.what());
    } catch (const json::exception& error) {
        return protocol::failureLine(id, std::string("bad request: ") + error.what());
    }
}

void RequestHandler::requireOwnWindow(const json& request, const RequestContext& context) const {
    auto owner = model_.windowOwner(number(request));
    if (!owner) {
        throw BadRequest("no window " + request.at("number").dump());
    }
    if (*owner != context.pid) {
        throw BadRequest("window " + request.at("number").dump() + " belongs to another process");
    }
}

json RequestHandler::perform(const std::string& op, const json& request, RequestContext& context) {
    // Workspace.
    if (op == "runningApps") return json(model_.runningApps());
    if (op == "app") return optionalJSON(model_.app(pid(request)));
    if (op == "frontmostApp") return optionalJSON(model_.frontmost());
    if (op == "runningAppsAndFront") {
        return json{{"apps", model_.runningApps()}, {"front", optionalJSON(model_.frontmost())}};
    }
    if (op == "hide") return model_.hide(pid(request));
    if (op == "unhide") return model_.unhide(pid(request));
    if (op == "activate") return model_.activate(pid(request), request.value("force", false));
    if (op == "terminate") return model_.terminate(pid(request));
    if (op == "forceTerminate") return model_.forceTerminate(pid(request));
    if (op == "installedApp") return optionalJSON(model_.installed(request.at("bundleID").get<std::string>()));
    if (op == "installedApps") return model_.installedApps();
    if (op == "openApplication") {
        return expectedJSON(model_.open(request.at("bundlePath").get<std::string>(),
                                        request.value("options", json::object()).get<desktop::OpenOptions>()));
    }
    if (op == "registerSelf") {
        return expectedJSON(model_.registerProcess(
            context.pid, request.value("self", json::object()).get<desktop::SelfRegistration>()));
    }
    if (op == "setActivationPolicy") return model_.setPolicy(context.pid, policy(request));
    if (op == "subscribe") {
        context.subscribed = true;
        return true;
    }
    if (op == "unsubscribe") {
        context.subscribed = false;
        return true;
    }

    // Window server, displays, idle time, code signatures.
    if (op == "windowExists") return model_.windowExists(number(request));
    if (op == "displays") return json(model_.displays());
    if (op == "mainDisplayAsleep") return model_.mainDisplayAsleep();
    if (op == "secondsSinceLastEvent") return model_.idleSeconds(inputKind(request));
    if (op == "secondsSinceLastEvents") {
        json seconds = json::array();
        const json& kinds = request.at("kinds");
        if (!kinds.is_array()) throw BadRequest("\"kinds\" must be a list");
        for (const auto& kind : kinds) seconds.push_back(model_.idleSeconds(inputKindNamed(kind)));
        return seconds;
    }
    if (op == "isAppleSigned") return model_.isAppleSigned(pid(request));

    // Hot keys.
    if (op == "registerHotKey") {
        auto result =
            model_.registerHotKey(context.pid, context.client, request.at("chord").get<desktop::HotKeyChord>(),
                                  request.value("name", std::string()));
        return json{{"status", result.status}, {"registration", result.id}};
    }
    if (op == "unregisterHotKey") {
        return model_.unregisterHotKey(request.at("registration").get<std::uint64_t>(), context.pid);
    }

    // The caller's own windows.
    if (op == "createWindow") {
        auto newWindow = request.value("newWindow", json::object()).get<desktop::NewWindow>();
        newWindow.onScreen = false;
        return optionalJSON(model_.createWindow(context.pid, newWindow));
    }
    if (op == "setFrame") {
        requireOwnWindow(request, context);
        return model_.setFrame(number(request), request.at("frame").get<desktop::Rect>());
    }
    if (op == "setLevel") {
        requireOwnWindow(request, context);
        return model_.setLevel(number(request), request.at("level").get<desktop::Level>());
    }
    if (op == "orderFront") {
        requireOwnWindow(request, context);
        return model_.orderFront(number(request));
    }
    if (op == "orderOut") {
        requireOwnWindow(request, context);
        return model_.orderOut(number(request));
    }
    if (op == "closeWindow") {
        requireOwnWindow(request, context);
        return model_.closeWindow(number(request));
    }
    if (op == "isVisible") return model_.isVisible(number(request));
    if (op == "setStyle") {
        requireOwnWindow(request, context);
        return model_.setStyle(number(request), request.at("style").get<desktop::WindowStyle>());
    }
    if (op == "setAlpha") {
        requireOwnWindow(request, context);
        return model_.setAlpha(number(request), request.at("alpha").get<double>());
    }
    if (op == "makeKey") {
        requireOwnWindow(request, context);
        return model_.makeKey(context.pid, number(request));
    }
    if (op == "keyWindow") {
        auto key = model_.keyWindow();
        if (!key || model_.windowOwner(*key) != context.pid) return nullptr;
        return *key;
    }

    // Accessibility and privacy.
    if (op == "publishAccessibility") {
        requireOwnWindow(request, context);
        return model_.publishAccessibility(context.pid, number(request), request.at("tree"));
    }
    if (op == "readAccessibility") return expectedJSON(model_.readAccessibility(context.pid, pid(request)));
    if (op == "pressAccessibility") {
        auto pressed =
            model_.pressAccessibility(context.pid, pid(request), request.at("identifier").get<std::string>());
        if (!pressed) throw BadRequest(pressed.error().message);
        return true;
    }
    if (op == "permission") return std::string(toText(model_.permission(context.pid, permission(request))));
    if (op == "requestPermission") {
        return std::string(toText(model_.requestPermission(context.pid, permission(request))));
    }
    if (op == "automationAccess") {
        return std::string(toText(model_.automationPermission(context.pid, request.at("target").get<std::string>())));
    }
    if (op == "requestAutomationAccess") {
        return std::string(
            toText(model_.requestAutomationPermission(context.pid, request.at("target").get<std::string>())));
    }
    if (op == "setAutomationAccess") {
        auto state = desktop::permissionStateFromText(request.at("state").get<std::string>());
        if (!state) throw BadRequest("unknown permission state " + request.at("state").dump());
        return model_.setAutomationPermission(pid(request), request.at("target").get<std::string>(), *state);
    }
    if (op == "setPermission") {
        auto state = desktop::permissionStateFromText(request.at("state").get<std::string>());
        if (!state) throw BadRequest("unknown permission state " + request.at("state").dump());
        return model_.setPermission(pid(request), permission(request), *state);
    }
    if (op == "prompts") {
        json prompts = json::array();
        for (const auto& prompt : model_.prompts()) {
            prompts.push_back({{"id", prompt.id},
                               {"pid", prompt.pid},
                               {"controller", prompt.controller},
                               {"permission", toText(prompt.permission)}});
            if (!prompt.target.empty()) prompts.back()["target"] = prompt.target;
        }
        return prompts;
    }
    if (op == "answerPrompt") {
        auto answered = model_.answerPrompt(request.at("prompt").get<std::uint64_t>(), request.at("allow").get<bool>());
        if (!answered) throw BadRequest(answered.error().message);
        return true;
    }
    if (op == "windowPicture") {
        if (model_.permission(context.pid, desktop::Permission::screenRecording) != desktop::PermissionState::granted) {
            throw BadRequest("window pictures need the Screen Recording permission");
        }
        auto png = compositor_.windowPNG(number(request), request.at("maxWidth").get<int>(),
                                         request.at("maxHeight").get<int>());
        if (!png) throw BadRequest(png.error().message);
        return json{{"png", protocol::encodeBase64(*png)}};
    }

    // The menu bar, input and settings.
    if (op == "addStatusItem")
        return optionalJSON(model_.addStatusItem(context.pid, request.at("width").get<double>()));
    if (op == "setStatusItemWidth") {
        requireOwnWindow(request, context);
        return model_.setStatusItemWidth(number(request), request.at("width").get<double>());
    }
    if (op == "popUpMenu") {
        return expectedJSON(model_.popUpMenu(context.pid, request.at("menu").get<desktop::Menu>(),
                                             request.at("under").get<desktop::Rect>()));
    }
    if (op == "closeMenu") return model_.closeMenu(context.pid, request.at("menu").get<std::uint64_t>());
    if (op == "setMainMenu")
        return expectedJSON(model_.setMainMenu(context.pid, request.at("menu").get<desktop::Menu>()));
    if (op == "subscribeEvents") {
        context.events = true;
        return true;
    }
    if (op == "mouseLocation") return json(model_.mouseLocation());
    if (op == "modifierFlags") return model_.modifierFlags();
    if (op == "settings") return json(model_.settings());
    if (op == "clipboardText") return optionalJSON(model_.clipboardText());
    if (op == "setClipboardText") {
        model_.setClipboardText(request.at("text").get<std::string>());
        return true;
    }
    if (op == "input") {
        auto performed = model_.perform(request.at("input").get<desktop::SyntheticInput>());
        if (!performed) throw BadRequest(performed.error().message);
        return true;
    }
    if (op == "openMenu") return optionalJSON(model_.openMenu());
    if (op == "chooseMenuItem") {
        auto chosen = model_.chooseMenuItem(request.at("item").get<std::string>());
        if (!chosen) throw BadRequest(chosen.error().message);
        return true;
    }
    if (op == "changeSettings") {
        model_.setSettings(request.at("settings").get<desktop::DesktopSettings>());
        return true;
    }

    // Scripting the simulated world.
    if (op == "install") {
        model_.install(request.at("app").get<desktop::InstalledApp>());
        return true;
    }
    if (op == "launch") {
        return expectedJSON(model_.launch(request.at("bundleID").get<std::string>(),
                                          request.value("options", json::object()).get<desktop::OpenOptions>()));
    }
    if (op == "setIdle") {
        double seconds = request.at("seconds").get<double>();
        if (request.contains("kind")) {
            model_.setIdle(inputKind(request), seconds);
        } else {
            model_.setIdle(seconds);
        }
        return true;
    }
    if (op == "setDisplaySleep") {
        model_.setDisplaySleep(request.at("asleep").get<bool>());
        return true;
    }
    if (op == "addDisplay") {
        std::optional<desktop::Rect> bounds;
        if (auto it = request.find("bounds"); it != request.end() && !it->is_null()) {
            bounds = it->get<desktop::Rect>();
        }
        return optionalJSON(model_.addDisplay(bounds));
    }
    if (op == "removeDisplay") return model_.removeDisplay(request.at("display").get<desktop::DisplayID>());
    if (op == "moveDisplay") {
        return model_.moveDisplay(request.at("display").get<desktop::DisplayID>(),
                                  request.at("bounds").get<desktop::Rect>());
    }
    if (op == "press") return optionalJSON(model_.press(request.at("chord").get<desktop::HotKeyChord>()));
    if (op == "holdHotKey") {
        desktop::Pid holder = pid(request);
        if (!model_.app(holder)) {
            throw BadRequest("no running app with pid " + std::to_string(holder));
        }
        return model_
            .registerHotKey(holder, 0, request.at("chord").get<desktop::HotKeyChord>(),
                            request.value("name", std::string()))
            .status;
    }
    if (op == "openWindow") {
        return optionalJSON(
            model_.createWindow(pid(request), request.value("newWindow", json::object()).get<desktop::NewWindow>()));
    }
    if (op == "closeWindowOf") return model_.closeWindow(number(request));
    if (op == "moveWindow") return model_.setFrame(number(request), request.at("frame").get<desktop::Rect>());
    if (op == "setWindowOnScreen") {
        return request.at("onScreen").get<bool>() ? model_.orderFront(number(request))
                                                  : model_.orderOut(number(request));
    }
    if (op == "switchSpace") {
        model_.switchSpace();
        return true;
    }
    if (op == "sleepSystem") {
        model_.sleepSystem();
        return true;
    }
    if (op == "wakeSystem") {
        model_.wakeSystem();
        return true;
    }
    if (op == "setScreenLocked") {
        model_.setScreenLocked(request.at("locked").get<bool>());
        return true;
    }
    if (op == "dump") return model_.dump();
    if (op == "screenshot") return screenshot(request);
    if (op == "attachWindowBuffer") return attachWindowBuffer(request, context);
    if (op == "screenFrame") return screenFrame(request, context);
    if (op == "windowDamage") {
        requireOwnWindow(request, context);
        // Composition reads the shared pixels as they are; the damaged parts
        // tell a viewer's picture, which is only updated, what to repaint.
        const json& rects = request.at("rects");
        if (!rects.is_array() || rects.size() > 256) throw BadRequest("windowDamage takes up to 256 rectangles");
        std::vector<desktop::Rect> parts;
        for (const json& rect : rects) {
            auto r = rect.get<desktop::Rect>();
            if (!(r.width >= 0 && r.height >= 0)) throw BadRequest("a damaged rectangle has a negative size");
            if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) || !std::isfinite(r.height)) {
                throw BadRequest("a damaged rectangle that is not finite");
            }
            parts.push_back(r);
        }
        compositor_.damage(request.at("number").get<desktop::WindowNumber>(), parts);
        return true;
    }
    throw BadRequest("unknown request \"" + op + "\"");
}

namespace {
// A descriptor closed when it goes out of scope.
struct OwnedFD {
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
    if (context.descriptors.empty()) {
        throw BadRequest(std::string(what) + " needs a descriptor passed with the request");
    }
    OwnedFD fd{context.descriptors.front()};
    context.descriptors.pop_front();
    long long width = request.at("width").get<long long>(), height = request.at("height").get<long long>();
    long long stride = request.at("stride").get<long long>();
    if (width <= 0 || height <= 0 || width > Compositor::maximumSide || height > Compositor::maximumSide) {
        throw BadRequest(std::string("a ") + what + " of " + std::to_string(width) + "×" + std::to_string(height) +
                         " pixels");
    }
    if (stride < width * 4 || stride % 4 != 0 || stride > 4LL * Compositor::maximumSide) {
        throw BadRequest(std::string("a ") + what + "'s stride must hold its row");
    }
    long long bytes = stride * height;
    int seals = ::fcntl(fd.fd, F_GET_SEALS);
    if (seals < 0 || !(seals & F_SEAL_SHRINK)) {
        throw BadRequest(std::string("a ") + what + " must be a memfd sealed against shrinking");
    }
    struct stat info {};
    if (::fstat(fd.fd, &info) != 0 || info.st_size < bytes) {
        throw BadRequest(std::string("a ") + what + " smaller than its pixels");
    }
    void* mapped =
        ::mmap(nullptr, std::size_t(bytes), writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd.fd, 0);
    if (mapped == MAP_FAILED) throw BadRequest(std::string("a ") + what + " that cannot be mapped");
    return graphics::Image::wrap(static_cast<std::uint8_t*>(mapped), int(width), int(height), int(stride), 1,
                                 [mapped, bytes] { ::munmap(mapped, std::size_t(bytes)); });
}

}  // namespace

json RequestHandler::attachWindowBuffer(const json& request, RequestContext& context) {
    requireOwnWindow(request, context);
    auto pixels = mapSharedPixels(request, context, "window buffer", false);
    auto attached = compositor_.setContent(request.at("number").get<desktop::WindowNumber>(), pixels);
    if (!attached) throw BadRequest(attached.error().message);
    return true;
}

// The whole screen for a viewer: every display composed at `scale` and placed
// as they are arranged, in one picture spanning them all (black where no
// display lies), drawn into a buffer the viewer shares once and keeps. The
// answer tells the picture's size and where it lies on the desktop; a viewer
// without a buffer of that size is asked for one ("needsBuffer"), and nothing
// is drawn while the screen has not changed since its last picture.
json RequestHandler::screenFrame(const json& request, RequestContext& context) {
    std::vector<desktop::Display> displays = model_.displays();
    if (displays.empty()) throw BadRequest("no display");
    double scale = request.value("scale", 1.0);
    if (!(scale >= 1 && scale <= 4)) throw BadRequest("scale must be 1 to 4");
    desktop::Rect area = displays.front().bounds;
    for (const auto& display : displays) {
        double minX = std::min(area.minX(), display.bounds.minX()), minY = std::min(area.minY(), display.bounds.minY());
        double maxX = std::max(area.maxX(), display.bounds.maxX()), maxY = std::max(area.maxY(), display.bounds.maxY());
        area = {minX, minY, maxX - minX, maxY - minY};
    }
    const double pixelWidth = std::ceil(area.width * scale), pixelHeight = std::ceil(area.height * scale);
    if (!(pixelWidth >= 1 && pixelHeight >= 1 && pixelWidth <= Compositor::maximumSide &&
          pixelHeight <= Compositor::maximumSide)) {
        throw BadRequest("the displays are too large to picture together");
    }
    const int width = int(pixelWidth), height = int(pixelHeight);
    if (request.contains("buffer")) {
        context.screenBuffer = graphics::Image();
        context.screenBuffer = mapSharedPixels(request.at("buffer"), context, "screen buffer", true);
        context.screenDrawnAt.reset();
    }
    json answer{{"width", width},       {"height", height},         {"scale", scale}, {"area", area},
                {"displays", displays}, {"changes", changeCount()}, {"drawn", false}};
    auto& buffer = context.screenBuffer;
    if (buffer.isEmpty() || buffer.pixelWidth() != width || buffer.pixelHeight() != height) {
        answer["needsBuffer"] = true;
        return answer;
    }
    if (context.screenDrawnAt == changeCount() && context.screenDrawnScale == scale) return answer;

    std::uint8_t* target = buffer.data();
    const std::size_t stride = std::size_t(buffer.stride());
    if (displays.size() > 1) std::memset(target, 0, stride * std::size_t(height));
    for (const auto& display : displays) {
        auto picture = compositor_.updateDisplay(display.id, scale);
        if (!picture) throw BadRequest(picture.error().message);
        const int left = int(std::lround((display.bounds.minX() - area.minX()) * scale));
        const int top = int(std::lround((display.bounds.minY() - area.minY()) * scale));
        const int columns = std::min(picture->pixelWidth(), width - left);
        const int rows = std::min(picture->pixelHeight(), height - top);
        if (left < 0 || top < 0 || columns <= 0) continue;
        for (int row = 0; row < rows; ++row) {
            std::memcpy(target + std::size_t(top + row) * stride + std::size_t(left) * 4,
                        picture->data() + std::size_t(row) * std::size_t(picture->stride()), std::size_t(columns) * 4);
        }
    }
    context.screenDrawnAt = changeCount();
    context.screenDrawnScale = scale;
    answer["drawn"] = true;
    return answer;
}

// Writes a picture of a display (the first when none is named) or of one
// window to an absolute path the caller gives; the caller is a process of the
// desktop's own user (the server checks its peers), writing where it may.
json RequestHandler::screenshot(const json& request) {
    std::string path = request.at("path").get<std::string>();
    if (path.empty() || path.front() != '/') {
        throw BadRequest("screenshot needs an absolute path");
    }
    double scale = request.value("scale", Compositor::defaultScale);
    std::expected<graphics::Image, desktop::DesktopError> picture;
    if (request.contains("window")) {
        picture = compositor_.captureWindow(request.at("window").get<desktop::WindowNumber>(), scale);
    } else {
        std::vector<desktop::Display> displays = model_.displays();
        if (displays.empty()) throw BadRequest("no display");
        desktop::DisplayID id =
            request.contains("display") ? request.at("display").get<desktop::DisplayID>() : displays.front().id;
        picture = compositor_.composeDisplay(id, scale);
    }
    if (!picture) throw BadRequest(picture.error().message);
    if (auto written = picture->writePNG(path); !written) throw BadRequest(written.error());
    return json{{"width", picture->pixelWidth()}, {"height", picture->pixelHeight()}};
}

// The control tool's accessibility verbs (a tree, a press) addressed to an
// app that publishes its own trees rather than to a browser; answered in the
// same shape as a browser's ({"value": …} or {"error": {"number", "message"}}).
std::optional<std::string> RequestHandler::publishedAccessibility(const json& id, const json& request,
                                                                  const RequestContext& context) {
    const desktop::Pid target = pid(request);
    if (model_.browsers().isBrowser(target) || !model_.hasPublishedAccessibility(target)) return std::nullopt;
    auto failure = [&](const std::string& message) {
        constexpr int apiDisabled = -25211, invalidElement = -25202;
        bool untrusted = !model_.browsers().accessibilityTrusted(context.pid);
        return protocol::answerLine(
            id, json{{"error", {{"number", untrusted ? apiDisabled : invalidElement}, {"message", message}}}});
    };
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
