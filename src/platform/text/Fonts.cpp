#include "platform/text/Fonts.h"

#include <pango/pangocairo.h>

#include <cctype>

namespace rt {

std::string Fonts::familyFor(std::string_view face) {
    std::string l;
    for (char c : face) {
        l.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    // The shipped families keep their own names.
    static const char* const OWN[][2] = {{"dejavu sans", SANS},
                                         {"dejavu sans mono", MONO},
                                         {"dejavu serif", SERIF},
                                         {"dejavu sans condensed", "DejaVu Sans Condensed"},
                                         {"dejavu serif condensed", "DejaVu Serif Condensed"}};
    for (auto& own : OWN) {
        if (l == own[0]) {
            return own[1];
        }
    }
    auto has = [&](const char* w) { return l.find(w) != std::string::npos; };
    if (has("mono") || has("courier") || has("typewriter") || has("consol") || has("console")) {
        return MONO;
    }
    if ((has("serif") && !has("sans")) || has("times") || has("georgia") || has("garamond") ||
        has("roman") || has("palatino") || has("book")) {
        return SERIF;
    }
    return SANS;
}

PangoContext* Fonts::context() {
    static PangoContext* ctx = [] {
        PangoFontMap* map = pango_cairo_font_map_new();
        PangoContext* c = pango_font_map_create_context(map);
        g_object_unref(map);
        // 72 dpi: a font size in points is a size in pixels, as the runtime's sizes are.
        pango_cairo_context_set_resolution(c, 72);
        cairo_font_options_t* opts = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(c, opts);
        cairo_font_options_destroy(opts);
        // Glyphs stand at their exact positions, not rounded to whole pixels.
        pango_context_set_round_glyph_positions(c, FALSE);
        pango_context_set_base_dir(c, PANGO_DIRECTION_LTR);
        pango_context_set_language(c, pango_language_from_string("en"));
        return c;
    }();
    return ctx;
}

}  // namespace rt

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RT_TEXT_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(RT_TEXT_LEAK_CHECKED)
// Fontconfig keeps its caches for the whole run and hides some of their pointers from the leak
// checker (it stores offsets), so they would show as leaks in every sanitized run using text.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif
