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
    return "arrow";
}

void setCursor(Cursor cursor) {
    if (cursorValue().set(cursor) && cursorHearer()) cursorHearer()(cursor);
}
void onCursorChange(std::function<void(Cursor)> hearer) { cursorHearer() = std::move(hearer); }
Cursor currentCursor() { return cursorValue().get(); }

void announce(std::string text, int priority) { announcementLog().push_back({std::move(text), priority}); }
const std::vector<Announcement>& announcements() { return announcementLog(); }
void clearAnnouncements() { announcementLog().clear(); }

}  // namespace tarnhollow::platform::views
