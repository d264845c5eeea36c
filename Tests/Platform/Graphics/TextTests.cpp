/*
 * Lays out text with the bundled fonts and checks the resulting geometry: sizes, line breaks,
 * baselines, caret positions and scaling. A style and a string go into TextLayout::make, with an
 * optional width and height limit, and the finished layout answers the queries. Many checks
 * compare two layouts that differ in one setting, so they depend on ratios and differences more
 * than on exact glyph widths. The last test renders a layout and confirms that the ink lies where
 * the measurements say. Byte offsets into the UTF-8 text link lines, carets and hit tests.
 */
#include "Platform/Graphics/Text.h"

#include <gtest/gtest.h>

#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/FontLibrary.h"

namespace tarnhollow::platform::graphics {
namespace {

// Builds a system-font style with the other fields at their defaults, so a test can change one
// field and know that any difference comes from it.
TextStyle style(double size = 13, Weight weight = Weight::regular) {
    TextStyle s;
    s.font = Font::system(size, weight);
    return s;
}

TEST(Text, TheBundledFontsLoadAndNoOthers) {
    const FontLibrary& fonts = FontLibrary::shared();
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(fonts.missing().empty()) << fonts.missing().front();
    EXPECT_EQ(fonts.systemFamilies(), "Inter,DejaVu Sans");
}

TEST(Text, MeasuresOneLineAtItsIdealWidth) {
    TextLayout layout = TextLayout::make("Start focus", style(13));
    Size size = layout.size();
    EXPECT_GT(size.width, 50);
    EXPECT_LT(size.width, 90);
    // 13 * 1.21 is 15.73, so heights from about 15.2 to 16.2 pass.
    EXPECT_NEAR(size.height, 13 * 1.21, 0.5);  // Inter's line height
    EXPECT_EQ(layout.lineCount(), 1);
    EXPECT_FALSE(layout.isTruncated());
    // The baseline is measured down from the top of the layout, here about 12.6 points. With a
    // single line, the first and last baselines are the same.
    EXPECT_NEAR(layout.firstBaseline(), 13 * 0.97, 0.5);
    EXPECT_DOUBLE_EQ(layout.firstBaseline(), layout.lastBaseline());
    // Twice the size, twice the width: metrics are not hinted.
    EXPECT_NEAR(TextLayout::make("Start focus", style(26)).size().width, 2 * size.width, 0.05);
    // Empty text measures zero, although a layout of it still reports one line for the caret to
    // stand on, as the caret test below checks.
    EXPECT_EQ(TextLayout::make("", style()).size(), (Size{0, 0}));
}

TEST(Text, WeightsWidenAndDesignsDiffer) {
    double previous = 0;
    for (Weight w : {Weight::ultraLight, Weight::regular, Weight::bold, Weight::black}) {
        double width = TextLayout::make("Weights", style(20, w)).size().width;
        // Strictly greater, so two weights that fell back to the same face would fail here.
        EXPECT_GT(width, previous) << numericWeight(w);
        previous = width;
    }
    TextStyle mono = style(13);
    mono.font = Font::monospaced(13);
    // Exact equality works because both strings have four characters of the same advance.
    EXPECT_DOUBLE_EQ(TextLayout::make("iiii", mono).size().width, TextLayout::make("MMMM", mono).size().width);
}

TEST(Text, MonospacedDigitsAndTracking) {
    TextStyle digits = style(17);
    // Shows first that ordinary digits differ in width. Otherwise the equality below would prove
    // nothing about monospacedDigit().
    EXPECT_NE(TextLayout::make("11:11", digits).size().width, TextLayout::make("00:00", digits).size().width);
    digits.font = digits.font.monospacedDigit();
    EXPECT_DOUBLE_EQ(TextLayout::make("11:11", digits).size().width, TextLayout::make("00:00", digits).size().width);

    TextStyle tracked = style(13);
    double plain = TextLayout::make("abcde", tracked).size().width;
    tracked.tracking = 1;
    // Five characters have four gaps, so a tracking of 1 adds 4 points, not 5.
    EXPECT_NEAR(TextLayout::make("abcde", tracked).size().width, plain + 4, 0.05);  // between characters
}

TEST(Text, WrapsTruncatesAndReportsBaselines) {
    std::string sentence = "The quick brown fox jumps over the lazy dog again and again";
    TextStyle s = style(13);
    TextLayout wrapped = TextLayout::make(sentence, s, 120);
    EXPECT_GT(wrapped.lineCount(), 2);
    EXPECT_LE(wrapped.size().width, 120);
    EXPECT_FALSE(wrapped.isTruncated());
    double lineHeight = TextLayout::make("x", s).size().height;
    // Baselines are one line height apart, so three lines would put the last one two line heights
    // below the first.
    EXPECT_NEAR(wrapped.lastBaseline() - wrapped.firstBaseline(), (wrapped.lineCount() - 1) * lineHeight, 0.01);

    s.lineSpacing = 4;
    TextLayout spaced = TextLayout::make(sentence, s, 120);
    // Spacing goes between lines and not after the last, so it is counted one time fewer than
    // there are lines.
    EXPECT_NEAR(spaced.lastBaseline() - spaced.firstBaseline(), (spaced.lineCount() - 1) * (lineHeight + 4), 0.01);

    s.lineSpacing = 0;
    s.lineLimit = 1;
    TextLayout one = TextLayout::make(sentence, s, 120);
    EXPECT_EQ(one.lineCount(), 1);
    EXPECT_TRUE(one.isTruncated());
    EXPECT_LE(one.size().width, 120);

    s.lineLimit = 2;
    EXPECT_EQ(TextLayout::make(sentence, s, 120).lineCount(), 2);
    // Clears the line limit so that the height alone cuts the text in the next layout.
    s.lineLimit.reset();
    // A third line would need three line heights, and half a line does not count as room for one.
    TextLayout short_ = TextLayout::make(sentence, s, 120, lineHeight * 2.5);  // two lines fit the height
    EXPECT_EQ(short_.lineCount(), 2);
    EXPECT_TRUE(short_.isTruncated());

    // A word wider than the line breaks inside itself rather than overflowing.
    TextLayout word = TextLayout::make("Supercalifragilistic", s, 40);
    EXPECT_LE(word.size().width, 40);
    EXPECT_GT(word.lineCount(), 1);
}

TEST(Text, LinesCoverTheTextAndCaretsHitBackToTheirBoundary) {
    // Two wrapped lines, a hard break, an empty line, and a non-ASCII word.
    const std::string text = "The quick brown fox jumps over\nthe lazy\n\nd\u00e9j\u00e0 vu";
    TextLayout layout = TextLayout::make(text, style(13), 90);
    auto lines = layout.lines();
    // Fatal, because the checks below index into the lines. The minimum is two for the wrapped
    // sentence and one each for "the lazy", the empty line and the last words.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines.front().start, 0u);
    EXPECT_EQ(lines.back().end, text.size());
    double lineHeight = lines.front().height;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        // Each line starts where the one before ended, or after its break.
        std::size_t gap = lines[i].start - lines[i - 1].end;
        // A soft wrap leaves a gap of 0, because the blank stays in the upper line. A hard break
        // leaves 1, because the newline belongs to neither line. The offsets are unsigned, so
        // overlapping lines would wrap to a huge gap and fail too.
        EXPECT_LE(gap, 1u);
        if (gap == 1) {
            EXPECT_EQ(text[lines[i - 1].end], '\n');
        }
        EXPECT_NEAR(lines[i].top, lines[i - 1].top + lineHeight, 0.01);
        // The baseline sits at the same depth in each line, including the empty one and the one
        // with accented letters.
        EXPECT_NEAR(lines[i].baseline - lines[i].top, lines[0].baseline - lines[0].top, 0.01);
        EXPECT_LE(lines[i].width, 90.5);
    }
    // Every boundary's caret stands on its line, and a hit just right of it
    // comes back to it.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        // Skips UTF-8 continuation bytes, which are not boundaries. The accented e is C3 A9, and
        // A9 & C0 gives 80, so its second byte is passed over. The size check comes first so that
        // the end of the text is still tested as a caret position.
        if (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        SCOPED_TRACE(i);
        Rect caret = layout.caretRect(i);
        // Finds the last line starting at or before i. An offset where one line ends and the next
        // starts therefore counts as the start of the lower line.
        std::size_t row = 0;
        while (row + 1 < lines.size() && lines[row + 1].start <= i) ++row;
        EXPECT_NEAR(caret.minY(), lines[row].top, 0.01);
        EXPECT_NEAR(caret.height, lineHeight, 0.01);
        // Half a point to the right and half a line down keeps the probe off the edges between
        // characters and between rows.
        EXPECT_EQ(layout.hitTest({caret.minX() + 0.5, caret.minY() + lineHeight / 2}).boundary, i);
    }
    // Past the end of a wrapped line the boundary stays on that line, before
    // the blank it broke at; past a hard-broken line, before the break.
    ASSERT_EQ(lines[1].start, lines[0].end);
    EXPECT_EQ(text[lines[0].end - 1], ' ');
    // x = 200 is far beyond the wrap width of 90, and half a line height keeps the point in the
    // first row.
    auto past = layout.hitTest({200, lineHeight / 2});
    // lines[0].end is also the start of the second line, so returning it would make the caret jump
    // down a row. The boundary before the blank keeps it on the row that was hit.
    EXPECT_EQ(past.boundary, lines[0].end - 1);
    EXPECT_EQ(past.character, lines[0].end - 1);
    // Looks for the first line that ends at a newline. The text contains newlines, so the search
    // ends.
    std::size_t hard = 0;
    while (text[lines[hard].end] != '\n') ++hard;
    EXPECT_EQ(layout.hitTest({200, lines[hard].top + 1}).boundary, lines[hard].end);
    // Above and below the text: the first and the last line.
    EXPECT_EQ(layout.hitTest({0, -50}).boundary, 0u);
    EXPECT_EQ(layout.hitTest({200, 500}).boundary, text.size());
    // A boundary may equal text.size(), but a character index must name an existing byte, so it
    // stops one short.
    EXPECT_EQ(layout.hitTest({200, 500}).character, text.size() - 1);

