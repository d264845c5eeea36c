// The screen side of the desktop model: window styles, the pointer and the
// keyboard, hit testing and delivery, the menu bar's status items, the menus
// shown for apps, the display settings and the clipboard.

#include <algorithm>
#include <cmath>

#include "DesktopSim/DesktopModel.h"
#include "Platform/Desktop/KeyCodes.h"
#include "Platform/Desktop/WindowLevels.h"
#include "Platform/Dispatch/Clock.h"

namespace tarnhollow::desktopsim {

using desktop::DesktopError;
using desktop::DesktopEvent;
using desktop::EventType;
using desktop::Pid;
using desktop::Point;
using desktop::WindowNumber;

namespace {

// Layout and hit testing share these sizes, all in the same units as window bounds, so changing
// one moves both what is drawn and what a click finds.
constexpr double statusItemGap = 8;
constexpr double statusRightMargin = 12;
// An item, a separator and an item sit at y 5, 27 and 38; the last row ends at 60 and the bottom
// padding makes the menu 65 high.
constexpr double menuRowHeight = 22;
constexpr double menuSeparatorHeight = 11;
constexpr double menuPadding = 5;
// A drag is played as this many moves, so a window sees the pointer travel and not just jump to
// the end.
constexpr int dragSteps = 8;
// Key codes a menu listens to.
constexpr std::uint16_t returnKey = desktop::keyCode::returnKey, enterKey = desktop::keyCode::keypadEnter,
                        escapeKey = desktop::keyCode::escape, upKey = desktop::keyCode::upArrow,
                        downKey = desktop::keyCode::downArrow;

// The right and bottom edges are left out, so a point on the border of two touching rectangles
// belongs to just one of them: y 27 is in the second menu row and not in the first.
bool contains(const desktop::Rect& r, Point p) {
    return p.x >= r.minX() && p.x < r.maxX() && p.y >= r.minY() && p.y < r.maxY();
}

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

// Styles --------------------------------------------------------------------

bool DesktopModel::setStyle(WindowNumber number, const desktop::WindowStyle& style) {
    // Each setter here looks the window up by number and answers false for an unknown one,
    // changing nothing.
    auto* found = window(number);
    if (found == nullptr) return false;
    found->style = style;
    // A window that may no longer be key must give the keyboard up at once, or keys would still go
    // to it. No other window is chosen in its place.
    if (!style.canBecomeKey && keyWindow_ == number) keyWindow_.reset();
    return true;
}

std::optional<desktop::WindowStyle> DesktopModel::style(WindowNumber number) const {
    const auto* found = window(number);
    if (found == nullptr) return std::nullopt;
    return found->style;
}

bool DesktopModel::setMaterials(WindowNumber number, const std::vector<desktop::MaterialRegion>& regions) {
    auto* found = window(number);
    // The whole list is checked before it is stored, so a refused one leaves the former regions in
    // place.
    if (found == nullptr || !desktop::validMaterials(regions)) return false;
    found->materials = regions;
    return true;
}

std::vector<desktop::MaterialRegion> DesktopModel::materials(WindowNumber number) const {
    const auto* found = window(number);
    return found == nullptr ? std::vector<desktop::MaterialRegion>{} : found->materials;
}

bool DesktopModel::setAlpha(WindowNumber number, double alpha) {
    auto* found = window(number);
    // NaN has to be refused before the clamp, which would let it through. Values out of range are
    // taken and limited: 1.5 becomes 1. At 0 the window also stops taking the mouse, as windowAt
    // passes over it.
    if (found == nullptr || !std::isfinite(alpha)) return false;
    found->alpha = std::clamp(alpha, 0.0, 1.0);
    return true;
}

// Clears what the model still holds under this window's number, so that hover, press, keyboard and
// menu state never point at a window that has gone.
void DesktopModel::forgetWindow(WindowNumber number) {
    accessibility_.erase(number);
    std::erase_if(promptWindows_, [&](const auto& entry) { return entry.second == number; });
    if (settingsWindow_ && settingsWindow_->number == number) settingsWindow_.reset();
    if (quitAlert_ && quitAlert_->number == number) quitAlert_.reset();
    // The open panel's window closed from outside it is a cancel.
    if (openPanel_ && openPanel_->shown.window == number) endOpenPanel(std::nullopt);
    if (keyWindow_ == number) keyWindow_.reset();
    if (hovered_ == number) hovered_.reset();
    if (pressed_ == number) pressed_.reset();
    // The items left close the gap, and the layout runs again only when the number really was a
    // status item.
    if (std::erase(statusItems_, number) > 0) layOutStatusItems();
    // The owner and id are copied out first because the reset destroys them. The event carries no
    // itemIndex, which tells the owner that the menu closed with nothing chosen.
    if (menu_ && menu_->open.window == number) {
        auto owner = menu_->open.owner;
        auto id = menu_->open.id;
        menu_.reset();
        DesktopEvent event;
        event.type = EventType::menuChosen;
        event.menu = id;
        emit(owner, 0, event);
    }
}

// Key window ------------------------------------------------------------------

std::optional<WindowNumber> DesktopModel::keyWindow() const {
    // The stored number is kept while its window is off screen and merely not reported, so the
    // window has the keyboard again when it comes back, unless another took it meanwhile.
    if (!keyWindow_) return std::nullopt;
    const auto* found = window(*keyWindow_);
    if (found == nullptr || !onScreen(*found)) return std::nullopt;
    return keyWindow_;
}

bool DesktopModel::makeKey(Pid caller, WindowNumber number) {
    auto* found = window(number);
    // A process can make only its own windows key, and only those whose style allows it. On a
    // refusal the keyboard stays where it was.
    if (found == nullptr || found->pid != caller || !found->style.canBecomeKey) return false;
    keyWindow_ = number;
    // An ordinary window that becomes key brings its app forward; a
    // non-activating panel takes the keyboard and leaves the app as it is.
    if (!found->style.nonActivating && found->style.kind == desktop::WindowKind::window && live(caller) != nullptr) {
        setFront(caller);
    }
    return true;
}

// Cursors ------------------------------------------------------------------------

void DesktopModel::setCursor(Pid caller, desktop::Cursor cursor) {
    // Cursors are kept by process, not by window, and a process that is not live leaves no entry
    // behind.
    if (live(caller) == nullptr) return;
    cursors_[caller] = cursor;
}

desktop::Cursor DesktopModel::shownCursor() const {
    // A drag keeps the cursor of the window it began in, wherever it goes.
    const auto under = pressed_ ? pressed_ : windowAt(pointer_);
    const auto* window = under ? this->window(*under) : nullptr;
    // Only the front app's cursor counts, and only over its own windows. Over the bare desktop, a
    // background app or one of the desktop's own dialogs the arrow is shown.
    if (window == nullptr || !front_ || window->pid != *front_ || dialog(*under)) return desktop::Cursor::arrow;
    const auto set = cursors_.find(window->pid);
    return set == cursors_.end() ? desktop::Cursor::arrow : set->second;
}

// Hit testing and delivery ------------------------------------------------------

std::optional<WindowNumber> DesktopModel::windowAt(Point point) const {
    // The first match wins, so the order zOrdered() gives decides which of several overlapping
    // windows takes the point. Hidden, fully transparent and mouse-ignoring windows let it through
    // to the next one.
    for (const auto* candidate : zOrdered()) {
        if (!onScreen(*candidate) || candidate->alpha <= 0 || candidate->style.ignoresMouse) continue;
        if (contains(candidate->bounds, point)) return candidate->number;
    }
    return std::nullopt;
}

// An empty target addresses every process and `except` names one to leave out, with 0 for none.
// Both are handed on with the event, so the sink does the selecting. Without a sink the event is
// dropped.
void DesktopModel::emit(std::optional<Pid> target, Pid except, DesktopEvent event) {
    if (sink_.event) sink_.event(EventDelivery{target, except, std::move(event)});
}

// Reads pointer_ and modifiers_ as they stand, so callers must set both before they build an
// event.
DesktopEvent DesktopModel::eventFor(EventType type, const Window* target) const {
    DesktopEvent event;
    event.type = type;
    event.screenLocation = pointer_;
    event.location = pointer_;
    event.modifiers = modifiers_;
    event.timestamp = platform::dispatch::nanosToSeconds(platform::dispatch::UptimeClock{}.now());
    if (target != nullptr) {
        event.window = target->number;
        // Window coordinates count from the window's top left corner: with the pointer at (130,
        // 90) and a window at (100, 50), location is (30, 40). Without a target it stays the same
        // as screenLocation.
        event.location = Point{pointer_.x - target->bounds.x, pointer_.y - target->bounds.y};
    }
    return event;
}

void DesktopModel::movePointer(Point to, bool dragging) {
    // Set before anything is sent, as the events below take their positions from it.
    pointer_ = to;
    lastEvent_[dragging ? desktop::InputKind::leftMouseDragged : desktop::InputKind::mouseMoved] = clock_();
    // The window that was pressed gets the whole drag, even outside its bounds, and hovering is
    // left alone meanwhile. When the press was taken by something else, pressed_ is empty and the
    // drag goes on below as a plain move.
    if (dragging && pressed_) {
        if (const auto* target = window(*pressed_)) emit(target->pid, 0, eventFor(EventType::leftMouseDragged, target));
        return;
    }
    if (menu_ && menu_->barTitle) {
        // With a menu of the bar open, pointing at another title opens its menu.
        const auto titles = menuBarTitles();
        for (std::size_t i = 0; i < titles.size(); ++i) {
            // The title already open is left out, or each small move along it would open its menu
            // anew. Titles without items have nothing to open.
            if (i != *menu_->barTitle && !titles[i].items.empty() && contains(titles[i].frame, to)) {
                openMenuBarMenu(i);
                break;
            }
        }
    }
    // Looked up only after a bar menu may have opened above, so that a new menu window under the
    // pointer is found.
    auto under = windowAt(to);
    // The old window hears of the exit before the new one hears of the move. A window that has
    // closed since is not told.
    if (hovered_ && hovered_ != under) {
        if (const auto* left = window(*hovered_)) emit(left->pid, 0, eventFor(EventType::mouseExited, left));
    }
    hovered_ = under;
    if (under) {
        const auto* target = window(*under);
        emit(target->pid, 0, eventFor(EventType::mouseMoved, target));
        if (menu_ && *under == menu_->open.window) {
            Point local{to.x - target->bounds.x, to.y - target->bounds.y};
            // Rows are measured from the menu window's corner, hence the local point. Local (10,
            // 30) in a menu of plain items lies in the row from 27 to 49 and highlights index 1.
            // Disabled rows, separators and the padding leave the earlier highlight as it was.
            auto rows = menuRows(menu_->open.menu, target->bounds.width);
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const auto& item = menu_->open.menu.items[i];
                if (contains(rows[i], local) && item.enabled && !item.separator) menu_->open.highlighted = int(i);
            }
        }
    }
}

// A click is offered in a fixed order: menu bar, open menu, bare desktop, the app blocked by an
// open panel, the desktop's dialogs, a simulated browser, and last the window itself. Each stage
// that takes it returns, so moving one changes who wins.
void DesktopModel::mouseDown(bool right, int count) {
    lastEvent_[right ? desktop::InputKind::rightMouseDown : desktop::InputKind::leftMouseDown] = clock_();
    const EventType type = right ? EventType::rightMouseDown : EventType::leftMouseDown;
    auto hit = windowAt(pointer_);
    // Cleared up front so that each early return below leaves no window pressed; the matching
    // mouseUp then sends nothing.
    pressed_.reset();
    pressedRight_ = right;
    if (!right && menuBarClick(pointer_)) return;

    // A menu takes the click: on a row it chooses, anywhere else it closes
    // and the click goes no further.
    if (menu_) {
        if (hit == menu_->open.window) {
            const auto* target = window(*hit);
            Point local{pointer_.x - target->bounds.x, pointer_.y - target->bounds.y};
            auto rows = menuRows(menu_->open.menu, target->bounds.width);
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const auto& item = menu_->open.menu.items[i];
                if (contains(rows[i], local) && item.enabled && !item.separator) {
                    // This destroys the menu that `item` refers to, so nothing here may be touched
                    // afterwards.
                    dismissMenu(int(i));
                    return;
                }
            }
            // A click inside the menu but on padding, a separator or a disabled row is taken and
            // leaves the menu open.
            return;
        }
        dismissMenu(std::nullopt);
        return;
    }

