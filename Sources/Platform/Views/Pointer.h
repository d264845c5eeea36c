// What a window shows of the app beyond its views: the pointer's shape, set
// as the platform's cursor objects are made current, and the announcements
// it asks a screen reader to speak. There is no screen reader here; the
// announcements are kept for tests to read. The cursor goes to whoever the
// app named to show it (the desktop), and is kept for tests too.
#pragma once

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

// Asks assistive technology to speak `text`; requests are kept in order.
void announce(std::string text, int priority = 50);
const std::vector<Announcement>& announcements();
void clearAnnouncements();

}  // namespace tarnhollow::platform::views