    TextLayout empty = TextLayout::make("", style(13), 90);
    ASSERT_EQ(empty.lines().size(), 1u);
    EXPECT_EQ(empty.hitTest({10, 10}), (TextHit{0, 0}));
    EXPECT_NEAR(empty.caretRect(5).height, lineHeight, 0.01) << "clamped into the text";
}

TEST(Text, MinimumScaleFactorShrinksBeforeTruncating) {
    TextStyle s = style(20);
    s.lineLimit = 1;
    double natural = TextLayout::make("Ninety percent", s).size().width;
    s.minimumScaleFactor = 0.8;
    // Nine tenths of the natural width needs a scale of about 0.9, which is above the 0.8 minimum,
    // so shrinking is enough and nothing is cut.
    TextLayout fits = TextLayout::make("Ninety percent", s, natural * 0.9);
    EXPECT_FALSE(fits.isTruncated());
    EXPECT_NEAR(fits.appliedScale(), 0.9, 0.02);
    // Half the width would need a scale of 0.5. Scaling stops at 0.8 and truncation does the rest.
    TextLayout tooLong = TextLayout::make("Ninety percent", s, natural * 0.5);
    EXPECT_TRUE(tooLong.isTruncated());
    EXPECT_DOUBLE_EQ(tooLong.appliedScale(), 0.8);
    // Spare width does not enlarge the text.
    EXPECT_DOUBLE_EQ(TextLayout::make("Ninety percent", s, natural + 1).appliedScale(), 1);
}

TEST(Text, RunsCaseAndPlainCharacters) {
    TextStyle s = style(13);
    AttributedText runs;
    runs.append({"Name ", Font::system(13, Weight::bold)}).append({.text = "meta", .color = Color::hex(0x888888)});
    EXPECT_EQ(runs.plain(), "Name meta");
    // The bold first run makes the same characters wider than they are in the regular style alone.
    EXPECT_GT(TextLayout::make(runs, s).size().width, TextLayout::make("Name meta", s).size().width);

    s.textCase = TextCase::uppercase;
    // text() returns the string after the case change, so it can differ from the input.
    EXPECT_EQ(TextLayout::make("Or pick tabs", s).text(), "OR PICK TABS");

    // Markup is text: the characters are laid out, not interpreted.
    TextStyle plain = style(13);
    TextLayout markup = TextLayout::make("<b>Title</b> &amp;", plain);
    EXPECT_EQ(markup.text(), "<b>Title</b> &amp;");
    EXPECT_GT(markup.size().width, TextLayout::make("Title &", plain).size().width + 20);
    // Invalid UTF-8 from outside still lays out.
    EXPECT_GT(TextLayout::make(std::string("ab\xff\xfe"
                                           "cd"),
                               plain)
                  .size()
                  .width,
              0);
}

TEST(Text, DrawsInkWhereItMeasures) {
    TextStyle s = style(20, Weight::bold);
    s.color = Color::rgb(1.0, 0, 0);
    TextLayout layout = TextLayout::make("HH", s);
    Size size = layout.size();
    Image image = render({size.width + 20, size.height + 20}, 2, [&](Canvas& c) { c.drawText(layout, {10, 10}); });
    int inked = 0, outside = 0;
    for (int y = 0; y < image.pixelHeight(); ++y) {
        for (int x = 0; x < image.pixelWidth(); ++x) {
            // Pixels less than half covered are ignored, so smoothing at glyph edges does not
            // count as ink outside the box.
            if (image.pixel(x, y).alpha < 0.5) continue;
            double px = x / 2.0, py = y / 2.0;
            bool inside = px >= 10 && px <= 10 + size.width && py >= 10 && py <= 10 + size.height;
            (inside ? inked : outside)++;
            // A half-covered pixel must still read as nearly full red, so pixel() has to report
            // colour that is not multiplied by alpha.
            EXPECT_GT(image.pixel(x, y).red, 0.9);
        }
    }
    EXPECT_GT(inked, 200);
    EXPECT_EQ(outside, 0);
    // The cap height sits on the first baseline.
    int lowest = 0;
    for (int y = 0; y < image.pixelHeight(); ++y) {
        for (int x = 0; x < image.pixelWidth(); ++x) {
            // Rows are visited from top to bottom, so the last assignment holds the lowest inked
            // row.
            if (image.pixel(x, y).alpha > 0.5) lowest = y;
        }
    }
    // H has no descender, so its lowest ink marks the baseline. Halving turns pixels into points,
    // and 10 is the offset the text was drawn at.
    EXPECT_NEAR(lowest / 2.0, 10 + layout.firstBaseline(), 1);
}

}  // namespace
}  // namespace tarnhollow::platform::graphics
