// Drawing a display list with cairo (through Platform/Graphics), and text
// measured by the same text layout that draws it.
#pragma once

#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Text.h"
#include "Platform/Views/DisplayList.h"

namespace tarnhollow::platform::views {

// Draws `list` on `canvas` (in points). With `clip`, only ops that meet it.
void renderDisplayList(const DisplayList& list, graphics::Canvas& canvas, std::optional<Rect> clip = std::nullopt);
// The same, each drawing under every clip of the layers around it: a
// layer that only clips leaves its clip to the drawings it holds that do
// not lie wholly inside it, which draws the same pixels at less cost. For
// tests proving it.
void renderDisplayListUnderEveryClip(const DisplayList& list, graphics::Canvas& canvas,
                                     std::optional<Rect> clip = std::nullopt);

// The text layout a request asks for, as Graphics lays it out.
graphics::TextLayout layoutText(const TextRequest& request, std::optional<double> width);
// The width a text drawn in a rectangle `rectWidth` wide wraps at: a little
// more than the rectangle, for the spacing tracking adds after the last
// character (none when the request does not wrap).
std::optional<double> drawnWrapWidth(const TextRequest& request, double rectWidth);

// Text layouts by what they lay out and the width they wrap at, shared by
// measuring and drawing and by every host: a text is laid out once when it
// is measured and drawn with that same layout, and a sheet built again (or
// a list scrolled back) finds the layouts its texts had. Least recently used
// layouts are dropped past `limit` entries. Safe to use from several threads.
class TextLayoutCache {
public:
    explicit TextLayoutCache(std::size_t limit = 2048) : limit_(limit) {}
    TextLayoutCache(const TextLayoutCache&) = delete;
    TextLayoutCache& operator=(const TextLayoutCache&) = delete;

    // The one measurers and hosts use.
    static TextLayoutCache& shared();

    // `layoutText(request, width)`, laid out once while it stays cached.
    graphics::TextLayout layout(const TextRequest& request, std::optional<double> width);

    struct Stats {
        std::size_t layouts = 0;  // laid out (misses)
        std::size_t hits = 0;
        std::size_t entries = 0;
    };
    Stats stats() const;
    void clear();

private:
    struct Entry {
        std::size_t hash;
        TextRequest request;  // its width unused: `width` is the one laid out at
        std::optional<double> width;
        graphics::TextLayout layout;
    };
    using List = std::list<Entry>;

    mutable std::mutex mutex_;
    std::size_t limit_;
    std::size_t layouts_ = 0;
    std::size_t hits_ = 0;
    List lru_;  // most recently used first
    std::unordered_multimap<std::size_t, List::iterator> index_;
};

// Measures with pango (the fonts the host draws with), with the layouts of
// the shared TextLayoutCache; results are cached.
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
