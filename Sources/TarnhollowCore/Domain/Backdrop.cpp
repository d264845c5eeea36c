/*
 * Serves the fixed texts of the backdrop looks, cycles through the quotations and works out where
 * the central content fits on a display. One table, indexed by the enum value, feeds the raw
 * values, labels and details, and the JSON conversions go through the raw values. Placement cuts
 * the targets to the screen, unites what remains and tries four bands around that union, keeping
 * the one that lets the content be largest. With no target on the screen it centres the content
 * instead.
 */
#include "TarnhollowCore/Domain/Backdrop.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace tarnhollow::core {
namespace {

struct KindTexts {
    std::string_view raw;
    std::string_view label;
    std::string_view detail;
};

// Rows must stand in the order of the BackdropKind cases, since the case's number is the index. A
// row out of place would give a look another's texts and change what its JSON means.
constexpr std::array<KindTexts, 8> kindTexts{{
    {"liquid", "Liquid timer", "Minutes left inside living glass"},
    {"chrono", "Chronograph", "A dial with one tick per minute"},
    {"chronoGlass", "Chronograph + glass", "The dial, with tasks on liquid glass"},
    {"timer", "Glass timer", "Time left on frosted glass"},
    {"quote", "Quote", "A line to return to, with the time"},
    {"intent", "Intention", "What you set out to do"},
    {"wall", "Wallpaper", "Your desktop, dimmed"},
    {"own", "Your own", "Your image and words"},
}};

const KindTexts& texts(BackdropKind kind) { return kindTexts[static_cast<std::size_t>(kind)]; }

using Rect = BackdropPlacement::Rect;
using Size = BackdropPlacement::Size;
using Placement = BackdropPlacement::Placement;

double maxX(const Rect& r) { return r.x + r.width; }
double maxY(const Rect& r) { return r.y + r.height; }

// The overlap of two rectangles; none when they do not overlap or the
// overlap has no area.
std::optional<Rect> intersection(const Rect& a, const Rect& b) {
    double x = std::max(a.x, b.x);
    double y = std::max(a.y, b.y);
    double right = std::min(maxX(a), maxX(b));
    double bottom = std::min(maxY(a), maxY(b));
    // Rectangles that only touch give right == x or bottom == y and count as apart. The negated
    // comparisons also turn away a NaN that reaches them.
    if (!(right > x) || !(bottom > y)) return std::nullopt;
    return Rect{x, y, right - x, bottom - y};
}

// The list must not be empty, because front() is read first; place checks this before calling.
Rect unionOf(const std::vector<Rect>& rects) {
    Rect out = rects.front();
    for (const auto& r : rects) {
        double x = std::min(out.x, r.x);
        double y = std::min(out.y, r.y);
        double right = std::max(maxX(out), maxX(r));
        double bottom = std::max(maxY(out), maxY(r));
        out = Rect{x, y, right - x, bottom - y};
    }
    return out;
}

// The usual inset rule: normalize a negative size first, then move every
// edge inward; none when that leaves a negative size.
std::optional<Rect> inset(Rect r, double margin) {
    if (r.width < 0) {
        r.x += r.width;
        r.width = -r.width;
    }
    if (r.height < 0) {
        r.y += r.height;
        r.height = -r.height;
    }
    // The margin comes off both sides: a width of 40 with margin 24 gives -8 and no result. A
    // width of 48 gives 0, which passes here and is left for place to reject.
    Rect out{r.x + margin, r.y + margin, r.width - 2 * margin, r.height - 2 * margin};
    if (out.width < 0 || out.height < 0) return std::nullopt;
    return out;
}

// The 1.0 keeps small content from being enlarged. Content of 800 × 600 in a space of 400 × 600
// gives min(1, 0.5, 1) = 0.5. Both content sizes must be positive, as they are divisors.
double fitScale(const Size& content, double width, double height) {
    return std::min({1.0, width / content.width, height / content.height});
}

}  // namespace

std::string_view rawValue(BackdropKind kind) { return texts(kind).raw; }

std::optional<BackdropKind> backdropKindFromRawValue(std::string_view raw) {
    for (auto kind : allBackdropKinds) {
        if (texts(kind).raw == raw) return kind;
    }
    return std::nullopt;
}

std::string_view label(BackdropKind kind) { return texts(kind).label; }
std::string_view detail(BackdropKind kind) { return texts(kind).detail; }

bool listsTasks(BackdropKind kind) {
    return kind == BackdropKind::liquid || kind == BackdropKind::chrono || kind == BackdropKind::chronoGlass;
}

