// Two threads draw at once, as the app does when its main thread draws text
// while the icon queue draws an icon. Each thread makes, uses and destroys
// its own surface and context: no cairo object, and no memory of ours, is
// ever seen by both. Any race ThreadSanitizer reports here therefore lies
// between cairo's own internal objects.
//
// It does report one: cairo keeps freed clips in a process-wide pool and
// hands them from thread to thread with atomic compare-and-swap. The system's
// cairo is built without the sanitizer, which sees neither those atomics nor
// cairo's own writes, only the allocation of a clip (malloc, on one thread)
// and a later copy into it (memcpy, on the other thread once the pool gave it
// over): the two look unordered although the hand-off orders them.
//
// scripts/tsan.sh runs this with the sanitizer writing its reports to a file,
// and accepts in the test suites exactly the races whose cairo call sites
// and block this program's reports name.

#include <cairo.h>

#include <thread>

namespace {

constexpr int rounds = 20000;

void drawText() {
    for (int i = 0; i < rounds; ++i) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 24);
        cairo_t* cr = cairo_create(surface);
        cairo_rectangle(cr, 1, 1, 62, 22);
        cairo_clip(cr);
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        cairo_move_to(cr, 2, 18);
        cairo_show_text(cr, "Focus");
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
}

void drawIcon() {
    for (int i = 0; i < rounds; ++i) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 32, 32);
        cairo_t* cr = cairo_create(surface);
        cairo_rectangle(cr, 2, 2, 28, 28);
        cairo_clip(cr);
        cairo_save(cr);
        cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 0, 32);
        cairo_pattern_add_color_stop_rgb(gradient, 0, 0.93, 0.94, 0.96);
        cairo_pattern_add_color_stop_rgb(gradient, 1, 0.79, 0.82, 0.86);
        cairo_set_source(cr, gradient);
        cairo_arc(cr, 16, 16, 12, 0, 6.283);
        cairo_fill(cr);
        cairo_pattern_destroy(gradient);
        cairo_restore(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
}

}  // namespace

int main() {
    std::thread icons(drawIcon);
    drawText();
    icons.join();
    return 0;
}
