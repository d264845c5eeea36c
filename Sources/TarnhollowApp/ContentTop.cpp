/*
 * Finds the edge where a browser window's page begins by asking the accessibility tree. A read
 * first picks the accessibility window whose frame fits the given bounds, then walks down from it
 * one level per request, gathering web area and toolbar rectangles, and finally reduces these to
 * one height. The deadline is tested between requests, and running out of time is reported apart
 * from finding nothing. No state outlives a call.
 */
#include "TarnhollowApp/ContentTop.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <nlohmann/json.hpp>

#include "Platform/Accessibility/Accessibility.h"

namespace tarnhollow::app::content_top {

namespace ax = platform::accessibility;
using nlohmann::json;

namespace {

// Counts the elements queued, the matched window included.
constexpr std::size_t elementLimit = 800;
// The window is depth 0; elements at depth 10 are still read, but their children are not queued.
constexpr int depthLimit = 10;

// Gives nothing unless both requests succeeded and all four members are numbers, which keeps the
// get calls below from throwing on odd replies.
std::optional<Rect> rectOf(const std::expected<json, int>& position, const std::expected<json, int>& size) {
    if (!position || !size || !position->is_object() || !size->is_object()) return std::nullopt;
    const json& p = *position;
    const json& s = *size;
    if (!p.contains("x") || !p.contains("y") || !s.contains("width") || !s.contains("height")) return std::nullopt;
    if (!p["x"].is_number() || !p["y"].is_number() || !s["width"].is_number() || !s["height"].is_number())
        return std::nullopt;
    return Rect::make(p["x"].get<double>(), p["y"].get<double>(), s["width"].get<double>(), s["height"].get<double>());
}

bool near(double a, double b) { return std::abs(a - b) <= 2; }

// A request that could not be answered in time (or at all).
bool unanswered(int error) { return error == ax::axError::cannotComplete; }

class Walk {
public:
    // Holds a fixed moment on the steady clock, so a change of the wall clock neither stretches
    // nor cuts the walk.
    explicit Walk(std::chrono::steady_clock::time_point deadline) : deadline_(deadline) {}
    bool pastDeadline() const { return std::chrono::steady_clock::now() >= deadline_; }

private:
    std::chrono::steady_clock::time_point deadline_;
};

}  // namespace

// For a window at y 40 and 800 high, a web area starting at 40 under a toolbar ending at 88 gives
// 88. A result must lie from 40 up to but not including 440, so 88 is kept and 500 would give
// nothing.
std::optional<double> top(const std::vector<Rect>& web, const std::vector<Rect>& toolbars, const Rect& window) {
    std::optional<double> webTop;
    for (const auto& r : web) webTop = webTop ? std::min(*webTop, r.minY()) : r.minY();
    std::optional<double> toolbarBottom;
    for (const auto& r : toolbars) toolbarBottom = toolbarBottom ? std::max(*toolbarBottom, r.maxY()) : r.maxY();
    std::optional<double> found;
    if (webTop && toolbarBottom) {
        found = std::max(*webTop, *toolbarBottom);
    } else {
        found = webTop ? webTop : toolbarBottom;
    }
    if (!found) return std::nullopt;
    if (!(window.minY() <= *found && *found < window.minY() + window.height * 0.5)) return std::nullopt;
    return found;
}

ui::ContentTopRead read(const std::shared_ptr<platform::desktop::Desktop>& desktop, std::int32_t pid,
                        const Rect& window) {
    if (!desktop || !ax::isProcessTrusted(desktop)) return {};
    const Walk walk(std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(walkDeadline)));
    const ui::ContentTopRead timedOut{.top = std::nullopt, .timedOut = true};

    auto app = ax::AXElement::application(pid, desktop);
    app.setMessagingTimeout(callTimeout);
    auto windowList = app.copyAttribute("AXWindows");
    if (!windowList) return unanswered(windowList.error()) ? timedOut : ui::ContentTopRead{};
    const auto windows = app.elements(*windowList);
    if (windows.empty()) return {};
    if (walk.pastDeadline()) return timedOut;
    auto frames = ax::AXElement::copyAttributeValues(windows, {"AXPosition", "AXSize"});
    if (!frames) return unanswered(frames.error()) ? timedOut : ui::ContentTopRead{};
    std::optional<ax::AXElement> matched;
    for (std::size_t i = 0; i < windows.size() && i < frames->size(); ++i) {
        const auto rect = rectOf((*frames)[i][0], (*frames)[i][1]);
        if (!rect) continue;
        // Windows with the same frame can't be told apart here; the first in the browser's list
        // wins.
        if (near(rect->minX(), window.minX()) && near(rect->width, window.width) &&
            near(rect->maxY(), window.maxY())) {
            matched = windows[i];
            break;
        }
    }
    if (!matched) return {};

    // Breadth first, one request per level for the level's elements.
    std::vector<Rect> web, toolbars;
    std::vector<ax::AXElement> level{*matched};
    std::size_t queued = 1;
    for (int depth = 0; !level.empty(); ++depth) {
        // Tested only before a level's request, so the walk can overrun its limit by the request
        // then running. Rectangles found so far are dropped, since a partial walk could give a
        // wrong edge.
        if (walk.pastDeadline()) return timedOut;
        auto rows = ax::AXElement::copyAttributeValues(level, {"AXRole", "AXPosition", "AXSize", "AXChildren"});
        // Any other failure ends the walk but keeps the rectangles from the levels above, which
        // may already hold the answer.
        if (!rows) {
            if (unanswered(rows.error())) return timedOut;
            break;
        }
        std::vector<ax::AXElement> next;
        for (std::size_t i = 0; i < level.size() && i < rows->size(); ++i) {
            const auto& row = (*rows)[i];
            // An element without a readable role matches neither kind below, yet its children are
            // still walked.
            const std::string role = row[0] && row[0]->is_string() ? row[0]->get<std::string>() : std::string();
            // In a window 1200 wide a web area counts from 600 wide and 100 high. A smaller one is
            // not recorded, and its content is skipped all the same.
            if (role == "AXWebArea") {
                if (auto rect = rectOf(row[1], row[2]);
                    rect && rect->width >= window.width * 0.5 && rect->height >= 100) {
                    web.push_back(*rect);
                }
                continue;
            }
            if (role == "AXToolbar" || role == "AXTabGroup") {
                if (auto rect = rectOf(row[1], row[2]); rect && rect->width >= window.width * 0.5) {
                    toolbars.push_back(*rect);
                }
            }
            // Toolbars and tab groups get here as well, so unlike web areas their children are
            // walked.
            if (depth >= depthLimit || !row[3]) continue;
            for (auto& child : level[i].elements(*row[3])) {
                // Stops the queueing only. The outer loop goes on, so the rest of this level,
                // already fetched, still adds its rectangles.
                if (queued >= elementLimit) break;
                ++queued;
                next.push_back(std::move(child));
            }
        }
        level = std::move(next);
    }
    return {.top = top(web, toolbars, window), .timedOut = false};
}

ui::ContentTopReader reader(std::shared_ptr<platform::desktop::Desktop> desktop) {
    // With no desktop given, the shared one is looked up at each reading rather than when the
    // reader is made.
    return [desktop](std::int32_t pid, const Rect& window) {
        return read(desktop ? desktop : platform::desktop::sharedDesktop(), pid, window);
    };
}

}  // namespace tarnhollow::app::content_top
