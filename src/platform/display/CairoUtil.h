/*
 * Maps the display types onto cairo's: blend modes to compositing operators, affine matrices to
 * cairo_matrix_t.
 */
#pragma once

#include <cairo.h>

#include "platform/display/BlendMode.h"
#include "platform/display/Geometry.h"

namespace rt {

inline cairo_operator_t cairoOperator(BlendMode m) {
    switch (m) {
        case BlendMode::ADD:
            return CAIRO_OPERATOR_ADD;
        case BlendMode::MULTIPLY:
            return CAIRO_OPERATOR_MULTIPLY;
        case BlendMode::SCREEN:
            return CAIRO_OPERATOR_SCREEN;
        case BlendMode::LIGHTEN:
            return CAIRO_OPERATOR_LIGHTEN;
        case BlendMode::DARKEN:
            return CAIRO_OPERATOR_DARKEN;
        case BlendMode::DIFFERENCE:
            return CAIRO_OPERATOR_DIFFERENCE;
        case BlendMode::OVERLAY:
            return CAIRO_OPERATOR_OVERLAY;
        case BlendMode::HARDLIGHT:
            return CAIRO_OPERATOR_HARD_LIGHT;
        // ERASE and ALPHA take only the source's alpha: DEST_OUT keeps the destination where the
        // source is transparent, DEST_IN where it is opaque.
        case BlendMode::ERASE:
            return CAIRO_OPERATOR_DEST_OUT;
        case BlendMode::ALPHA:
            return CAIRO_OPERATOR_DEST_IN;
        // NORMAL and LAYER both end here as source-over.
        default:
            return CAIRO_OPERATOR_OVER;
    }
}

inline cairo_matrix_t toCairo(const Matrix& m) {
    return {m.a, m.b, m.c, m.d, m.tx, m.ty};
}

// Replaces the context's current transform instead of multiplying onto it, so earlier translations
// and scales are lost.
inline void setMatrix(cairo_t* cr, const Matrix& m) {
    cairo_matrix_t cm = toCairo(m);
    cairo_set_matrix(cr, &cm);
}

}  // namespace rt