void to_json(nlohmann::json& json, const BackdropKind& kind) { json = std::string(rawValue(kind)); }

void from_json(const nlohmann::json& json, BackdropKind& kind) {
    // Throws a type error when the JSON is not a string, so kind changes only after a known name
    // was found.
    auto found = backdropKindFromRawValue(json.get<std::string>());
    if (!found) throw nlohmann::json::other_error::create(501, "no backdrop is called " + json.dump(), &json);
    kind = *found;
}

const std::array<Quote, 3>& Quote::all() {
    static const std::array<Quote, 3> quotes{{
        {"It is not that we have a short time to live, but that we waste a lot of it.", "Seneca"},
        {"Waste no more time arguing what a good man should be. Be one.", "Marcus Aurelius"},
        {"Simplicity, simplicity, simplicity!", "Henry David Thoreau"},
    }};
    return quotes;
}

int Quote::normalized(long long index) {
    // The remainder takes the sign of the index, so -1 leaves -1 and becomes 2, while -3 leaves 0.
    // Reducing before the cast keeps large indexes from being cut to int.
    auto remainder = static_cast<int>(index % 3);
    return remainder < 0 ? remainder + 3 : remainder;
}

const Quote& Quote::at(long long index) { return all()[static_cast<std::size_t>(normalized(index))]; }

// Normalising before adding 1 avoids overflow at the largest index; 5 becomes 2, then 3 % 3 = 0.
int Quote::next(long long after) { return (normalized(after) + 1) % 3; }

std::optional<Placement> BackdropPlacement::place(Size content, Size display, const std::vector<Rect>& targets,
                                                  double margin, double minimumScale) {
    // Written as negations so that NaN sizes are refused too; fitScale later divides by the
    // content's sizes.
    if (!(content.width > 0) || !(content.height > 0) || !(display.width > 0) || !(display.height > 0)) {
        return std::nullopt;
    }
    const Rect screen{0, 0, display.width, display.height};
    std::vector<Rect> visible;
    // Targets must be given relative to this display's top-left corner. Clipping them keeps the
    // parts that lie off the display from stretching the union.
    for (const auto& target : targets) {
        if (auto part = intersection(target, screen)) visible.push_back(*part);
    }

    // Neither margin nor minimumScale applies here. Content of 2000 × 1000 on a 1000 × 800 display
    // gets scale 0.5 and the rectangle 0, 150, 1000, 500.
    if (visible.empty()) {
        double s = fitScale(content, display.width, display.height);
        return Placement{{(display.width - content.width * s) / 2, (display.height - content.height * s) / 2,
                          content.width * s, content.height * s},
                         s};
    }

    Rect u = unionOf(visible);
    // Every band stays clear of the top 28 and bottom 80 points; the side bands subtract both at
    // once as 108. Bands may overlap at the corners, since only one is used.
    const std::array<Rect, 4> areas{{
        {0, 28, u.x, display.height - 108},                            // left of the windows
        {maxX(u), 28, display.width - maxX(u), display.height - 108},  // right
        {0, 28, display.width, u.y - 28},                              // above
        {0, maxY(u), display.width, display.height - maxY(u) - 80},    // below
    }};

    std::optional<Rect> taken;
    double takenScale = 0;
    for (const auto& area : areas) {
        // A band with no room of its own (windows reaching the display's
        // edge) is dropped: normalising its negative size would mirror it
        // over the windows.
        if (!(area.width > 0) || !(area.height > 0)) continue;
        auto shrunk = inset(area, margin);
        if (!shrunk || !(shrunk->width > 0) || !(shrunk->height > 0)) continue;
        // With content 600 × 400 and margin 24, a left band of 400 × 792 shrinks to 352 × 744 and
        // scale 0.587; a right band of 440 × 792 gives 392 × 744 and 0.653, so the right one wins.
        double s = fitScale(content, shrunk->width, shrunk->height);
        // NaN compares false with everything, so the minimum test alone would let it through.
        if (std::isnan(s) || s < minimumScale) continue;
        // The strict comparison lets the earlier band win a tie, in the order left, right, above,
        // below.
        if (!taken || s > takenScale) {
            taken = shrunk;
            takenScale = s;
        }
    }
    if (!taken) return std::nullopt;
    double midX = taken->x + taken->width / 2;
    double midY = taken->y + taken->height / 2;
    return Placement{{midX - content.width * takenScale / 2, midY - content.height * takenScale / 2,
                      content.width * takenScale, content.height * takenScale},
                     takenScale};
}

}  // namespace tarnhollow::core
