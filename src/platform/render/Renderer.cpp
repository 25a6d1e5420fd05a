#include "platform/render/Renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/display/Bitmap.h"
#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/RenderCache.h"
#include "platform/display/Stage.h"
#include "platform/render/CairoUtil.h"
#include "platform/render/FilterEffects.h"

namespace rt {

namespace {
constexpr int MAX_SURFACE = 4096;

double reachOf(const DisplayObject& o, double scale) {
    double r = 0;
    for (auto& f : o.filters()) {
        r += filterReach(f, scale);
    }
    return r;
}

// Device bounds of what an object draws (invisible children and masks left out).
Rect deviceBoundsOf(const DisplayObject& o, const Matrix3& toDevice, double filterScale) {
    Rect r;
    Rect own = o.contentBounds();
    if (!own.isEmpty()) {
        r = toDevice.transformRect(own);
    }
    if (auto* c = dynamic_cast<const DisplayObjectContainer*>(&o)) {
        for (auto& ch : c->children()) {
            if (!ch->visible() || ch->isMask()) {
                continue;
            }
            Rect cr = deviceBoundsOf(*ch, ch->transformToParent().then(toDevice), filterScale);
            double reach = reachOf(*ch, filterScale);
            r = r.united(reach > 0 ? cr.inflated(reach, reach) : cr);
        }
    }
    return r;
}

// What a cached picture depends on: the root's content and its descendants' whole state.
std::uint64_t subtreeKey(const DisplayObject& o, bool root = true) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::uint64_t v) {
        h ^= v;
        h *= 1099511628211ull;
    };
    mix(root ? o.contentVersion() : o.version());
    mix(reinterpret_cast<std::uintptr_t>(&o));
    if (auto* b = dynamic_cast<const Bitmap*>(&o); b && b->bitmapData()) {
        mix(b->bitmapData()->version());
        mix(reinterpret_cast<std::uintptr_t>(b->bitmapData().get()));
    }
    if (auto* c = dynamic_cast<const DisplayObjectContainer*>(&o)) {
        for (auto& ch : c->children()) {
            mix(subtreeKey(*ch, false));
        }
    }
    return h;
}

Rect snapOut(const Rect& r) {
    double l = std::floor(r.x), t = std::floor(r.y);
    return {l, t, std::ceil(r.right()) - l, std::ceil(r.bottom()) - t};
}

void applyColorTransform(cairo_surface_t* s, const ColorTransform& ct) {
    cairo_surface_flush(s);
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    int stride = cairo_image_surface_get_stride(s);
    unsigned char* d = cairo_image_surface_get_data(s);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(d + y * stride);
        for (int x = 0; x < w; ++x) {
            std::uint32_t p = row[x];
            std::uint32_t a = p >> 24;
            if (a == 0 && ct.alphaOffset <= 0) {
                continue;
            }
            auto un = [a](std::uint32_t c) {
                return a ? std::min<std::uint32_t>(255, c * 255 / a) : 0;
            };
            std::uint32_t argb =
                a << 24 | un((p >> 16) & 0xFF) << 16 | un((p >> 8) & 0xFF) << 8 | un(p & 0xFF);
            std::uint32_t v = ct.apply(argb);
            std::uint32_t na = v >> 24;
            auto pm = [na](std::uint32_t c) { return (c * na + 127) / 255; };
            row[x] =
                na << 24 | pm((v >> 16) & 0xFF) << 16 | pm((v >> 8) & 0xFF) << 8 | pm(v & 0xFF);
        }
    }
    cairo_surface_mark_dirty(s);
}

std::uint32_t sample(const std::uint32_t* src, int w, int h, int stride4, double x, double y) {
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    double fx = x - x0, fy = y - y0;
    auto at = [&](int xx, int yy) -> std::uint32_t {
        if (xx < 0 || yy < 0 || xx >= w || yy >= h) {
            return 0;
        }
        return src[yy * stride4 + xx];
    };
    std::uint32_t p00 = at(x0, y0), p10 = at(x0 + 1, y0), p01 = at(x0, y0 + 1),
                  p11 = at(x0 + 1, y0 + 1);
    if ((p00 | p10 | p01 | p11) == 0) {
        return 0;
    }
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        double c00 = (p00 >> shift) & 0xFF, c10 = (p10 >> shift) & 0xFF;
        double c01 = (p01 >> shift) & 0xFF, c11 = (p11 >> shift) & 0xFF;
        double top = c00 + (c10 - c00) * fx, bot = c01 + (c11 - c01) * fx;
        double v = top + (bot - top) * fy;
        out |= std::uint32_t(std::clamp(v + 0.5, 0.0, 255.0)) << shift;
    }
    return out;
}

int childCount(const DisplayObject& o) {
    auto* c = dynamic_cast<const DisplayObjectContainer*>(&o);
    return (c ? c->numChildren() : 0) + (o.contentBounds().isEmpty() ? 0 : 1);
}
}  // namespace

