#pragma once
// Fonts as values. The system face is Inter and the monospaced design DejaVu
// Sans Mono, both loaded from their files into a private font configuration
// (see FontLibrary.h), so that text measures the same on every machine.
// Sizes are in points.

#include <string>

namespace tarnhollow::platform::graphics {

enum class Weight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };
enum class FontDesign { standard, monospaced };

struct Font {
    double size = 13;
    Weight weight = Weight::regular;
    FontDesign design = FontDesign::standard;
    bool monospacedDigits = false;
    bool italic = false;

    static Font system(double size, Weight weight = Weight::regular, FontDesign design = FontDesign::standard) {
        return {size, weight, design};
    }
    static Font monospaced(double size, Weight weight = Weight::regular) {
        return {size, weight, FontDesign::monospaced};
    }

    // The text styles, at fixed sizes (the platform's defaults).
    static Font largeTitle() { return system(26); }
    static Font title() { return system(22); }
    static Font title2() { return system(17); }
    static Font title3() { return system(15); }
    static Font headline() { return system(13, Weight::bold); }
    static Font body() { return system(13); }
    static Font callout() { return system(12); }
    static Font subheadline() { return system(11); }
    static Font footnote() { return system(10); }
    static Font caption() { return system(10); }
    static Font caption2() { return system(10); }

    Font withWeight(Weight w) const {
        Font f = *this;
        f.weight = w;
        return f;
    }
    Font withSize(double s) const {
        Font f = *this;
        f.size = s;
        return f;
    }
    Font bold() const { return withWeight(Weight::bold); }
    Font monospacedDigit() const {
        Font f = *this;
        f.monospacedDigits = true;
        return f;
    }
    Font italicized() const {
        Font f = *this;
        f.italic = true;
        return f;
    }

    friend bool operator==(const Font&, const Font&) = default;
};

// The CSS-style numeric weight (100…900).
int numericWeight(Weight w);

}  // namespace tarnhollow::platform::graphics
