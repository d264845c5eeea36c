/*
 * Translates paths, matrices, colours and fill rules into cairo's terms, and lends out a
 * per-thread context for measuring. appendPath adds to whatever path the context already holds and
 * neither fills nor clears, so callers start with cairo_new_path and paint or clip afterwards.
 */
#include "Platform/Graphics/CairoSupport.h"

#include <memory>

namespace tarnhollow::platform::graphics::detail {

void appendPath(cairo_t* cr, const Path& path) {
    Point current;
    for (const Path::Element& e : path.elements()) {
        switch (e.verb) {
            case Path::Verb::move:
                cairo_move_to(cr, e.points[0].x, e.points[0].y);
                current = e.points[0];
                break;
            case Path::Verb::line:
                cairo_line_to(cr, e.points[0].x, e.points[0].y);
                current = e.points[0];
                break;
            // Each cubic control lies two thirds of the way from an end point to the quad's
            // control: from (0,0) by (3,3) to (6,0) gives (2,2) and (4,2), the same curve exactly.
            case Path::Verb::quad: {
                // Degree elevation: cairo has only cubic curves.
                Point c1 = current + (e.points[0] - current) * (2.0 / 3.0);
                Point c2 = e.points[1] + (e.points[0] - e.points[1]) * (2.0 / 3.0);
                cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, e.points[1].x, e.points[1].y);
                current = e.points[1];
                break;
            }
            case Path::Verb::cubic:
                cairo_curve_to(cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x,
                               e.points[2].y);
                current = e.points[2];
                break;
            case Path::Verb::close: cairo_close_path(cr); break;
        }
    }
}

cairo_matrix_t toCairo(const AffineTransform& t) {
    cairo_matrix_t m;
    // Cairo takes xx, yx, xy, yy, so x' = a*x + c*y + tx; fromCairo reads the fields in this same
    // order.
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    return m;
}

AffineTransform fromCairo(const cairo_matrix_t& m) { return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}; }

void setSourceColor(cairo_t* cr, const Color& c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

cairo_fill_rule_t toCairo(FillRule rule) {
    return rule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING;
}

cairo_t* scratchContext() {
    struct Holder {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
        cairo_t* cr = cairo_create(surface);
        ~Holder() {
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
        }
    };
    thread_local Holder holder;
    // Only path and matrix are reset; line width, dash or clip set by an earlier caller on this
    // thread persist. The context stays owned by the holder, so callers must not destroy it.
    cairo_new_path(holder.cr);
    cairo_identity_matrix(holder.cr);
    return holder.cr;
}

}  // namespace tarnhollow::platform::graphics::detail
