/*
 * Records vector drawing calls as groups, each with a fill and its strokes, and answers bounds and
 * hit queries from that record. Drawing methods call touch, append commands and move the pen,
 * which is where the next fill or stroke starts. Copies share one Data until one of them draws,
 * when touch gives the writer its own. buildPath and setLine turn recorded commands and line
 * styles into cairo state, which hitTest uses on a scratch context, while bounds works from the
 * numbers alone and caches its result.
 */
#include "platform/display/Graphics.h"

#include <algorithm>
#include <cmath>

#include "platform/display/GraphicsData.h"

namespace rt::graphics {

void buildPath(cairo_t* cr, const std::vector<Cmd>& cmds) {
    cairo_new_path(cr);
    // The current point is tracked here because a quadratic needs its start point, which the
    // command does not store.
    double cx = 0, cy = 0;
    for (auto& c : cmds) {
        switch (c.op) {
            case Cmd::MOVE:
                cairo_move_to(cr, c.v[0], c.v[1]);
                cx = c.v[0];
                cy = c.v[1];
                break;
            case Cmd::LINE:
                cairo_line_to(cr, c.v[0], c.v[1]);
                cx = c.v[0];
                cy = c.v[1];
                break;
            case Cmd::QUAD: {
                // A quadratic as the equivalent cubic.
                double x1 = cx + 2.0 / 3.0 * (c.v[0] - cx), y1 = cy + 2.0 / 3.0 * (c.v[1] - cy);
                // Each cubic control point lies two thirds of the way from its end of the curve to
                // the quadratic's control point: from 0 over 30 to 60, x1 is 20 and x2 is 40.
                double x2 = c.v[2] + 2.0 / 3.0 * (c.v[0] - c.v[2]);
                double y2 = c.v[3] + 2.0 / 3.0 * (c.v[1] - c.v[3]);
                cairo_curve_to(cr, x1, y1, x2, y2, c.v[2], c.v[3]);
                cx = c.v[2];
                cy = c.v[3];
                break;
            }
            case Cmd::CUBIC:
                cairo_curve_to(cr, c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5]);
                cx = c.v[4];
                cy = c.v[5];
                break;
            case Cmd::CLOSE:
                cairo_close_path(cr);
                break;
        }
    }
}

// The context's transform must be in place before this call, since the width of a hairline is
// worked out from it.
void setLine(cairo_t* cr, const Line& l) {
    double w = l.thickness;
    if (w <= 0) {
        // A hairline is one device pixel whatever the scale.
        double dx = 1, dy = 0;
        cairo_device_to_user_distance(cr, &dx, &dy);
        // Under a scale of 4 one device pixel is 0.25 user units. Taking the length of the vector
        // keeps this right when the transform also rotates.
        w = std::hypot(dx, dy);
    }
    cairo_set_line_width(cr, w);
    cairo_set_line_cap(cr, l.caps == CapsStyle::ROUND  ? CAIRO_LINE_CAP_ROUND
                           : l.caps == CapsStyle::NONE ? CAIRO_LINE_CAP_BUTT
                                                       : CAIRO_LINE_CAP_SQUARE);
    cairo_set_line_join(cr, l.joints == JointStyle::ROUND   ? CAIRO_LINE_JOIN_ROUND
                            : l.joints == JointStyle::MITER ? CAIRO_LINE_JOIN_MITER
                                                            : CAIRO_LINE_JOIN_BEVEL);
}

