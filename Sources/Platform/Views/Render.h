// Drawing a display list with cairo (through Platform/Graphics), and text
// measured by the same text layout that draws it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "Platform/Dispatch/Clock.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Text.h"
#include "Platform/Views/DisplayList.h"
#include "Platform/Views/KeptPictures.h"

namespace tarnhollow::platform::views {

// Draws `list` on `canvas` (in points). With `clip`, only ops that meet it;
// never those wholly outside the clips of the layers around them.
// A large frame drawn onto whole pixels is drawn in bands of rows side by
// side, cut where the drawings give the same pixels in two bands as whole;
// the canvas's own clip, when it reaches all of `clip`, is taken to be a
// rectangle (as a host's damage is).
void renderDisplayList(const DisplayList& list, graphics::Canvas& canvas, std::optional<Rect> clip = std::nullopt);
// The same, drawn by this thread alone, never in bands. For tests proving
// the bands draw the same.
void renderDisplayListOnOneThread(const DisplayList& list, graphics::Canvas& canvas,
                                  std::optional<Rect> clip = std::nullopt);
// The same, each drawing under every clip of the layers around it: a
// layer that only clips leaves its clip to the drawings it holds that do
// not lie wholly inside it, which draws the same pixels at less cost. For
// tests proving it.
void renderDisplayListUnderEveryClip(const DisplayList& list, graphics::Canvas& canvas,
                                     std::optional<Rect> clip = std::nullopt);

// The whole pixels of the canvas that the list's first drawing covers
// opaquely whatever lay beneath them: a picture promised opaque
// (DeferredImage::opaque, a window's ground) drawn one to one onto whole
// pixels, under nothing but layers that only clip, less what those clips do
// not cover wholly. A frame drawn afresh need clear only the rest of a new
// picture. Nothing when the list starts otherwise.
std::optional<graphics::Canvas::PixelPart> opaqueStart(const DisplayList& list, graphics::Canvas& canvas);

// The picture of a kept layer's content (KeptPictures.h) at `area`, the
// whole pixels of a target at `scale` it covers: drawn in up to `bands`
// bands of rows side by side on the shared pool, with the same pixels for
// any number of them.
graphics::Image drawLayerPicture(std::span<const DrawOp> content, PixelArea area, double scale, int bands);

// The pixels of a damaged rectangle under a drawing that changes in place
// frame after frame (a running animation: the sparkle on its track), with
// the operations that drew them. A frame whose damage is that rectangle
// again, and whose list draws the same there up to that drawing, starts from
// these pixels and draws only from the drawing on: the same pixels, without
// drawing again what lies beneath (a gradient, pictures, a pane). One per
// window picture, used from one thread; it holds references to the pictures
// those operations draw.
class Underlay {
public:
    // Forgets the pixels and the operations (the picture was made anew, or
    // will not be drawn for a while).
    void clear() { *this = Underlay(); }
    // Whether it holds pixels to start from.
    bool holds() const { return holds_; }
    // Frames started from its pixels, since it was made.
    std::uint64_t reused() const { return reused_; }

private:
    friend void renderDisplayListAfresh(const DisplayList&, graphics::Canvas&, const Rect&, Underlay&);
    struct Seen {
        int depth = 0;
        DrawOp op;
    };
    // Whole pixels of the target, and the target's size in pixels.
    int x_ = 0, y_ = 0, width_ = 0, height_ = 0;
    int targetWidth_ = 0, targetHeight_ = 0;
    // Without pixels: the last frame's operations that may draw in the
    // rectangle, to find where the next one first differs. With them:
    // those drawn beneath the pixels.
    std::vector<Seen> seen_;
    bool holds_ = false;
    std::vector<std::uint32_t> pixels_;
    int idle_ = 0;  // frames left before it watches again, after one that found nothing to keep
    std::uint64_t reused_ = 0;
};

// While a window is live-resized, the pictures its kept layers were last
// drawn from at a size of their own stand in for them at the sizes the
// resize goes through, each scaled from where its layer lay to where it
// lies: a frosted pane growing with the window shows its glass stretched,
// as platforms show a window's content during a live resize, instead of
// drawing its art, tint and shadow afresh at each new size. A layer that
// keeps its size (moved, or drawing something else) is drawn as always.
// One per window picture, main thread only; it holds the pictures.
class StandIns {
public:
    // Takes from the frame just drawn of `list` on `canvas` the pictures of
    // the kept layers it drew from pictures of their own (KeptPictures), in
    // place of those it held of them.
    void learn(const DisplayList& list, graphics::Canvas& canvas);
    // Has every kept layer of `list` resized since its stand-in was taken,
    // and whose own picture is not kept, drawn from the stand-in in the
    // next frame (DrawOp::standIn); false when none is.
    bool standIn(DisplayList& list, const graphics::Canvas& canvas) const;
    // Has every layer of `list` drawn from what it holds again.
    static void withdraw(DisplayList& list);
    bool empty() const { return pictures_.empty(); }
    void clear() { pictures_.clear(); }

private:
    struct Picture {
        graphics::Image picture;
        PixelArea area;  // the whole pixels it covers
        Rect held;       // where what the layer held lay, in points
        Rect opaque;     // where its pixels are all opaque, in points
        double scale = 1;
    };
    std::unordered_map<std::uint64_t, Picture> pictures_;  // by the layer's owner
};

// Draws `list` within `clip` (whole pixels of a canvas that draws on them
// as they are) over what lay there, which it replaces: cleared first, or
// started from the pixels `underlay` holds when they stand; the underlay
// learns from each frame. Gives the pixels clearing and renderDisplayList
// give.
void renderDisplayListAfresh(const DisplayList& list, graphics::Canvas& canvas, const Rect& clip,
                             Underlay& underlay);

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
// layouts are dropped past `limit` entries, and past `kept` entries those
// nothing asked for in the last `unusedFor` seconds: a session's countdown
// lays out a new text every second, which would otherwise fill the cache
// with texts never shown again (two thousand layouts, some 15 MiB, over the
// first quarter of an hour). Safe to use from several threads.
class TextLayoutCache {
public:
    struct Options {
        std::size_t limit = 2048;
        std::size_t kept = 256;
        double unusedFor = 60;
        // The time in nanoseconds on a monotonic scale; the uptime clock
        // when empty.
        std::function<dispatch::Nanos()> now;
    };
    explicit TextLayoutCache(std::size_t limit = 2048) : TextLayoutCache(Options{.limit = limit}) {}
    explicit TextLayoutCache(Options options);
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
        dispatch::Nanos used = 0;
    };
    using List = std::list<Entry>;
    void dropLeastRecentlyUsed();

    mutable std::mutex mutex_;
    Options options_;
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
