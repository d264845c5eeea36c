#pragma once
// Text measured and drawn with pango. Text is always plain: what a run holds
// is drawn character for character (a title holding "<b>" shows those three
// characters). A TextLayout is laid out once for a proposed width and then
// answers its size and baselines and draws itself; it is an immutable value
// whose copies share the layout.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/TextMetrics.h"

namespace tarnhollow::platform::graphics {

class Canvas;

// A piece of text with its own look; what it leaves unset comes from the
// paragraph's TextStyle.
struct TextRun {
    std::string text;  // UTF-8
    std::optional<Font> font;
    std::optional<Color> color;
    std::optional<double> tracking;
    bool underline = false;
    bool strikethrough = false;

    friend bool operator==(const TextRun&, const TextRun&) = default;
};

// Runs concatenated, as concatenated texts are.
struct AttributedText {
    std::vector<TextRun> runs;

    AttributedText() = default;
    AttributedText(std::string plain) { runs.push_back({std::move(plain)}); }
    AttributedText(const char* plain) : AttributedText(std::string(plain)) {}
    AttributedText(std::vector<TextRun> r) : runs(std::move(r)) {}

    AttributedText& append(TextRun run) {
        runs.push_back(std::move(run));
        return *this;
    }
    std::string plain() const;
    friend bool operator==(const AttributedText&, const AttributedText&) = default;
};

enum class TextAlignment { leading, center, trailing };
enum class TruncationMode { tail, middle, head };
enum class TextCase { unchanged, uppercase, lowercase };

struct TextStyle {
    Font font;
    Color color = Color::black();
    double tracking = 0;     // points added between characters
    double lineSpacing = 0;  // points added between lines
    std::optional<int> lineLimit;
    TextAlignment alignment = TextAlignment::leading;  // of lines against each other
    TruncationMode truncation = TruncationMode::tail;
    // Below 1, text that would be truncated is first shrunk, as far as this
    // share of its size, to fit.
    double minimumScaleFactor = 1;
    TextCase textCase = TextCase::unchanged;
    bool underline = false;
    bool strikethrough = false;

    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

class TextLayout {
public:
    // Lays the text out for a proposed size. Without a width the text keeps
    // to its own lines (its ideal size); with one it wraps at word bounds
    // (inside a word only when a word is wider than the line) and truncates
    // with an ellipsis past the line limit, or past the lines that fit a
    // proposed height (never fewer than one).
    static TextLayout make(const AttributedText& text, const TextStyle& style,
                           std::optional<double> proposedWidth = std::nullopt,
                           std::optional<double> proposedHeight = std::nullopt);

    // The size the text takes: the widest line and the height of its lines.
    Size size() const;
    // From the top of the layout.
    double firstBaseline() const;
    double lastBaseline() const;
    int lineCount() const;
    bool isTruncated() const;
    // The share of the font size the text was shrunk to (1 when it was not).
    double appliedScale() const;
    // The (case-changed) text laid out.
    const std::string& text() const;

    // The lines as laid out; an empty text has one empty line.
    std::vector<TextLine> lines() const;
    // A point past the end of a wrapped line gives the boundary before the
    // blank it broke at, so a caret put there stays on that line.
    TextHit hitTest(Point point) const;
    // Where a caret at byte `index` stands: zero wide, as high as its line.
    // An index at a wrap stands at the start of the next line.
    Rect caretRect(std::size_t index) const;

    // Draws with the layout's top-leading corner at `origin`; runs without
    // their own colour take `color`, else the style's colour.
    void draw(Canvas& canvas, Point origin, std::optional<Color> color = std::nullopt) const;

    struct Impl;

private:
    std::shared_ptr<const Impl> impl_;
};

}  // namespace tarnhollow::platform::graphics
