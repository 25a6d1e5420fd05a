/*
 * Paints vector shapes, bitmaps and sprites on a cairo context, in the local coordinates set by
 * its current matrix. Shapes go group by group, the fill first and its strokes over it. For each,
 * the source is set on the target before the path is drawn, because a CoverageFill only collects
 * coverage and then composites the target's current source through it. Where no mask is available,
 * the same path is drawn straight on the target. Sprites instead try a ready-turned picture from
 * SpriteCache before cairo's own sampling.
 */
#include "platform/render/CairoCanvas.h"

#include <algorithm>
#include <cmath>

#include "platform/display/BitmapData.h"
#include "platform/display/GraphicsData.h"
#include "platform/render/CoverageFill.h"
#include "platform/render/SpriteCache.h"

namespace rt {

using namespace graphics;

namespace {

void setRgb(cairo_t* cr, std::uint32_t rgb, double alpha) {
    cairo_set_source_rgba(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                          (rgb & 0xFF) / 255.0, alpha);
}

// Builds the gradient in a fixed space, 819.2 units either way from the origin, and lets the
// fill's matrix place it. The overall alpha is multiplied into every stop, so the pattern suits
// that one alpha only. The caller owns the returned pattern.
cairo_pattern_t* makeGradient(const Fill& f, double alpha) {
    cairo_pattern_t* p = f.type == GradientType::LINEAR
                             ? cairo_pattern_create_linear(-819.2, 0, 819.2, 0)
                             : cairo_pattern_create_radial(f.focal * 819.2, 0, 0, 0, 0, 819.2);
    for (size_t i = 0; i < f.colors.size(); ++i) {
        std::uint32_t c = f.colors[i];
        double a = i < f.alphas.size() ? f.alphas[i] : 1;
        // Ratios run from 0 to 255; a colour without one is spaced evenly, so the second of three
        // colours lands at 1 / 2 = 0.5. A missing alpha counts as 1.
        double r = i < f.ratios.size() ? f.ratios[i] / 255.0 : double(i) / (f.colors.size() - 1);
        cairo_pattern_add_color_stop_rgba(p, std::clamp(r, 0.0, 1.0), ((c >> 16) & 0xFF) / 255.0,
                                          ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, a * alpha);
    }
    // Cairo's pattern matrix maps user space to pattern space, the opposite way to the fill's
    // matrix, hence the inverse.
    Matrix inv = f.matrix.inverted();
    cairo_matrix_t cm{inv.a, inv.b, inv.c, inv.d, inv.tx, inv.ty};
    cairo_pattern_set_matrix(p, &cm);
    cairo_pattern_set_extend(p, f.spread == SpreadMethod::PAD       ? CAIRO_EXTEND_PAD
                                : f.spread == SpreadMethod::REFLECT ? CAIRO_EXTEND_REFLECT
                                                                    : CAIRO_EXTEND_REPEAT);
    return p;
}

void setFill(cairo_t* cr, const Fill& f, double alpha) {
    if (f.kind == 1) {
        setRgb(cr, f.color, f.alpha * alpha);
        return;
    }
    // Rebuilt when the alpha differs, since the stops carry it. The cache keeps its own reference;
    // cairo_set_source takes another for the context.
    if (!f.cached.pattern || f.cached.alpha != alpha) {
        f.cached.reset(makeGradient(f, alpha), alpha);
    }
    cairo_set_source(cr, f.cached.pattern);
}

// Whether the path has only horizontal and vertical edges.
bool rectilinear(const std::vector<Cmd>& cmds) {
    // cx, cy is the current point; sx, sy is where the subpath began, needed to judge the edge
    // that CLOSE adds.
    double cx = 0, cy = 0, sx = 0, sy = 0;
    for (auto& c : cmds) {
        switch (c.op) {
            case Cmd::MOVE:
                cx = sx = c.v[0];
                cy = sy = c.v[1];
                break;
            case Cmd::LINE:
                // An edge is slanted only when both coordinates change: from (0, 0), a line to
                // (10, 0) passes and one to (10, 5) fails.
                if (c.v[0] != cx && c.v[1] != cy) {
                    return false;
                }
                cx = c.v[0];
                cy = c.v[1];
                break;
            case Cmd::CLOSE:
                if (sx != cx && sy != cy) {
                    return false;
                }
                cx = sx;
                cy = sy;
                break;
            default:
                return false;
        }
    }
    return true;
}

// Boxes that stay boxes on screen go straight to cairo, which fills them fast and the same
// whatever the clip; anything else through a coverage mask of the whole shape.
void fillPath(cairo_t* cr, const std::vector<Cmd>& cmds, bool, cairo_fill_rule_t rule) {
    if (!(CoverageFill::axisAligned(cr) && rectilinear(cmds))) {
        CoverageFill fill(cr, boundsOf(cmds));
        if (fill.empty()) {
            return;
        }
        // A null context on a fill that isn't empty means the shape is too large for a mask; it
        // then falls through to the direct fill below.
        if (cairo_t* m = fill.context()) {
            buildPath(m, cmds);
            cairo_set_fill_rule(m, rule);
            cairo_fill(m);
            fill.composite();
            return;
        }
    }
    buildPath(cr, cmds);
    cairo_set_fill_rule(cr, rule);
    cairo_fill(cr);
}

void strokePath(cairo_t* cr, const Stroke& s, bool) {
    {
        // Miters reach up to five widths out (cairo's limit of 10), square caps 0.71.
        double w = std::max(s.line.thickness, 1.0);
        double half = (s.line.joints == JointStyle::MITER ? 5 * w : w) + 1;
        CoverageFill fill(cr, boundsOf(s.cmds).inflated(half, half));
        if (fill.empty()) {
            return;
        }
        if (cairo_t* m = fill.context()) {
            buildPath(m, s.cmds);
            setLine(m, s.line);
            cairo_stroke(m);
            fill.composite();
            return;
        }
    }
    buildPath(cr, s.cmds);
    setLine(cr, s.line);
    cairo_stroke(cr);
}

void drawGraphicsOn(cairo_t* cr, const Graphics::Data& data, double alpha) {
    for (auto& g : data.groups) {
        // A lone command, such as a single move, encloses nothing, so at least two are needed.
        if (g.fill.kind && g.cmds.size() > 1) {
            setFill(cr, g.fill, alpha);
            bool opaque = g.fill.kind == 1 && g.fill.alpha * alpha >= 1;
            fillPath(cr, g.cmds, opaque, CAIRO_FILL_RULE_EVEN_ODD);
        }
        for (auto& s : g.strokes) {
            if (s.cmds.size() < 2) {
                continue;
            }
            setRgb(cr, s.line.color, s.line.alpha * alpha);
            strokePath(cr, s, s.line.alpha * alpha >= 1);
        }
    }
}

}  // namespace

cairo_t* CairoCanvas::contextOf(Canvas& canvas) {
    auto* c = dynamic_cast<CairoCanvas*>(&canvas);
    return c ? c->cr_ : nullptr;
}

Matrix CairoCanvas::matrix() const {
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

void CairoCanvas::drawGraphics(const Graphics& graphics, double alpha) {
    drawGraphicsOn(cr_, graphics.data(), alpha);
}

void CairoCanvas::drawBitmap(const BitmapData& bitmap, bool smoothing, double alpha) {
    cairo_t* cr = cr_;
    cairo_set_source_surface(cr, bitmap.surface(), 0, 0);
    // The filter and extend belong to the pattern just made by cairo_set_source_surface, so they
    // must be set after it.
    cairo_pattern_t* p = cairo_get_source(cr);
    cairo_pattern_set_filter(p, smoothing ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    // Padding keeps smoothed edges from fading into transparency.
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    if (!CoverageFill::axisAligned(cr)) {
        // Turned: cairo would sample the picture once per scanline of the fill.
        CoverageFill fill(cr, bitmap.rect());
        if (fill.empty()) {
            return;
        }
        if (cairo_t* m = fill.context()) {
            cairo_rectangle(m, 0, 0, bitmap.width(), bitmap.height());
            // The mask's source starts as opaque black; a lower alpha scales the coverage, and
            // with it the bitmap when composited.
            if (alpha < 1) {
                cairo_set_source_rgba(m, 0, 0, 0, alpha);
            }
            cairo_fill(m);
            fill.composite();
            return;
        }
    }
    cairo_rectangle(cr, 0, 0, bitmap.width(), bitmap.height());
    if (alpha >= 1) {
        cairo_fill(cr);
    } else {
        // cairo_fill takes no alpha, so the rectangle becomes a clip and the bitmap is painted
        // through it; the restore removes that clip.
        cairo_save(cr);
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, alpha);
        cairo_restore(cr);
    }
}

void CairoCanvas::drawSprite(const std::shared_ptr<BitmapData>& bitmap, Point origin,
                             bool smoothing, double alpha) {
    if (!bitmap || bitmap->width() == 0) {
        return;
    }
    cairo_t* cr = cr_;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const double scale = std::sqrt(m.xx * m.xx + m.yx * m.yx);
    // True for rotation with equal scaling, without skew or mirroring. A quarter turn at double
    // size has xx = yy = 0, yx = 2, xy = -2, giving scale 2 and angle pi / 2; a mirror with xx =
    // -1, yy = 1 fails.
    const bool uniform = std::abs(m.xx - m.yy) < 1e-6 && std::abs(m.xy + m.yx) < 1e-6;
    const SpriteCache::Sprite* turned =
        uniform ? SpriteCache::get(bitmap, origin, std::atan2(m.yx, m.xx), scale, true) : nullptr;
    // Reached for a skewed, mirrored or unevenly scaled matrix, and whenever the cache gives no
    // sprite.
    if (!turned) {
        cairo_set_source_surface(cr, bitmap->surface(), origin.x, origin.y);
        cairo_pattern_set_filter(cairo_get_source(cr),
                                 smoothing ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
        cairo_paint_with_alpha(cr, alpha);
        return;
    }
    // Placed on whole device pixels: the plain fast copy.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    // The square picture is centred on the device position of the local origin. With x0 = 100.3
    // and a side of 33, the left edge is 83.8, rounded to 84, so pixels are copied without
    // resampling.
    cairo_set_source_surface(cr, turned->surface(), std::round(m.x0 - turned->side() / 2.0),
                             std::round(m.y0 - turned->side() / 2.0));
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

}  // namespace rt
