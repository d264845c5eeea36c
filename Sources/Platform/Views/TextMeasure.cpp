/*
 * Lays text out by arithmetic alone: a character advances by half the font size plus tracking,
 * whatever its shape. Each measurer method builds a fresh `FixedLayout` from its request and reads
 * the answer from it, so no layout is kept between calls. Sizes, line bounds, hits and carets
 * therefore agree as long as the callers pass the same request. Offsets are bytes, while widths
 * and columns count code points.
 */
#include <algorithm>
#include <cmath>

#include "Platform/Views/Text.h"

namespace tarnhollow::platform::views {

namespace {

// Counts the bytes that don't continue a UTF-8 sequence (10xxxxxx), so the two bytes of "é" count
// once.
std::size_t codepoints(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

namespace {

// Byte offsets, `end` exclusive. After a wrap the next line starts at this `end`; after a line
// break it starts at `end + 1`, and `hitTest` tells the two apart by that.
struct FixedLine {
    std::size_t start = 0, end = 0;
    double width = 0;
};

// The fixed-advance text broken into lines: words split at spaces and line
// breaks, wrapped to the width. A wrapped line keeps the space it broke at.
struct FixedLayout {
    std::string text;
    // `lineHeight` is the step from one line's top to the next and includes `spacing`; a line's
    // own height is `size * 1.2`.
    double size = 13, advance = 6.5, lineHeight = 15.6, spacing = 0;
    std::vector<FixedLine> lines;

    explicit FixedLayout(const TextRequest& request) {
        // One font for the whole text: the largest run's.
        size = 0;
        // Overwritten by each run, so the last run's tracking sets the advance of the whole text.
        double tracking = 0;
        for (const auto& run : request.runs) {
            size = std::max(size, run.font ? run.font->size : 13.0);
            tracking = run.tracking;
            text += run.text;
        }
        if (size <= 0) size = 13;
        // At size 13 with no tracking or spacing, the advance is 6.5 and the line height 15.6.
        advance = size * 0.5 + tracking;
        spacing = request.lineSpacing;
        lineHeight = size * 1.2 + spacing;

        double line = 0;
        bool lineHasWord = false;
        std::size_t lineStart = 0, start = 0;
        // Leaves `lineStart` alone: the caller must move it, to the word after a wrap or past the
        // break after a newline.
        auto flush = [&](std::size_t end) {
            lines.push_back({lineStart, end, line});
            line = 0;
            lineHasWord = false;
        };
        // `<=` lets a last, empty word through when the text is empty or ends in a space or
        // newline. So "a\n" gets a second, empty line at 2..2, and there is at least one line even
        // for empty text.
        while (start <= text.size()) {
            std::size_t end = text.find_first_of(" \n", start);
            if (end == std::string::npos) end = text.size();
            double word = static_cast<double>(codepoints(text.substr(start, end - start))) * advance;
            double withSpace = lineHasWord ? line + advance + word : word;
            // A word wider than the width stays whole on its own line, since only a line that
            // already has a word wraps. At advance 6.5 and width 30, "ab cd" needs 32.5, so it
            // breaks into 0..3 (width 13, its space not counted) and 3..5. The small tolerance
            // keeps rounding from wrapping a line that fits exactly.
            if (request.width && lineHasWord && withSpace > *request.width + 1e-9) {
                flush(start);
                lineStart = start;
                withSpace = word;
            }
            line = withSpace;
            lineHasWord = true;
            if (end < text.size() && text[end] == '\n') {
                flush(end);
                lineStart = end + 1;
            }
            start = end + 1;
        }
        if (lineHasWord || lines.empty()) lines.push_back({lineStart, text.size(), line});
    }

    // The byte offset `count` characters after `from`, within `to`.
    std::size_t advanceBy(std::size_t from, std::size_t to, std::size_t count) const {
        std::size_t i = from;
        while (i < to && count > 0) {
            ++i;
            while (i < to && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
            --count;
        }
        return i;
    }
};

}  // namespace

// The line limit is applied here and not in the layout, so `lines`, `hitTest` and `caretRect`
// still work on the full set of lines.
TextMetrics FixedAdvanceMeasurer::measure(const TextRequest& request) {
    FixedLayout layout(request);
    std::vector<double> lines;
    for (const auto& l : layout.lines) lines.push_back(l.width);
    if (request.lineLimit && static_cast<int>(lines.size()) > *request.lineLimit)
        lines.resize(static_cast<std::size_t>(*request.lineLimit));

    TextMetrics m;
    m.lines = static_cast<int>(lines.size());
    double width = *std::max_element(lines.begin(), lines.end());
    // A single overlong word can make a line wider than the request.
    if (request.width) width = std::min(width, *request.width);
    // No spacing follows the last line: two lines at size 13 with spacing 4 give 19.6 * 2 - 4 =
    // 35.2.
    m.size = {width, layout.lineHeight * m.lines - request.lineSpacing};
    m.firstBaseline = layout.size * 0.95;
    m.lastBaseline = layout.lineHeight * (m.lines - 1) + layout.size * 0.95;
    return m;
}

std::vector<TextLineMetrics> FixedAdvanceMeasurer::lines(const TextRequest& request) {
    FixedLayout layout(request);
    std::vector<TextLineMetrics> out;
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        const auto& l = layout.lines[i];
        double top = layout.lineHeight * static_cast<double>(i);
        out.push_back({l.start, l.end, top, layout.size * 1.2, top + layout.size * 0.95, l.width});
    }
    return out;
}

TextHit FixedAdvanceMeasurer::hitTest(const TextRequest& request, Point point) {
    FixedLayout layout(request);
    const auto& lines = layout.lines;
    // Points above the text fall on the first line and points below it on the last.
    auto row = static_cast<std::size_t>(
        std::clamp(std::floor(point.y / layout.lineHeight), 0.0, static_cast<double>(lines.size() - 1)));
    const auto& line = lines[row];
    const std::size_t count = codepoints(layout.text.substr(line.start, line.end - line.start));
    const double column = point.x / layout.advance;
    // Ties go to the earlier boundary.
    auto nearest = static_cast<std::size_t>(std::clamp(std::ceil(column - 0.5), 0.0, static_cast<double>(count)));
    auto under =
        static_cast<std::size_t>(std::clamp(std::floor(column), 0.0, static_cast<double>(count == 0 ? 0 : count - 1)));
    // The offset at a wrap belongs to the next line, where `caretRect` draws it. A hit past the
    // end of a wrapped line therefore steps back one character, so the caret stays on the line
    // that was hit.
    bool wrapped = row + 1 < lines.size() && lines[row + 1].start == line.end;
    if (wrapped && nearest == count && count > 0) nearest = count - 1;
    TextHit hit;
    hit.boundary = layout.advanceBy(line.start, line.end, nearest);
    hit.character = layout.advanceBy(line.start, line.end, under);
    if (hit.character >= layout.text.size() && !layout.text.empty()) {
        // An empty last line: the character before it.
        std::size_t i = layout.text.size() - 1;
        while (i > 0 && (static_cast<unsigned char>(layout.text[i]) & 0xC0) == 0x80) --i;
        hit.character = i;
    }
    return hit;
}

// An offset shared by two lines at a wrap goes to the later one, because the search accepts a
// start equal to `index`. In "ab cd" wrapped after the space, 2 is at x 13 on the first line and 3
// at x 0 on the second.
Rect FixedAdvanceMeasurer::caretRect(const TextRequest& request, std::size_t index) {
    FixedLayout layout(request);
    index = std::min(index, layout.text.size());
    std::size_t row = 0;
    while (row + 1 < layout.lines.size() && layout.lines[row + 1].start <= index) ++row;
    const auto& line = layout.lines[row];
    std::size_t end = std::clamp(index, line.start, line.end);
    double x = static_cast<double>(codepoints(layout.text.substr(line.start, end - line.start))) * layout.advance;
    return {x, layout.lineHeight * static_cast<double>(row), 0, layout.size * 1.2};
}

// Returns the pointer by reference, so assigning to it changes the measurer later callers get. The
// fixed-advance one is created on the first call.
std::shared_ptr<TextMeasurer>& defaultTextMeasurer() {
    static std::shared_ptr<TextMeasurer> measurer = std::make_shared<FixedAdvanceMeasurer>();
    return measurer;
}

}  // namespace tarnhollow::platform::views
