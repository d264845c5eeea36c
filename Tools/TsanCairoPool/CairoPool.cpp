// Threads draw at once, as the app does when its main thread draws text
// while the icon queue draws an icon, and as the desktop's compositor and a
// large frame of a window do when they draw in bands on several threads,
// each band under nested clips. Each thread makes, uses and destroys its
// own surface and context: no cairo object, and no memory of ours, is ever
// seen by two. Any race ThreadSanitizer reports here therefore lies between
// cairo's own internal objects.
//
// It does report such races: cairo keeps freed contexts, clips, clip paths
// and patterns in process-wide pools and hands them from thread to thread
// with atomic compare-and-swap. The system's cairo is built without the
// sanitizer, which sees neither those atomics nor cairo's own writes, only
// the allocation of an object (malloc, on one thread) and a later copy into
// it (memcpy, on another thread once the pool gave it over): the two look
// unordered although the hand-off orders them. The pool holds a few objects
// of each kind (sixteen in the system's cairo); while several threads nest
// clips deeper than that, it is full when a clip taken from it on one thread
// is let go, and cairo frees the clip there instead: a free on one thread
// that seems unordered with the malloc on the thread that made the clip.
//
// scripts/tsan.sh runs this with the sanitizer writing its reports to a file,
// and accepts in the test suites exactly the races whose cairo call sites
// and blocks this program's reports name.

#include <cairo.h>

#include <thread>

namespace {

constexpr int rounds = 5000;

// What the app's drawing asks of cairo: a context of its own, saved
// states, a rectangular and a curved clip, a gradient, a stroke, a group,
// and text.
void draw(int width, int height, const char* text) {
    for (int i = 0; i < rounds; ++i) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(surface);
        cairo_save(cr);
        cairo_rectangle(cr, 1, 1, width - 2, height - 2);
        cairo_clip(cr);
        cairo_arc(cr, width / 2.0, height / 2.0, height / 2.0 - 1, 0, 6.283);
        cairo_clip(cr);
        cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 0, height);
        cairo_pattern_add_color_stop_rgb(gradient, 0, 0.93, 0.94, 0.96);
        cairo_pattern_add_color_stop_rgb(gradient, 1, 0.79, 0.82, 0.86);
        cairo_set_source(cr, gradient);
        cairo_paint(cr);
        cairo_pattern_destroy(gradient);
        cairo_set_source_rgb(cr, 0.2, 0.3, 0.4);
        cairo_set_line_width(cr, 1.5);
        cairo_move_to(cr, 0, 0);
        cairo_line_to(cr, width, height);
        cairo_stroke(cr);
        cairo_push_group(cr);
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        cairo_move_to(cr, 2, height - 4);
        cairo_show_text(cr, text);
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, 0.8);
        cairo_restore(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
}

// What the compositor (and a frame drawn in bands) asks of cairo for a
// band: clips nested deeper than the pool holds, a fill, a stroke and a
// group inside each of them, and all of them restored at once.
void nest(int depth) {
    constexpr int side = 64;
    for (int i = 0; i < rounds / 10; ++i) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
        cairo_t* cr = cairo_create(surface);
        for (int level = 0; level < depth; ++level) {
            cairo_save(cr);
            cairo_rectangle(cr, level, 0, side - level, side);
            cairo_clip(cr);
            cairo_set_source_rgb(cr, level / double(depth), 0.5, 0.5);
            cairo_rectangle(cr, 0, level, side, 2);
            cairo_fill(cr);
            cairo_arc(cr, side / 2.0, side / 2.0, side / 3.0, 0, 6.283);
            cairo_stroke(cr);
            cairo_push_group(cr);
            cairo_paint(cr);
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, 0.1);
        }
        for (int level = 0; level < depth; ++level) cairo_restore(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
}

}  // namespace

int main() {
    std::thread icons([] { draw(32, 32, "A"); });
    std::thread bands[] = {std::thread([] { nest(20); }), std::thread([] { nest(20); }), std::thread([] { nest(20); })};
    draw(64, 24, "Focus");
    icons.join();
    for (std::thread& band : bands) band.join();
    return 0;
}
