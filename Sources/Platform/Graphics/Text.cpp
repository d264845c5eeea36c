/*
 * Turns runs of styled text into a Pango layout that can then be measured, hit-tested and drawn.
 * make() cleans and joins the runs, lays them out at full size and, if the result is truncated and
 * the style allows shrinking, searches for a smaller scale that fits. The finished layout goes
 * into a shared Impl that the other methods only read. Byte offsets refer to the joined text after
 * its case change, and positions are in points from the corner of the layout's logical rectangle.
 * One process-wide lock guards the calls into Pango, and it is not recursive, so code holding it
 * must not call a method that takes it.
 */
#include "Platform/Graphics/Text.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/FontLibrary.h"

namespace tarnhollow::platform::graphics {

namespace {

// Pango and fontconfig share caches across the one font map; layouts are
// made and drawn under this lock so that any thread may use them.
std::mutex& pangoLock() {
    // A function-local static is built on first use, and the language makes that first use
    // thread-safe.
    static std::mutex lock;
    return lock;
}

// Changing case can change the number of characters, as "ß" becomes "SS" in uppercase. Offsets
// into the source text therefore need not match offsets into the text laid out. The GLib result is
// a new allocation, copied and then freed here.
std::string changeCase(const std::string& text, TextCase textCase) {
    if (textCase == TextCase::unchanged) return text;
    gchar* changed = textCase == TextCase::uppercase ? g_utf8_strup(text.c_str(), gssize(text.size()))
                                                     : g_utf8_strdown(text.c_str(), gssize(text.size()));
    std::string out = changed ? changed : text;
    g_free(changed);
    return out;
}

// Text from outside may hold invalid UTF-8; pango refuses such text whole.
std::string validUTF8(const std::string& text) {
    if (g_utf8_validate(text.c_str(), gssize(text.size()), nullptr)) return text;
    // Invalid bytes are replaced by U+FFFD, which takes three bytes, so the repaired text can be
    // longer than what came in.
    gchar* fixed = g_utf8_make_valid(text.c_str(), gssize(text.size()));
    std::string out = fixed;
    g_free(fixed);
    return out;
}

// Builds the font description at the given shrink scale. The caller owns the result and must free
// it. Pango copies the family string, so the pointer passed for it only has to last for the call.
PangoFontDescription* describe(const Font& font, double scale) {
    FontLibrary& library = FontLibrary::shared();
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, font.design == FontDesign::monospaced ? library.monospacedFamilies().c_str()
                                                                               : library.systemFamilies().c_str());
    pango_font_description_set_weight(d, PangoWeight(numericWeight(font.weight)));
    pango_font_description_set_style(d, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // Pango sizes are integers in units of 1/1024 point, so 13 points at scale 1 gives 13312. The
    // floor of 0.1 keeps a zero or negative font size from reaching Pango.
    pango_font_description_set_absolute_size(d, std::max(0.1, font.size * scale) * PANGO_SCALE);
    return d;
}

// Maps a 0 to 1 channel to Pango's 16 bits: 0.5 gives 32768, and 1.2 is clamped to 65535 instead
// of wrapping round.
guint16 channel16(double v) { return guint16(std::lround(std::clamp(v, 0.0, 1.0) * 65535)); }

// Start and end are byte offsets with the end excluded. The list takes ownership of the attribute,
// so callers must not free it.
void insert(PangoAttrList* list, PangoAttribute* a, guint start, guint end) {
    a->start_index = start;
    a->end_index = end;
    pango_attr_list_insert(list, a);
}

}  // namespace

// What the copies of a TextLayout share. It owns one reference to the Pango layout, handed over by
// make() and dropped when the last copy goes.
struct TextLayout::Impl {
    PangoLayout* layout = nullptr;
    std::string text;
    Color color;
    double scale = 1;
    bool truncated = false;
    bool empty = true;
    // Pango's logical rectangle need not start at zero, for example when centred lines sit inside
    // a wider layout. Methods that return positions subtract its x and y, and hitTest() and draw()
    // account for the same shift.
    PangoRectangle logical{};

