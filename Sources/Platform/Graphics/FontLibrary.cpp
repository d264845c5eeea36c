/*
 * Builds, on first use, the one Pango context that text is laid out in. The constructor adds font
 * files to a fresh fontconfig configuration, noting which loaded, and chooses the family lists
 * from the result. It then hands the configuration to a font map, makes the context from that map
 * and fixes its resolution, hinting, language and direction.
 */
#include "Platform/Graphics/FontLibrary.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <cstdlib>
#include <filesystem>

namespace tarnhollow::platform::graphics {

namespace {
namespace fs = std::filesystem;

struct FontFile {
    const char* folder;  // under /usr/share/fonts
    const char* name;
};

constexpr FontFile interFiles[] = {
    {"opentype/inter", "Inter-Thin.otf"},       {"opentype/inter", "Inter-ExtraLight.otf"},
    {"opentype/inter", "Inter-Light.otf"},      {"opentype/inter", "Inter-Regular.otf"},
    {"opentype/inter", "Inter-Medium.otf"},     {"opentype/inter", "Inter-SemiBold.otf"},
    {"opentype/inter", "Inter-Bold.otf"},       {"opentype/inter", "Inter-ExtraBold.otf"},
    {"opentype/inter", "Inter-Black.otf"},      {"opentype/inter", "Inter-Italic.otf"},
    {"opentype/inter", "Inter-BoldItalic.otf"},
};
constexpr FontFile dejaVuFiles[] = {
    {"truetype/dejavu", "DejaVuSans.ttf"},
    {"truetype/dejavu", "DejaVuSans-Bold.ttf"},
    {"truetype/dejavu", "DejaVuSansMono.ttf"},
    {"truetype/dejavu", "DejaVuSansMono-Bold.ttf"},
};
}  // namespace

// fontconfig keeps pattern caches it never frees, and x265 (the HEIC
// encoder libheif brings, which only the tests use) a few global tables;
// the leak checker of the sanitizer builds is told to ignore them (harmless
// elsewhere).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libx265.so\n"; }

// The local static is initialised once even when threads race to the first call, and that caller
// pays for loading the fonts.
FontLibrary& FontLibrary::shared() {
    // Never destroyed: layouts may outlive static destruction order.
    static FontLibrary* library = new FontLibrary();
    return *library;
}

FontLibrary::FontLibrary() {
    FcConfig* config = FcConfigCreate();
    // An empty variable counts as unset. A folder named here is searched flat: the file name is
    // joined to it directly, without the `folder` part.
    const char* override = std::getenv("TARNHOLLOW_FONT_DIR");
    auto add = [&](const FontFile& f) {
        fs::path path =
            override && *override ? fs::path(override) / f.name : fs::path("/usr/share/fonts") / f.folder / f.name;
        if (fs::exists(path) && FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str()))) {
            loaded_.push_back(path.string());
            return true;
        }
        // Also reached when the file exists but fontconfig refuses it.
        missing_.push_back(path.string());
        return false;
    };
    bool inter = false;
    // `add` stands first so that it runs for every file; the other way round, the first success
    // would short-circuit the rest.
    for (const FontFile& f : interFiles) inter = add(f) || inter;
    for (const FontFile& f : dejaVuFiles) add(f);
    // One Inter face is enough to ask for the family.
    systemFamilies_ = inter ? "Inter,DejaVu Sans" : "DejaVu Sans";
    monospacedFamilies_ = "DejaVu Sans Mono,DejaVu Sans";

    PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    // Set before the context is made, so no font is looked up in the machine's configuration.
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
    FcConfigDestroy(config);  // the font map holds its own reference
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map), 72);
    // Kept for the life of the process, like the library itself.
    context_ = pango_font_map_create_context(map);
    g_object_unref(map);  // the context holds it

    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    // The context takes a copy, so the options can be destroyed next.
    pango_cairo_context_set_font_options(context_, options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(context_, 72);
    // Pango otherwise rounds glyph positions to whole units, which would make widths uneven at
    // small sizes.
    pango_context_set_round_glyph_positions(context_, FALSE);
    // Set explicitly because Pango would otherwise take the language from the locale.
    PangoLanguage* english = pango_language_from_string("en-us");
    pango_context_set_language(context_, english);
    pango_context_set_base_dir(context_, PANGO_DIRECTION_LTR);
}

}  // namespace tarnhollow::platform::graphics
