// What a laid-out text tells of its lines and of a point over it, without
// the text layout itself: the view layer's measurers answer with these too.
#pragma once

#include <cstddef>

namespace tarnhollow::platform::graphics {

// One laid-out line: its bytes of the text (`end` excludes a hard line
// break; a wrapped line keeps the blanks it broke at) and where it lies, in
// points from the layout's top-leading corner. `width` is where its content
// ends.
struct TextLine {
    std::size_t start = 0, end = 0;
    double top = 0, height = 0, baseline = 0, width = 0;
    friend bool operator==(const TextLine&, const TextLine&) = default;
};

// What a point over a layout falls on: the character under it and the
// character boundary nearest to it, on the line nearest to it (byte offsets).
// A point past a wrapped line's end gives the boundary before the blank it
// broke at.
struct TextHit {
    std::size_t character = 0, boundary = 0;
    friend bool operator==(const TextHit&, const TextHit&) = default;
};

}  // namespace tarnhollow::platform::graphics
