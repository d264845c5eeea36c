/*
 * Builds the start sheet's sentences that carry a count, a name or a time; each function depends
 * on its arguments alone and returns a new string. Where a noun follows the number, the wording
 * has to agree with it, either through `counted` or through a branch of its own.
 */
#include "TarnhollowCore/Domain/Copy/CopyStartSheet.h"

#include <fmt/format.h>

#include "TarnhollowCore/Domain/Copy/CopyCount.h"

namespace tarnhollow::core::Copy {

using detail::counted;

std::string selectedTabs(std::int64_t count) { return counted(count, "selected tab"); }

// Wraps the finished count phrase, so the singular is settled before "Keeping" is put in front: 1
// gives "Keeping 1 tab", 3 gives "Keeping 3 tabs".
std::string keepingTabs(std::int64_t count) { return fmt::format("Keeping {}", counted(count, "tab")); }

std::string wholeWindowDetail(std::int64_t tabs) {
    // Handles 1, 0 and negative numbers without printing them, so the plural "tabs" below is only
    // reached from 2 upwards: 2 gives "All 2 tabs, and any new ones you open".
    if (tabs <= 1) return "This tab, and any new ones you open";
    return fmt::format("All {} tabs, and any new ones you open", tabs);
}

std::string wholeAppDetail(std::string_view app) { return fmt::format("Every {} window, as it is", app); }

std::string seeTabs(std::string_view browser) { return fmt::format("Allow Tarnhollow to see {}’s tabs", browser); }

std::string cantReadTabs(std::string_view browser) {
    return fmt::format("Tarnhollow can’t read {}’s tabs right now", browser);
}

std::string frontAddressOnly(std::string_view browser) {
    return fmt::format(
        "{} shows only the tab in front. As the session starts, each chosen tab behind it "
        "comes forward once so Tarnhollow can read its address.",
        browser);
}

std::string separateApp(std::string_view app) {
    return fmt::format("{} runs on its own. Its other copies stay hidden.", app);
}

// Both numbers are printed as given, so a caller holding a zero-based index has to add 1 first.
std::string tabOf(std::int64_t position, std::int64_t count) { return fmt::format("Tab {} of {}", position, count); }

std::string endsAt(std::string_view time) { return fmt::format("Ends at {}", time); }

std::string appMissing(std::string_view app) { return fmt::format("Can't find {}", app); }

std::string moreOnTheCalendar(std::int64_t count) { return fmt::format("{} more on the calendar", count); }

}  // namespace tarnhollow::core::Copy