Rect Renderer::visibleArea(cairo_t* cr) const {
    cairo_save(cr);
    cairo_identity_matrix(cr);
    double x1, y1, x2, y2;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    cairo_restore(cr);
    return {x1, y1, x2 - x1, y2 - y1};
}

void Renderer::renderStage(const Stage& stage, cairo_surface_t* target, const Matrix& base) {
    cairo_t* cr = cairo_create(target);
    std::uint32_t c = stage.color();
    cairo_set_source_rgb(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                         (c & 0xFF) / 255.0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    // A quarter pixel of curve flattening is invisible and halves the segments of cairo's 0.1.
    cairo_set_tolerance(cr, 0.25);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_FAST);
    filterScale_ = std::sqrt(std::fabs(base.determinant()));
    Rect saved = area_;
    area_ = visibleArea(cr);
    for (auto& ch : stage.children()) {
        drawChild(cr, *ch, base, 1);
    }
    area_ = saved;
    cairo_destroy(cr);
}

void Renderer::renderObject(cairo_t* cr, const DisplayObject& object, const Matrix& matrix,
                            const ColorTransform* ct, BlendMode blend) {
    filterScale_ = std::max(1e-3, std::sqrt(std::fabs(matrix.determinant())));
    Rect saved = area_;
    area_ = visibleArea(cr);
    drawAt(cr, object, matrix, 1, blend, false, ct);
    area_ = saved;
}

void Renderer::drawChild(cairo_t* cr, const DisplayObject& o, const Matrix& parentDevice,
                         double alpha) {
    if (!o.visible() || o.isMask()) {
        return;
    }
    double a = alpha * o.alpha();
    if (a <= 0) {
        return;
    }
    Matrix3 local = o.transformToParent();
    if (!local.isAffine()) {
        drawProjected(cr, o, local.then(Matrix3::fromAffine(parentDevice)), alpha);
        return;
    }
    drawAt(cr, o, local.toAffine().then(parentDevice), a, o.blendMode(), true, nullptr);
}

void Renderer::drawAt(cairo_t* cr, const DisplayObject& o, const Matrix& device, double alpha,
                      BlendMode blend, bool effects, const ColorTransform* extraCt) {
    bool group = blend != BlendMode::NORMAL && blend != BlendMode::LAYER;
    group = group || (extraCt && !extraCt->isIdentity());
    if (effects) {
        group = group || !o.filters().empty() || o.mask() || !o.colorTransform().isIdentity() ||
                o.cacheAsBitmap() || (alpha < 1 && childCount(o) > 1);
    }
    if (!group) {
        drawPlain(cr, o, device, alpha);
        return;
    }
    Rect full = deviceBoundsOf(o, Matrix3::fromAffine(device), filterScale_);
    double reach = effects ? reachOf(o, filterScale_) : 0;
    if (reach > 0) {
        full = full.inflated(reach, reach);
    }
    if (full.isEmpty()) {
        return;
    }
    if (effects && o.cacheAsBitmap()) {
        auto& rc = o.ensureRenderCache();
        std::uint64_t key = subtreeKey(o);
        const Matrix& m = rc.drawMatrix;
        bool same = rc.surface && rc.subtreeKey == key && m.a == device.a && m.b == device.b &&
                    m.c == device.c && m.d == device.d;
        if (same) {
            ++stats_.cacheHits;
        } else {
            rc.drop();
            Rect area = snapOut(full);
            area.width = std::min(area.width, double(MAX_SURFACE));
            area.height = std::min(area.height, double(MAX_SURFACE));
            rc.surface = renderToSurface(o, device, area, true, extraCt);
            rc.deviceRect = area;
            rc.drawMatrix = device;
            rc.subtreeKey = key;
        }
        composite(cr, rc.surface, rc.deviceRect.x + (device.tx - rc.drawMatrix.tx),
                  rc.deviceRect.y + (device.ty - rc.drawMatrix.ty), alpha, blend);
        return;
    }
    Rect area = snapOut(full.intersected(area_));
    if (area.isEmpty()) {
        return;
    }
    cairo_surface_t* s = renderToSurface(o, device, area, effects, extraCt);
    composite(cr, s, area.x, area.y, alpha, blend);
    cairo_surface_destroy(s);
}

void Renderer::drawPlain(cairo_t* cr, const DisplayObject& o, const Matrix& device, double alpha) {
    Rect cb = o.contentBounds();
    if (!cb.isEmpty() && !device.transformRect(cb).intersected(area_).isEmpty()) {
        cairo_save(cr);
        setMatrix(cr, device);
        RenderContext ctx;
        ctx.alpha = alpha;
        ctx.pixelScale = std::sqrt(std::fabs(device.determinant()));
        ctx.smoothing = smoothing_;
        ctx.renderer = this;
        o.drawContent(cr, ctx);
        cairo_restore(cr);
        ++stats_.objects;
    }
    if (auto* c = dynamic_cast<const DisplayObjectContainer*>(&o)) {
        for (auto& ch : c->children()) {
            drawChild(cr, *ch, device, alpha);
        }
    }
}

