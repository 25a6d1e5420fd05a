#pragma once

#include <pango/pango.h>

#include <string>
#include <string_view>

namespace rt {

// The fonts of text fields: every face name maps onto one of the shipped DejaVu families, and
// text is measured at a fixed resolution (one point a pixel) with unhinted metrics, so that a
// text has the same size on every machine.
class Fonts {
  public:
    static constexpr const char* SANS = "DejaVu Sans";
    static constexpr const char* MONO = "DejaVu Sans Mono";
    static constexpr const char* SERIF = "DejaVu Serif";

    // The family for a face name of the editor or of markup ("Arial", "_typewriter", "Times").
    static std::string familyFor(std::string_view face);
    // The layout context every text field uses (created on first use, never freed).
    static PangoContext* context();
};

}  // namespace rt
