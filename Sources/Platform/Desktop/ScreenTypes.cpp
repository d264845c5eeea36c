/*
 * Converts the desktop's window, event, menu, settings and input types to and from JSON, and maps
 * keys to characters. Enumerations travel by name through tables that serve both directions. Each
 * from_json first resets its target and then reads the fields that are present, so absent ones
 * keep the type's defaults; an unknown enumeration name throws. A field added to a type has to be
 * added to both its to_json and its from_json, or it is lost on the way.
 */
#include "Platform/Desktop/ScreenTypes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "Platform/Desktop/KeyCodes.h"
#include "Platform/Desktop/WireHelpers.h"

namespace tarnhollow::platform::desktop {

namespace {

using wire::readIfPresent;
using wire::textOf;
using wire::valueOf;

using nlohmann::json;

// An enumeration read by its name; an unknown name is an error, a missing
// one keeps the default.
template <typename Enum, typename FromText>
void readEnum(const json& j, const char* key, Enum& out, FromText fromText) {
    // A value that is present but not a string makes get throw a type error, so a number is never
    // taken for an enumerator.
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return;
    auto value = fromText(it->template get<std::string>());
    // dump puts the offending value in quotes, so a bad phase reads: unknown phase "begun".
    if (!value) throw json::other_error::create(501, std::string("unknown ") + key + " " + it->dump(), &j);
    out = *value;
}

// The names here are the wire spelling, so changing one breaks peers that still use the old one.
// The array size is stated: an entry too many fails to compile, while a size too large leaves a
// pair with an empty name at the end. This holds for the tables below as well.
constexpr std::array<std::pair<Cursor, std::string_view>, 7> cursorNames{{
    {Cursor::arrow, "arrow"},
    {Cursor::crosshair, "crosshair"},
    {Cursor::openHand, "openHand"},
    {Cursor::closedHand, "closedHand"},
    {Cursor::resizeUpDown, "resizeUpDown"},
    {Cursor::pointingHand, "pointingHand"},
    {Cursor::iBeam, "iBeam"},
}};

constexpr std::array<std::pair<WindowKind, std::string_view>, 4> kindNames{{
    {WindowKind::window, "window"},
    {WindowKind::panel, "panel"},
    {WindowKind::statusItem, "statusItem"},
    {WindowKind::menu, "menu"},
}};

constexpr std::array<std::pair<Material, std::string_view>, 6> materialNames{{
    {Material::none, "none"},
    {Material::hudWindow, "hudWindow"},
    {Material::popover, "popover"},
    {Material::menu, "menu"},
    {Material::sidebar, "sidebar"},
    {Material::regular, "regular"},
}};

// A new EventType needs an entry here to be read by name. If it has fields of its own, to_json for
// DesktopEvent must write them too.
constexpr std::array<std::pair<EventType, std::string_view>, 19> eventNames{{
    {EventType::mouseMoved, "mouseMoved"},
    {EventType::mouseExited, "mouseExited"},
    {EventType::leftMouseDown, "leftMouseDown"},
    {EventType::leftMouseUp, "leftMouseUp"},
    {EventType::rightMouseDown, "rightMouseDown"},
    {EventType::rightMouseUp, "rightMouseUp"},
    {EventType::leftMouseDragged, "leftMouseDragged"},
    {EventType::scrollWheel, "scrollWheel"},
    {EventType::keyDown, "keyDown"},
    {EventType::keyUp, "keyUp"},
    {EventType::flagsChanged, "flagsChanged"},
    {EventType::menuChosen, "menuChosen"},
    {EventType::settingsChanged, "settingsChanged"},
    {EventType::permissionsChanged, "permissionsChanged"},
    {EventType::accessibilityPress, "accessibilityPress"},
    {EventType::reopen, "reopen"},
    {EventType::occlusionChanged, "occlusionChanged"},
    {EventType::openPanelEnded, "openPanelEnded"},
    {EventType::desktopGone, "desktopGone"},
}};

constexpr std::array<std::pair<WindowOcclusion, std::string_view>, 8> occlusionNames{{
    {WindowOcclusion::visible, "visible"},
    {WindowOcclusion::covered, "covered"},
    {WindowOcclusion::minimized, "minimized"},
    {WindowOcclusion::orderedOut, "orderedOut"},
    {WindowOcclusion::appHidden, "appHidden"},
    {WindowOcclusion::otherSpace, "otherSpace"},
    {WindowOcclusion::offDisplays, "offDisplays"},
    {WindowOcclusion::displayAsleep, "displayAsleep"},
}};

constexpr std::array<std::pair<ScrollPhase, std::string_view>, 6> phaseNames{{
    {ScrollPhase::none, "none"},
    {ScrollPhase::began, "began"},
    {ScrollPhase::changed, "changed"},
    {ScrollPhase::ended, "ended"},
    {ScrollPhase::cancelled, "cancelled"},
    {ScrollPhase::mayBegin, "mayBegin"},
}};

constexpr std::array<std::pair<Appearance, std::string_view>, 2> appearanceNames{{
    {Appearance::light, "light"},
    {Appearance::dark, "dark"},
}};

constexpr std::array<std::pair<Permission, std::string_view>, 3> permissionNames{{
    {Permission::accessibility, "accessibility"},
    {Permission::screenRecording, "screenRecording"},
    {Permission::automation, "automation"},
}};

constexpr std::array<std::pair<PermissionState, std::string_view>, 3> permissionStateNames{{
    {PermissionState::notDetermined, "notDetermined"},
    {PermissionState::denied, "denied"},
    {PermissionState::granted, "granted"},
}};

constexpr std::array<std::pair<SyntheticInput::Kind, std::string_view>, 8> inputNames{{
    {SyntheticInput::Kind::move, "move"},
    {SyntheticInput::Kind::click, "click"},
    {SyntheticInput::Kind::drag, "drag"},
    {SyntheticInput::Kind::scroll, "scroll"},
    {SyntheticInput::Kind::key, "key"},
    {SyntheticInput::Kind::type, "type"},
    {SyntheticInput::Kind::mouseDown, "mouseDown"},
    {SyntheticInput::Kind::mouseUp, "mouseUp"},
}};

// The US layout: key code, unshifted, shifted (the keys that make
// characters; the other keys are named in KeyCodes.h).
struct KeyCharacters {
    // Codes are not in character order, and code 0 is a real key, 'a', so 0 can't serve as a mark
    // for "no key".
    std::uint16_t code;
    char plain;
    char shifted;
};
// Searched from front to back in both directions. Space and return have the same character in both
// columns, so they yield the same text with or without shift.
constexpr std::array<KeyCharacters, 49> usLayout{{
    {0, 'a', 'A'},  {1, 's', 'S'},  {2, 'd', 'D'},   {3, 'f', 'F'},  {4, 'h', 'H'},  {5, 'g', 'G'},   {6, 'z', 'Z'},
    {7, 'x', 'X'},  {8, 'c', 'C'},  {9, 'v', 'V'},   {11, 'b', 'B'}, {12, 'q', 'Q'}, {13, 'w', 'W'},  {14, 'e', 'E'},
    {15, 'r', 'R'}, {16, 'y', 'Y'}, {17, 't', 'T'},  {18, '1', '!'}, {19, '2', '@'}, {20, '3', '#'},  {21, '4', '$'},
    {22, '6', '^'}, {23, '5', '%'}, {24, '=', '+'},  {25, '9', '('}, {26, '7', '&'}, {27, '-', '_'},  {28, '8', '*'},
    {29, '0', ')'}, {30, ']', '}'}, {31, 'o', 'O'},  {32, 'u', 'U'}, {33, '[', '{'}, {34, 'i', 'I'},  {35, 'p', 'P'},
    {37, 'l', 'L'}, {38, 'j', 'J'}, {39, '\'', '"'}, {40, 'k', 'K'}, {41, ';', ':'}, {42, '\\', '|'}, {43, ',', '<'},
    {44, '/', '?'}, {45, 'n', 'N'}, {46, 'm', 'M'},  {47, '.', '>'}, {49, ' ', ' '}, {50, '`', '~'},  {36, '\r', '\r'},
}};

}  // namespace

// The toText and FromText pairs from here on share one table per type, so a name that is written
// can also be read back.
std::string_view toText(WindowKind kind) { return textOf(kindNames, kind); }
std::optional<WindowKind> windowKindFromText(std::string_view text) { return valueOf(kindNames, text); }
std::string_view toText(Cursor cursor) { return textOf(cursorNames, cursor); }
std::optional<Cursor> cursorFromText(std::string_view text) { return valueOf(cursorNames, text); }
std::string_view toText(Material material) { return textOf(materialNames, material); }
std::optional<Material> materialFromText(std::string_view text) { return valueOf(materialNames, text); }
std::string_view toText(EventType type) { return textOf(eventNames, type); }
std::optional<EventType> eventTypeFromText(std::string_view text) { return valueOf(eventNames, text); }
std::string_view toText(WindowOcclusion occlusion) { return textOf(occlusionNames, occlusion); }
std::optional<WindowOcclusion> windowOcclusionFromText(std::string_view text) {
    return valueOf(occlusionNames, text);
}
std::string_view toText(ScrollPhase phase) { return textOf(phaseNames, phase); }
std::optional<ScrollPhase> scrollPhaseFromText(std::string_view text) { return valueOf(phaseNames, text); }
std::string_view toText(Appearance appearance) { return textOf(appearanceNames, appearance); }
std::optional<Appearance> appearanceFromText(std::string_view text) { return valueOf(appearanceNames, text); }
std::string_view toText(Permission permission) { return textOf(permissionNames, permission); }
std::optional<Permission> permissionFromText(std::string_view text) { return valueOf(permissionNames, text); }
std::string_view toText(PermissionState state) { return textOf(permissionStateNames, state); }
std::optional<PermissionState> permissionStateFromText(std::string_view text) {
    return valueOf(permissionStateNames, text);
}
std::string_view toText(SyntheticInput::Kind kind) { return textOf(inputNames, kind); }
// Like the other FromText functions this returns an optional, which readEnum tests to tell an
// unknown name from a real value.
std::optional<SyntheticInput::Kind> syntheticInputKindFromText(std::string_view text) {
    return valueOf(inputNames, text);
}

// Only the press itself counts; drags and releases do not.
bool isMouseDown(EventType type) { return type == EventType::leftMouseDown || type == EventType::rightMouseDown; }

// Translates the modifier bits of an event into the different bits a chord uses. Command with
// shift gives 0x0100 | 0x0200 = 0x0300. Flags outside the four in the table are dropped, so they
// don't affect the chord.
HotKeyChord hotKeyChordFor(std::uint16_t keyCode, std::uint64_t modifierFlags) {
    constexpr std::pair<std::uint64_t, std::uint32_t> masks[] = {
        {modifierFlag::command, 0x0100},
        {modifierFlag::shift, 0x0200},
        {modifierFlag::option, 0x0800},
        {modifierFlag::control, 0x1000},
    };
    HotKeyChord chord{keyCode, 0};
    for (const auto& [flag, mask] : masks) {
        if (modifierFlags & flag) chord.modifiers |= mask;
    }
    return chord;
}

// Looks in the layout first, then among the few other keys that yield control characters, where
// shift makes no difference: code 18 gives "1", or "!" with shift. A key that makes no text gives
// an empty string.
std::string charactersForKey(std::uint16_t code, bool shift) {
    for (const auto& key : usLayout) {
        if (key.code == code) return std::string(1, shift ? key.shifted : key.plain);
    }
    switch (code) {
        case keyCode::tab: return "\t";
        case keyCode::deleteBackward: return "\x7f";
        case keyCode::escape: return "\x1b";
        case keyCode::keypadEnter: return "\x03";
        default: return {};
    }
}

// Gives the key code and whether shift must be held: '!' gives 18 with shift, 'a' gives 0 without.
// A character the layout lacks, such as one byte of a multi-byte UTF-8 letter, gives nothing.
std::optional<std::pair<std::uint16_t, bool>> keyForCharacter(char c) {
    // The layout's return entry holds '\r', so a line feed needs a case of its own.
    if (c == '\n') return std::pair<std::uint16_t, bool>{keyCode::returnKey, false};
    // Tab isn't in the layout table, so the loop below would not find it.
    if (c == '\t') return std::pair<std::uint16_t, bool>{keyCode::tab, false};
    for (const auto& key : usLayout) {
        // The plain column is tested first, so a space is typed without shift although both
        // columns hold it.
        if (key.plain == c) return std::pair{key.code, false};
        if (key.shifted == c) return std::pair{key.code, true};
    }
    return std::nullopt;
}

// The json library turns a braced list into an object when each element is a pair that starts with
// a string; otherwise it makes an array. The other to_json functions rely on this too.
void to_json(json& j, const Point& value) { j = json{{"x", value.x}, {"y", value.y}}; }
void from_json(const json& j, Point& value) {
    // Resetting first means a missing coordinate becomes the default, not whatever the caller's
    // Point held before.
    value = Point{};
    readIfPresent(j, "x", value.x);
    readIfPresent(j, "y", value.y);
}

// Accepts or refuses the list as a whole: one bad region fails it. An empty list passes, and so
// does one of exactly maximumMaterialRegions.
bool validMaterials(const std::vector<MaterialRegion>& regions) {
    if (regions.size() > maximumMaterialRegions) return false;
    // NaN and infinity fail here, and the limit itself is allowed: 1e6 and -1e6 pass.
    const auto bounded = [](double v) { return std::isfinite(v) && std::abs(v) <= 1e6; };
    return std::ranges::all_of(regions, [&](const MaterialRegion& r) {
        // Zero width, height, radius or opacity is allowed, negative is not. Material::none is
        // refused although it has a name on the wire and can be read.
        return r.material != Material::none && bounded(r.frame.x) && bounded(r.frame.y) && bounded(r.frame.width) &&
               bounded(r.frame.height) && r.frame.width >= 0 && r.frame.height >= 0 && bounded(r.cornerRadius) &&
               r.cornerRadius >= 0 && std::isfinite(r.opacity) && r.opacity >= 0 && r.opacity <= 1;
    });
}

void to_json(json& j, const MaterialRegion& value) {
    j = json{{"material", toText(value.material)},
             {"frame", value.frame},
             {"cornerRadius", value.cornerRadius},
             {"continuousCorners", value.continuousCorners},
             {"opacity", value.opacity}};
}

void from_json(const json& j, MaterialRegion& value) {
    // Reading checks types and material names but not ranges: an opacity of 3 is read as it
    // stands, and validMaterials is what refuses it.
    value = MaterialRegion{};
    readEnum(j, "material", value.material, materialFromText);
    readIfPresent(j, "frame", value.frame);
    readIfPresent(j, "cornerRadius", value.cornerRadius);
    readIfPresent(j, "continuousCorners", value.continuousCorners);
    readIfPresent(j, "opacity", value.opacity);
}

void to_json(json& j, const WindowStyle& value) {
    // Every field is written, even at its default, so the reader's defaults don't matter for a
    // style written here.
    j = json{{"kind", toText(value.kind)},
             {"canBecomeKey", value.canBecomeKey},
             {"canBecomeMain", value.canBecomeMain},
             {"nonActivating", value.nonActivating},
             {"ignoresMouse", value.ignoresMouse},
             {"acceptsFirstMouse", value.acceptsFirstMouse},
             {"hasShadow", value.hasShadow},
             {"opaque", value.opaque},
             {"joinsAllSpaces", value.joinsAllSpaces},
             {"stationary", value.stationary},
             {"ignoresCycle", value.ignoresCycle},
             {"fullScreenAuxiliary", value.fullScreenAuxiliary},
             {"transient", value.transient},
             {"templateImage", value.templateImage},
             {"highlighted", value.highlighted},
             {"material", toText(value.material)}};
}

void from_json(const json& j, WindowStyle& value) {
    // A style that names only a few fields is complete after reading, since the rest come from
    // WindowStyle's own defaults.
    value = WindowStyle{};
    // "kind" and "material" are the two fields that can fail on an unknown name; the error leaves
    // the function with the value only partly filled.
    readEnum(j, "kind", value.kind, windowKindFromText);
    readIfPresent(j, "canBecomeKey", value.canBecomeKey);
    readIfPresent(j, "canBecomeMain", value.canBecomeMain);
    readIfPresent(j, "nonActivating", value.nonActivating);
    readIfPresent(j, "ignoresMouse", value.ignoresMouse);
    readIfPresent(j, "acceptsFirstMouse", value.acceptsFirstMouse);
    readIfPresent(j, "hasShadow", value.hasShadow);
    readIfPresent(j, "opaque", value.opaque);
    readIfPresent(j, "joinsAllSpaces", value.joinsAllSpaces);
    readIfPresent(j, "stationary", value.stationary);
    readIfPresent(j, "ignoresCycle", value.ignoresCycle);
    readIfPresent(j, "fullScreenAuxiliary", value.fullScreenAuxiliary);
    readIfPresent(j, "transient", value.transient);
    readIfPresent(j, "templateImage", value.templateImage);
    readIfPresent(j, "highlighted", value.highlighted);
    // Shares materialNames with MaterialRegion, so a material added to that table can be used in
    // both.
    readEnum(j, "material", value.material, materialFromText);
}

// Writes five fields for every event and the rest only where they apply, which keeps frequent
// events such as mouse moves short. What is left out reads back as the default, so a field set on
// an event of another type, such as keyCode on a mouse event, does not survive the trip.
void to_json(json& j, const DesktopEvent& value) {
    j = json{{"type", toText(value.type)},
             {"window", value.window},
             {"location", value.location},
             {"screenLocation", value.screenLocation},
             {"modifiers", value.modifiers}};
    if (value.clickCount != 0) j["clickCount"] = value.clickCount;
    if (value.inOtherApp) j["inOtherApp"] = true;
    // Zero and negative times are left out.
    if (value.timestamp > 0) j["timestamp"] = value.timestamp;
    // For key events the code is written even when it is 0, since 0 is the 'a' key.
    if (value.type == EventType::keyDown || value.type == EventType::keyUp) {
        j["keyCode"] = value.keyCode;
        j["characters"] = value.characters;
        j["charactersIgnoringModifiers"] = value.charactersIgnoringModifiers;
    }
    // Both phases are written even when they are none, so a scroll event has the same set of
    // scroll fields each time.
    if (value.type == EventType::scrollWheel) {
        j["deltaX"] = value.deltaX;
        j["deltaY"] = value.deltaY;
        j["precise"] = value.precise;
        j["phase"] = toText(value.phase);
        j["momentumPhase"] = toText(value.momentumPhase);
    }
    // Menu 0 is left out and so can't be told from an event without a menu.
    if (value.menu != 0) j["menu"] = value.menu;
    // The optional is tested, not the number, so index 0, the first item, is still written.
    if (value.itemIndex) j["itemIndex"] = *value.itemIndex;
    if (!value.identifier.empty()) j["identifier"] = value.identifier;
    // Left out for other event types, even if their occlusion field was set.
    if (value.type == EventType::occlusionChanged) j["occlusion"] = toText(value.occlusion);
}

// Reads every field whatever the type is, so it doesn't depend on which ones to_json chose to
// write. A scroll field on a key event is accepted as well.
void from_json(const json& j, DesktopEvent& value) {
    value = DesktopEvent{};
    readEnum(j, "type", value.type, eventTypeFromText);
    readIfPresent(j, "window", value.window);
    readIfPresent(j, "location", value.location);
    readIfPresent(j, "screenLocation", value.screenLocation);
    readIfPresent(j, "modifiers", value.modifiers);
    readIfPresent(j, "clickCount", value.clickCount);
    readIfPresent(j, "inOtherApp", value.inOtherApp);
    readIfPresent(j, "timestamp", value.timestamp);
    readIfPresent(j, "keyCode", value.keyCode);
    readIfPresent(j, "characters", value.characters);
    readIfPresent(j, "charactersIgnoringModifiers", value.charactersIgnoringModifiers);
    readIfPresent(j, "deltaX", value.deltaX);
    readIfPresent(j, "deltaY", value.deltaY);
    readIfPresent(j, "precise", value.precise);
    readEnum(j, "phase", value.phase, scrollPhaseFromText);
    readEnum(j, "momentumPhase", value.momentumPhase, scrollPhaseFromText);
    readIfPresent(j, "menu", value.menu);
    // Read as an optional so that a missing index stays distinct from index 0.
    value.itemIndex = foundation::json::optionalValueAt<int>(j, "itemIndex");
    readIfPresent(j, "identifier", value.identifier);
    readEnum(j, "occlusion", value.occlusion, windowOcclusionFromText);
}

void to_json(json& j, const MenuItem& value) {
    j = json{{"title", value.title},
             {"identifier", value.identifier},
             {"keyEquivalent", value.keyEquivalent},
             {"keyModifiers", value.keyModifiers},
             {"enabled", value.enabled},
             {"separator", value.separator}};
    // Written only when true; from_json starts from a fresh MenuItem, whose default stands when
    // the key is missing.
    if (value.heading) j["heading"] = true;
}

void from_json(const json& j, MenuItem& value) {
    // Menu reading goes through this function for each item, so the defaults apply item by item
    // and an entry with only a title is accepted.
    value = MenuItem{};
    readIfPresent(j, "title", value.title);
    readIfPresent(j, "identifier", value.identifier);
    readIfPresent(j, "keyEquivalent", value.keyEquivalent);
    readIfPresent(j, "keyModifiers", value.keyModifiers);
    readIfPresent(j, "enabled", value.enabled);
    readIfPresent(j, "separator", value.separator);
    readIfPresent(j, "heading", value.heading);
}

// The list is written item by item through MenuItem's to_json, in order. That order matters,
// because items are referred to by index elsewhere, as in DesktopEvent's itemIndex.
void to_json(json& j, const Menu& value) { j = json{{"items", value.items}}; }
void from_json(const json& j, Menu& value) {
    value = Menu{};
    readIfPresent(j, "items", value.items);
}

void to_json(json& j, const OpenMenu& value) {
    j = json{{"id", value.id}, {"owner", value.owner}, {"window", value.window}, {"menu", value.menu}};
    // With nothing highlighted the key is still written, as null, unlike an event's itemIndex,
    // which is left out.
    j["highlighted"] = value.highlighted ? json(*value.highlighted) : json(nullptr);
}

// The nested menu is read through Menu's own from_json, so a missing "menu" leaves the default
// one.
void from_json(const json& j, OpenMenu& value) {
    value = OpenMenu{};
    readIfPresent(j, "id", value.id);
    readIfPresent(j, "owner", value.owner);
    readIfPresent(j, "window", value.window);
    readIfPresent(j, "menu", value.menu);
    // The index is not compared with the number of items here; a caller that uses it has to check
    // its range.
    value.highlighted = foundation::json::optionalValueAt<int>(j, "highlighted");
}

void to_json(json& j, const DesktopSettings& value) {
    j = json{{"appearance", toText(value.appearance)},
             {"reduceMotion", value.reduceMotion},
             {"reduceTransparency", value.reduceTransparency},
             {"increaseContrast", value.increaseContrast}};
}

// An object with only some settings resets the others to their defaults. It does not merge into
// the settings the caller passed in, so a change to one setting has to be sent with all the rest.
void from_json(const json& j, DesktopSettings& value) {
    value = DesktopSettings{};
    readEnum(j, "appearance", value.appearance, appearanceFromText);
    readIfPresent(j, "reduceMotion", value.reduceMotion);
    readIfPresent(j, "reduceTransparency", value.reduceTransparency);
    readIfPresent(j, "increaseContrast", value.increaseContrast);
}

void to_json(json& j, const SyntheticInput& value) {
    // All fields are written whatever the kind is, so a click also carries an empty text and zero
    // deltas if those are its values.
    j = json{{"kind", toText(value.kind)},
             {"at", value.at},
             {"to", value.to},
             {"right", value.right},
             {"count", value.count},
             {"deltaX", value.deltaX},
             {"deltaY", value.deltaY},
             {"precise", value.precise},
             {"phase", toText(value.phase)},
             {"momentumPhase", toText(value.momentumPhase)},
             {"keyCode", value.keyCode},
             {"modifiers", value.modifiers},
             {"text", value.text}};
}

void from_json(const json& j, SyntheticInput& value) {
    // Only types and names are checked here. Whether the fields suit the kind, such as a text for
    // "type", is left to the code that uses the input.
    value = SyntheticInput{};
    readEnum(j, "kind", value.kind, syntheticInputKindFromText);
    readIfPresent(j, "at", value.at);
    readIfPresent(j, "to", value.to);
    readIfPresent(j, "right", value.right);
    readIfPresent(j, "count", value.count);
    readIfPresent(j, "deltaX", value.deltaX);
    readIfPresent(j, "deltaY", value.deltaY);
    readIfPresent(j, "precise", value.precise);
    // Uses the same phase names as DesktopEvent, so a synthetic scroll can state any phase that an
    // event can carry.
    readEnum(j, "phase", value.phase, scrollPhaseFromText);
    readEnum(j, "momentumPhase", value.momentumPhase, scrollPhaseFromText);
    readIfPresent(j, "keyCode", value.keyCode);
    readIfPresent(j, "modifiers", value.modifiers);
    readIfPresent(j, "text", value.text);
}

}  // namespace tarnhollow::platform::desktop
