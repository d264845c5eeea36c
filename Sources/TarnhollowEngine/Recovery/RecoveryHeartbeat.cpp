// The watcher's command line, its heartbeat wire format and its judgement of
// the owner. Pure logic: the process side is in RecoveryWatch.cpp.

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

#include "Platform/Foundation/Text.h"
#include "Platform/System/Folders.h"
#include "TarnhollowEngine/Recovery/Recovery.h"
#include "TarnhollowEngine/Recovery/RecoveryDetail.h"

namespace tarnhollow::engine::Recovery {

// ---- Command line -----------------------------------------------------------------

std::optional<WatchRequest> WatchRequest::parse(const std::vector<std::string>& arguments) {
    // The shortest valid list is the program path, the flag and the owner's pid.
    if (arguments.size() < 3) return std::nullopt;
    if (arguments[1] != watchFlag) return std::nullopt;
    auto owner = detail::parsePid(arguments[2]);
    // parsePid lets zero and negative numbers through, so the positive range a pid needs is
    // enforced here.
    if (!owner || *owner <= 0) return std::nullopt;
    WatchRequest request{.owner = *owner};
    for (std::size_t i = 3; i < arguments.size(); ++i) {
        if (arguments[i] == "--heartbeat") {
            request.heartbeat = true;
        } else if (arguments[i] == "--relaunch") {
            // The value is taken as it stands and skipped by the increment, so even one that looks
            // like an option is read as the app bundle. A trailing option without a value refuses
            // the whole request.
            if (i + 1 >= arguments.size()) return std::nullopt;
            request.relaunch = arguments[++i];
        } else {
            return std::nullopt;
        }
    }
    return request;
}

// Must stay in step with parse, which reads this list back once a program path is put in front.
// Owner 412 with a heartbeat gives "--recover-after", "412", "--heartbeat".
std::vector<std::string> WatchRequest::arguments() const {
    std::vector<std::string> result{std::string(watchFlag), std::to_string(owner)};
    if (heartbeat) result.emplace_back("--heartbeat");
    if (relaunch) {
        result.emplace_back("--relaunch");
        result.push_back(*relaunch);
    }
    return result;
}

// ---- Heartbeat lines --------------------------------------------------------------

namespace {

std::vector<std::string_view> pieces(std::string_view line) {
    return platform::foundation::text::splitDroppingEmpty(line, ' ');
}

// An unsigned 64-bit decimal: an optional "+", then digits only.
std::optional<std::uint64_t> parseDeadline(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Length of the UTF-8 sequence a lead byte starts (0: not a lead byte).
std::size_t sequenceLength(unsigned char lead) {
    // The gaps between the ranges are deliberate: 0x80 to 0xBF only continue a character, 0xC0 and
    // 0xC1 could only start overlong forms, and anything above 0xF4 would pass U+10FFFF.
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Whether `bytes[1..]` may follow `bytes[0]` (overlongs, surrogates and values
// beyond U+10FFFF are refused at the second byte, as UTF-8 repair does).
bool validContinuation(unsigned char lead, std::size_t index, unsigned char byte) {
    if ((byte & 0xC0) != 0x80) return false;
    if (index != 1) return true;
    // The four leads with a narrower second byte: E0 A0 starts at U+0800, ED 9F ends just below
    // the surrogates, F0 90 starts at U+10000 and F4 8F ends at U+10FFFF.
    if (lead == 0xE0) return byte >= 0xA0;
    if (lead == 0xED) return byte <= 0x9F;
    if (lead == 0xF0) return byte >= 0x90;
    if (lead == 0xF4) return byte <= 0x8F;
    return true;
}

constexpr std::string_view replacement = "\xEF\xBF\xBD";

}  // namespace

// A missing or malformed deadline becomes 0, so the beat still counts as a sign of life. Words
// after the deadline are ignored.
HeartbeatLine HeartbeatLine::parse(std::string_view line) {
    auto parts = pieces(line);
    if (parts.empty()) return {};
    if (parts[0] == "beat") {
        std::uint64_t deadline = 0;
        if (parts.size() > 1) deadline = parseDeadline(parts[1]).value_or(0);
        return HeartbeatLine{.kind = Kind::beat, .deadline = deadline};
    }
    if (parts[0] == "end") return HeartbeatLine{.kind = Kind::end};
    return {};
}

std::vector<std::string> HeartbeatBuffer::feed(std::string_view bytes) {
    std::vector<std::string> lines;
    // Bytes held back from the last read go in front of the new ones, so the loop below sees the
    // split character whole. The unfinished line itself stays in pending_ between calls.
    std::string input = std::exchange(partial_, {});
    input.append(bytes);
    std::size_t i = 0;
    auto appendCharacter = [&](std::string_view character) {
        if (character == "\n") {
            if (!discarding_) lines.push_back(pending_);
            pending_.clear();
            pendingChars_ = 0;
            discarding_ = false;
            return;
        }
        if (discarding_) return;
        pending_.append(character);
        // An overlong line is thrown away whole, up to its line feed, so its
        // tail is never read as a line of its own.
        if (++pendingChars_ > maxPending) {
            // Reached at character 4097. The count is of characters, not bytes, so a three-byte
            // replacement adds one.
            pending_.clear();
            pendingChars_ = 0;
            discarding_ = true;
        }
    };
    while (i < input.size()) {
        auto lead = static_cast<unsigned char>(input[i]);
        std::size_t length = sequenceLength(lead);
        if (length == 0) {
            appendCharacter(replacement);
            ++i;
            continue;
        }
        // Counts how many bytes of the character are present and valid. If a read ends after E2
        // 82, have is 2 of 3 and both bytes wait in partial_; an AC in the next read completes the
        // character.
        std::size_t have = 1;
        while (have < length && i + have < input.size() &&
               validContinuation(lead, have, static_cast<unsigned char>(input[i + have]))) {
            ++have;
        }
        if (have == length) {
            appendCharacter(std::string_view(input).substr(i, length));
            i += length;
        } else if (i + have == input.size()) {
            // The rest of this character may come with the next read.
            partial_ = input.substr(i);
            break;
        } else {
            // One replacement stands for the whole broken prefix, and the byte that broke it is
            // read again as a lead. E2 82 followed by a line feed therefore still ends the line.
            appendCharacter(replacement);
            i += have;
        }
    }
    return lines;
}

// ---- Judgement ----------------------------------------------------------------------

namespace {

constexpr std::uint64_t nanosPerSecond = 1'000'000'000;
constexpr std::uint64_t holdUpLimit = 3 * nanosPerSecond;

double secondsSetting(const char* name, double fallback) {
    auto value = platform::system::environmentValue(name);
    if (!value) return fallback;
    char* end = nullptr;
    const char* begin = value->c_str();
    // strtod skips leading white space by itself, so it is refused here; trailing characters are
    // caught by the end comparison below.
    if (std::isspace(static_cast<unsigned char>(*begin))) return fallback;
    double seconds = std::strtod(begin, &end);
    if (end != begin + value->size()) return fallback;
    // Negative, infinite, not-a-number or too large for nanoseconds: default.
    if (!std::isfinite(seconds) || seconds < 0 || seconds * 1e9 >= 1.8e19) return fallback;
    return seconds;
}

// Converting a double of 2^64 or more to this type is undefined. The 1.8e19 ceiling in
// secondsSetting keeps the environment settings below that; durations passed straight to check
// need the same bound.
std::uint64_t toNanos(double seconds) { return static_cast<std::uint64_t>(seconds * 1e9); }

}  // namespace

double stall() { return secondsSetting("TARNHOLLOW_WATCH_STALL", 12.0); }
double deadlineGrace() { return secondsSetting("TARNHOLLOW_WATCH_GRACE", 120.0); }

void WatchClock::receive(std::string_view line, platform::system::UptimeInstant at) {
    const std::uint64_t uptime = at.nanos;
    auto parsed = HeartbeatLine::parse(line);
    switch (parsed.kind) {
        case HeartbeatLine::Kind::beat:
            // The time of arrival on the watcher's side is what counts, since the line carries no
            // sending time.
            lastBeat = uptime;
            beating = true;
            standingDown = false;
            deadline = parsed.deadline;
            // overdueSince stays: repeated beats with a passed deadline must not
            // restart the grace.
            break;
        case HeartbeatLine::Kind::end:
            beating = false;
            // From here check finds nothing to judge until another beat arrives and clears this.
            standingDown = true;
            deadline = 0;
            overdueSince.reset();
            break;
        case HeartbeatLine::Kind::other: break;
    }
}

WatchClock::Verdict WatchClock::check(platform::system::UptimeInstant uptime,
                                      platform::system::MonotonicInstant monotonic) {
    return check(uptime, monotonic, stall(), deadlineGrace());
}

void WatchClock::restartMeasures(platform::system::UptimeInstant at) {
    const std::uint64_t uptime = at.nanos;
    // The maximum keeps a beat later than this instant from being moved back.
    lastBeat = std::max(lastBeat, uptime);
    lastCheck = uptime;
}

WatchClock::Verdict WatchClock::check(platform::system::UptimeInstant uptime,
                                      platform::system::MonotonicInstant monotonic, double stallSeconds,
                                      double graceSeconds) {
    const std::uint64_t now = uptime.nanos;
    const std::uint64_t mono = monotonic.nanos;
    // The watcher itself was held up (stopped, starved): that gap says nothing
    // about the owner.
    if (lastCheck && now > *lastCheck && now - *lastCheck > holdUpLimit) {
        // With checks at 10 s and 14 s the gap is 4 s, so even a beat last seen at 1 s brings no
        // verdict, and the stall is measured again from 14 s.
        restartMeasures(uptime);
        return {};
    }
    if (beating && !standingDown) {
        // The first comparison keeps the unsigned subtraction from wrapping. The limit must be
        // exceeded: with a 12 s stall and a last beat at 100 s, 112 s is still fine, and 112.5 s
        // gives stalled with 12 whole seconds.
        if (now > lastBeat && now - lastBeat > toNanos(stallSeconds)) {
            lastCheck = now;
            return Verdict{.kind = Verdict::Kind::stalled, .seconds = (now - lastBeat) / nanosPerSecond};
        }
        if (deadline != 0 && deadline < mono) {
            // The deadline is compared on the monotonic clock, but the grace is measured in uptime
            // from the first check that finds it passed, so time asleep doesn't use it up.
            if (!overdueSince) overdueSince = now;
            lastCheck = now;
            if (now > *overdueSince && now - *overdueSince > toNanos(graceSeconds)) {
                return Verdict{.kind = Verdict::Kind::overdue, .seconds = (now - *overdueSince) / nanosPerSecond};
            }
            // Returning here skips the reset below, which would otherwise restart the grace at
            // each check.
            return {};
        }
    }
    // Reached when the owner isn't being judged, or has no deadline or one still ahead. Forgetting
    // the overrun gives a later one its full grace.
    overdueSince.reset();
    lastCheck = now;
    return {};
}

}  // namespace tarnhollow::engine::Recovery
