/*
 * Works out how long input has been quiet by asking the desktop for the seconds since the last
 * event of several kinds and keeping the smallest answer. Both public questions run through one
 * template and differ only in the list of kinds they pass; the forms without a parameter hand over
 * the shared desktop.
 */
#include "TarnhollowEngine/Session/UserActivity.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace tarnhollow::engine::UserActivity {

namespace {

using platform::desktop::InputKind;

constexpr std::array anyInput{InputKind::mouseMoved,       InputKind::leftMouseDown, InputKind::rightMouseDown,
                              InputKind::keyDown,          InputKind::flagsChanged,  InputKind::scrollWheel,
                              InputKind::leftMouseDragged, InputKind::otherMouseDown};
// A drag is missing here too, so a long drag counts from its mouse press, while anyInput keeps
// counting it as fresh activity.
constexpr std::array deliberateInput{InputKind::leftMouseDown, InputKind::rightMouseDown, InputKind::otherMouseDown,
                                     InputKind::keyDown, InputKind::scrollWheel};

// One question for all the kinds: over a socket each question is a round trip.
template <std::size_t N>
double smallest(platform::desktop::InputIdle& source, const std::array<InputKind, N>& kinds) {
    // Infinity is the neutral start for a minimum: answers of 12, 3.5 and 40 give 3.5, and an
    // empty answer stays infinite, which reads as idle forever.
    double least = std::numeric_limits<double>::infinity();
    for (double seconds : source.secondsSinceLastEvents(std::vector<InputKind>(kinds.begin(), kinds.end()))) {
        least = std::min(least, seconds);
    }
    return least;
}

}  // namespace

double idleSeconds(platform::desktop::InputIdle& source) { return smallest(source, anyInput); }
double inputIdleSeconds(platform::desktop::InputIdle& source) { return smallest(source, deliberateInput); }

double idleSeconds() { return idleSeconds(*platform::desktop::sharedDesktop()); }
double inputIdleSeconds() { return inputIdleSeconds(*platform::desktop::sharedDesktop()); }

}  // namespace tarnhollow::engine::UserActivity
