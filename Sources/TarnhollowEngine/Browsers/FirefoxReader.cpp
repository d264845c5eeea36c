#include "TarnhollowEngine/Browsers/FirefoxReader.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <map>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/JSON.h"

namespace tarnhollow::engine {

namespace ax = platform::accessibility;
using nlohmann::json;

namespace {

// Firefox's own landmarks in a window's tree.
const std::string tabStrip = "tabbrowser-tabs";
const std::string tabPanel = "tabbrowser-tabpanels";
const std::string navBar = "nav-bar";
const std::string modalDialog = "window-modal-dialog";
const std::string webArea = "AXWebArea";
const std::string tabButton = "AXTabButton";

// The deepest a window's landmarks are looked for (levels below the window).
constexpr int landmarkLevels = 12;
constexpr int tabLevels = 4;
constexpr int webAreaLevels = 6;
constexpr double windowListTimeout = 2;
constexpr int firstReadRetries = 10;
constexpr double firstReadPause = 0.2;

bool processGone(Pid pid) { return ::kill(pid, 0) == -1 && errno == ESRCH; }

// What the walks below read of every node they visit, asked for a whole
// level (or a window's tab strip) at once.
const std::vector<std::string> walkAttributes{"AXDOMIdentifier", "AXRole", "AXChildren"};
const std::vector<std::string> tabAttributes{"AXSubrole", "AXTitle", "AXValue"};
const std::vector<std::string> windowAttributes{"AXSubrole", "AXTitle",         "AXMinimized", "AXPosition",
                                                "AXSize",    "AXDOMIdentifier", "AXRole",      "AXChildren"};

void prefetch(const std::vector<FirefoxNodePtr>& nodes, const std::vector<std::string>& attributes) {
    if (!nodes.empty()) nodes.front()->prefetch(nodes, attributes);
}

struct Landmarks {
    FirefoxNodePtr tabs;
    FirefoxNodePtr panels;
    FirefoxNodePtr nav;
    FirefoxNodePtr dialog;
};

// Breadth-first from the window, level by level, never into web content and
// never below a landmark; the first of each landmark wins.
Landmarks parts(const FirefoxNodePtr& window) {
    Landmarks found;
    std::vector<FirefoxNodePtr> level{window};
    for (int depth = 0; depth <= landmarkLevels && !level.empty(); ++depth) {
        prefetch(level, walkAttributes);
        std::vector<FirefoxNodePtr> next;
        for (const auto& node : level) {
            const auto identifier = node->string("AXDOMIdentifier");
            FirefoxNodePtr* slot = nullptr;
            if (identifier == tabStrip) slot = &found.tabs;
            if (identifier == tabPanel) slot = &found.panels;
            if (identifier == navBar) slot = &found.nav;
            if (identifier == modalDialog) slot = &found.dialog;
            if (slot != nullptr) {
                if (!*slot) *slot = node;
                continue;
            }
            if (node->string("AXRole") == webArea) continue;
            for (auto& child : node->children()) next.push_back(std::move(child));
        }
        if (found.tabs && found.panels && found.nav) break;
        level = std::move(next);
    }
    return found;
}

// The tabs among the nodes depth first below `node`, `depth` levels deep,
// not looking into tabs (each subrole is read once: every read is a request
// to Firefox).
void tabsBelow(const FirefoxNodePtr& node, int depth, std::vector<FirefoxNodePtr>& out) {
    if (depth <= 0) return;
    auto children = node->children();
    prefetch(children, tabAttributes);
    for (auto& child : children) {
        if (child->string("AXSubrole") == tabButton) {
            out.push_back(std::move(child));
        } else {
            tabsBelow(child, depth - 1, out);
        }
    }
}

FirefoxNodePtr find(const FirefoxNodePtr& start, const std::string& attribute, const std::string& wanted, int depth) {
    std::vector<FirefoxNodePtr> level{start};
    for (int number = 0;; ++number) {
        prefetch(level, {attribute, "AXRole", "AXChildren"});
        for (const auto& node : level) {
            if (node->string(attribute) == wanted) return node;
        }
        std::vector<FirefoxNodePtr> next;
        for (const auto& node : level) {
            if (node->string("AXRole") == webArea) continue;
            for (auto& child : node->children()) next.push_back(std::move(child));
        }
        if (next.empty() || number == depth) return nullptr;
        level = std::move(next);
    }
}

std::string textOr(const FirefoxNode& node, const std::string& attribute) {
    return node.string(attribute).value_or(std::string());
}

bool isPrivate(const Landmarks& marks, const std::string& title) {
    if (title.ends_with("Private Browsing")) return true;
    if (!marks.nav) return false;
    const auto children = marks.nav->children();
    prefetch(children, {"AXDOMIdentifier"});
    for (const auto& child : children) {
        if (child->string("AXDOMIdentifier") == "reset-pbm-toolbar-button") return true;
    }
    return false;
}

}  // namespace

void FirefoxAccess::wait(double seconds) const {
    if (pause) {
        pause(seconds);
    } else if (seconds > 0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
}

// Live nodes --------------------------------------------------------------------

struct LiveFirefoxNode::Batch {
    std::mutex lock;
    std::map<std::pair<std::string, std::string>, std::expected<json, int>> values;  // (element, attribute)
};

std::shared_ptr<LiveFirefoxNode::Batch> LiveFirefoxNode::makeBatch() { return std::make_shared<Batch>(); }

std::expected<json, int> LiveFirefoxNode::read(const std::string& attribute) const {
    if (auto batch = batch_.lock()) {
        std::lock_guard guard(batch->lock);
        if (auto found = batch->values.find({element_.name(), attribute}); found != batch->values.end()) {
            return found->second;
        }
    }
    return element_.copyAttribute(attribute);
}

void LiveFirefoxNode::prefetch(const std::vector<FirefoxNodePtr>& nodes,
                               const std::vector<std::string>& attributes) const {
    auto batch = batch_.lock();
    if (!batch || attributes.empty()) return;
    std::vector<ax::AXElement> wanted;
    {
        std::lock_guard guard(batch->lock);
        std::set<std::string> names;
        for (const auto& node : nodes) {
            const auto* live = dynamic_cast<const LiveFirefoxNode*>(node.get());
            if (live == nullptr || live->batch_.lock() != batch || live->element_.pid() != element_.pid()) continue;
            const std::string& name = live->element_.name();
            const bool known = std::ranges::all_of(attributes, [&](const std::string& attribute) {
                return batch->values.contains({name, attribute});
            });
            if (!known && names.insert(name).second) wanted.push_back(live->element_);
        }
    }
    if (wanted.empty()) return;
    auto rows = ax::AXElement::copyAttributeValues(wanted, attributes);
    if (!rows) return;  // each read then asks on its own
    std::lock_guard guard(batch->lock);
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        for (std::size_t k = 0; k < attributes.size(); ++k) {
            batch->values.insert_or_assign({wanted[i].name(), attributes[k]}, (*rows)[i][k]);
        }
    }
}

std::optional<std::string> LiveFirefoxNode::string(const std::string& attribute) const {
    auto value = read(attribute);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<std::int64_t> LiveFirefoxNode::number(const std::string& attribute) const {
    auto value = read(attribute);
    if (!value) return std::nullopt;
    if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
    if (value->is_number_float()) {
        const double whole = std::trunc(value->get<double>());
        return platform::foundation::json::wholeNumber<std::int64_t>(nlohmann::json(whole));
    }
    return platform::foundation::json::wholeNumber<std::int64_t>(*value);
}

std::vector<FirefoxNodePtr> LiveFirefoxNode::children() const {
    std::vector<FirefoxNodePtr> out;
    auto value = read("AXChildren");
    if (!value) return out;
    for (auto& child : element_.elements(*value))
        out.push_back(std::make_shared<LiveFirefoxNode>(std::move(child), batch_));
    return out;
}

std::optional<Rect> LiveFirefoxNode::frame() const {
    auto number = [](const json& object, const char* key) -> std::optional<double> {
        if (!object.is_object()) return std::nullopt;
        auto found = object.find(key);
        if (found == object.end() || !found->is_number()) return std::nullopt;
        return found->get<double>();
    };
    auto position = read("AXPosition");
    if (!position) return std::nullopt;
    auto x = number(*position, "x"), y = number(*position, "y");
    if (!x || !y) return std::nullopt;
    auto size = read("AXSize");
    if (!size) return std::nullopt;
    auto width = number(*size, "width"), height = number(*size, "height");
    if (!width || !height) return std::nullopt;
    return Rect{*x, *y, *width, *height};
}

bool LiveFirefoxNode::same(const FirefoxNode& other) const {
    const auto* live = dynamic_cast<const LiveFirefoxNode*>(&other);
    return live != nullptr && live->element_ == element_;
}

std::expected<std::vector<FirefoxNodePtr>, FirefoxReadError> LiveFirefoxNode::windows(Pid pid, double timeout,
                                                                                      const FirefoxAccess& access,
                                                                                      std::weak_ptr<Batch> batch) {
    auto app = ax::AXElement::application(pid, access.desktop);
    app.setMessagingTimeout(timeout);
    auto list = app.copyAttribute("AXWindows");
    if (!list && list.error() == ax::axError::apiDisabled) {
        return std::unexpected(
            FirefoxReadError{FirefoxReadError::Kind::notAllowed, "Accessibility isn't allowed for Tarnhollow"});
    }
    if (!list) {
        return std::unexpected(FirefoxReadError{FirefoxReadError::Kind::notResponding,
                                                fmt::format("Firefox didn't answer (AXError {})", list.error())});
    }
    std::vector<FirefoxNodePtr> out;
    for (auto& window : app.elements(*list)) out.push_back(std::make_shared<LiveFirefoxNode>(std::move(window), batch));
    return out;
}

void LiveFirefoxNode::askForAccessibility(Pid pid, const FirefoxAccess& access) {
    auto app = ax::AXElement::application(pid, access.desktop);
    (void)app.setAttribute("AXEnhancedUserInterface", true);
    (void)app.setAttribute("AXManualAccessibility", true);
}

// Registry ----------------------------------------------------------------------

FirefoxRegistry& FirefoxRegistry::shared() {
    static auto* instance = new FirefoxRegistry;
    return *instance;
}

FirefoxRegistry::Reading FirefoxRegistry::reading(Pid pid) {
    std::lock_guard guard(lock_);
    const auto ticket = nextTicket_++;
    inFlight_.insert(ticket);
    return Reading(*this, pid, ticket);
}

FirefoxRegistry::Reading::~Reading() {
    if (ticket_ == 0) return;
    std::lock_guard guard(registry_.lock_);
    if (auto found = registry_.inFlight_.find(ticket_); found != registry_.inFlight_.end())
        registry_.inFlight_.erase(found);
}

std::string FirefoxRegistry::Reading::id(const FirefoxNodePtr& node) {
    std::lock_guard guard(registry_.lock_);
    return registry_.idLocked(node, pid_, ticket_);
}

void FirefoxRegistry::Reading::keep(const std::vector<FirefoxNodePtr>& kept) {
    std::lock_guard guard(registry_.lock_);
    registry_.keepLocked(kept, pid_, ticket_);
}

std::string FirefoxRegistry::idLocked(const FirefoxNodePtr& node, Pid pid, std::uint64_t ticket) {
    for (auto& entry : entries_) {
        if (entry.pid == pid && entry.node->same(*node)) {
            entry.seen = std::max(entry.seen, ticket);
            return entry.id;
        }
    }
    std::string id = "ff" + std::to_string(next_++);
    entries_.push_back(Entry{id, pid, node, ticket});
    return id;
}

void FirefoxRegistry::keepLocked(const std::vector<FirefoxNodePtr>& kept, Pid pid, std::uint64_t ticket) {
    // What a read still in flight saw, or a read that began after this one,
    // is not this read's to forget.
    std::uint64_t oldest = ticket;
    if (!inFlight_.empty()) oldest = std::min(oldest, *inFlight_.begin());
    std::erase_if(entries_, [&](const Entry& entry) {
        if (entry.pid != pid) return processGone(entry.pid);
        if (entry.seen >= oldest) return false;
        return std::ranges::none_of(kept, [&](const FirefoxNodePtr& node) { return entry.node->same(*node); });
    });
    std::erase_if(awake_, [&](Pid awake) { return awake != pid && processGone(awake); });
}

FirefoxNodePtr FirefoxRegistry::node(const std::string& id) const {
    std::lock_guard guard(lock_);
    for (const auto& entry : entries_) {
        if (entry.id == id) return entry.node;
    }
    return nullptr;
}

bool FirefoxRegistry::wake(Pid pid) {
    std::lock_guard guard(lock_);
    return awake_.insert(pid).second;
}

// Reading -----------------------------------------------------------------------

namespace firefox_reader {

FirefoxNodePtr findID(const FirefoxNodePtr& start, const std::string& identifier, int depth) {
    return find(start, "AXDOMIdentifier", identifier, depth);
}

FirefoxNodePtr findRole(const FirefoxNodePtr& start, const std::string& role, int depth) {
    return find(start, "AXRole", role, depth);
}

std::expected<FirefoxSnapshot, FirefoxReadError> snapshot(const std::vector<FirefoxNodePtr>& windows,
                                                          FirefoxRegistry& registry, Pid pid) {
    auto reading = registry.reading(pid);
    bool standardSeen = false;
    FirefoxSnapshot result;
    std::vector<FirefoxNodePtr> kept;
    prefetch(windows, windowAttributes);
    for (const auto& node : windows) {
        const bool standard = node->string("AXSubrole") == "AXStandardWindow";
        standardSeen = standardSeen || standard;
        const Landmarks marks = parts(node);
        FirefoxSnapshot::Window window;
        if (marks.tabs) {
            std::vector<FirefoxNodePtr> tabNodes;
            tabsBelow(marks.tabs, tabLevels, tabNodes);
            for (const auto& tab : tabNodes) window.tabs.push_back({reading.id(tab), textOr(*tab, "AXTitle")});
            for (std::size_t i = 0; i < tabNodes.size(); ++i) {
                if (tabNodes[i]->number("AXValue") == 1) {
                    window.selected = window.tabs[i].id;
                    break;
                }
            }
            window.title = textOr(*node, "AXTitle");
            const FirefoxNodePtr web = marks.panels ? findRole(marks.panels, webArea, webAreaLevels) : nullptr;
            window.isPrivate = isPrivate(marks, window.title);
            window.id = reading.id(node);
            window.minimized = node->number("AXMinimized") == 1;
            window.url = web ? textOr(*web, "AXURL") : std::string();
            window.frame = node->frame();
            kept.push_back(node);
            kept.insert(kept.end(), tabNodes.begin(), tabNodes.end());
        } else if (!standard) {
            continue;
        } else if (marks.dialog) {
            window.id = reading.id(node);
            window.title = textOr(*node, "AXTitle");
            window.minimized = node->number("AXMinimized") == 1;
            window.frame = node->frame();
            window.dialog = true;
            kept.push_back(node);
        } else if (marks.panels) {
            window.id = reading.id(node);
            window.title = textOr(*node, "AXTitle");
            const FirefoxNodePtr web = findRole(marks.panels, webArea, webAreaLevels);
            window.url = web ? textOr(*web, "AXURL") : std::string();
            window.frame = node->frame();
            window.popup = true;
            kept.push_back(node);
        } else {
            continue;
        }
        result.windows.push_back(std::move(window));
    }
    const bool onlyPopups = std::ranges::all_of(result.windows, [](const auto& w) { return w.popup; });
    if (standardSeen && onlyPopups) {
        return std::unexpected(FirefoxReadError{FirefoxReadError::Kind::unrecognized,
                                                "no Firefox window has a tab strip Tarnhollow recognizes"});
    }
    // While a dialog is open some windows may hide their tabs: forget nothing.
    if (std::ranges::none_of(result.windows, [](const auto& w) { return w.dialog; })) reading.keep(kept);
    return result;
}

std::expected<FirefoxSnapshot, FirefoxReadError> live(Pid pid, FirefoxRegistry& registry, const FirefoxAccess& access) {
    const bool first = registry.wake(pid);
    if (first) LiveFirefoxNode::askForAccessibility(pid, access);
    for (int attempt = 0;; ++attempt) {
        const auto batch = LiveFirefoxNode::makeBatch();
        auto windows = LiveFirefoxNode::windows(pid, windowListTimeout, access, batch);
        auto result = windows ? snapshot(*windows, registry, pid) : std::unexpected(windows.error());
        const bool notYet =
            result ? result->windows.empty() : result.error().kind == FirefoxReadError::Kind::unrecognized;
        if (!first || !notYet || attempt >= firstReadRetries) return result;
        access.wait(firstReadPause);
    }
}

}  // namespace firefox_reader

}  // namespace tarnhollow::engine