namespace {

// Grows r to take in one point. The flag any tells an unset rectangle from one holding a single
// point, so the default origin is not drawn in. Rect::united would not do, as it ignores empty
// rectangles: (10, 10) and then (30, 10) must give {10, 10, 20, 0}.
void extend(Rect& r, bool& any, double x, double y) {
    if (!any) {
        r = {x, y, 0, 0};
        any = true;
        return;
    }
    double l = std::min(r.x, x), t = std::min(r.y, y);
    double rr = std::max(r.right(), x), b = std::max(r.bottom(), y);
    r = {l, t, rr - l, b - t};
}

// Adds the outline of a path to r without any line width. Quadratics are measured exactly; cubics
// are measured by their control points, so their box can be larger than the curve.
void pathBounds(const std::vector<Cmd>& cmds, Rect& r, bool& any) {
    double cx = 0, cy = 0;
    // A pen move alone draws nothing: its point counts only once a segment starts there.
    bool moved = false;
    auto startSegment = [&] {
        if (moved) {
            extend(r, any, cx, cy);
            moved = false;
        }
    };
    for (auto& c : cmds) {
        if (c.op == Cmd::LINE || c.op == Cmd::QUAD || c.op == Cmd::CUBIC) {
            startSegment();
        }
        switch (c.op) {
            case Cmd::MOVE:
                cx = c.v[0];
                cy = c.v[1];
                moved = true;
                break;
            case Cmd::LINE:
                extend(r, any, c.v[0], c.v[1]);
                cx = c.v[0];
                cy = c.v[1];
                break;
            case Cmd::QUAD: {
                extend(r, any, c.v[2], c.v[3]);
                // The curve's extremes on each axis, where the derivative is zero.
                for (int axis = 0; axis < 2; ++axis) {
                    double p0 = axis ? cy : cx, p1 = c.v[axis], p2 = c.v[2 + axis];
                    double den = p0 - 2 * p1 + p2;
                    // Zero means the curve's derivative is constant on this axis, so it has no
                    // turning point and the end points are enough.
                    if (den != 0) {
                        // For p0 = 0, p1 = 10, p2 = 0, den is -20 and t is 0.5, where the curve
                        // reaches 5. Only a t strictly between 0 and 1 lies inside the curve; the
                        // ends are already covered.
                        double t = (p0 - p1) / den;
                        if (t > 0 && t < 1) {
                            double u = 1 - t;
                            double qx = u * u * cx + 2 * u * t * c.v[0] + t * t * c.v[2];
                            double qy = u * u * cy + 2 * u * t * c.v[1] + t * t * c.v[3];
                            extend(r, any, qx, qy);
                        }
                    }
                }
                // Moved on only after the extremes are found, since those are computed from the
                // curve's start point.
                cx = c.v[2];
                cy = c.v[3];
                break;
            }
            case Cmd::CUBIC:
                // A cubic stays within the hull of its start, control and end points, so including
                // them is enough to enclose it.
                extend(r, any, c.v[0], c.v[1]);
                extend(r, any, c.v[2], c.v[3]);
                extend(r, any, c.v[4], c.v[5]);
                cx = c.v[4];
                cy = c.v[5];
                break;
            case Cmd::CLOSE:
                break;
        }
    }
}

}  // namespace

// Gives a zero rectangle at the origin when the commands draw nothing.
Rect boundsOf(const std::vector<Cmd>& cmds) {
    Rect r;
    bool any = false;
    pathBounds(cmds, r, any);
    return r;
}

}  // namespace rt::graphics

