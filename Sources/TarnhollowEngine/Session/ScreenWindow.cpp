#include "TarnhollowEngine/Session/ScreenWindow.h"

#include <algorithm>
#include <cmath>

#include "TarnhollowEngine/Foundation/Log.h"

namespace tarnhollow::engine {

namespace desktop = platform::desktop;

namespace {

// Tolerance on every edge when comparing frames and when growing a frame for
// an overlap test: browsers and the window server round differently.
constexpr double edgeSlack = 2;
// The smallest width and height of a window worth binding.
constexpr double smallestBindable = 50;
// The tallest strip (tab bar, toolbar) that counts as part of a window.
constexpr double tallestPart = 200;
// How far around a session window a window of the same process above the
// normal level (a popover, a menu) may reach and still belong to it.
constexpr double levelReach = 60;
// A bound session window: the share of a smaller normal-level window that must
// lie inside it, and the largest size of such a window relative to it.
constexpr double boundShare = 0.9;
// A session window known only by its frame: the share of a window inside the
// frame, or the overlap ratio of the two, that makes it the session window.
constexpr double geometryShare = 0.8;
constexpr double geometryOverlap = 0.6;

double area(const Rect& rect) { return rect.isEmpty() ? 0 : rect.width * rect.height; }

Rect grown(const Rect& rect, double by) {
    return Rect{rect.x - by, rect.y - by, rect.width + 2 * by, rect.height + 2 * by};
}

bool agree(const Rect& a, const Rect& b) {
    auto near = [](double x, double y) { return std::abs(x - y) <= edgeSlack; };
    return near(a.minX(), b.minX()) && near(a.minY(), b.minY()) && near(a.maxX(), b.maxX()) && near(a.maxY(), b.maxY());
}

bool isCandidate(const ScreenWindow& window) {
    return window.layer == 0 && window.bounds.width >= smallestBindable && window.bounds.height >= smallestBindable &&
           window.alpha > 0;
}

// One match of a process with what it needs for the claim rules.
struct Claimant {
    SessionMatch match;
    std::optional<Rect> area;
    std::set<WindowNumber> parts;
};

bool claimedByBound(const ScreenWindow& window, WindowNumber number, const std::optional<Rect>& frame) {
    if (window.number == number) return true;
    if (!frame || frame->isEmpty()) return false;
    if (window.layer != 0) return window.bounds.intersects(grown(*frame, levelReach));
    Rect inside = window.bounds.intersection(grown(*frame, edgeSlack));
    double own = area(window.bounds);
    if (inside.isEmpty() || own <= 0) return false;
    return area(inside) >= boundShare * own && own <= boundShare * area(*frame);
}

bool claimedByGeometry(const ScreenWindow& window, const Rect& frame) {
    if (frame.isEmpty()) return true;
    if (window.layer != 0) return window.bounds.intersects(grown(frame, levelReach));
    Rect inside = window.bounds.intersection(grown(frame, edgeSlack));
    if (inside.isEmpty()) return false;
    double own = area(window.bounds);
    double common = area(inside);
    if (own > 0 && common >= geometryShare * own) return true;
    return common / std::max(1.0, own + area(frame) - common) >= geometryOverlap;
}

bool claims(const Claimant& claimant, const ScreenWindow& window) {
    if (claimant.parts.contains(window.number)) return true;
    const SessionMatch& match = claimant.match;
    switch (match.kind) {
        case SessionMatch::Kind::safari: return match.others.empty() || !match.others.contains(window.number);
        case SessionMatch::Kind::bound: return claimedByBound(window, match.number, claimant.area);
        case SessionMatch::Kind::geometry: return claimedByGeometry(window, match.frame);
        case SessionMatch::Kind::none: return true;
        case SessionMatch::Kind::gone: return false;
    }
    return false;
}

}  // namespace

// ---- Reading the window server --------------------------------------------------

desktop::WindowListOptions ScreenWindow::listOptions() {
    desktop::WindowListOptions options;
    options.onScreenOnly = true;
    options.excludeDesktopElements = true;
    return options;
}

std::vector<ScreenWindow> ScreenWindow::fromList(const std::vector<desktop::WindowInfo>& list) {
    std::vector<ScreenWindow> windows;
    windows.reserve(list.size());
    for (const auto& info : list) {
        windows.push_back(ScreenWindow{info.pid, info.level, info.bounds, info.alpha, info.number, false});
    }
    return windows;
}

std::vector<ScreenWindow> ScreenWindow::current(desktop::WindowServer& server) {
    return fromList(server.windowList(listOptions()));
}

bool ScreenWindow::exists(desktop::WindowServer& server, WindowNumber number) {
    if (number == 0) return false;
    return server.windowExists(number);
}

// ---- Parts and foreign windows --------------------------------------------------

std::set<WindowNumber> ScreenWindow::parts(const Rect& rect, const std::vector<ScreenWindow>& windows, Pid pid) {
    std::set<WindowNumber> found;
    Rect reach = rect;
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& window : windows) {
            const Rect& b = window.bounds;
            if (window.pid != pid || found.contains(window.number)) continue;
            if (b.height > tallestPart) continue;
            if (std::abs(b.minX() - rect.minX()) > edgeSlack || std::abs(b.width - rect.width) > edgeSlack) continue;
            if (b.minY() > reach.maxY() + edgeSlack || b.maxY() < reach.minY() - edgeSlack) continue;
            found.insert(window.number);
            double left = std::min(reach.minX(), b.minX());
            double top = std::min(reach.minY(), b.minY());
            double right = std::max(reach.maxX(), b.maxX());
            double bottom = std::max(reach.maxY(), b.maxY());
            reach = Rect{left, top, right - left, bottom - top};
            grew = true;
        }
    }
    return found;
}