    // Built without a window, so location is in screen coordinates, as suits the processes that do
    // not own the window.
    auto event = eventFor(type, nullptr);
    event.clickCount = count;
    if (!hit) {
        // The desktop itself: every app hears of a click outside it.
        event.inOtherApp = true;
        emit(std::nullopt, 0, event);
        return;
    }
    auto* target = window(*hit);
    const Pid owner = target->pid;
    event.inOtherApp = true;
    // A global monitor's copy for every other process; the open panel is
    // its app's own, as the platform's is, so that app hears no click
    // outside it there.
    const bool inPanel = openPanel_ && *hit == openPanel_->shown.window;
    emit(std::nullopt, inPanel ? openPanel_->shown.owner : owner, event);

    // The open panel is modal for the app that asked: its other windows
    // take no click, and the panel comes forward.
    if (openPanel_ && owner == openPanel_->shown.owner) {
        // Nothing is delivered, and the window that was clicked becomes neither key nor pressed.
        orderFront(openPanel_->shown.window);
        return;
    }

    // The desktop's own prompt and settings window answer the click
    // themselves, leaving the apps and the keyboard as they were.
    if (auto shown = dialog(*hit)) {
        const Point local{pointer_.x - target->bounds.x, pointer_.y - target->bounds.y};
        // A right click finds no element, yet it is still swallowed by the dialog and never
        // reaches an app.
        auto element = right ? std::nullopt : pressedElement(*shown, local);
        if (element && openPanel_ && openPanel_->shown.window == *hit) {
            clickOpenPanel(*element, count);
        } else if (element) {
            (void)pressDialog(*hit, element->identifier);
        }
        return;
    }

