/*
 * Turns a preview target into an RGBA picture of one window. A capture runs on the main thread
 * through the permission test, the window list, the pick and the pixel size; the offloaded job
 * then has the desktop make a PNG, decodes it and resumes the waiting coroutine. Matching, sizing
 * and decoding are static and work from their arguments alone, so the options and the briefly
 * cached window list are the state that calls share. That cache is read and replaced before the
 * wait, and nothing after the wait touches the object.
 */
#include "TarnhollowApp/LivePreviews.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <expected>
#include <limits>

#include <unistd.h>

#include "Platform/Dispatch/Queue.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Dispatch/Task.h"
#include "Platform/Graphics/Image.h"
#include "TarnhollowApp/Bundle.h"
#include "TarnhollowEngine/Foundation/AppInstances.h"
#include "TarnhollowEngine/Foundation/Log.h"

namespace tarnhollow::app {

namespace desktop = platform::desktop;
namespace dispatch = platform::dispatch;
namespace graphics = platform::graphics;

namespace {

// A window worth a preview: an ordinary window of a substantial size.
bool capturable(const desktop::WindowInfo& window) {
    // Both limits include their own value: 100 by 80 passes, 99 by 600 does not. A level other
    // than 0 fails whatever the size.
    return window.level == 0 && window.bounds.width >= 100 && window.bounds.height >= 80;
}

using Picture = std::expected<std::vector<std::uint8_t>, desktop::DesktopError>;

}  // namespace

// Empty options are filled here, so the other methods call them without a test. The bundle path is
// the exception: it is settled when a relaunch is asked for.
LivePreviews::LivePreviews(Options options) : options_(std::move(options)) {
    if (!options_.desktop) options_.desktop = desktop::sharedDesktop();
    if (!options_.offload) {
        options_.offload = [](std::function<void()> work) { dispatch::globalPool().async(std::move(work)); };
    }
    if (!options_.logOnce) options_.logOnce = [](const std::string& line) { engine::logOnce(line); };
    if (!options_.terminate) options_.terminate = [] { ::kill(::getpid(), SIGTERM); };
}

// The desktop is asked anew at every call and no answer is kept. A state other than granted counts
// as not allowed.
bool LivePreviews::isAllowed() const {
    return options_.desktop->permission(desktop::Permission::screenRecording) == desktop::PermissionState::granted;
}

void LivePreviews::requestAccess() {
    // The first request shows the system's prompt; later ones change nothing,
    // so the person is sent to where the permission is switched on.
    if (options_.desktop->requestPermission(desktop::Permission::screenRecording) !=
        desktop::PermissionState::granted) {
        openSettings();
    }
}

void LivePreviews::openSettings() {
    if (options_.desktop->openSettings(desktop::Permission::screenRecording, {})) return;
    // Where the desktop has no settings window, the log says what to allow.
    engine::log(std::string("previews: allow Screen Recording (") + screenRecordingSettings + ")");
}

void LivePreviews::relaunch() {
    // A grant applies only to a process started after it.
    engine::AppInstances::reopenAfterQuit(options_.bundlePath.value_or(Bundle::main().path().string()));
    // The reopening is arranged before the quit is asked for, because nothing placed after the
    // quit can be relied on to run.
    options_.terminate();
}

// Reads the windows and their owners, or hands back the last reading while it is younger than
// contentLifetime: one taken at 10.0 s still serves a call at 11.9 s, and a call at 12.0 s reads
// again. The reference points into the cache, so it must not be held across a wait, where another
// capture could replace what it refers to.
const LivePreviews::Content& LivePreviews::content() {
    const dispatch::Nanos now = dispatch::RunLoop::main().now();
    if (content_ && dispatch::nanosToSeconds(now - content_->second) < contentLifetime) return content_->first;
    Content fresh;
    fresh.windows = options_.desktop->windowList(desktop::WindowListOptions{true, true});
    for (const auto& app : options_.desktop->runningApps()) {
        // An app without a bundle identifier gets no entry, so pick can never take it for another
        // copy of a browser.
        if (app.bundleID) fresh.bundleIDs[app.pid] = *app.bundleID;
    }
    content_.emplace(std::move(fresh), now);
    return content_->first;
}

// Asks for a new window list instead of using the cached one, so the order is that of the moment.
// A rank is the count of the process's windows already placed, which leaves no gaps for other
// processes: owners 7, 9, 7 give process 7 the ranks 0 and 1.
LivePreviews::Ranks LivePreviews::frontToBack(desktop::Pid pid) {
    Ranks ranks;
    for (const auto& window : options_.desktop->windowList(desktop::WindowListOptions{true, true})) {
        if (window.pid != pid) continue;
        const auto rank = static_cast<std::int64_t>(ranks.size());
        ranks.emplace(window.number, rank);
    }
    return ranks;
}

// The tab title has to begin the window title and be followed by a whole separator: "News" fits
// "News - Browser" but not "Newsroom". Windows without a title fit nothing.
bool LivePreviews::titleFits(const std::string& windowTitle, const std::string& tabTitle) {
    if (windowTitle.empty()) return false;
    if (windowTitle == tabTitle) return true;
    for (const char* separator : {" - ", " \u2014 "}) {
        if (windowTitle.starts_with(tabTitle + separator)) return true;
    }
    return false;
}

// With a title, looks for exactly one fitting window, first in the target's own process and then
// among processes with the same bundle identifier. Without one, it orders the process's windows
// front to back and answers for the first. A Pick without a window carries a reason that capture
// puts in its log line.
LivePreviews::Pick LivePreviews::pick(const core::PreviewTarget& target, const std::optional<std::string>& bundleID,
                                      const Content& content, const std::function<Ranks()>& frontToBack) {
    std::vector<desktop::WindowInfo> candidates;
    for (const auto& window : content.windows) {
        if (window.pid == target.pid && capturable(window)) candidates.push_back(window);
    }

    if (target.title && !target.title->empty()) {
        const std::string& title = *target.title;
        auto named = [&](const std::vector<desktop::WindowInfo>& windows) {
            std::vector<desktop::WindowInfo> kept;
            for (const auto& window : windows) {
                if (titleFits(window.title, title)) kept.push_back(window);
            }
            return kept;
        };
        const auto namedCandidates = named(candidates);
        // One fit in the target's own process ends the search here, so a like-named window of
        // another copy cannot make it ambiguous.
        if (namedCandidates.size() == 1) return Pick{namedCandidates.front(), ""};

        // Another copy of the same browser may hold the window now.
        std::vector<desktop::WindowInfo> others;
        if (bundleID) {
            for (const auto& window : content.windows) {
                const auto owner = content.bundleIDs.find(window.pid);
                // The target's own windows are already among the candidates; taking them again
                // would count them twice in the sums below.
                if (window.pid == target.pid || owner == content.bundleIDs.end() || owner->second != *bundleID)
                    continue;
                if (capturable(window)) others.push_back(window);
            }
        }
        const auto namedOthers = named(others);
        // A copy's window is taken only when the target's own process has no fit. Two fits of its
        // own and one elsewhere go on to the count, which then says 3 windows.
        if (namedCandidates.empty() && namedOthers.size() == 1) return Pick{namedOthers.front(), ""};

        const auto matches = namedCandidates.size() + namedOthers.size();
        const auto total = candidates.size() + others.size();
        // A single match has already been returned, so the count is now 0 or at least 2, and the
        // returns after this one deal with no match at all.
        if (matches >= 2)
            return Pick{std::nullopt, "its front tab's title fits " + std::to_string(matches) + " windows"};
        if (total == 0) return Pick{std::nullopt, "it has no window on this Space"};
        return Pick{std::nullopt,
                    "its front tab's title fits none of its " + std::to_string(total) + " window(s) on this Space"};
    }

    if (candidates.empty()) return Pick{std::nullopt, "it has no window on this Space"};
    const Ranks ranks = frontToBack();
    auto rank = [&](const desktop::WindowInfo& window) {
        const auto found = ranks.find(window.number);
        // The candidates may come from a reading some time older than the ranks. A window that has
        // gone since then has no rank and sorts behind those that have one.
        return found == ranks.end() ? std::numeric_limits<std::int64_t>::max() : found->second;
    };
    std::ranges::stable_sort(candidates, {}, rank);
    // Small windows were dropped earlier, so the first candidate may have a rank above 0. An index
    // other than 1 gets no picture, since without a title nothing tells the windows behind the
    // front one apart.
    if (target.index == 1) return Pick{candidates.front(), ""};
    return Pick{std::nullopt, "not its front window"};
}

// With maxPixels 400, a 1600 by 1000 window is scaled by 0.25 and gives 800 by 500 pixels; a 300
// by 200 one keeps its scale of 1 and gives 600 by 400.
std::optional<std::pair<int, int>> LivePreviews::pixelSize(double width, double height, std::int64_t maxPixels) {
    const double longer = std::max(width, height);
    const double scale = std::min(static_cast<double>(maxPixels) / longer, 1.0);
    const double w = width * scale * 2;
    const double h = height * scale * 2;
    constexpr double largest = std::numeric_limits<int>::max();
    // Tested before the casts, because turning a double that is too large or not finite into an
    // int is undefined. A side that shrinks below one pixel is raised to 1 afterwards.
    if (!std::isfinite(w) || !std::isfinite(h) || w >= largest || h >= largest) return std::nullopt;
    return std::pair{std::max(1, static_cast<int>(w)), std::max(1, static_cast<int>(h))};
}

std::optional<core::WindowImage> LivePreviews::decode(const std::vector<std::uint8_t>& png) {
    auto image = graphics::Image::decodePNG(png);
    if (!image || image->isEmpty()) return std::nullopt;
    core::WindowImage picture;
    picture.width = image->pixelWidth();
    picture.height = image->pixelHeight();
    // The width is widened first so that the product is not worked out in int. The result has no
    // padding: a row is exactly width times 4 bytes.
    picture.rgba.resize(static_cast<std::size_t>(picture.width) * picture.height * 4);
    const std::uint8_t* rows = image->data();
    const auto stride = static_cast<std::size_t>(image->stride());
    std::uint8_t* out = picture.rgba.data();
    for (int y = 0; y < picture.height; ++y) {
        // Source rows may be longer than their pixels, so each row is found by its stride and not
        // by where the last one ended.
        const std::uint8_t* in = rows + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < picture.width; ++x, in += 4, out += 4) {
            std::uint32_t word;  // 0xAARRGGBB, premultiplied
            // Copying the bytes into a word needs no alignment, and the shifts below then pick
            // channels by value, whatever the machine's byte order.
            std::memcpy(&word, in, 4);
            const std::uint32_t alpha = word >> 24;
            auto channel = [&](int shift) -> std::uint8_t {
                if (alpha == 0) return 0;
                const std::uint32_t premultiplied = (word >> shift) & 0xFF;
                // Undoes the premultiplication with rounding: alpha 128 and a stored 64 give
                // (16320 + 64) / 128 = 128. The limit of 255 catches a stored value larger than
                // its alpha, and alpha 0 has returned already, so nothing is divided by zero.
                return static_cast<std::uint8_t>(
                    std::min<std::uint32_t>(255, (premultiplied * 255 + alpha / 2) / alpha));
            };
            out[0] = channel(16);
            out[1] = channel(8);
            out[2] = channel(0);
            out[3] = static_cast<std::uint8_t>(alpha);
        }
    }
    return picture;
}

