// Selecting text with the pointer, shared by the editable texts (fields and
// editors) and by static text made selectable: character boundaries in
// UTF-8, the word a double click takes, the selection a press and drag
// make, the bands that show a selection line by line, and the colour they
// are drawn in. Offsets are bytes of the text, always at character
// boundaries.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Views/Environment.h"
#include "Platform/Views/Geometry.h"
#include "Platform/Views/Text.h"

namespace tarnhollow::platform::views {

struct DragValue;

namespace textselection {

std::size_t previousBoundary(const std::string& s, std::size_t i);
std::size_t nextBoundary(const std::string& s, std::size_t i);
// `i` moved back onto a character boundary, within the text.
std::size_t clampToBoundary(const std::string& s, std::size_t i);
std::size_t characterCount(const std::string& s);

// The word holding the character that starts at `i` (the last character
// when `i` is the end): a run of letters, digits, '_' and non-ASCII
// characters, a run of blanks, or any other character alone.
std::pair<std::size_t, std::size_t> wordAround(const std::string& s, std::size_t i);

// What the press that began a selecting drag fixed: how many clicks it
// counted, the end the selection keeps, and for a double click the word
// pressed on.
struct SelectionDrag {
    int clicks = 1;
    std::size_t anchor = 0;
    std::pair<std::size_t, std::size_t> word;
};

// A selection: from `anchor` to `caret` (either way round); none when the
// two meet.
struct Selection {
    std::optional<std::size_t> anchor;
    std::size_t caret = 0;
    // The selected range, first offset first (empty at the caret).
    std::pair<std::size_t, std::size_t> range() const;
    friend bool operator==(const Selection&, const Selection&) = default;
};

// What the point over the text falls on, from its top-leading corner.
using HitAt = std::function<TextHit(Point)>;

// The press of a selecting drag: a click fixes the boundary under it, a
// shift-click the end the selection already had (`current`), a double
// click the word under it.
SelectionDrag pressed(const std::string& text, const DragValue& value, const HitAt& hitAt, const Selection& current);

// The selection while the pointer is at `value.location`: a single press
// selects from its boundary to the one under the pointer; a double click
// keeps the pressed word whole and grows by words toward the pointer; a
// triple click takes everything.
Selection dragged(const std::string& text, const SelectionDrag& drag, const DragValue& value, const HitAt& hitAt);

// The rectangles that show `from`..`to` selected in a text laid out by
// `request` (from its top-leading corner, `width` wide): one band per line
// the range meets, from where the range starts on that line to where it
// ends, or on to `width` when it goes on below.
std::vector<Rect> bands(TextMeasurer& measurer, const TextRequest& request, std::size_t textSize, std::size_t from,
                        std::size_t to, double width);

// The colour selected text lies on, in light and dark.
Color highlight(ColorScheme scheme);

}  // namespace textselection

}  // namespace tarnhollow::platform::views