    const auto& style = target->style;
    bool deliver = true;
    if (!style.nonActivating && live(owner) != nullptr && front_ != owner) {
        // Clicking a window of an app in the background brings it forward;
        // the click itself reaches the window only when it takes first mouse
        // or is a panel.
        activate(owner, true);
        // An ordinary window in the background without first mouse gets no mouseDown from this
        // click. As pressed_ then stays empty, it gets no drag and no mouseUp either.
        deliver = style.acceptsFirstMouse || style.kind != desktop::WindowKind::window;
    }
    // Done even when the click itself is not delivered, so the click that brings a window forward
    // also gives it the keyboard. A right click leaves the keyboard where it is.
    if (!right && style.canBecomeKey && style.kind != desktop::WindowKind::statusItem) keyWindow_ = *hit;
    // A simulated browser's tabs, buttons and address field take the click
    // themselves, a first click on a background window too.
    if (!right && browsers_->pointerDown(owner, *hit, pointer_, modifiers_)) return;
    if (!deliver) return;
    // From here the window owns the gesture: movePointer sends it the drags and mouseUp the
    // release, wherever the pointer goes.
    pressed_ = *hit;
    auto own = eventFor(type, target);
    own.clickCount = count;
    emit(owner, 0, own);
}

void DesktopModel::mouseUp(bool right) {
    // The release must be of the button that was pressed: letting go of the right one during a
    // left drag changes nothing.
    if (!pressed_ || pressedRight_ != right) return;
    const auto* target = window(*pressed_);
    pressed_.reset();
    if (target == nullptr) return;
    emit(target->pid, 0, eventFor(right ? EventType::rightMouseUp : EventType::leftMouseUp, target));
}