    ~Impl() {
        if (layout) g_object_unref(layout);
    }
};

// Joins the source runs as given, before the case change and UTF-8 repair that make() applies.
std::string AttributedText::plain() const {
    std::string out;
    for (const TextRun& r : runs) out += r.text;
    return out;
}

// The numbers lie on Pango's scale, where 400 is normal and 700 is bold, so describe() can cast
// them straight to PangoWeight.
int numericWeight(Weight w) {
    switch (w) {
        case Weight::ultraLight: return 100;
        case Weight::thin: return 200;
        case Weight::light: return 300;
        case Weight::regular: return 400;
        case Weight::medium: return 500;
        case Weight::semibold: return 600;
        case Weight::bold: return 700;
        case Weight::heavy: return 800;
        case Weight::black: return 900;
    }
    return 400;
}

namespace {

// One trial layout. Whoever holds it owns a reference and must either unref the layout or pass it
// on to Impl.
struct Attempt {
    PangoLayout* layout;
    bool truncated;
};

// A negative width or height stands for none proposed (plain doubles keep
// g++ 12's uninitialised-optional false alarm away).
Attempt layOut(const std::vector<TextRun>& runs, const std::string& text, const TextStyle& style, double scale,
               double width, double height) {
    // Runs with the lock already held by make(). `text` must be exactly the runs' texts joined,
    // because the attribute ranges below are counted from the runs.
    PangoLayout* layout = pango_layout_new(FontLibrary::shared().context());
    pango_layout_set_text(layout, text.c_str(), int(text.size()));

    PangoFontDescription* base = describe(style.font, scale);
    pango_layout_set_font_description(layout, base);
    pango_font_description_free(base);

    PangoAttrList* attrs = pango_attr_list_new();
    // Offsets count bytes, not characters: runs "ab" and "é" cover 0 to 2 and 2 to 4. An empty run
    // adds nothing and is skipped.
    guint offset = 0;
    for (const TextRun& run : runs) {
        guint end = offset + guint(run.text.size());
        if (end == offset) continue;
        const Font& font = run.font.value_or(style.font);
        if (run.font) {
            PangoFontDescription* d = describe(font, scale);
            insert(attrs, pango_attr_font_desc_new(d), offset, end);
            pango_font_description_free(d);
        }
        // "tnum" is the OpenType feature for digits of equal width. It follows the run's own font
        // when there is one, else the style's.
        if (font.monospacedDigits) insert(attrs, pango_attr_font_features_new("tnum=1"), offset, end);
        // Tracking shrinks along with the font, so the proportions hold at a smaller scale: 1
        // point at scale 0.5 becomes 512 Pango units.
        double tracking = run.tracking.value_or(style.tracking) * scale;
        if (tracking != 0)
            insert(attrs, pango_attr_letter_spacing_new(int(std::lround(tracking * PANGO_SCALE))), offset, end);
        if (run.color) {
            insert(attrs,
                   pango_attr_foreground_new(channel16(run.color->red), channel16(run.color->green),
                                             channel16(run.color->blue)),
                   offset, end);
            // Pango takes an alpha of 0 to mean that none was set, so a fully clear run would lose
            // its transparency. The least value, 1 of 65535, is still invisible.
            insert(attrs, pango_attr_foreground_alpha_new(std::max<guint16>(1, channel16(run.color->alpha))), offset,
                   end);
        }
        if (run.underline || style.underline)
            insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), offset, end);
        if (run.strikethrough || style.strikethrough) insert(attrs, pango_attr_strikethrough_new(TRUE), offset, end);
        offset = end;
    }
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);

    pango_layout_set_spacing(layout, int(std::lround(std::max(0.0, style.lineSpacing) * scale * PANGO_SCALE)));
    pango_layout_set_alignment(layout, style.alignment == TextAlignment::center     ? PANGO_ALIGN_CENTER
                                       : style.alignment == TextAlignment::trailing ? PANGO_ALIGN_RIGHT
                                                                                    : PANGO_ALIGN_LEFT);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);

    // Ellipsizing is turned on only when something limits the lines. Otherwise text with a width
    // just wraps and is never reported as truncated.
    bool limited = style.lineLimit.has_value() || height >= 0;
    if (width >= 0) {
        pango_layout_set_width(layout, std::max(0, int(std::floor(width * PANGO_SCALE))));
        if (limited) {
            pango_layout_set_ellipsize(layout, style.truncation == TruncationMode::head     ? PANGO_ELLIPSIZE_START
                                               : style.truncation == TruncationMode::middle ? PANGO_ELLIPSIZE_MIDDLE
                                                                                            : PANGO_ELLIPSIZE_END);
            // A negative height tells Pango a number of lines, a positive one a height in its own
            // units. Pango's default of -1 would cut to one line once ellipsizing is on, so with
            // no line limit a huge height is set instead.
            pango_layout_set_height(layout, style.lineLimit ? -std::max(1, *style.lineLimit) : G_MAXINT);
            if (height >= 0) {
                PangoRectangle logical;
                pango_layout_get_extents(layout, nullptr, &logical);
                // The proposed height replaces the line limit only if the layout is still too
                // tall, so the tighter of the two wins. Pango keeps at least one line even when
                // the height is smaller than that line.
                if (logical.height > height * PANGO_SCALE) {
                    pango_layout_set_height(layout, std::max(1, int(std::floor(height * PANGO_SCALE))));
                }
            }
        }
    } else if (style.lineLimit) {
        // Without a width only hard line breaks make lines; keep to the limit.
        pango_layout_set_width(layout, G_MAXINT / 2);
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        pango_layout_set_height(layout, -std::max(1, *style.lineLimit));
    }
    bool truncated = pango_layout_is_ellipsized(layout);
    return {layout, truncated};
}

}  // namespace