core::Task<std::optional<core::WindowImage>> LivePreviews::capture(core::PreviewTarget target, std::int64_t maxPixels,
                                                                   dispatch::CancellationToken cancelled) {
    if (!isAllowed()) {
        options_.logOnce("previews: Screen Recording isn't allowed for this copy");
        co_return std::nullopt;
    }
    const auto app = options_.desktop->app(target.pid);
    const std::string name = app && app->name ? *app->name : "an app";
    const std::optional<std::string> bundleID = app ? app->bundleID : std::nullopt;

    // This refers into the cache and is used only up to the pick, which copies the window it
    // chooses.
    const Content& windows = content();
    if (cancelled.isCancelled()) co_return std::nullopt;
    const Pick picked = pick(target, bundleID, windows, [&] { return frontToBack(target.pid); });
    if (!picked.window) {
        options_.logOnce("previews: no picture of a " + name + " window: " + picked.reason);
        co_return std::nullopt;
    }
    options_.logOnce("previews: " + name + " windows captured");
    const auto size = pixelSize(picked.window->bounds.width, picked.window->bounds.height, maxPixels);
    if (!size) co_return std::nullopt;

    // The desktop composes the window and encodes it, then it is decoded:
    // work for another thread.
    using Result = std::expected<core::WindowImage, std::string>;
    // The job holds its own copies and a share of the desktop, and does not hold the adapter, so
    // it can finish after the adapter is gone.
    auto capturing = dispatch::withContinuation<Result>([offload = options_.offload, desktop = options_.desktop,
                                                         number = picked.window->number,
                                                         size = *size](dispatch::Continuation<Result> done) {
        offload([desktop, number, size, done]() mutable {
            Picture png = desktop->windowPicture(number, size.first, size.second);
            // Every path through the job resumes the continuation exactly once; a path that left
            // without doing so would keep the capture waiting.
            if (!png) return done.resume(std::unexpected(png.error().message));
            auto decoded = decode(*png);
            if (!decoded) return done.resume(std::unexpected(std::string("the picture could not be read")));
            done.resume(std::move(*decoded));
        });
    });
    auto logOnce = options_.logOnce;     // the adapter is not touched after the wait
    Result result = co_await capturing;  // back on the main thread
    // Cancellation is tested before the result, so a cancelled capture that also failed writes no
    // line.
    if (cancelled.isCancelled()) co_return std::nullopt;
    if (!result) {
        logOnce("couldn't capture a preview: " + result.error());
        co_return std::nullopt;
    }
    co_return std::move(*result);
}

}  // namespace tarnhollow::app
