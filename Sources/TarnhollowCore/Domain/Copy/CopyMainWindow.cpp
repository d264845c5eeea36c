/*
 * Builds the main window's variable sentences by putting the caller's texts into fixed English
 * patterns. Names, times and countdowns must arrive ready for display, since they are inserted
 * unchanged; braces inside them are not read as placeholders.
 */
#include "TarnhollowCore/Domain/Copy/CopyMainWindow.h"

#include <fmt/format.h>

namespace tarnhollow::core::Copy {

std::string headsUpTitle(std::string_view name, std::string_view countdown) {
    return fmt::format("{} in {}", name, countdown);
}

std::string headsUpDetail(std::string_view time) { return fmt::format("Save your work. Other apps lock at {}.", time); }

std::string headsUpWaitingTitle(std::string_view name) { return fmt::format("{} is next", name); }

// Each ending brings its own full stop, so it follows the time directly: "Reserved for 14:00. It
// starts when this session ends."
std::string headsUpWaitingDetail(std::string_view time, bool canSwitch) {
    return fmt::format(
        "Reserved for {}{}", time,
        canSwitch ? ". Switch now, or start it when this session ends." : ". It starts when this session ends.");
}

std::string headsUpReadyTitle(std::string_view name) { return fmt::format("{} is ready", name); }

std::string headsUpReadyDetail(std::string_view time) {
    return fmt::format("Reserved for {}. Start it now, or when you close this.", time);
}

std::string headsUpMissingDetail(std::string_view time) {
    return fmt::format("It was moved or deleted, so its reservation at {} will be skipped.", time);
}

std::string headsUpFailedTitle(std::string_view name) { return fmt::format("{} didn't start", name); }

std::string reservedAt(std::string_view name, std::string_view time) { return fmt::format("{} at {}", name, time); }

// The wording suits any count, so 1 and 3 need no separate plural.
std::string missedCount(std::int64_t count) { return fmt::format("{} missed", count); }

// The names come first and the number counts the further apps: "Notes and 2 allowed · everything
// else locked".
std::string runningBlocked(std::string_view names, std::int64_t allowed) {
    return fmt::format("{} and {} allowed · everything else locked", names, allowed);
}

std::string endEarly(std::string_view difficulty) { return fmt::format("End early · {}", difficulty); }

}  // namespace tarnhollow::core::Copy