std::vector<ScreenWindow> ScreenWindow::markingForeign(const std::vector<ScreenWindow>& windows,
                                                       const std::map<Pid, std::vector<SessionMatch>>& matches) {
    std::vector<ScreenWindow> marked = windows;
    for (const auto& [pid, list] : matches) {
        std::vector<SessionMatch> effective = list;
        auto safari = std::ranges::find(list, SessionMatch::Kind::safari, &SessionMatch::kind);
        if (safari != list.end()) effective = {*safari};
        if (effective.empty() ||
            std::ranges::find(effective, SessionMatch::Kind::none, &SessionMatch::kind) != effective.end()) {
            continue;
        }

        std::vector<Claimant> claimants;
        for (const auto& match : effective) {
            Claimant claimant{match, std::nullopt, {}};
            if (match.kind == SessionMatch::Kind::bound) {
                auto own = std::ranges::find_if(windows, [&](const ScreenWindow& window) {
                    return window.pid == pid && window.number == match.number;
                });
                if (own != windows.end()) claimant.area = own->bounds;
            } else if (match.kind == SessionMatch::Kind::geometry) {
                claimant.area = match.frame;
            }
            if (claimant.area) claimant.parts = parts(*claimant.area, windows, pid);
            claimants.push_back(std::move(claimant));
        }

        for (auto& window : marked) {
            if (window.pid != pid) continue;
            window.foreign = std::ranges::none_of(claimants, [&](const Claimant& c) { return claims(c, window); });
        }
    }
    return marked;
}

// ---- Binding ------------------------------------------------------------------------

SessionMatch SessionWindowBinding::update(const std::optional<SessionWindow>& window,
                                          const std::vector<ScreenWindow>& targetWindows,
                                          const std::function<bool(WindowNumber)>& exists) {
    using Kind = SessionWindow::State::Kind;
    if (!window) return SessionMatch::none();
    if (window->state.kind == Kind::gone) {
        key.clear();
        number.reset();
        return SessionMatch::gone();
    }
    if (window->key != key) {
        key = window->key;
        number.reset();
    }
    const Rect frame = window->state.kind == Kind::at ? window->state.frame : Rect{};

    // Safari's ids may be the window server's numbers; once one of them has
    // been seen on the reported frame, the ids alone tell the windows apart.
    if (window->number && window->others) {
        if (safariNumbersConfirmed) {
            number = *window->number;
            return SessionMatch::safari(*window->others);
        }
        if (window->state.kind == Kind::at) {
            auto confirmed = std::ranges::find_if(targetWindows, [&](const ScreenWindow& candidate) {
                return isCandidate(candidate) && candidate.number == *window->number && agree(candidate.bounds, frame);
            });
            if (confirmed != targetWindows.end()) {
                safariNumbersConfirmed = true;
                log("Safari's window ids are window numbers: windows are told apart by them");
                number = *window->number;
                return SessionMatch::safari(*window->others);
            }
        }
    }

    // A bound window stays bound wherever it moved, for as long as it exists.
    if (number) {
        if (exists && exists(*number)) return SessionMatch::bound(*number);
        number.reset();
    }
    if (window->state.kind == Kind::unknown) return SessionMatch::none();

    std::optional<WindowNumber> only;
    int onFrame = 0;
    for (const auto& candidate : targetWindows) {
        if (!isCandidate(candidate) || !agree(candidate.bounds, frame)) continue;
        ++onFrame;
        only = candidate.number;
    }
    if (onFrame == 1) {
        number = only;
        return SessionMatch::bound(*only);
    }
    return SessionMatch::geometry(frame);
}

}  // namespace tarnhollow::engine
