/*
 * Turns a pointer's press and drag into a text selection, and a selection into rectangles to draw.
 * The caller keeps what `pressed` returns and passes it to `dragged` for each position of the
 * pointer; `Selection::range` then puts the ends in order for `bands`. Nothing is remembered
 * between calls, and the text is passed in anew each time. The boundary helpers keep offsets from
 * landing inside a UTF-8 sequence.
 */
#include "Platform/Views/TextSelection.h"

#include <algorithm>
#include <cctype>

#include "Platform/Views/View.h"

namespace tarnhollow::platform::views::textselection {

namespace {

bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

enum class CharacterKind { word, blank, other };

// Non-ASCII bytes are sorted out first, so `isalnum` sees only ASCII; the unsigned cast keeps its
// argument in the range it accepts. A newline is `other`, so runs of words or blanks stop at line
// ends.
CharacterKind kindAt(const std::string& s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80 || std::isalnum(c) || c == '_') return CharacterKind::word;
    if (c == ' ' || c == '\t') return CharacterKind::blank;
    return CharacterKind::other;
}

}  // namespace

// In "aé", which is three bytes long, 3 goes back to 1, over both bytes of the "é".
std::size_t previousBoundary(const std::string& s, std::size_t i) {
    if (i == 0) return 0;
    i = std::min(i, s.size()) - 1;
    while (i > 0 && continuationByte(s[i])) --i;
    return i;
}

std::size_t nextBoundary(const std::string& s, std::size_t i) {
    if (i >= s.size()) return s.size();
    ++i;
    while (i < s.size() && continuationByte(s[i])) ++i;
    return i;
}

// The end of the text counts as a boundary and is returned as it is.
std::size_t clampToBoundary(const std::string& s, std::size_t i) {
    i = std::min(i, s.size());
    while (i > 0 && i < s.size() && continuationByte(s[i])) --i;
    return i;
}

std::size_t characterCount(const std::string& s) {
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return !continuationByte(c); }));
}

// In "ab, cd", offset 4 gives {4, 6} and so does the end, 6, while the comma at 2 gives {2, 3}.
std::pair<std::size_t, std::size_t> wordAround(const std::string& s, std::size_t i) {
    if (s.empty()) return {0, 0};
    if (i >= s.size()) i = previousBoundary(s, s.size());
    i = clampToBoundary(s, i);
    const auto kind = kindAt(s, i);
    std::size_t from = i, to = nextBoundary(s, i);
    if (kind == CharacterKind::other) return {from, to};
    while (from > 0 && kindAt(s, previousBoundary(s, from)) == kind) from = previousBoundary(s, from);
    while (to < s.size() && kindAt(s, to) == kind) to = nextBoundary(s, to);
    return {from, to};
}

std::pair<std::size_t, std::size_t> Selection::range() const {
    if (!anchor || *anchor == caret) return {caret, caret};
    return {std::min(*anchor, caret), std::max(*anchor, caret)};
}

SelectionDrag pressed(const std::string& text, const DragValue& value, const HitAt& hitAt, const Selection& current) {
    SelectionDrag drag;
    drag.clicks = value.clickCount;
    // Shift matters only for a single click. With three or more clicks the anchor is still set,
    // but `dragged` ignores it and takes the whole text.
    if (value.clickCount == 2) {
        drag.word = wordAround(text, hitAt(value.startLocation).character);
    } else if (value.clickCount == 1 && (value.modifiers & modShift)) {
        // With nothing selected, the selection extends from the caret.
        drag.anchor = current.anchor.value_or(current.caret);
    } else {
        drag.anchor = hitAt(value.startLocation).boundary;
    }
    return drag;
}

// Works from the press each time and not from the previous result, so moving the pointer back
// shrinks the selection again.
Selection dragged(const std::string& text, const SelectionDrag& drag, const DragValue& value, const HitAt& hitAt) {
    std::size_t from = drag.anchor, to = 0;
    if (drag.clicks >= 3) {
        from = 0;
        to = text.size();
    } else if (drag.clicks == 2) {
        auto word = wordAround(text, hitAt(value.location).character);
        // The pressed word stays whole; the selection grows by words toward
        // the pointer.
        if (word.first < drag.word.first) {
            from = drag.word.second;
            to = word.first;
        } else {
            from = drag.word.first;
            to = std::max(word.second, drag.word.second);
        }
    } else {
        to = hitAt(value.location).boundary;
    }
    // The text may have changed since the press.
    from = clampToBoundary(text, from);
    to = clampToBoundary(text, to);
    // Ends that meet leave no anchor, so a plain click just places the caret.
    return {from == to ? std::nullopt : std::optional(from), to};
}

std::vector<Rect> bands(TextMeasurer& measurer, const TextRequest& request, std::size_t textSize, std::size_t from,
                        std::size_t to, double width) {
    std::vector<Rect> out;
    if (from >= to) return out;
    const auto lines = measurer.lines(request);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& line = lines[i];
        // One past the text for the last line, so a selection reaching the end of the text stops
        // at its last character there and doesn't run on to `width`.
        const std::size_t next = i + 1 < lines.size() ? lines[i + 1].start : textSize + 1;
        if (from >= next || to <= line.start) continue;
        const double a = measurer.caretRect(request, std::max(from, line.start)).x;
        // Selecting 1..4 of "ab\ncd" takes in the line break, so the first band runs from after
        // "a" to `width`; the second covers just "c".
        const double b = to >= next ? width : measurer.caretRect(request, to).x;
        if (b > a) out.push_back({a, line.top, b - a, line.height});
    }
    return out;
}

Color highlight(ColorScheme scheme) {
    // The system's selected-text background: a pale blue under dark text in
    // light, a deep one under light text in dark.
    return scheme == ColorScheme::dark ? Color::rgb8(63, 99, 139) : Color::rgb8(179, 215, 255);
}

}  // namespace tarnhollow::platform::views::textselection
