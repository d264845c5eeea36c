// What a text asks of the text engine: runs of fonts, colours and styles,
// a width to wrap in and the line rules. Always plain text: no markup is
// ever interpreted, so a page title is drawn exactly as it stands.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/TextMetrics.h"
#include "Platform/Views/Geometry.h"

namespace tarnhollow::platform::views {

enum class FontWeight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };
enum class FontDesign { standard, monospaced };

struct Font {
    double size = 13;
    FontWeight weight = FontWeight::regular;
    FontDesign design = FontDesign::standard;
    bool monospacedDigits = false;

    static Font system(double size, FontWeight weight = FontWeight::regular, FontDesign design = FontDesign::standard) {
        return {size, weight, design, false};
    }
    // Text styles at fixed sizes on this platform.
    static Font title() { return system(22); }
    static Font title2() { return system(17); }
    static Font title3() { return system(15); }
    static Font body() { return system(13); }
    static Font callout() { return system(12); }
    static Font subheadline() { return system(11); }
    static Font caption() { return system(10); }
    Font weighted(FontWeight w) const {
        auto f = *this;
        f.weight = w;
        return f;
    }
    Font monospacedDigit() const {
        auto f = *this;
        f.monospacedDigits = true;
        return f;
    }
    friend bool operator==(const Font&, const Font&) = default;
};

enum class TextAlignment { leading, center, trailing };
enum class Truncation { tail, middle, head };

// Views draw with the graphics layer's colour: sRGB, not premultiplied.
using graphics::Color;

struct TextRun {
    std::string text;
    std::optional<Font> font;    // inherits the text's font when absent
    std::optional<Color> color;  // inherits the foreground when absent
    double tracking = 0;
    bool uppercase = false;
    bool underline = false;
    bool strikethrough = false;
    friend bool operator==(const TextRun&, const TextRun&) = default;
};

struct TextRequest {
    std::vector<TextRun> runs;    // fonts resolved
    std::optional<double> width;  // wrap width; absent: one line per paragraph, unbounded
    std::optional<int> lineLimit;
    double lineSpacing = 0;
    TextAlignment alignment = TextAlignment::leading;
    Truncation truncation = Truncation::tail;
    double minimumScaleFactor = 1;
    friend bool operator==(const TextRequest&, const TextRequest&) = default;
};

struct TextMetrics {
    Size size;
    double firstBaseline = 0;  // from the top
    double lastBaseline = 0;
    int lines = 0;
    double scale = 1;  // < 1 when shrunk toward the minimum scale factor
};

using TextLineMetrics = graphics::TextLine;
using graphics::TextHit;

// Measures text for layout. The view layer asks through this interface so
// that tests can use a fixed-advance measurer and the product the real text
// layout.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual TextMetrics measure(const TextRequest& request) = 0;
    // Where the lines of the text lie as drawn at `request.width` (no
    // line limit applies); an empty text has one empty line.
    virtual std::vector<TextLineMetrics> lines(const TextRequest& request) = 0;
    // `point` is from the text's top-leading corner.
    virtual TextHit hitTest(const TextRequest& request, Point point) = 0;
    // Where a caret at byte `index` stands (zero wide, its line's height);
    // an index at a wrap stands at the start of the next line.
    virtual Rect caretRect(const TextRequest& request, std::size_t index) = 0;
};

// Every character advances 0.5 × the font size (plus tracking); lines are
// 1.2 × the size high with the baseline at 0.95 × the size. Words wrap at
// spaces. Deterministic, for layout tests.
class FixedAdvanceMeasurer final : public TextMeasurer {
public:
    TextMetrics measure(const TextRequest& request) override;
    std::vector<TextLineMetrics> lines(const TextRequest& request) override;
    TextHit hitTest(const TextRequest& request, Point point) override;
    Rect caretRect(const TextRequest& request, std::size_t index) override;
};

// The measurer views use unless a host installs another.
std::shared_ptr<TextMeasurer>& defaultTextMeasurer();

}  // namespace tarnhollow::platform::views
