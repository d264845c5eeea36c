// The view layer's speed aims: a form the size of the start sheet laid out
// and painted from scratch at 2× (with its texts' layouts kept from before,
// and with none), a hover change repainting its row, and a list of 500 rows
// laid out lazily.
//
//   build/release/Benchmarks/ViewsBenchmark

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Platform/Views/Views.h"

using namespace tarnhollow::platform::views;

namespace {

const Color ink = Color::hex(0x1C2233);
const Color sub = Color::hex(0x6B7385);
const Color accent = Color::hex(0x3B6FEA);

// The fixed height of 49 points is what BM_HoverChange counts on when it steps from one row to the
// next, and the whole rectangle takes the hover, gaps between the texts included. The highlight's
// shape is always in the tree; hovering changes only its opacity, from 0 to 0.04, so the row keeps
// its size and structure.
struct Row final : Component {
    explicit Row(int i) : i(i) {}
    int i;
    View body() const override {
        // The hover closure holds its own copy of this handle, because it runs long after body has
        // returned. Reading the value in body ties the background to it.
        auto hover = state<bool>(false);
        return HStack(VerticalAlignment::center, 9.0,
                      {Shape::roundedRectangle(9)
                           .fill(LinearGradient{stopsOf({accent, Color::hex(0x2747C8)})})
                           .frame({.width = 40, .height = 40}),
                       VStack(HorizontalAlignment::leading, 1.0,
                              {View(Text("Window " + std::to_string(i))
                                        .font(Font::system(14, FontWeight::medium))
                                        .foreground(ink) +
                                    Text("  Incognito").font(Font::system(13)).foreground(sub)),
                               View(Text("A tab title that goes on for a while").foreground(sub))
                                   .font(Font::system(12.5))
                                   .lineLimit(1)})
                           .frame({.maxWidth = infinity, .alignment = Alignment::leading()}),
                       Shape::circle()
                           .strokeBorder(sub.opacity(0.45), 1.5)
                           .frame({.width = 20, .height = 20})
                           .padding(Edges::horizontal, 4)})
            .padding(Edges::leading, 4)
            .padding(Edges::trailing, 10)
            .frame({.height = 49})
            .background(Shape::roundedRectangle(10).fill(ink.opacity(*hover ? 0.04 : 0)))
            .contentShape(Shape::rectangle())
            .onHover([hover](bool inside) { hover.set(inside); });
    }
};

// Only the colours depend on the flag: white on the accent when on, ink on a faint black when off.
// The height is fixed at 30, while the width follows the text plus 12 points on each side.
View pill(const std::string& s, bool on) {
    return View(Text(s).foreground(on ? Color::white() : ink))
        .font(Font::system(13, FontWeight::medium))
        .padding(Edges::horizontal, 12)
        .frame({.height = 30})
        .background(Shape::capsule().fill(on ? accent : Color::black(0.05)));
}

// The frame of 440 × 760 matches the size the benchmarks give their hosts. Whatever stands above
// the rows decides where they fall, so a change to the title, the pills, the search field or the
// spacing also shifts which rows lie under the fixed pointer positions in BM_HoverChange.
View startSheet() {
    // Each number is both the row's label and its ForEach identity, so the values must stay
    // distinct. Eight rows of 49 points take 392 of the sheet's 760.
    std::vector<int> rows{0, 1, 2, 3, 4, 5, 6, 7};
    return VStack(
               HorizontalAlignment::leading, 14.0,
               {HStack(VerticalAlignment::firstTextBaseline, 8.0,
                       {View(Text("What are you focusing on?").foreground(ink))
                            .font(Font::system(20, FontWeight::semibold)),
                        Spacer(), View(Text("Settings").foreground(accent)).font(Font::system(13))}),
                HStack(VerticalAlignment::center, 6.0, {pill("Now", true), pill("Scheduled", false)}),
                View(Text("Search apps").foreground(sub))
                    .font(Font::system(13))
                    .padding(8)
                    .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
                    .background(Shape::roundedRectangle(8).fill(Color::black(0.04))),
                VStack(HorizontalAlignment::center, 0.0,
                       ForEach(
                           rows, [](int i) { return i; }, [](int i) { return View(Row(i)); })),
                HStack(VerticalAlignment::center, 6.0,
                       {pill("25 min", false), pill("50 min", true), pill("90 min", false), pill("Custom", false)}),
                HStack(VerticalAlignment::center, 6.0,
                       {pill("Easy", false), pill("Breaks", true), pill("Typing", false), pill("Impossible", false)}),
                VStack(HorizontalAlignment::center, 2.0,
                       {View(Text("Start focus · 50 min").foreground(Color::white()))
                            .font(Font::system(17, FontWeight::semibold)),
                        View(Text("Keeps Safari, Notes and 2 more").foreground(Color::white(1, 0.84)))
                            .font(Font::system(12.5))
                            .lineLimit(1)})
                    .frame({.maxWidth = infinity, .minHeight = 52})
                    .background(Shape::roundedRectangle(12).fill(accent))
                    .shadow(accent.opacity(0.3), 8, 0, 6)})
        .padding(20)
        .frame({.width = 440, .height = 760, .alignment = Alignment::top()})
        .background(Shape::roundedRectangle(20).fill(Color::hex(0xF4F5F8)));
}

void BM_StartSheetLayoutAndPaintAt2x(benchmark::State& state) {
    // Built once outside the loop, so describing the sheet is not timed; each pass pays for a new
    // host.
    auto view = startSheet();
    { ViewHost warm(view, {440, 760}, 2); }  // fonts and glyph caches
    for (auto _ : state) {
        // The host lives for one pass only, so nothing it holds carries over to the next, and
        // taking it down falls within the timed part.
        ViewHost host(view, {440, 760}, 2);
        benchmark::DoNotOptimize(host.image().isEmpty());
    }
}
BENCHMARK(BM_StartSheetLayoutAndPaintAt2x)->Unit(benchmark::kMillisecond);

// The same with no text laid out before: every text layout made afresh (the
// first time a sheet is shown).
void BM_StartSheetWithNewTextsAt2x(benchmark::State& state) {
    auto view = startSheet();
    { ViewHost warm(view, {440, 760}, 2); }
    for (auto _ : state) {
        state.PauseTiming();
        // Cleared on every pass, since the host of the pass before has filled the cache again. The
        // other caches stay warm from the host made above, so the difference from
        // BM_StartSheetLayoutAndPaintAt2x is the cost of the text layouts.
        TextLayoutCache::shared().clear();
        state.ResumeTiming();
        ViewHost host(view, {440, 760}, 2);
        benchmark::DoNotOptimize(host.image().isEmpty());
    }
}
BENCHMARK(BM_StartSheetWithNewTextsAt2x)->Unit(benchmark::kMillisecond);

void BM_HoverChange(benchmark::State& state) {
    // One host serves the whole run: the first layout and paint stay outside the loop, and each
    // pass handles only a change to a sheet already shown.
    ViewHost host(startSheet(), {440, 760}, 2);
    // Two row centres; each iteration moves the pointer to the other row.
    Point a{220, 220}, b{220, 269};
    bool flip = false;
    double repainted = 0;
    for (auto _ : state) {
        // The first pass goes to b with no row to leave; from then on each pass leaves one row and
        // enters the other, so two highlights change.
        host.events().pointerMoved(flip ? a : b);
        auto damage = host.render();
        // Sums the areas of the returned rectangles in points, not pixels: two of 400 × 49 would
        // add 39,200. Rectangles that overlap count twice.
        for (auto& r : damage) repainted += r.width * r.height;
        flip = !flip;
    }
    // An average over all passes, so it does not grow with the number of iterations the library
    // chooses.
    state.counters["points²/change"] = repainted / double(state.iterations());
}
BENCHMARK(BM_HoverChange)->Unit(benchmark::kMicrosecond);

void BM_LazyListOf500Rows(benchmark::State& state) {
    // At 49 points a row, 500 rows would be some 24,500 points tall, while the frame shows 600,
    // about a dozen rows. Building rows far outside the frame would show up here as a much longer
    // time.
    auto list = ScrollView(LazyVStack(500, [](std::size_t i) {
                    return View(Row(int(i)));
                })).frame({.width = 440, .height = 600});
    // A throwaway graph does the first layout, so one-time work such as loading fonts is not
    // charged to the first timed pass. It uses a bare graph and no ViewHost, so this benchmark
    // covers building and layout without painting.
    ViewGraph warm(list);
    warm.setMeasurer(std::make_shared<GraphicsTextMeasurer>());
    warm.setSize({440, 600});
    warm.update();
    // Shared by all the timed graphs, which keeps making a measurer out of the timing.
    auto measurer = std::make_shared<GraphicsTextMeasurer>();
    for (auto _ : state) {
        ViewGraph graph(list);
        // The measurer and the size go in before update, because the layout needs both to measure
        // texts and to know how much of the list is in view.
        graph.setMeasurer(measurer);
        graph.setSize({440, 600});
        graph.update();
        benchmark::DoNotOptimize(graph.evaluations());
    }
}
BENCHMARK(BM_LazyListOf500Rows)->Unit(benchmark::kMillisecond);

}  // namespace