cairo_surface_t* Renderer::renderToSurface(const DisplayObject& o, const Matrix& device,
                                           const Rect& area, bool effects,
                                           const ColorTransform* extraCt) {
    ++stats_.surfaces;
    int w = std::max(1, int(area.width)), h = std::max(1, int(area.height));
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_tolerance(cr, 0.25);
    Matrix local = device.then(Matrix::translation(-area.x, -area.y));
    Rect saved = area_;
    area_ = {0, 0, double(w), double(h)};
    drawPlain(cr, o, local, 1);
    if (auto mask = effects ? o.mask() : nullptr) {
        cairo_surface_t* m = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* mcr = cairo_create(m);
        Matrix3 maskToObject =
            mask->concatenatedTransform().then(o.concatenatedTransform().inverted());
        drawPlain(mcr, *mask, maskToObject.toAffine().then(local), 1);
        cairo_destroy(mcr);
        cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
        cairo_set_source_surface(cr, m, 0, 0);
        cairo_paint(cr);
        cairo_surface_destroy(m);
    }
    area_ = saved;
    cairo_destroy(cr);
    if (effects && !o.colorTransform().isIdentity()) {
        applyColorTransform(s, o.colorTransform());
    }
    if (extraCt && !extraCt->isIdentity()) {
        applyColorTransform(s, *extraCt);
    }
    if (effects) {
        for (auto& f : o.filters()) {
            cairo_surface_t* n = applyFilter(s, f, filterScale_);
            cairo_surface_destroy(s);
            s = n;
        }
    }
    return s;
}

void Renderer::drawProjected(cairo_t* cr, const DisplayObject& o, const Matrix3& toDevice,
                             double alpha) {
    Rect local = deviceBoundsOf(o, Matrix3{}, filterScale_);
    double reach = reachOf(o, filterScale_);
    if (reach > 0) {
        local = local.inflated(reach, reach);
    }
    if (local.isEmpty()) {
        return;
    }
    const double* g = toDevice.m;
    for (Point p : {Point{local.x, local.y}, Point{local.right(), local.y},
                    Point{local.x, local.bottom()}, Point{local.right(), local.bottom()}}) {
        if (g[6] * p.x + g[7] * p.y + g[8] <= 0) {
            return;  // behind the viewer
        }
    }
    Rect full = toDevice.transformRect(local);
    Rect dest = snapOut(full.intersected(area_));
    if (dest.isEmpty()) {
        return;
    }
    double s =
        std::clamp(std::max(full.width / local.width, full.height / local.height), 0.05, 4.0);
    int sw = std::min(MAX_SURFACE, int(std::ceil(local.width * s)));
    int sh = std::min(MAX_SURFACE, int(std::ceil(local.height * s)));
    Matrix srcDevice = Matrix::translation(-local.x, -local.y).then(Matrix::scaling(s, s));
    cairo_surface_t* src =
        renderToSurface(o, srcDevice, {0, 0, double(sw), double(sh)}, true, nullptr);
    cairo_surface_flush(src);
    const auto* sp = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(src));
    int sstride = cairo_image_surface_get_stride(src) / 4;

    int dw = int(dest.width), dh = int(dest.height);
    cairo_surface_t* dst = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, dw, dh);
    cairo_surface_flush(dst);
    auto* dp = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(dst));
    int dstride = cairo_image_surface_get_stride(dst) / 4;
    Matrix3 inv = toDevice.inverted();
    for (int y = 0; y < dh; ++y) {
        for (int x = 0; x < dw; ++x) {
            Point l = inv.transform({dest.x + x + 0.5, dest.y + y + 0.5});
            dp[y * dstride + x] =
                sample(sp, sw, sh, sstride, (l.x - local.x) * s - 0.5, (l.y - local.y) * s - 0.5);
        }
    }
    cairo_surface_mark_dirty(dst);
    cairo_surface_destroy(src);
    ++stats_.surfaces;
    composite(cr, dst, dest.x, dest.y, alpha * o.alpha(), o.blendMode());
    cairo_surface_destroy(dst);
}

void Renderer::composite(cairo_t* cr, cairo_surface_t* s, double x, double y, double alpha,
                         BlendMode blend) {
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, s, x, y);
    cairo_set_operator(cr, cairoOperator(blend));
    cairo_rectangle(cr, x, y, cairo_image_surface_get_width(s), cairo_image_surface_get_height(s));
    cairo_clip(cr);
    if (alpha >= 1) {
        cairo_paint(cr);
    } else {
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
}

}  // namespace rt