// Empty `characters` means a real key. Otherwise the text stands for a character without a key,
// keyCode is only a filler, and hot keys, Control-F2 and key equivalents are passed over so that
// it cannot trigger them.
void DesktopModel::deliverKey(std::uint16_t keyCode, std::uint64_t modifiers, const std::string& characters) {
    lastEvent_[desktop::InputKind::keyDown] = clock_();
    // A registered hot key is the system's before anything on screen: its
    // owner is told, whichever app is in front, and no window or menu sees
    // the key.
    if (characters.empty() && offerToHotKeys(desktop::hotKeyChordFor(keyCode, modifiers))) return;
    // menuKey answers true for all keys, so nothing typed goes past an open menu.
    if (menu_ && menuKey(keyCode)) return;
    auto key = keyWindow();
    // The main menu of the app the keyboard belongs to takes its key
    // equivalents before the window sees them.
    const std::optional<Pid> keyboardOwner = key ? std::optional(window(*key)->pid) : front_;
    // The open panel takes the keys of the app it is shown for.
    if (openPanel_ && keyboardOwner == openPanel_->shown.owner) {
        openPanelKey(keyCode, modifiers, characters);
        return;
    }
    if (characters.empty() && keyCode == desktop::keyCode::functionKeys[1] &&
        (modifiers & desktop::modifierFlag::control) != 0 && !menuBarTitles().empty()) {
        // Control-F2 opens the menu bar's first menu, as the keyboard reaches the menu bar.
        auto titles = menuBarTitles();
        for (std::size_t i = 0; i < titles.size(); ++i) {
            if (!titles[i].items.empty()) {
                // The down key highlights the first enabled row. menuKey needs an open menu, so it
                // is called only when opening one worked.
                if (openMenuBarMenu(i)) menuKey(downKey);
                return;
            }
        }
    }
    if (characters.empty() && keyboardOwner) {
        if (auto found = mainMenus_.find(*keyboardOwner); found != mainMenus_.end()) {
            // The event has the form dismissMenu gives a choice from the menu bar, so the app
            // handles both alike. Its index counts in the whole main menu, and window is 0 when no
            // window is key.
            if (auto index = keyEquivalentItem(found->second.menu, keyCode, modifiers)) {
                DesktopEvent event;
                event.type = EventType::menuChosen;
                event.menu = found->second.id;
                event.window = key.value_or(0);
                event.modifiers = modifiers;
                event.keyCode = keyCode;
                event.screenLocation = pointer_;
                event.itemIndex = index;
                event.identifier = found->second.menu.items[std::size_t(*index)].identifier;
                emit(*keyboardOwner, 0, event);
                return;
            }
        }
    }
    // A simulated browser acts on the keys of its key window itself.
    if (keyboardOwner &&
        browsers_->keyDown(*keyboardOwner, key, keyCode, modifiers,
                           characters.empty()
                               ? desktop::charactersForKey(keyCode, (modifiers & desktop::modifierFlag::shift) != 0)
                               : characters)) {
        return;
    }
    // With no key window on screen the key is dropped; the front app alone does not receive it.
    if (!key) return;
    const auto* target = window(*key);
    // eventFor copies modifiers_, so this key's modifiers are put there while its two events are
    // built and the former ones put back afterwards.
    const std::uint64_t saved = modifiers_;
    modifiers_ = modifiers;
    for (EventType type : {EventType::keyDown, EventType::keyUp}) {
        auto event = eventFor(type, target);
        event.location = {};
        event.keyCode = keyCode;
        event.charactersIgnoringModifiers = characters.empty() ? desktop::charactersForKey(keyCode, false) : characters;
        // Only Shift affects the characters here. The other modifiers travel in event.modifiers
        // and leave the text as it is.
        event.characters = characters.empty()
                               ? desktop::charactersForKey(keyCode, (modifiers & desktop::modifierFlag::shift) != 0)
                               : characters;
        emit(target->pid, 0, event);
    }
    modifiers_ = saved;
}