namespace rt {

using namespace graphics;

namespace {

// One context on a 1x1 surface, created on first use and kept from then on. It serves geometry
// queries, not painting. Path, transform and line settings carry over between calls, so each user
// must set what it relies on, and two threads must not use it at once.
cairo_t* scratch() {
    static cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    static cairo_t* cr = cairo_create(s);
    return cr;
}

}  // namespace

Graphics::Graphics() : data_(std::make_shared<Data>()) {}
Graphics::~Graphics() = default;
Graphics::Graphics(const Graphics& o) : data_(o.data_), version_(o.version_) {}
// The version goes on from this object's own count instead of taking over o's, so it changes even
// when both counts were equal.
Graphics& Graphics::operator=(const Graphics& o) {
    data_ = o.data_;
    ++version_;
    return *this;
}

// Must run before a write to data_. If another Graphics shares the data, this one first gets its
// own copy, so the other's drawing stays as it was. It also marks the cached bounds as stale and
// moves the version on.
void Graphics::touch() {
    if (data_.use_count() > 1) {
        data_ = std::make_shared<Data>(*data_);
    }
    data_->boundsValid = false;
    ++version_;
}

void Graphics::clear() {
    // A new Data instead of emptying the old one, which copies may still be using. Pen and line
    // style go back to their defaults too.
    data_ = std::make_shared<Data>();
    ++version_;
}

void Graphics::beginFill(std::uint32_t rgb, double alpha) {
    touch();
    // An open fill is closed first, so its shapes stay in their own group with their own colour.
    endFill();
    Group g;
    g.fill.kind = 1;
    // Keeps the low 24 bits: 0xFF336699 becomes 0x336699. Opacity comes from alpha alone.
    g.fill.color = rgb & 0xFFFFFF;
    g.fill.alpha = alpha;
    data_->groups.push_back(std::move(g));
    data_->fillOpen = true;
    // The path starts at the pen, so a lineTo right after this call continues from the last
    // position. Because of this command a group with a single entry counts as not yet drawn.
    data_->add({Cmd::MOVE, {data_->penX, data_->penY}});
}

void Graphics::beginGradientFill(GradientType type, std::vector<std::uint32_t> colors,
                                 std::vector<double> alphas, std::vector<double> ratios,
                                 const Matrix& matrix, SpreadMethod spread,
                                 double focalPointRatio) {
    touch();
    endFill();
    Group g;
    // Without colours the group is still opened, but kind 0 makes bounds and hitTest pass over its
    // fill.
    g.fill.kind = colors.empty() ? 0 : 2;
    g.fill.type = type;
    g.fill.colors = std::move(colors);
    g.fill.alphas = std::move(alphas);
    g.fill.ratios = std::move(ratios);
    g.fill.matrix = matrix;
    g.fill.spread = spread;
    g.fill.focal = std::clamp(focalPointRatio, -1.0, 1.0);
    // A single colour is doubled into a flat gradient with two stops: one colour with alphas {0.5}
    // becomes two equal colours with alphas {0.5, 0.5} and ratios {0, 255}. If no alpha was given,
    // both become 1.
    if (g.fill.kind == 2 && g.fill.colors.size() == 1) {
        g.fill.colors.push_back(g.fill.colors[0]);
        g.fill.alphas.resize(2, g.fill.alphas.empty() ? 1 : g.fill.alphas[0]);
        g.fill.ratios = {0, 255};
    }
    data_->groups.push_back(std::move(g));
    data_->fillOpen = true;
    data_->add({Cmd::MOVE, {data_->penX, data_->penY}});
}

void Graphics::endFill() {
    touch();
    if (data_->fillOpen) {
        data_->fillOpen = false;
        // Lines drawn after the fill go to a group of their own, above it.
        data_->groups.emplace_back();
    }
}

void Graphics::lineStyle(double thickness, std::uint32_t rgb, double alpha, CapsStyle caps,
                         JointStyle joints) {
    touch();
    // A thickness that is not a number switches the line off, the same as calling without
    // arguments.
    if (std::isnan(thickness)) {
        lineStyle();
        return;
    }
    data_->line = {true, thickness, rgb & 0xFFFFFF, alpha, caps, joints};
    // Each call opens a new stroke at the pen with its own copy of the style, so segments drawn
    // earlier keep theirs.
    data_->group().strokes.push_back({data_->line, {{Cmd::MOVE, {data_->penX, data_->penY}}}});
}

void Graphics::lineStyle() {
    touch();
    // Only the flag changes; strokes already recorded stay in the drawing.
    data_->line.on = false;
}

void Graphics::moveTo(double x, double y) {
    touch();
    data_->add({Cmd::MOVE, {x, y}});
    data_->penX = x;
    data_->penY = y;
}

void Graphics::lineTo(double x, double y) {
    touch();
    data_->add({Cmd::LINE, {x, y}});
    data_->penX = x;
    data_->penY = y;
}

void Graphics::curveTo(double cx, double cy, double x, double y) {
    touch();
    data_->add({Cmd::QUAD, {cx, cy, x, y}});
    data_->penX = x;
    data_->penY = y;
}

void Graphics::cubicCurveTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
    touch();
    data_->add({Cmd::CUBIC, {c1x, c1y, c2x, c2y, x, y}});
    data_->penX = x;
    data_->penY = y;
}

void Graphics::drawRect(double x, double y, double w, double h) {
    moveTo(x, y);
    lineTo(x + w, y);
    lineTo(x + w, y + h);
    lineTo(x, y + h);
    lineTo(x, y);
    // The path is closed although the last line already returned to the start, so that a stroke
    // joins at that corner instead of ending in two caps. The calls above have run touch, so data_
    // can be written directly.
    data_->add({Cmd::CLOSE, {}});
}

