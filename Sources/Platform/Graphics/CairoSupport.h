#pragma once
// Conversions between Graphics values and cairo, shared by the library's
// sources; not part of the public interface.

#include <cairo.h>

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/Path.h"

namespace tarnhollow::platform::graphics::detail {

void appendPath(cairo_t* cr, const Path& path);
cairo_matrix_t toCairo(const AffineTransform& t);
AffineTransform fromCairo(const cairo_matrix_t& m);
void setSourceColor(cairo_t* cr, const Color& c);
cairo_fill_rule_t toCairo(FillRule rule);

// A 1×1 context for geometric questions (hit tests, extents); one per thread.
cairo_t* scratchContext();

}  // namespace tarnhollow::platform::graphics::detail
