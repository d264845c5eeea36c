/*
 * Translates desktop events into calls on a window's event router. deliverEvent() sends pointer
 * and wheel events straight on, while key-downs take a longer path: they are named, checked
 * against the edit shortcuts, offered to the views as a key and only then typed as text. No state
 * is kept between events, so clicks, drags and gestures rely on the router receiving them in
 * order.
 */
#include "TarnhollowUI/Panels/SurfaceInput.h"

#include <algorithm>

#include "Platform/Desktop/KeyCodes.h"
#include "TarnhollowUI/Panels/SurfaceKeys.h"

namespace tarnhollow::ui {

namespace desktop = platform::desktop;
namespace views = platform::views;

namespace {

views::Key namedKey(std::uint16_t code) {
    namespace key = desktop::keyCode;
    switch (code) {
        case key::returnKey:
        case key::keypadEnter: return views::Key::returnKey;
        case key::escape: return views::Key::escape;
        case key::deleteBackward: return views::Key::deleteBackward;
        case key::deleteForward: return views::Key::deleteForward;
        case key::tab: return views::Key::tab;
        case key::space: return views::Key::space;
        case key::leftArrow: return views::Key::leftArrow;
        case key::rightArrow: return views::Key::rightArrow;
        case key::downArrow: return views::Key::downArrow;
        case key::upArrow: return views::Key::upArrow;
        case key::pageUp: return views::Key::pageUp;
        case key::pageDown: return views::Key::pageDown;
        case key::home: return views::Key::home;
        case key::end: return views::Key::end;
        // Letters, digits and other keys without a name of their own end up here, and
        // viewKeyPress() fills in characters only for these.
        default: return views::Key::character;
    }
}

views::ScrollPhase scrollPhase(desktop::ScrollPhase phase) {
    switch (phase) {
        case desktop::ScrollPhase::none: return views::ScrollPhase::none;
        case desktop::ScrollPhase::began: return views::ScrollPhase::began;
        case desktop::ScrollPhase::changed: return views::ScrollPhase::changed;
        case desktop::ScrollPhase::ended: return views::ScrollPhase::ended;
        case desktop::ScrollPhase::cancelled: return views::ScrollPhase::cancelled;
        case desktop::ScrollPhase::mayBegin: return views::ScrollPhase::mayBegin;
    }
    return views::ScrollPhase::none;
}

void deliverKeyDown(views::EventRouter& router, const desktop::DesktopEvent& event) {
    const KeyModifiers held = modifiersOf(event.modifiers);
    const auto press = viewKeyPress(event);
    // This must come before the router sees the key, or a view could act on Command-V and the key
    // monitor could paste as well. editShortcut() ignores the other modifiers, so Command-Option-V
    // is withheld too.
    if (press.key == views::Key::character && editShortcut(held, press.characters)) return;
    // The router is asked first, so chords and named keys reach the views even though they never
    // become text. Text follows only when no view took the key, which keeps one press from acting
    // twice.
    if (!router.key(press) && !held.chord() && press.key == views::Key::character && !event.characters.empty()) {
        router.typeText(event.characters);
    }
}

}  // namespace

unsigned viewModifiers(std::uint64_t flags) {
    // Caps Lock, Function and the numeric pad flag have no counterpart here and are dropped.
    const KeyModifiers held = modifiersOf(flags);
    unsigned modifiers = views::modNone;
    if (held.shift) modifiers |= views::modShift;
    if (held.control) modifiers |= views::modControl;
    if (held.option) modifiers |= views::modOption;
    if (held.command) modifiers |= views::modCommand;
    return modifiers;
}

views::KeyPress viewKeyPress(const desktop::DesktopEvent& event) {
    views::KeyPress press;
    press.key = namedKey(event.keyCode);
    if (press.key == views::Key::character) {
        // With Control held, the plain characters may be a control code, so a chord reads the
        // other field. Option alone is not a chord and keeps the character it composed.
        press.characters = modifiersOf(event.modifiers).chord() ? event.charactersIgnoringModifiers : event.characters;
    }
    press.modifiers = viewModifiers(event.modifiers);
    return press;
}

views::ScrollEvent viewScrollEvent(const desktop::DesktopEvent& event) {
    views::ScrollEvent scroll;
    scroll.delta = {event.deltaX, event.deltaY};
    scroll.precise = event.precise;
    scroll.phase = scrollPhase(event.phase);
    scroll.momentumPhase = scrollPhase(event.momentumPhase);
    return scroll;
}

void deliverEvent(views::EventRouter& router, const desktop::DesktopEvent& event) {
    using desktop::EventType;
    // The location is passed on unconverted, so it must already be in the coordinates the router
    // works in.
    const views::Point at{event.location.x, event.location.y};
    switch (event.type) {
        case EventType::mouseMoved: router.pointerMoved(at); break;
        case EventType::mouseExited: router.pointerExited(); break;
        case EventType::leftMouseDown:
            // A press counts as at least one click: a reported count of 0 becomes 1, and a double
            // click stays 2.
            router.mouseDown(at, std::max(1, event.clickCount), viewModifiers(event.modifiers));
            break;
        case EventType::leftMouseDragged: router.mouseDragged(at); break;
        case EventType::leftMouseUp: router.mouseUp(at); break;
        case EventType::scrollWheel: router.scroll(at, viewScrollEvent(event)); break;
        case EventType::keyDown: deliverKeyDown(router, event); break;
        default: break;
    }
}

}  // namespace tarnhollow::ui