void Graphics::drawRoundRect(double x, double y, double w, double h, double ew, double eh) {
    // A negative eh means the corners are as high as they are wide.
    if (eh < 0) {
        eh = ew;
    }
    // ew and eh are full corner diameters, so they are halved, and then limited to half the side
    // so that opposite corners cannot overlap: w = 10 with ew = 30 gives rx = 5.
    double rx = std::min(ew / 2, w / 2), ry = std::min(eh / 2, h / 2);
    if (rx <= 0 || ry <= 0) {
        drawRect(x, y, w, h);
        return;
    }
    // With this factor one cubic closely follows a quarter of an ellipse. For x = 0, y = 0, w =
    // 100 and radii of 10, the first corner runs from (90, 0) to (100, 10) with control points
    // near (95.5, 0) and (100, 4.5).
    const double k = 0.5522847498;
    moveTo(x + rx, y);
    lineTo(x + w - rx, y);
    cubicCurveTo(x + w - rx + rx * k, y, x + w, y + ry - ry * k, x + w, y + ry);
    lineTo(x + w, y + h - ry);
    cubicCurveTo(x + w, y + h - ry + ry * k, x + w - rx + rx * k, y + h, x + w - rx, y + h);
    lineTo(x + rx, y + h);
    cubicCurveTo(x + rx - rx * k, y + h, x, y + h - ry + ry * k, x, y + h - ry);
    lineTo(x, y + ry);
    cubicCurveTo(x, y + ry - ry * k, x + rx - rx * k, y, x + rx, y);
    data_->add({Cmd::CLOSE, {}});
}

void Graphics::drawCircle(double x, double y, double r) {
    drawEllipse(x - r, y - r, 2 * r, 2 * r);
}

// Here x and y are the corner of the enclosing box, not the centre. Four quarter curves start and
// end at (cx + rx, cy), which is where the pen is left.
void Graphics::drawEllipse(double x, double y, double w, double h) {
    const double k = 0.5522847498;
    double rx = w / 2, ry = h / 2, cx = x + rx, cy = y + ry;
    moveTo(cx + rx, cy);
    cubicCurveTo(cx + rx, cy + ry * k, cx + rx * k, cy + ry, cx, cy + ry);
    cubicCurveTo(cx - rx * k, cy + ry, cx - rx, cy + ry * k, cx - rx, cy);
    cubicCurveTo(cx - rx, cy - ry * k, cx - rx * k, cy - ry, cx, cy - ry);
    cubicCurveTo(cx + rx * k, cy - ry, cx + rx, cy - ry * k, cx + rx, cy);
    data_->add({Cmd::CLOSE, {}});
}

bool Graphics::isEmpty() const {
    for (auto& g : data_->groups) {
        // A fill that was begun but not drawn holds just its opening MOVE, hence more than one
        // command is required. A stroke counts as soon as lineStyle has opened it.
        if (g.cmds.size() > 1 || !g.strokes.empty()) {
            return false;
        }
    }
    return true;
}

// Computed on the first call after a change and then cached in the shared data, so copies that
// still share it profit from the same result.
Rect Graphics::bounds() const {
    if (data_->boundsValid) {
        return data_->bounds;
    }
    Rect r;
    bool any = false;
    for (auto& g : data_->groups) {
        if (g.fill.kind && g.cmds.size() > 1) {
            pathBounds(g.cmds, r, any);
        }
        for (auto& s : g.strokes) {
            if (s.cmds.size() < 2) {
                continue;
            }
            // Each stroke is measured on its own, because it is widened by its own thickness
            // before it joins the total.
            Rect sr;
            bool sany = false;
            pathBounds(s.cmds, sr, sany);
            // Half the width lies on each side of the path, and thin lines count as 1 wide. A line
            // from (10, 10) to (30, 10) of thickness 4 gives {8, 8, 24, 4}.
            double half = std::max(s.line.thickness, 1.0) / 2;
            extend(r, any, sr.x - half, sr.y - half);
            extend(r, any, sr.right() + half, sr.bottom() + half);
        }
    }
    data_->bounds = r;
    data_->boundsValid = true;
    return r;
}

bool Graphics::hitTest(double x, double y) const {
    // A cheap test that spares building paths for distant points. The margin of 0.5 also lets
    // through points on the right and bottom edges, which contains leaves out.
    if (!bounds().inflated(0.5, 0.5).contains(x, y)) {
        return false;
    }
    cairo_t* cr = scratch();
    // The point is in the drawing's own coordinates, so no transform may be left on the context.
    // It also makes a hairline exactly 1 unit wide in setLine.
    cairo_identity_matrix(cr);
    for (auto& g : data_->groups) {
        if (g.fill.kind && g.cmds.size() > 1) {
            buildPath(cr, g.cmds);
            // Under this rule a rectangle drawn inside another one in the same fill is a hole, and
            // a point in it does not hit that fill.
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            if (cairo_in_fill(cr, x, y)) {
                return true;
            }
        }
        // Strokes are tested even if the group has no fill, so a point on a bare line still hits.
        for (auto& s : g.strokes) {
            if (s.cmds.size() < 2) {
                continue;
            }
            buildPath(cr, s.cmds);
            setLine(cr, s.line);
            if (cairo_in_stroke(cr, x, y)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace rt