std::expected<void, DesktopError> DesktopModel::perform(const desktop::SyntheticInput& input) {
    using Kind = desktop::SyntheticInput::Kind;
    // Checked for all kinds of input before any state changes, since a pointer at NaN would lie in
    // no window and spoil each location worked out from it.
    if (!finite(input.at) || !finite(input.to) || !std::isfinite(input.deltaX) || !std::isfinite(input.deltaY)) {
        return std::unexpected(DesktopError{"input at a point that is not finite"});
    }
    switch (input.kind) {
        // While a held button presses a window, moving drags.
        case Kind::move: movePointer(input.at, pressed_.has_value() && !pressedRight_); return {};
        case Kind::mouseDown: {
            // The count is checked before the pointer moves, so a refused click has no effect at
            // all.
            if (input.count < 1 || input.count > 3) return std::unexpected(DesktopError{"a click counts 1 to 3"});
            movePointer(input.at, false);
            const std::uint64_t saved = modifiers_;
            // The modifiers hold for this press only and are put back below; bits outside the mask
            // are dropped.
            modifiers_ = input.modifiers & desktop::modifierFlag::deviceIndependentMask;
            mouseDown(input.right, input.count);
            modifiers_ = saved;
            return {};
        }
        case Kind::mouseUp:
            // A release where the pointer already is sends no extra move. Otherwise the window
            // being dragged sees the last stretch before the release.
            if (input.at != pointer_) movePointer(input.at, pressed_.has_value() && !pressedRight_);
            mouseUp(input.right);
            return {};
        case Kind::click: {
            if (input.count < 1 || input.count > 3) return std::unexpected(DesktopError{"a click counts 1 to 3"});
            movePointer(input.at, false);
            // The modifier keys are held down for the clicks (a shift-click).
            const std::uint64_t saved = modifiers_;
            modifiers_ = input.modifiers & desktop::modifierFlag::deviceIndependentMask;
            // A double click is two full presses with clickCount 1 and then 2, so the window also
            // sees the single click that comes before it.
            for (int i = 1; i <= input.count; ++i) {
                mouseDown(input.right, i);
                mouseUp(input.right);
            }
            modifiers_ = saved;
            return {};
        }
        case Kind::drag: {
            movePointer(input.at, false);
            mouseDown(false, 1);
            for (int step = 1; step <= dragSteps; ++step) {
                double t = double(step) / dragSteps;
                // From (0, 0) to (80, 40) the steps fall on (10, 5), (20, 10) and so on. At the
                // last one t is exactly 1, so the release happens at the end point.
                movePointer({input.at.x + (input.to.x - input.at.x) * t, input.at.y + (input.to.y - input.at.y) * t},
                            true);
            }
            mouseUp(false);
            // Drags do not update hovered_, so a plain move after the release tells the windows
            // about leaving and entering.
            movePointer(input.to, false);
            return {};
        }
        case Kind::scroll: {
            movePointer(input.at, false);
            lastEvent_[desktop::InputKind::scrollWheel] = clock_();
            // Scrolling goes to the window under the pointer, whether or not it has the keyboard.
            // Over the bare desktop it succeeds and sends nothing.
            auto under = windowAt(pointer_);
            if (!under) return {};
            if (openPanel_ && *under == openPanel_->shown.window) {
                scrollOpenPanel(input.deltaY, input.precise);
                return {};
            }
            const auto* target = window(*under);
            auto event = eventFor(EventType::scrollWheel, target);
            event.deltaX = input.deltaX;
            event.deltaY = input.deltaY;
            event.precise = input.precise;
            event.phase = input.phase;
            event.momentumPhase = input.momentumPhase;
            emit(target->pid, 0, event);
            return {};
        }
        case Kind::key:
            deliverKey(input.keyCode, input.modifiers & desktop::modifierFlag::deviceIndependentMask, {});
            return {};
        case Kind::type: {
            // Each character as its key on the US layout; others as a key event
            // carrying just the character.
            const std::string& text = input.text;
            for (std::size_t i = 0; i < text.size();) {
                auto lead = static_cast<unsigned char>(text[i]);
                // The lead byte of a UTF-8 sequence gives its length, so a character is never
                // split: "é" starts with 0xC3 and takes 2 bytes. substr stops at the end of the
                // text if the last sequence is cut short.
                std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
                std::string character = text.substr(i, length);
                i += length;
                auto key = length == 1 ? desktop::keyForCharacter(character[0]) : std::nullopt;
                if (key) {
                    // key->second says whether the character needs Shift, which is then the only
                    // modifier sent.
                    deliverKey(key->first, key->second ? desktop::modifierFlag::shift : 0, {});
                } else {
                    deliverKey(0, 0, character);
                }
            }
            return {};
        }
    }
    return {};
}

