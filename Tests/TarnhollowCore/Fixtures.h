// Small catalogue fixtures shared by the domain tests.
#pragma once

#include <string>
#include <vector>

#include "TarnhollowCore/Domain/Targets.h"

namespace tarnhollow::core::testing {

inline BrowserRef chrome() { return {"com.google.Chrome", "Chrome", "Google Chrome"}; }
inline BrowserRef safari() { return {"com.apple.Safari", "Safari", "Safari"}; }
inline BrowserRef firefox() { return {"org.mozilla.firefox", "Firefox", "Firefox"}; }

// The ID comes from the index alone, so index 3 gives "t3". Tabs with the same index share an ID,
// even in different windows, so use distinct indexes where a test tells tabs apart by ID.
inline TabItem tab(std::int64_t index, std::string title, std::string url = "https://example.com/") {
    return TabItem{"t" + std::to_string(index), index, std::move(title), std::move(url), false};
}

inline WindowItem window(BrowserRef browser, std::int32_t pid, std::int64_t index, std::vector<TabItem> tabs,
                         bool incognito = false) {
    // Window IDs follow the same pattern, "w" plus the index, and ignore browser and pid; two
    // browsers' windows need different indexes to get different IDs.
    return WindowItem{std::move(browser), pid, "w" + std::to_string(index), index, incognito, 1, std::move(tabs)};
}

inline AppItem app(std::string bundleID, std::string name, std::int64_t windowCount = 1,
                   std::optional<std::string> title = std::nullopt) {
    return AppItem{std::move(bundleID), std::move(name), windowCount, std::move(title), 700};
}

// The count is passed separately and not taken from the window list, so a fixture can report 3
// windows while listing none, as the default list does.
inline BrowserListing listing(BrowserRef browser, std::int32_t pid, BrowserAccess access, std::int64_t windowCount,
                              std::vector<WindowItem> windows = {}, bool unreadable = false) {
    return BrowserListing{std::move(browser), pid, access, windowCount, std::move(windows), unreadable};
}

}  // namespace tarnhollow::core::testing