// Lays out at full size first and tries smaller scales only after truncation, so text that fits
// costs a single layout. The lock is held to the end, and the helpers called from here rely on
// that.
TextLayout TextLayout::make(const AttributedText& source, const TextStyle& style, std::optional<double> proposedWidth,
                            std::optional<double> proposedHeight) {
    std::lock_guard guard(pangoLock());
    auto impl = std::make_shared<Impl>();
    // The runs are copied because their texts are rewritten. The joined text is built from the
    // rewritten runs, which keeps the attribute offsets in step with it.
    std::vector<TextRun> runs = source.runs;
    for (TextRun& r : runs) {
        r.text = validUTF8(changeCase(r.text, style.textCase));
        impl->text += r.text;
    }
    impl->color = style.color;
    impl->empty = impl->text.empty();
    auto proposal = [](const std::optional<double>& v) {
        // None or infinite: the ideal size. Below zero: nothing fits.
        double d = v.value_or(std::numeric_limits<double>::infinity());
        return std::isfinite(d) ? std::max(0.0, d) : -1.0;
    };
    double width = proposal(proposedWidth), height = proposal(proposedHeight);

    Attempt attempt = layOut(runs, impl->text, style, 1, width, height);
    double minimum = std::clamp(style.minimumScaleFactor, 0.01, 1.0);
    if (attempt.truncated && minimum < 1) {
        // The largest scale that fits, to a hundredth of the size.
        Attempt smallest = layOut(runs, impl->text, style, minimum, width, height);
        // Even the smallest allowed scale does not fit, so that layout is kept, truncated, and the
        // search is skipped.
        if (smallest.truncated) {
            g_object_unref(attempt.layout);
            attempt = smallest;
            impl->scale = minimum;
        } else {
            // Bisection in which `lo` is a scale that fits, `hi` one that does not, and `best` is
            // the layout made at `lo`. From a minimum of 0.5 the gap halves from 0.5 to about
            // 0.008 in six trials. Each losing layout is unreferenced at once, so one reference is
            // left at the end.
            double lo = minimum, hi = 1;
            Attempt best = smallest;
            while (hi - lo > 0.01) {
                double mid = (lo + hi) / 2;
                Attempt trial = layOut(runs, impl->text, style, mid, width, height);
                if (trial.truncated) {
                    hi = mid;
                    g_object_unref(trial.layout);
                } else {
                    lo = mid;
                    g_object_unref(best.layout);
                    best = trial;
                }
            }
            g_object_unref(attempt.layout);
            attempt = best;
            impl->scale = lo;
        }
    }
    impl->layout = attempt.layout;
    impl->truncated = attempt.truncated;
    pango_layout_get_extents(impl->layout, nullptr, &impl->logical);
    TextLayout out;
    out.impl_ = std::move(impl);
    return out;
}

Size TextLayout::size() const {
    // Pango gives empty text the height of one line, but here it takes no room at all.
    if (impl_->empty) return {};
    return {double(impl_->logical.width) / PANGO_SCALE, double(impl_->logical.height) / PANGO_SCALE};
}

double TextLayout::firstBaseline() const {
    std::lock_guard guard(pangoLock());
    return double(pango_layout_get_baseline(impl_->layout) - impl_->logical.y) / PANGO_SCALE;
}

double TextLayout::lastBaseline() const {
    std::lock_guard guard(pangoLock());
    PangoLayoutIter* iter = pango_layout_get_iter(impl_->layout);
    // The iterator stays on the last line when there is no next one, so the baseline read
    // afterwards is that line's.
    while (pango_layout_iter_next_line(iter)) {}
    int baseline = pango_layout_iter_get_baseline(iter);
    pango_layout_iter_free(iter);
    return double(baseline - impl_->logical.y) / PANGO_SCALE;
}

int TextLayout::lineCount() const {
    if (impl_->empty) return 0;
    std::lock_guard guard(pangoLock());
    return pango_layout_get_line_count(impl_->layout);
}

bool TextLayout::isTruncated() const { return impl_->truncated; }
double TextLayout::appliedScale() const { return impl_->scale; }
const std::string& TextLayout::text() const { return impl_->text; }