// The menu bar ------------------------------------------------------------------

std::optional<WindowNumber> DesktopModel::addStatusItem(Pid owner, double width) {
    if (!std::isfinite(width) || width < 0 || width > 1000) return std::nullopt;
    desktop::NewWindow item;
    item.level = desktop::levelForKey(desktop::LevelKey::status);
    // The position is provisional, as layOutStatusItems places the item. The height is the menu
    // bar's.
    item.bounds = {0, 0, width, menuBarHeight};
    auto number = createWindow(owner, item);
    if (!number) return std::nullopt;
    // nonActivating lets the item be clicked without bringing its app forward, and the kind keeps
    // mouseDown from giving it the keyboard.
    window(*number)->style = desktop::WindowStyle{
        .kind = desktop::WindowKind::statusItem, .canBecomeKey = false, .canBecomeMain = false, .nonActivating = true};
    statusItems_.push_back(*number);
    layOutStatusItems();
    return number;
}

bool DesktopModel::setStatusItemWidth(WindowNumber item, double width) {
    auto* found = window(item);
    // Being a window is not enough: the number must be in statusItems_, or this would resize an
    // ordinary window.
    if (found == nullptr || std::ranges::find(statusItems_, item) == statusItems_.end() || !std::isfinite(width) ||
        width < 0 || width > 1000) {
        return false;
    }
    found->bounds.width = width;
    layOutStatusItems();
    return true;
}

// Right to left along the primary display's top edge, the first item
// rightmost.
void DesktopModel::layOutStatusItems() {
    if (displays_.empty()) return;
    const auto& primary = displays_.front().bounds;
    // On a primary display from 0 to 1000, items 30 and 40 wide go to x 958 and then 910: 988 less
    // 30, then less the gap of 8 and 40.
    double right = primary.maxX() - statusRightMargin;
    for (WindowNumber number : statusItems_) {
        auto* item = window(number);
        if (item == nullptr) continue;
        right -= item->bounds.width;
        item->bounds = {right, primary.minY(), item->bounds.width, menuBarHeight};
        right -= statusItemGap;
    }
}

double DesktopModel::menuWidth(const desktop::Menu& menu) {
    // Wide enough for the longest title and its key equivalent, at a
    // generous average advance of the menu font.
    std::size_t longest = 0;
    for (const auto& item : menu.items) {
        std::size_t length = 0;
        // Counts characters and not bytes by leaving out UTF-8 continuation bytes, so accented
        // titles do not widen the menu.
        for (unsigned char c : item.title) length += (c & 0xC0) != 0x80 ? 1 : 0;
        if (!item.keyEquivalent.empty()) length += 6;
        longest = std::max(longest, length);
    }
    // A title of 24 characters with a key equivalent counts as 30 and gives 265. Short menus stay
    // at 180 and very long titles stop at 480.
    return std::clamp(40 + 7.5 * double(longest), 180.0, 480.0);
}

std::vector<desktop::Rect> DesktopModel::menuRows(const desktop::Menu& menu, double width) {
    std::vector<desktop::Rect> rows;
    double y = menuPadding;
    // Separators get a row too, so rows[i] always belongs to items[i]; the hit tests rely on that.
    for (const auto& item : menu.items) {
        double height = item.separator ? menuSeparatorHeight : menuRowHeight;
        rows.push_back({menuPadding, y, width - 2 * menuPadding, height});
        y += height;
    }
    return rows;
}

