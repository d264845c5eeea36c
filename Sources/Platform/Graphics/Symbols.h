#pragma once
// The named symbols the interface uses ("checkmark", "chevron.down",
// "lock.fill" …): a small vector set of our own, drawn in a square box at a
// point size and weight, tinted. Filled symbols that carry a mark inside
// ("checkmark.circle.fill") cut the mark out, or paint it in a second colour
// when one is given (palette rendering).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Geometry.h"

namespace tarnhollow::platform::graphics {

class Canvas;

struct SymbolStyle {
    double pointSize = 13;
    Weight weight = Weight::regular;
    Color color = Color::black();
    std::optional<Color> secondary;
    friend bool operator==(const SymbolStyle&, const SymbolStyle&) = default;
};

namespace symbols {

bool exists(std::string_view name);
std::vector<std::string> names();
// The square a symbol takes at a point size (a little over the size, as a
// glyph's line does).
Size size(double pointSize);
// Draws the symbol centred in `box`, fitted to its shorter side; false (and
// nothing drawn) for a name not in the set.
bool draw(Canvas& canvas, std::string_view name, const Rect& box, const SymbolStyle& style);

}  // namespace symbols

}  // namespace tarnhollow::platform::graphics
