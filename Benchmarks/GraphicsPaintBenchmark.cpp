// What painting a form as large as the start sheet costs at 2×, from scratch:
// text laid out and drawn, rounded shapes, gradients, strokes, symbols, a
// shadowed card and a blurred material. Text layout is measured on its own
// too, since a view layer lays text out more often than it paints it.
//
// Run: build/release/Benchmarks/GraphicsPaintBenchmark
#include <benchmark/benchmark.h>

#include <string>

#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Effects.h"
#include "Platform/Graphics/Symbols.h"
#include "Platform/Graphics/Text.h"

namespace {

using namespace tarnhollow::platform::graphics;

// In points: at 2× the image is 880 × 1280 pixels.
constexpr Size formSize{440, 640};
constexpr Color ink = Color::hex(0x14161E);
constexpr Color sub = Color::hex(0x6B7280);
constexpr Color accent = Color::hex(0x3867E8);

// Line limit and alignment keep their defaults; callers that need others set them on the returned
// copy before making the layout.
TextStyle textStyle(double size, Weight weight, Color color) {
    TextStyle s;
    s.font = Font::system(size, weight);
    s.color = color;
    return s;
}

// Paints from top to bottom with y as a running cursor: the search field starts at 94, the tiles
// at 144, the pills at 316, the slider at 366, the detail text at 412 and the button at 472,
// ending at 524 inside a sheet that reaches 630. A changed step shifts all that follows.
void paintForm(Canvas& c) {
    Rect sheet = Rect::make(10, 10, formSize.width - 20, formSize.height - 20);
    // The shadowed card is finished before the sheet clip is set, since that clip would cut away
    // the shadow falling outside the card.
    c.beginLayer({.bounds = sheet, .shadow = Shadow{Color::black(0.24), 24, {0, 8}}});
    c.fill(Path::roundedRect(sheet, 20), Color::hex(0xF7F8FB));
    c.endLayer();
    // This clip holds until the last restore() of the function. It keeps the square corners of the
    // header gradient inside the card's rounded ones.
    c.save();
    c.clip(Path::roundedRect(sheet, 20));
    // The gradient runs over the band's full height, 10 to 100, and ends in the card's own colour,
    // so no edge shows below it.
    c.fill(Rect::make(10, 10, sheet.width, 90),
           LinearGradient{Gradient::evenly({Color::hex(0xE8EEFF), Color::hex(0xF7F8FB)}), {0, 10}, {0, 100}});

    double y = 30;
    c.drawText(TextLayout::make("What will you focus on?", textStyle(22, Weight::bold, ink), 380.0), {30, y});
    y += 34;
    c.drawText(TextLayout::make("Everything else stays hidden until the session ends.",
                                textStyle(13, Weight::regular, sub), 380.0),
               {30, y});
    y += 30;

    // A search field.
    Rect field = Rect::make(30, y, 380, 36);
    c.fill(Path::roundedRect(field, 10), Color::white());
    c.strokeInside(Path::roundedRect(field, 10), Color::black(0.1), {.lineWidth = 1});
    symbols::draw(c, "magnifyingglass", Rect::make(40, y + 9, 18, 18), {.pointSize = 15, .color = sub});
    c.drawText(TextLayout::make("Search apps", textStyle(13, Weight::regular, sub)), {64, y + 10});
    y += 50;

    // Two grid rows of app tiles.
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 4; ++col) {
            // Columns step by 97, an 89 wide tile and a gap of 8; the fourth ends at 30 + 3 × 97 +
            // 89 = 410, level with the right edge of the 380 wide field.
            Rect tile = Rect::make(30 + col * 97.0, y, 89, 76);
            // True for three of the eight tiles: (0, 0), (0, 3) and (1, 2), so both the plain and
            // the outlined look are painted.
            bool picked = (row + col) % 3 == 0;
            c.fill(Path::roundedRect(tile, 12), picked ? accent.opacity(0.12) : Color::white());
            if (picked) c.strokeInside(Path::roundedRect(tile, 12), accent, {.lineWidth = 1.5});
            Rect icon = Rect::make(tile.midX() - 15, tile.minY() + 10, 30, 30);
            c.fill(Path::roundedRect(icon, 7),
                   LinearGradient{Gradient::evenly({Color::hex(0x7DB7F5), Color::hex(0x3B6FEA)}),
                                  icon.origin(),
                                  {icon.minX(), icon.maxY()}});
            TextStyle name = textStyle(11, Weight::medium, ink);
            name.lineLimit = 1;
            name.alignment = TextAlignment::center;
            TextLayout label = TextLayout::make("Application " + std::to_string(row * 4 + col + 1), name, 80.0);
            // The text is placed by its left edge, so centring it takes the measured width of the
            // finished layout. The pills and the button do the same.
            c.drawText(label, {tile.midX() - label.size().width / 2, tile.minY() + 48});
        }
        y += 86;
    }

    // Length pills and a slider with a material knob.
    const char* lengths[] = {"25 min", "50 min", "1 h 30", "Custom"};
    for (int i = 0; i < 4; ++i) {
        Rect pill = Rect::make(30 + i * 97.0, y, 89, 30);
        c.fill(Path::capsule(pill), i == 1 ? accent : Color::black(0.05));
        TextStyle s = textStyle(13, Weight::semibold, i == 1 ? Color::white() : ink);
        s.font = s.font.monospacedDigit();
        TextLayout t = TextLayout::make(lengths[i], s);
        c.drawText(t, {pill.midX() - t.size().width / 2, pill.minY() + 7});
    }
    y += 50;
    // The track's middle, y + 13, is also the middle of the 26 high knob.
    Rect track = Rect::make(30, y + 10, 380, 6);
    c.fill(Path::capsule(track),
           LinearGradient{Gradient::evenly({Color::hex(0x16693B), Color::hex(0xFFC93C), Color::hex(0xE5484D)}),
                          track.origin(),
                          {track.maxX(), track.minY()}});
    Rect knob = Rect::make(200, y, 26, 26);
    // The knob imitates a material by painting the backdrop and the track again inside a blurred
    // layer. The circle clip comes before the layer so that the blurred result is cut to the knob,
    // and the inner save and restore leave the sheet clip in force.
    c.save();
    c.clip(Path::circle(knob));
    c.beginLayer({.blurRadius = 20, .blurEdges = EdgeMode::clamp, .bounds = knob});
    c.fill(Rect::make(30, y, 380, 26), Color::hex(0xF7F8FB));
    c.fill(track, accent);
    c.endLayer();
    c.restore();
    // Stroked after the circle clip is gone, because half of the line's width lies outside the
    // circle and would be cut off.
    c.stroke(Path::circle(knob), Color::black(0.12), {.lineWidth = 0.5});
    y += 46;

    // Detail text, wrapped.
    c.drawText(TextLayout::make("Browsers keep only the tabs you pick. Leaving early costs what the difficulty "
                                "says: a short break, a typed passage, or nothing at all.",
                                textStyle(12.5, Weight::regular, sub), 380.0),
               {30, y});
    y += 60;

    // The start button.
    Rect button = Rect::make(30, y, 380, 52);
    // Only the button's shape goes into the shadowed layer; its two lines of text are drawn after
    // endLayer() and so cast no shadow.
    c.beginLayer({.bounds = button, .shadow = Shadow{accent.opacity(0.28), 8, {0, 6}}});
    c.fill(Path::roundedRect(button, 12), accent);
    c.endLayer();
    TextLayout title = TextLayout::make("Start focus", textStyle(17, Weight::semibold, Color::white()));
    c.drawText(title, {button.midX() - title.size().width / 2, button.minY() + 8});
    TextLayout subline =
        TextLayout::make("Until 11:45 · 3 apps, 2 tabs", textStyle(12.5, Weight::regular, Color::white(0.84)));
    c.drawText(subline, {button.midX() - subline.size().width / 2, button.minY() + 30});
    // Pairs with the save() before the sheet clip; without it the canvas would be handed back
    // still clipped.
    c.restore();
}