std::expected<std::uint64_t, DesktopError> DesktopModel::popUpMenu(Pid owner, const desktop::Menu& menu,
                                                                   const desktop::Rect& under) {
    // At least one item is needed because the height below is taken from rows.back().
    if (menu.items.empty() || menu.items.size() > 200) {
        return std::unexpected(DesktopError{"a menu holds 1 to 200 items"});
    }
    if (!std::isfinite(under.x) || !std::isfinite(under.y) || !std::isfinite(under.width) ||
        !std::isfinite(under.height) || std::abs(under.x) > 1e6 || std::abs(under.y) > 1e6) {
        return std::unexpected(DesktopError{"a menu must open under a finite rectangle"});
    }
    // Only one menu is open at a time. The old one is closed after the checks, so a refused
    // request leaves it open.
    if (menu_) dismissMenu(std::nullopt);
    double width = menuWidth(menu);
    auto rows = menuRows(menu, width);
    double height = rows.back().maxY() + menuPadding;
    desktop::Rect frame{under.x, under.maxY() + 1, width, height};
    // Kept on the display it opens on.
    for (const auto& display : displays_) {
        // The display is the one that holds the corner of `under`. When none does, the frame stays
        // as worked out.
        if (!contains(display.bounds, {under.x, under.y})) continue;
        // The inner max keeps the upper limit from falling below the lower one when the menu is
        // wider than the display, which std::clamp does not allow. On a display from 0 to 1440, a
        // menu 265 wide asked for at 1300 moves to 1175.
        frame.x =
            std::clamp(frame.x, display.bounds.minX(), std::max(display.bounds.minX(), display.bounds.maxX() - width));
        // A menu that would pass the bottom opens above instead. With the bottom at 900, `under`
        // at y 860 and 20 high, and a menu 65 high, 881 + 65 is too far, so y becomes 794. It
        // never starts above the display's top.
        if (frame.maxY() > display.bounds.maxY()) frame.y = std::max(display.bounds.minY(), under.y - height - 1);
    }
    desktop::NewWindow shown;
    shown.level = desktop::levelForKey(desktop::LevelKey::popUpMenu);
    shown.bounds = frame;
    auto number = createWindow(owner, shown);
    if (!number) return std::unexpected(DesktopError{"no window for the menu"});
    window(*number)->style = desktop::WindowStyle{.kind = desktop::WindowKind::menu,
                                                  .canBecomeKey = false,
                                                  .canBecomeMain = false,
                                                  .nonActivating = true,
                                                  .hasShadow = true,
                                                  .material = desktop::Material::menu};
    // Pop-up and main menus draw from the same counter, so an id in a menuChosen event names just
    // one menu.
    std::uint64_t id = nextMenu_++;
    menu_ = MenuState{desktop::OpenMenu{id, owner, *number, menu, std::nullopt}, frame};
    return id;
}

std::expected<std::uint64_t, DesktopError> DesktopModel::setMainMenu(Pid owner, const desktop::Menu& menu) {
    if (menu.items.size() > 200) return std::unexpected(DesktopError{"a menu holds at most 200 items"});
    // An empty menu takes the app's main menu away, and the answer 0 stands for no menu.
    if (menu.items.empty()) {
        mainMenus_.erase(owner);
        return 0;
    }
    auto& entry = mainMenus_[owner];
    // Replacing the menu keeps its id, so the id an app was given stays good through later
    // updates.
    if (entry.id == 0) entry.id = nextMenu_++;
    entry.menu = menu;
    return entry.id;
}

// An item's equivalent is one character typed without Shift, or an upper-case
// letter, which asks for Shift; its modifiers are Command unless it names
// others.
std::optional<int> DesktopModel::keyEquivalentItem(const desktop::Menu& menu, std::uint16_t keyCode,
                                                   std::uint64_t modifiers) {
    using namespace desktop::modifierFlag;
    // Other modifier bits are ignored in the comparison, while these four must match exactly.
    constexpr std::uint64_t considered = shift | control | option | command;
    const std::string typed = desktop::charactersForKey(keyCode, false);
    if (typed.empty()) return std::nullopt;
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
        const auto& item = menu.items[i];
        // A disabled item does not claim its key, which then goes on to later items or to the
        // window.
        if (item.separator || !item.enabled || item.keyEquivalent.empty()) continue;
        std::string equivalent = item.keyEquivalent;
        std::uint64_t required = item.keyModifiers != 0 ? item.keyModifiers & considered : command;
        // "S" becomes "s" with Shift added, so Command-Shift-S chooses it and plain Command-S does
        // not.
        if (equivalent.size() == 1 && equivalent[0] >= 'A' && equivalent[0] <= 'Z') {
            equivalent[0] = char(equivalent[0] - 'A' + 'a');
            required |= shift;
        }
        if (equivalent == typed && (modifiers & considered) == required) return int(i);
    }
    return std::nullopt;
}

bool DesktopModel::closeMenu(Pid caller, std::uint64_t menu) {
    // Both id and owner must match, so a late request for a menu already replaced does not close
    // the newer one.
    if (!menu_ || menu_->open.id != menu || menu_->open.owner != caller) return false;
    dismissMenu(std::nullopt);
    return true;
}

std::optional<desktop::OpenMenu> DesktopModel::openMenu() const {
    if (!menu_) return std::nullopt;
    return menu_->open;
}

