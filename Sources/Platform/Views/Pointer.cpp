/*
 * Holds the process-wide cursor and a bounded log of announcements, each paired with one
 * replaceable callback. The state lives in function-local statics, built on first use, so calls
 * made during static initialization find it ready. Setters store first and then call the callback
 * synchronously on the caller's thread.
 */
#include "Platform/Views/Pointer.h"

#include "Platform/Foundation/Observation.h"

namespace tarnhollow::platform::views {

namespace {

foundation::ObservedValue<Cursor>& cursorValue() {
    static foundation::ObservedValue<Cursor> value(Cursor::arrow);
    return value;
}

std::function<void(Cursor)>& cursorHearer() {
    static std::function<void(Cursor)> hearer;
    return hearer;
}

std::vector<Announcement>& announcementLog() {
    static std::vector<Announcement> log;
    return log;
}

std::function<void(const Announcement&)>& announcementListener() {
    static std::function<void(const Announcement&)> listener;
    return listener;
}

}  // namespace

std::string_view toText(Cursor cursor) {
    switch (cursor) {
        case Cursor::arrow: return "arrow";
        case Cursor::crosshair: return "crosshair";
        case Cursor::openHand: return "openHand";
        case Cursor::closedHand: return "closedHand";
        case Cursor::resizeUpDown: return "resizeUpDown";
        case Cursor::pointingHand: return "pointingHand";
        case Cursor::iBeam: return "iBeam";
    }
    // Reached only by a value outside the enumerators; with no default case, compilers can warn
    // when a new one is left out.
    return "arrow";
}

void setCursor(Cursor cursor) {
    // The set must come first: its result decides whether the hearer runs.
    if (cursorValue().set(cursor) && cursorHearer()) cursorHearer()(cursor);
}
void onCursorChange(std::function<void(Cursor)> hearer) { cursorHearer() = std::move(hearer); }
Cursor currentCursor() { return cursorValue().get(); }

void announce(std::string text, int priority) {
    auto& log = announcementLog();
    // Making room before the push caps the log: with 50 held, the 51st drops the oldest, leaving
    // 49, then 50.
    if (log.size() >= announcementsKept) log.erase(log.begin());
    log.push_back({std::move(text), priority});
    // A copy: the listener may set another.
    if (auto listener = announcementListener()) listener(log.back());
}
const std::vector<Announcement>& announcements() { return announcementLog(); }
void clearAnnouncements() { announcementLog().clear(); }
void setAnnouncementListener(std::function<void(const Announcement&)> listener) {
    announcementListener() = std::move(listener);
}

}  // namespace tarnhollow::platform::views
