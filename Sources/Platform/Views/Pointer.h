// What a window shows of the app beyond its views: the pointer's shape, set
// as the platform's cursor objects are made current, and the announcements
// it asks a screen reader to speak. Both go to whoever the app named to hear
// them (the desktop, which shows the cursor and keeps what a screen reader
// would have said), and are kept for tests to read too.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnhollow::platform::views {

enum class Cursor { arrow, crosshair, openHand, closedHand, resizeUpDown, pointingHand, iBeam };
std::string_view toText(Cursor cursor);

// Makes `cursor` current; readers of `currentCursor()` hear only a change.
void setCursor(Cursor cursor);
Cursor currentCursor();
// Hears every change of the current cursor (one hearer; empty: none).
void onCursorChange(std::function<void(Cursor)> hearer);

// An announcement request: the text and its priority (50 is the medium level).
struct Announcement {
    std::string text;
    int priority = 50;
    bool operator==(const Announcement&) const = default;
};

// Asks assistive technology to speak `text`: handed to the listener (the
// app posts it to the desktop's screen reader) and kept in order, the last
// `announcementsKept` of them.
void announce(std::string text, int priority = 50);
inline constexpr std::size_t announcementsKept = 50;
const std::vector<Announcement>& announcements();
void clearAnnouncements();
// Who hears each announcement as it is made; none when empty.
void setAnnouncementListener(std::function<void(const Announcement&)> listener);

}  // namespace tarnhollow::platform::views