void DesktopModel::dismissMenu(std::optional<int> chosen) {
    if (!menu_) return;
    // The state is moved out and menu_ cleared first, so no menu counts as open when the event
    // goes out, while its items can still be read below.
    MenuState closing = std::move(*menu_);
    menu_.reset();
    windows_.erase(closing.open.window);
    if (hovered_ == closing.open.window) hovered_.reset();
    DesktopEvent event;
    event.type = EventType::menuChosen;
    event.menu = closing.open.id;
    event.screenLocation = pointer_;
    if (chosen) {
        event.itemIndex = chosen;
        event.identifier = closing.open.menu.items[std::size_t(*chosen)].identifier;
    }
    if (closing.barTitle) {
        // A menu of the menu bar is the app's main menu: the choice is told
        // as its key equivalent would be, and a menu closed unchosen is not.
        if (!chosen) return;
        // The index so far counts rows of the one menu shown. mainItems turns it into the place in
        // the whole main menu: if it holds 4, 5 and 6, row 1 becomes 5.
        event.itemIndex = closing.mainItems[std::size_t(*chosen)];
        event.window = keyWindow().value_or(0);
    }
    emit(closing.open.owner, 0, event);
}

std::expected<void, DesktopError> DesktopModel::chooseMenuItem(const std::string& identifierOrTitle) {
    if (!menu_) return std::unexpected(DesktopError{"no menu is open"});
    const auto& items = menu_->open.menu.items;
    auto pick = [&](auto matches) -> std::optional<int> {
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!items[i].separator && matches(items[i])) return int(i);
        }
        return std::nullopt;
    };
    // Identifiers are tried over all items before any title, so an item whose title happens to
    // equal another's identifier cannot win by standing first.
    auto index = pick([&](const desktop::MenuItem& item) {
        return !item.identifier.empty() && item.identifier == identifierOrTitle;
    });
    if (!index) index = pick([&](const desktop::MenuItem& item) { return item.title == identifierOrTitle; });
    if (!index) return std::unexpected(DesktopError{"the open menu has no item \"" + identifierOrTitle + "\""});
    // A disabled match is an error and the menu stays open; no later item of the same name is
    // tried.
    if (!items[std::size_t(*index)].enabled) {
        return std::unexpected(DesktopError{"the menu item \"" + identifierOrTitle + "\" is disabled"});
    }
    dismissMenu(index);
    return {};
}

// Up and down move the highlight over enabled items, Return chooses it,
// Escape closes the menu; other keys are swallowed while it is open.
bool DesktopModel::menuKey(std::uint16_t keyCode) {
    const auto& items = menu_->open.menu.items;
    auto& highlighted = menu_->open.highlighted;
    if (menu_->barTitle && (keyCode == desktop::keyCode::leftArrow || keyCode == desktop::keyCode::rightArrow)) {
        // The next menu of the bar along, round at the ends.
        const auto titles = menuBarTitles();
        const std::size_t count = titles.size();
        std::size_t at = *menu_->barTitle;
        for (std::size_t step = 1; step <= count; ++step) {
            const std::size_t next =
                keyCode == desktop::keyCode::rightArrow ? (at + step) % count : (at + count - step % count) % count;
            if (next < count && !titles[next].items.empty()) {
                if (openMenuBarMenu(next)) menuKey(downKey);
                break;
            }
        }
    } else if (keyCode == escapeKey) {
        dismissMenu(std::nullopt);
    } else if (keyCode == returnKey || keyCode == enterKey) {
        // Return without a highlight does nothing and leaves the menu open. The index is passed by
        // value, so it outlives the menu state it came from.
        if (highlighted) dismissMenu(highlighted);
    } else if (keyCode == upKey || keyCode == downKey) {
        int step = keyCode == downKey ? 1 : -1;
        int count = int(items.size());
        // Without a highlight the search starts just outside the list, so down finds the first
        // enabled item and up the last. It does not go round: at either end the highlight stays.
        int at = highlighted ? *highlighted : (step > 0 ? -1 : count);
        for (int i = at + step; i >= 0 && i < count; i += step) {
            if (items[std::size_t(i)].enabled && !items[std::size_t(i)].separator) {
                highlighted = i;
                break;
            }
        }
    }
    return true;
}

// Settings, the clipboard and what the screen reader said ---------------------

void DesktopModel::setSettings(const desktop::DesktopSettings& settings) {
    // Setting the same values again sends nothing, so apps are not made to refresh for no change.
    if (settings == settings_) return;
    settings_ = settings;
    DesktopEvent event;
    event.type = EventType::settingsChanged;
    emit(std::nullopt, 0, event);
}

void DesktopModel::announce(desktop::Pid pid, std::string text, int priority) {
    // The newest announcements are kept in order and the oldest dropped beyond spokenKept, so the
    // list cannot grow without end.
    spoken_.push_back({pid, std::move(text), priority});
    while (spoken_.size() > spokenKept) spoken_.pop_front();
}

void DesktopModel::setClipboardText(const std::string& text) {
    clipboard_ = text;
    DesktopEvent event;
    event.type = EventType::settingsChanged;
    // The identifier tells this apart from a change of settings, which uses the same event type
    // without one. The text itself is not sent, and setting equal text is announced again.
    event.identifier = "clipboard";
    emit(std::nullopt, 0, event);
}

}  // namespace tarnhollow::desktopsim