void FormPaintedFromScratchAt2x(benchmark::State& state) {
    Image image = Image::create(formSize, 2);
    for (auto _ : state) {
        Canvas canvas(image);
        // The image is reused between passes, so it must be cleared: the translucent shadow would
        // otherwise build up on the last pass's pixels. Clearing and setting up the canvas count
        // towards the time.
        canvas.clear();
        paintForm(canvas);
        benchmark::DoNotOptimize(image.data());
    }
}
BENCHMARK(FormPaintedFromScratchAt2x)->Unit(benchmark::kMillisecond);

void TextLayoutOfARow(benchmark::State& state) {
    TextStyle s = textStyle(13, Weight::regular, ink);
    s.lineLimit = 1;
    int i = 0;
    for (auto _ : state) {
        // The number runs from 0 to 499 and then starts again, so neighbouring passes lay out
        // different strings. Building the string is part of the measured time.
        TextLayout layout = TextLayout::make("Reserved session " + std::to_string(i++ % 500), s, 300.0);
        benchmark::DoNotOptimize(layout.size());
    }
}
BENCHMARK(TextLayoutOfARow)->Unit(benchmark::kMicrosecond);

void BlurOfAPanelAt2x(benchmark::State& state) {
    // A material behind an 860×1400-pixel panel, sigma 24 px.
    Image image = render({430, 700}, 2, [](Canvas& c) {
        c.fill(Rect::make(0, 0, 430, 700), LinearGradient{Gradient::evenly({accent, ink}), {0, 0}, {430, 700}});
    });
    for (auto _ : state) {
        blur(image, 24, EdgeMode::clamp);
        benchmark::DoNotOptimize(image.data());
    }
}
BENCHMARK(BlurOfAPanelAt2x)->Unit(benchmark::kMillisecond);

}  // namespace