std::vector<TextLine> TextLayout::lines() const {
    std::lock_guard guard(pangoLock());
    std::vector<TextLine> out;
    const double lx = double(impl_->logical.x), ly = double(impl_->logical.y);
    PangoLayoutIter* iter = pango_layout_get_iter(impl_->layout);
    do {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        TextLine l;
        l.start = std::size_t(line->start_index);
        l.end = l.start + std::size_t(line->length);
        l.top = (logical.y - ly) / PANGO_SCALE;
        l.height = double(logical.height) / PANGO_SCALE;
        l.baseline = (pango_layout_iter_get_baseline(iter) - ly) / PANGO_SCALE;
        // Measured from the layout's left edge to the end of the line's content, so it includes
        // any indent from alignment: a line starting at 10 and 30 wide gives 40.
        l.width = (logical.x + logical.width - lx) / PANGO_SCALE;
        out.push_back(l);
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    return out;
}

TextHit TextLayout::hitTest(Point point) const {
    const std::string& text = impl_->text;
    if (text.empty()) return {};
    // The lambda confines the lock to the Pango query. lines() below takes the same lock and would
    // deadlock if it were still held.
    auto found = [&] {
        std::lock_guard guard(pangoLock());
        int index = 0, trailing = 0;
        double x = point.x * PANGO_SCALE + impl_->logical.x, y = point.y * PANGO_SCALE + impl_->logical.y;
        // Converting a double beyond int's range is undefined, so far-off points are clamped
        // first.
        auto clampInt = [](double v) {
            return int(std::clamp(v, double(std::numeric_limits<int>::min() / 2), double(G_MAXINT / 2)));
        };
        pango_layout_xy_to_index(impl_->layout, clampInt(x), clampInt(y), &index, &trailing);
        return std::pair(index, trailing);
    }();
    TextHit hit;
    hit.character = std::min(std::size_t(std::max(0, found.first)), text.size());
    const char* at = text.c_str() + hit.character;
    // `trailing` counts characters, not bytes, so the step is made through UTF-8: on "é" with
    // index 0 and trailing 1 the boundary is 2.
    hit.boundary = std::size_t(g_utf8_offset_to_pointer(at, found.second) - text.c_str());
    hit.boundary = std::min(hit.boundary, text.size());
    if (hit.character == text.size() && hit.character > 0)
        hit.character = std::size_t(g_utf8_find_prev_char(text.c_str(), text.c_str() + text.size()) - text.c_str());
    // Past a wrapped line's end: stay before the blank it broke at.
    if (found.second > 0) {
        // If "ab cd" wraps after the blank, the lines are 0 to 3 and 3 to 5. A hit on the far side
        // of the blank gives boundary 3, which a caret would show on the second line, so it moves
        // back to 2. At a hard break the offsets differ, since a line's end excludes the break,
        // and the boundary stays.
        auto all = lines();
        for (std::size_t i = 0; i + 1 < all.size(); ++i)
            if (all[i].end == hit.boundary && all[i + 1].start == hit.boundary && all[i].end > all[i].start) {
                hit.boundary = hit.character;
                break;
            }
    }
    return hit;
}

Rect TextLayout::caretRect(std::size_t index) const {
    const std::string& text = impl_->text;
    // An index past the end becomes the end, and one inside a multi-byte character moves back to
    // its first byte: 1 within "é" becomes 0.
    index = std::min(index, text.size());
    while (index > 0 && index < text.size() && (static_cast<unsigned char>(text[index]) & 0xC0) == 0x80) --index;
    std::lock_guard guard(pangoLock());
    PangoRectangle strong;
    pango_layout_get_cursor_pos(impl_->layout, int(index), &strong, nullptr);
    return Rect::make(double(strong.x - impl_->logical.x) / PANGO_SCALE,
                      double(strong.y - impl_->logical.y) / PANGO_SCALE, 0, double(strong.height) / PANGO_SCALE);
}

void TextLayout::draw(Canvas& canvas, Point origin, std::optional<Color> color) const {
    if (impl_->empty) return;
    std::lock_guard guard(pangoLock());
    cairo_t* cr = canvas.native();
    cairo_save(cr);
    Color c = color.value_or(impl_->color);
    // This source colour reaches only runs without a colour attribute; the others keep the one set
    // in layOut().
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
    cairo_translate(cr, origin.x - double(impl_->logical.x) / PANGO_SCALE,
                    origin.y - double(impl_->logical.y) / PANGO_SCALE);
    pango_cairo_show_layout(cr, impl_->layout);
    cairo_restore(cr);
}

}  // namespace tarnhollow::platform::graphics
