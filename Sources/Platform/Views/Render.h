// Drawing a display list with cairo (through Platform/Graphics), and text
// measured by the same text layout that draws it.
#pragma once

#include <optional>
#include <unordered_map>
#include <vector>

#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Text.h"
#include "Platform/Views/DisplayList.h"

namespace tarnhollow::platform::views {

// Draws `list` on `canvas` (in points). With `clip`, only ops that meet it.
void renderDisplayList(const DisplayList& list, graphics::Canvas& canvas, std::optional<Rect> clip = std::nullopt);

// The text layout a request asks for, as Graphics lays it out.
graphics::TextLayout layoutText(const TextRequest& request, std::optional<double> width);
// The width a text drawn in a rectangle `rectWidth` wide wraps at: a little
// more than the rectangle, for the spacing tracking adds after the last
// character (none when the request does not wrap).
std::optional<double> drawnWrapWidth(const TextRequest& request, double rectWidth);

// Measures with pango (the fonts the host draws with); results are cached.
class GraphicsTextMeasurer final : public TextMeasurer {
public:
    TextMetrics measure(const TextRequest& request) override;
    // These lay the text out as it is drawn in a rectangle of the request's
    // width, without the line limit; the last layout is kept for the next.
    std::vector<TextLineMetrics> lines(const TextRequest& request) override;
    TextHit hitTest(const TextRequest& request, Point point) override;
    Rect caretRect(const TextRequest& request, std::size_t index) override;

private:
    const graphics::TextLayout& drawnLayout(const TextRequest& request);
    std::optional<std::pair<TextRequest, graphics::TextLayout>> lastDrawn_;
    std::unordered_map<std::size_t, std::vector<std::pair<TextRequest, TextMetrics>>> cache_;
    std::size_t entries_ = 0;
};

}  // namespace tarnhollow::platform::views
