/*
 * Draws a display tree onto a cairo surface and keeps pictures between frames where that saves
 * work. renderStage() paints the background and sends children through drawChild(), which skips
 * what does not show and hands on to drawAt() or, for perspective, drawProjected(). drawAt() draws
 * straight, from a kept layer, or through a picture that renderToSurface() makes and composite()
 * lays down; making one leads back to drawPlain() and so to the children. area_, targetArea_ and
 * clipRects_ describe the surface being drawn on, so a method that switches surfaces saves,
 * replaces and restores them.
 */
#include "platform/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <numbers>
#include <utility>

#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/CairoUtil.h"
#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/RenderCache.h"
#include "platform/display/Stage.h"
#include "platform/render/CairoCanvas.h"
#include "platform/render/FilterEffects.h"
#include "platform/render/RenderBounds.h"
#include "platform/render/SpriteCache.h"

namespace rt {

namespace {
// Longest side of a picture in pixels. drawProjected() limits its flat picture to it, and the
// filter, fade and layer paths keep nothing larger. A full square would take 64 MB, so the cache
// cap is often the tighter limit.
constexpr int MAX_SURFACE = 4096;
// Pixels all cached pictures together may hold (4 bytes each): 24 MB.
constexpr std::size_t CACHE_CAP = std::size_t(24) << 20;
// The kept bottom of the stage is used when at least 1 / BACKDROP_SHARE of the target is drawn.
constexpr double BACKDROP_SHARE = 16;

// Compared exactly: a picture is reused for a change of position alone, and the slightest turn or
// scale makes a new one.
bool sameLinear(const Matrix& a, const Matrix& b) {
    return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d;
}

// cairo stores colours multiplied by alpha, while the transform takes plain ones, so each pixel is
// divided out, transformed and multiplied back. Red at alpha 128 is stored as 128: un() gives 128
// * 255 / 128 = 255, and if the transform leaves it alone, pm() gives (255 * 128 + 127) / 255 =
// 128.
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
            // A clear pixel can gain alpha only from a positive offset, so without one it is left
            // as it is.
            if (a == 0 && ct.alphaOffset <= 0) {
                continue;
            }
            auto un = [a](std::uint32_t c) {
                // Alpha 0 would divide by zero, and a result above 255 would spill into the next
                // channel's bits.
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

// Mixes the four pixels around (x, y), where whole numbers are pixel centres and stride4 counts
// pixels, not bytes. Pixels outside the picture count as transparent, so its edges fade out. At x
// 2.25 between values 100 and 200 a channel gives 125. The channels are already multiplied by
// alpha, so clear neighbours add no colour of their own.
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
    // Four equal pixels mix to themselves, to the bit.
    if (p00 == p10 && p00 == p01 && p00 == p11) {
        return p00;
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

// Whether o is drawn into a surface of its own only because of its alpha.
bool fadesOnly(const DisplayObject& o, BlendMode blend, const ColorTransform* extraCt) {
    // Alpha itself is not tested: drawAt() asks only once the object is known to need a surface,
    // so with every other reason ruled out alpha is what remains.
    return (blend == BlendMode::NORMAL || blend == BlendMode::LAYER) && !extraCt &&
           o.filters().empty() && !o.mask() && o.colorTransform().isIdentity() &&
           !o.cacheAsBitmap();
}

}  // namespace

// The rectangles are tested one by one because area_ is only their common bounds: two small ones
// in opposite corners would make it cover nearly the whole target. A null list means all of area_
// is drawn.
bool Renderer::shows(const Rect& r) const {
    if (r.intersected(area_).isEmpty()) {
        return false;
    }
    if (!clipRects_) {
        return true;
    }
    for (const Rect& c : *clipRects_) {
        if (!r.intersected(c).isEmpty()) {
            return true;
        }
    }
    return false;
}

// cairo gives clip extents in the current user space, so the matrix is set to identity for the
// call to get device pixels.
Rect Renderer::visibleArea(cairo_t* cr) const {
    cairo_save(cr);
    cairo_identity_matrix(cr);
    double x1, y1, x2, y2;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    cairo_restore(cr);
    return {x1, y1, x2 - x1, y2 - y1};
}

void Renderer::setBackdrop(bool v) {
    backdropOn_ = v;
    if (!v) {
        backdrop_.drop();
    }
}

namespace {
bool wholePixels(const std::vector<Rect>& rects) {
    for (const Rect& r : rects) {
        if (r.x != std::floor(r.x) || r.y != std::floor(r.y) || r.width != std::floor(r.width) ||
            r.height != std::floor(r.height)) {
            return false;
        }
    }
    return true;
}

// An image surface of 32-bit pixels drawn without device offset or scale.
bool plainImage(cairo_surface_t* s) {
    if (cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE) {
        return false;
    }
    const cairo_format_t format = cairo_image_surface_get_format(s);
    double ox, oy, sx, sy;
    cairo_surface_get_device_offset(s, &ox, &oy);
    cairo_surface_get_device_scale(s, &sx, &sy);
    return (format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24) && ox == 0 && oy == 0 &&
           sx == 1 && sy == 1;
}

// The colour's top byte is ignored, so the fill is opaque. The operator is left at OVER, whatever
// it was before.
void paintColor(cairo_t* cr, std::uint32_t c) {
    cairo_set_source_rgb(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                         (c & 0xFF) / 255.0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}
}  // namespace

// Draws the stage in one or two passes. With a backdrop, the bottom of the tree is first brought
// up to date in a canvas of its own, then each clip rectangle gets those pixels and the objects
// above them; without one, everything is drawn from the background up. A null `clip` draws the
// whole target, and a `seenBy` of 0 turns off both the backdrop and passing objects by.
void Renderer::renderStage(const Stage& stage, cairo_surface_t* target, const Matrix& base,
                           const std::vector<Rect>* clip, std::uint64_t seenBy) {
    cairo_t* cr = cairo_create(target);
    // A quarter pixel of curve flattening is invisible and halves the segments of cairo's 0.1.
    cairo_set_tolerance(cr, 0.25);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_FAST);
    // The determinant is the scale of areas, so its root is the mean scale of lengths: a base of 2
    // on both axes has determinant 4 and filters are scaled by 2.
    filterScale_ = std::sqrt(std::fabs(base.determinant()));
    Rect savedArea = area_, savedTarget = targetArea_;
    const std::vector<Rect>* savedRects = clipRects_;
    // Taken before a clip is set on the new context, so it is the whole target.
    targetArea_ = visibleArea(cr);
    // The bottom's pixels stand in for drawing only where whole pixels are drawn again: a
    // partly covered edge pixel would mix them with what was there.
    const bool eligible = backdropOn_ && seenBy && plainImage(target) &&
                          (!clip || wholePixels(*clip)) && stage.numChildren() > 0;
    const int w = eligible ? cairo_image_surface_get_width(target) : 0;
    const int h = eligible ? cairo_image_surface_get_height(target) : 0;
    double drawn = double(w) * h;
    // On an 800 by 480 target, 384000 pixels, the backdrop is used from 24000 drawn pixels up.
    if (clip) {
        drawn = 0;
        for (const Rect& r : *clip) {
            drawn += r.width * r.height;
        }
    }
    // A small part drawn again costs less than checking that the bottom stayed the same.
    const bool bottom = eligible && drawn * BACKDROP_SHARE >= double(w) * h;
    if (bottom) {
        Backdrop::Target t{base, w, h, filterScale_, smoothing_, layers_};
        if (backdrop_.update(stage, t)) {
            cairo_t* bcr =
                cairo_create(backdrop_.canvas(w, h, cairo_image_surface_get_format(target)));
            cairo_set_tolerance(bcr, 0.25);
            cairo_set_antialias(bcr, CAIRO_ANTIALIAS_FAST);
            paintColor(bcr, stage.color());
            // The canvas is drawn whole, without the clip, because later frames may copy other
            // parts of it.
            area_ = targetArea_;
            clipRects_ = nullptr;
            seenBy_ = seenBy;
            drawBottom(bcr, backdrop_.steps(), 0, base, 1, false);
            cairo_destroy(bcr);
            backdrop_.keep();
        }
    } else if (!eligible) {
        // A frame that could use the backdrop but draws too little keeps it for later; one that
        // cannot use it lets it go.
        backdrop_.drop();
    }
    // cairo fills a box with an edge off whole pixels a little differently under a clip of
    // several rectangles than under one or none: each rectangle is drawn on its own, so a
    // frame drawn in parts has the pixels of the whole frame.
    const std::size_t parts = clip && clip->size() > 1 ? clip->size() : 1;
    std::vector<Rect> part;
    for (std::size_t i = 0; i < parts; ++i) {
        const std::vector<Rect>* rects = clip;
        if (parts > 1) {
            part.assign(1, (*clip)[i]);
            rects = &part;
        }
        cairo_save(cr);
        // An empty list still clips: with no rectangle in the path, nothing is drawn.
        if (rects) {
            for (const Rect& r : *rects) {
                cairo_rectangle(cr, r.x, r.y, r.width, r.height);
            }
            cairo_clip(cr);
        }
        // Now narrowed by the clip, while targetArea_ stays the whole target: skipping goes by the
        // first, pictures meant to be kept go by the second.
        area_ = visibleArea(cr);
        clipRects_ = rects;
        seenBy_ = seenBy;
        if (bottom && backdrop_.usable()) {
            // The copied pixels already hold the background and the objects below the split, so
            // only the rest is drawn over them.
            backdrop_.copyTo(target, rects ? *rects : std::vector<Rect>{targetArea_});
            drawBottom(cr, backdrop_.steps(), 0, base, 1, true);
        } else {
            paintColor(cr, stage.color());
            for (auto& ch : stage.children()) {
                drawChild(cr, *ch, base, 1);
            }
        }
        cairo_restore(cr);
    }
    area_ = savedArea;
    targetArea_ = savedTarget;
    clipRects_ = savedRects;
    // Cleared so that drawing outside this call does not pass objects by on this frame's bounds.
    seenBy_ = 0;
    cairo_destroy(cr);
}

// The recorded bounds count only if the tracker now in charge noted them, and they are widened by
// a pixel before the test. With no clip rectangles the whole area is drawn and nothing is passed
// by.
bool Renderer::passesBy(const DisplayObject& o) const {
    if (!seenBy_ || !clipRects_) {
        return false;
    }
    auto* rc = o.renderCache();
    return rc && rc->seen.tracker == seenBy_ && !shows(rc->seen.subtree.inflated(1, 1));
}

// Splits the tree in drawing order along a path of containers, one step for each depth. With
// `rest` false it draws what comes before the split, with `rest` true what comes after. Say the
// stage holds A, B, C, its step has next 1, and the last step is B with next 2: the first pass
// draws A, B's own content and B's children 0 and 1; the second draws B's remaining children, then
// C. Containers on the path get only their matrix and alpha here, so they must need no filter,
// mask or blend mode.
void Renderer::drawBottom(cairo_t* cr, const std::vector<Backdrop::Step>& steps, std::size_t depth,
                          const Matrix& device, double alpha, bool rest) {
    const DisplayObjectContainer& c = *steps[depth].container;
    const auto& kids = c.children();
    const std::size_t next = steps[depth].next;
    const bool last = depth + 1 == steps.size();
    if (!rest) {
        // The stage has no content of its own to draw.
        if (depth > 0) {
            drawOwn(cr, c, device, alpha);
        }
        for (std::size_t i = 0; i < next; ++i) {
            drawChild(cr, *kids[i], device, alpha);
        }
    }
    if (!last) {
        const DisplayObject& into = *kids[next];
        if (!(rest && passesBy(into))) {
            drawBottom(cr, steps, depth + 1, into.transformToParent().toAffine().then(device),
                       alpha * into.alpha(), rest);
        }
    }
    if (rest) {
        // Above the last step, the child at `next` was entered by the recursion and is skipped; at
        // the last step it is the first one not in the bottom.
        for (std::size_t i = last ? next : next + 1; i < kids.size(); ++i) {
            drawChild(cr, *kids[i], device, alpha);
        }
    }
}

// Draws one object through a matrix given by the caller, whose colour transform and blend mode
// stand in for the object's own effects; its children keep theirs. With no clip rectangles set,
// passesBy() answers false and the whole subtree is considered.
void Renderer::renderObject(cairo_t* cr, const DisplayObject& object, const Matrix& matrix,
                            const ColorTransform* ct, BlendMode blend) {
    // The lower limit keeps the filter scale above zero when the matrix flattens the object to a
    // line.
    filterScale_ = std::max(1e-3, std::sqrt(std::fabs(matrix.determinant())));
    Rect savedArea = area_, savedTarget = targetArea_;
    const std::vector<Rect>* savedRects = std::exchange(clipRects_, nullptr);
    area_ = targetArea_ = visibleArea(cr);
    drawAt(cr, object, matrix, 1, blend, false, ct);
    area_ = savedArea;
    targetArea_ = savedTarget;
    clipRects_ = savedRects;
}

void Renderer::drawChild(cairo_t* cr, const DisplayObject& o, const Matrix& parentDevice,
                         double alpha) {
    if (!o.visible() || o.isMask()) {
        return;
    }
    // Alpha multiplies down the tree, so an object at 0 ends the walk for its whole subtree.
    double a = alpha * o.alpha();
    if (a <= 0) {
        return;
    }
    // Where the tracker saw the object this frame: the cheapest way to pass it by.
    if (passesBy(o)) {
        return;
    }
    Matrix3 local = o.transformToParent();
    if (!local.isAffine()) {
        // This gets the parent's alpha and multiplies the object's own in itself; drawAt() takes
        // the product.
        drawProjected(cr, o, local.then(Matrix3::fromAffine(parentDevice)), alpha);
        return;
    }
    drawAt(cr, o, local.toAffine().then(parentDevice), a, o.blendMode(), true, nullptr);
}

// Tries the cheapest way first: a layer or plain drawing, then a picture kept for cacheAsBitmap,
// for filters or for a fade, and last a surface made for this draw alone. Pictures are made with
// alpha 1, and composite() adds alpha and blend mode, so a kept picture serves any alpha. With
// `effects` false the object's own mask, filters and colour transform are left aside.
void Renderer::drawAt(cairo_t* cr, const DisplayObject& o, const Matrix& device, double alpha,
                      BlendMode blend, bool effects, const ColorTransform* extraCt) {
    bool group = blend != BlendMode::NORMAL && blend != BlendMode::LAYER;
    group = group || (extraCt && !extraCt->isIdentity());
    group = group || (effects && drawsAsGroup(o, alpha));
    if (!group) {
        // drawLayer() answers false before it has put anything on cr, so going on to drawPlain()
        // cannot draw the object twice.
        if (effects && layers_ && !o.drawsAsBatch() && drawLayer(cr, o, device, alpha)) {
            return;
        }
        drawPlain(cr, o, device, alpha);
        return;
    }
    Rect full = deviceBoundsOf(o, Matrix3::fromAffine(device), filterScale_);
    // Added here because deviceBoundsOf() leaves out the object's own filters.
    double reach = effects ? filterReachOf(o, filterScale_) : 0;
    if (reach > 0) {
        full = full.inflated(reach, reach);
    }
    if (full.isEmpty()) {
        return;
    }
    if (effects && o.cacheAsBitmap()) {
        auto& rc = o.ensureRenderCache();
        std::uint64_t key = subtreeKey(o);
        if (rc.surface && rc.subtreeKey == key && sameLinear(rc.drawMatrix, device)) {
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
        // The picture moves by the difference of the two positions, unrounded: made at tx 10 and
        // shown at tx 12.5, it lies 2.5 pixels further right.
        composite(cr, rc.surface, rc.deviceRect.x + (device.tx - rc.drawMatrix.tx),
                  rc.deviceRect.y + (device.ty - rc.drawMatrix.ty), alpha, blend);
        return;
    }
    if (effects && !o.filters().empty() && !extraCt) {
        // A filtered picture is kept while only the object's position changes: a move draws
        // the same picture at the nearest whole pixel.
        auto& rc = o.ensureRenderCache();
        std::uint64_t key = subtreeKey(o);
        if (rc.surface && rc.subtreeKey == key && sameLinear(rc.drawMatrix, device)) {
            ++stats_.cacheHits;
            composite(cr, rc.surface, rc.deviceRect.x + std::round(device.tx - rc.drawMatrix.tx),
                      rc.deviceRect.y + std::round(device.ty - rc.drawMatrix.ty), alpha, blend);
            return;
        }
        Rect area = snapOut(full);
        std::size_t bytes = std::size_t(area.width) * std::size_t(area.height) * 4;
        const bool fits = area.width <= MAX_SURFACE && area.height <= MAX_SURFACE;
        // A mask that moved or changed leaves the picture as it was where its pixels over the
        // object stayed the same (a mask growing over a piece it already covered whole).
        cairo_surface_t* mask = nullptr;
        std::uint64_t unmasked = 0;
        if (o.mask() && fits) {
            unmasked = subtreeKey(o, false);
            mixHash(unmasked, o.version());
            mask = maskOver(o, device, area);
            // The cheap tests come first and the mask's pixels last. The same matrix and area are
            // needed for the two masks to line up byte for byte, and ARGB32 rows have no padding,
            // so `bytes` covers them exactly.
            if (rc.surface && rc.unmaskedKey == unmasked && rc.drawMatrix == device &&
                rc.deviceRect == area && rc.maskPixels.size() == bytes &&
                std::memcmp(rc.maskPixels.data(), cairo_image_surface_get_data(mask), bytes) == 0) {
                cairo_surface_destroy(mask);
                // With the new key stored, the next draw matches at the first test and need not
                // draw the mask again.
                rc.subtreeKey = key;
                ++stats_.cacheHits;
                composite(cr, rc.surface, area.x, area.y, alpha, blend);
                return;
            }
        }
        rc.drop();
        // A kept mask counts as a second picture of the same size: a masked 512 by 512 picture
        // asks for 2 MB, not 1.
        if (fits &&
            DisplayObject::RenderCache::cachedBytes() + bytes * (mask ? 2 : 1) <= CACHE_CAP) {
            rc.surface = renderToSurface(o, device, area, true, nullptr, mask);
            rc.deviceRect = area;
            rc.drawMatrix = device;
            rc.subtreeKey = key;
            rc.bytes = bytes;
            if (mask) {
                const auto* m = cairo_image_surface_get_data(mask);
                rc.maskPixels.assign(m, m + bytes);
                rc.unmaskedKey = unmasked;
                rc.bytes += bytes;
                // renderToSurface() only borrowed the mask, and its pixels are now copied, so it
                // is freed here.
                cairo_surface_destroy(mask);
            }
            DisplayObject::RenderCache::cachedBytes() += rc.bytes;
            composite(cr, rc.surface, area.x, area.y, alpha, blend);
            return;
        }
        // Over the cap nothing is kept, and renderToSurface() below draws the mask afresh.
        if (mask) {
            cairo_surface_destroy(mask);
        }
    }
    if (effects && fadesOnly(o, blend, extraCt)) {
        // A subtree grouped for its alpha alone (a cross-fade) keeps its picture once it has
        // stayed the same inside and in place for a frame: each step of the fade then blends
        // the kept pixels.
        auto& rc = o.ensureRenderCache();
        std::uint64_t key = subtreeKey(o);
        Rect area = snapOut(full.intersected(targetArea_));
        // The first draw of a fade finds no match and only notes key and matrix at the end of this
        // block; a later one that finds both unchanged makes the picture.
        const bool same = rc.subtreeKey == key && rc.drawMatrix == device;
        if (rc.surface && same && rc.deviceRect == area) {
            ++stats_.cacheHits;
            if (shows(area)) {
                composite(cr, rc.surface, area.x, area.y, alpha, blend);
            }
            return;
        }
        rc.drop();
        std::size_t bytes = std::size_t(area.width) * std::size_t(area.height) * 4;
        if (same && !area.isEmpty() && area.width <= MAX_SURFACE && area.height <= MAX_SURFACE &&
            DisplayObject::RenderCache::cachedBytes() + bytes <= CACHE_CAP) {
            rc.surface = renderToSurface(o, device, area, true, nullptr);
            rc.deviceRect = area;
            rc.bytes = bytes;
            DisplayObject::RenderCache::cachedBytes() += bytes;
            // The picture covers the object's whole place on the target, even where this part
            // shows none of it, so that another part can use it.
            if (shows(area)) {
                composite(cr, rc.surface, area.x, area.y, alpha, blend);
            }
            return;
        }
        rc.subtreeKey = key;
        rc.drawMatrix = device;
    }
    // Filters see the whole picture on the target, not only the part being drawn again.
    Rect area = snapOut(full.intersected(reach > 0 ? targetArea_ : area_));
    if (area.isEmpty() || !shows(area)) {
        return;
    }
    cairo_surface_t* s = renderToSurface(o, device, area, effects, extraCt);
    composite(cr, s, area.x, area.y, alpha, blend);
    cairo_surface_destroy(s);
}

// Draws o from its kept layer, making the layer first if there is none for the current key. A
// false answer means the caller must draw o itself: it is no layer, its key has changed, or the
// picture is empty, too large or over the cap.
bool Renderer::drawLayer(cairo_t* cr, const DisplayObject& o, const Matrix& device, double alpha) {
    auto* rc = o.renderCache();
    if (!rc) {
        return false;
    }
    // Whether it is a layer is decided by the damage tracker, the same whatever part of the
    // screen is drawn; the key is checked here again in case no walk preceded.
    if (rc->layerStill < LAYER_AFTER_FRAMES) {
        // The cache has one surface for layers, fades and filters alike, so what it holds here is
        // let go when o is drawn plainly.
        if (rc->surface) {
            rc->drop();
        }
        return false;
    }
    std::uint64_t key = layerKeyOf(o, device, alpha);
    if (rc->layerKey != key) {
        if (rc->surface) {
            rc->drop();
        }
        return false;
    }
    // A layer stands on whole pixels, so that it is the same picture whenever it was made.
    Matrix snapped = device;
    snapped.tx = std::round(device.tx);
    snapped.ty = std::round(device.ty);
    // Here subtreeKey holds the layer's key, which includes turn and scale, so a picture left by
    // the fade path is not taken for a layer.
    if (!rc->surface || rc->subtreeKey != key) {
        rc->drop();
        // The bounds are not cut to the target, so a layer that starts half outside it is complete
        // when it slides in.
        Rect full = snapOut(deviceBoundsOf(o, Matrix3::fromAffine(snapped), filterScale_));
        std::size_t bytes =
            std::size_t(std::max(0.0, full.width)) * std::size_t(std::max(0.0, full.height)) * 4;
        if (full.isEmpty() || full.width > MAX_SURFACE || full.height > MAX_SURFACE ||
            DisplayObject::RenderCache::cachedBytes() + bytes > CACHE_CAP) {
            return false;
        }
        ++stats_.surfaces;
        int w = int(full.width), h = int(full.height);
        rc->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* lcr = cairo_create(rc->surface);
        cairo_set_tolerance(lcr, 0.25);
        cairo_set_antialias(lcr, CAIRO_ANTIALIAS_FAST);
        Rect savedArea = area_, savedTarget = targetArea_;
        const std::vector<Rect>* savedRects = std::exchange(clipRects_, nullptr);
        area_ = targetArea_ = {0, 0, double(w), double(h)};
        // The shift brings the layer's corner to (0, 0). Children go through drawChild() as usual,
        // with the areas set to the layer so that no part of the screen cuts them.
        drawPlain(lcr, o, snapped.then(Matrix::translation(-full.x, -full.y)), 1);
        area_ = savedArea;
        targetArea_ = savedTarget;
        clipRects_ = savedRects;
        cairo_destroy(lcr);
        rc->deviceRect = full;
        rc->drawMatrix = snapped;
        rc->subtreeKey = key;
        rc->bytes = bytes;
        DisplayObject::RenderCache::cachedBytes() += bytes;
    } else {
        ++stats_.cacheHits;
    }
    // Both positions are whole, so the layer lands on whole pixels. Made at tx 10 with its left
    // edge at 4, it goes to 4 + (25 - 10) = 19 when the object stands at 25.3.
    composite(cr, rc->surface, rc->deviceRect.x + (snapped.tx - rc->drawMatrix.tx),
              rc->deviceRect.y + (snapped.ty - rc->drawMatrix.ty), alpha, BlendMode::NORMAL);
    return true;
}

// Own content goes down first and the children over it in list order, so a later child covers an
// earlier one. A batch takes its own path for the children.
void Renderer::drawPlain(cairo_t* cr, const DisplayObject& o, const Matrix& device, double alpha) {
    drawOwn(cr, o, device, alpha);
    if (auto* c = castTo<DisplayObjectContainer>(o)) {
        if (o.drawsAsBatch()) {
            drawBatch(cr, *c, device, alpha);
            return;
        }
        for (auto& ch : c->children()) {
            drawChild(cr, *ch, device, alpha);
        }
    }
}

// The content box is tested on the target before cairo is set up, so content that does not show
// costs only a transform. The matrix is set inside save and restore, and children, which get their
// own full device matrix, are not affected.
void Renderer::drawOwn(cairo_t* cr, const DisplayObject& o, const Matrix& device, double alpha) {
    Rect cb = o.contentBounds();
    if (!cb.isEmpty() && shows(device.transformRect(cb))) {
        cairo_save(cr);
        setMatrix(cr, device);
        RenderContext ctx;
        ctx.alpha = alpha;
        // One number for both axes: a scale of 2 by 0.5 gives 1.
        ctx.pixelScale = std::sqrt(std::fabs(device.determinant()));
        ctx.smoothing = smoothing_;
        ctx.renderer = this;
        CairoCanvas canvas(cr);
        o.drawContent(canvas, ctx);
        cairo_restore(cr);
        ++stats_.objects;
    }
}

namespace {

// The pixels of what a cairo context draws on, when they can be written straight: an image
// surface of 32-bit pixels, no group pushed, no device offset or scale, clipped by rectangles.
struct DirectTarget {
    cairo_surface_t* surface = nullptr;
    unsigned char* pixels = nullptr;
    int stride = 0;
    // Whole-pixel rectangles, already cut to the surface: the limits within which pixels may be
    // written.
    std::vector<cairo_rectangle_int_t> clip;
};

// Fills t and answers true when cr's pixels can be written without cairo. After false, t may
// already hold some clip rectangles and must not be used.
bool directTarget(cairo_t* cr, DirectTarget& t) {
    cairo_surface_t* s = cairo_get_group_target(cr);
    // While a group is pushed, cairo draws on the group's surface, so pixels written to the target
    // itself would end up beneath it.
    if (s != cairo_get_target(cr) || cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE) {
        return false;
    }
    const cairo_format_t format = cairo_image_surface_get_format(s);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) {
        return false;
    }
    double ox, oy, sx, sy;
    cairo_surface_get_device_offset(s, &ox, &oy);
    cairo_surface_get_device_scale(s, &sx, &sy);
    if (ox != 0 || oy != 0 || sx != 1 || sy != 1) {
        return false;
    }
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    // With the identity matrix the rectangles come in device pixels. A clip that is not made of
    // rectangles gives an error status, and the list must be destroyed in that case too.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
    cairo_restore(cr);
    const bool ok = list->status == CAIRO_STATUS_SUCCESS;
    for (int i = 0; ok && i < list->num_rectangles; ++i) {
        const cairo_rectangle_t& r = list->rectangles[i];
        // A clip off whole pixels is partial coverage: only cairo draws it right.
        if (r.x != std::floor(r.x) || r.y != std::floor(r.y) || r.width != std::floor(r.width) ||
            r.height != std::floor(r.height)) {
            cairo_rectangle_list_destroy(list);
            return false;
        }
        const int x0 = std::max(0, int(r.x)), y0 = std::max(0, int(r.y));
        const int x1 = std::min(w, int(r.x + r.width)), y1 = std::min(h, int(r.y + r.height));
        if (x0 < x1 && y0 < y1) {
            t.clip.push_back({x0, y0, x1 - x0, y1 - y0});
        }
    }
    cairo_rectangle_list_destroy(list);
    if (!ok) {
        return false;
    }
    // cairo must finish its pending drawing before the pixels are touched; the caller marks the
    // surface dirty after writing.
    cairo_surface_flush(s);
    t.surface = s;
    t.pixels = cairo_image_surface_get_data(s);
    t.stride = cairo_image_surface_get_stride(s);
    return t.pixels != nullptr;
}

// The bitmap of a child that shows only it, at its content bounds' corner, sized alike on both
// axes, with no effect of its own: what a sprite can stand for.
const Bitmap* plainBitmap(const DisplayObject& o) {
    auto* b = castTo<Bitmap>(o);
    // Writing the test as !(scale > 0) turns away a scale that is not a number, along with zero
    // and mirrored ones.
    if (!b || !b->bitmapData() || o.scaleX() != o.scaleY() || !(o.scaleX() > 0) ||
        o.rotationX() != 0 || !o.filters().empty() || o.mask() || o.cacheAsBitmap() ||
        !o.colorTransform().isIdentity() ||
        (o.blendMode() != BlendMode::NORMAL && o.blendMode() != BlendMode::LAYER)) {
        return nullptr;
    }
    const Rect cb = o.contentBounds();
    const BitmapData& data = *b->bitmapData();
    return cb.width == data.width() && cb.height == data.height() ? b : nullptr;
}

}  // namespace

// Draws the children in order, blending plain bitmaps from the sprite cache straight into the
// pixels and sending the others through cairo. Both ways share one surface, so they must hand
// over: direct writes are marked dirty before cairo draws, and cairo is flushed before the next
// direct write.
void Renderer::drawBatch(cairo_t* cr, const DisplayObjectContainer& batch, const Matrix& device,
                         double alpha) {
    DirectTarget target;
    const bool direct = directTarget(cr, target);
    // The damage tracker takes a batch as one piece and never sees its children: what it
    // knows of them is stale.
    const std::uint64_t seenBy = std::exchange(seenBy_, 0);
    bool written = false;
    // The batch's own turn and size on the target, when alike on both axes and not mirrored:
    // each bitmap child then adds its own, without a matrix of its own.
    const bool uniform =
        std::abs(device.a - device.d) < 1e-6 && std::abs(device.b + device.c) < 1e-6;
    // For a matrix with a and d 0, b 2 and c -2, the turn is a quarter circle and the size is 2.
    const double turn = std::atan2(device.b, device.a);
    const double size = std::sqrt(device.a * device.a + device.b * device.b);
    for (auto& ch : batch.children()) {
        const DisplayObject& o = *ch;
        if (!o.visible() || o.isMask()) {
            continue;
        }
        const double a = alpha * o.alpha();
        if (a <= 0) {
            continue;
        }
        const Bitmap* bitmap = direct && uniform ? plainBitmap(o) : nullptr;
        if (bitmap) {
            const Rect cb = o.contentBounds();
            // The sprite is asked for with the batch's and the child's turn and size together, so
            // only its position is left to apply. Without a sprite the child goes through cairo
            // below.
            const SpriteCache::Sprite* sprite = SpriteCache::get(
                bitmap->bitmapData(), {cb.x, cb.y}, turn + o.rotation() * std::numbers::pi / 180,
                size * o.scaleX(), bitmap->smoothing());
            if (sprite) {
                // On whole pixels, as the turned copy is drawn alone.
                const Point at = device.transform({o.x(), o.y()});
                if (!(std::abs(at.x) < 1e7 && std::abs(at.y) < 1e7)) {
                    continue;  // far off the target, or nowhere (not a number)
                }
                // The sprite is a square centred on the child's origin: at x 100 with side 31,
                // 84.5 rounds to 85. The limit tested above keeps the result within an int.
                const int left = int(std::lround(at.x - sprite->side() / 2.0));
                const int top = int(std::lround(at.y - sprite->side() / 2.0));
                for (const cairo_rectangle_int_t& c : target.clip) {
                    sprite->blendOver(target.pixels, target.stride, left, top, c.x, c.y,
                                      c.x + c.width, c.y + c.height, a);
                }
                written = true;
                ++stats_.objects;
                continue;
            }
        }
        // One mark covers a whole run of sprites and is made only when cairo is about to draw over
        // them.
        if (written) {
            cairo_surface_mark_dirty(target.surface);
            written = false;
        }
        drawChild(cr, o, device, alpha);
        if (direct) {
            cairo_surface_flush(target.surface);
        }
    }
    if (written) {
        cairo_surface_mark_dirty(target.surface);
    }
    seenBy_ = seenBy;
}

// Draws o's mask into a new surface whose corner is that of `area`, so that it lines up with the
// picture renderToSurface() makes for the same area. The object must have a mask, and the caller
// owns the result.
cairo_surface_t* Renderer::maskOver(const DisplayObject& o, const Matrix& device,
                                    const Rect& area) {
    int w = std::max(1, int(area.width)), h = std::max(1, int(area.height));
    Matrix local = device.then(Matrix::translation(-area.x, -area.y));
    cairo_surface_t* m = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* mcr = cairo_create(m);
    Rect savedArea = area_, savedTarget = targetArea_;
    const std::vector<Rect>* savedRects = std::exchange(clipRects_, nullptr);
    area_ = targetArea_ = {0, 0, double(w), double(h)};
    // The mask may sit anywhere in the tree: its transform goes up to the common root and back
    // down into the object's space, and the object's device matrix follows.
    Matrix3 maskToObject =
        o.mask()->concatenatedTransform().then(o.concatenatedTransform().inverted());
    // Called directly, because drawChild() skips every object used as a mask.
    drawPlain(mcr, *o.mask(), maskToObject.toAffine().then(local), 1);
    area_ = savedArea;
    targetArea_ = savedTarget;
    clipRects_ = savedRects;
    cairo_destroy(mcr);
    cairo_surface_flush(m);
    return m;
}

// Draws o with alpha 1 into a new surface that the caller owns, then applies the mask, o's colour
// transform, the caller's colour transform and the filters, in that order, so filters work on the
// masked and tinted shape. A mask passed in as `maskPixels` must cover the same area and stays the
// caller's.
cairo_surface_t* Renderer::renderToSurface(const DisplayObject& o, const Matrix& device,
                                           const Rect& area, bool effects,
                                           const ColorTransform* extraCt,
                                           cairo_surface_t* maskPixels) {
    ++stats_.surfaces;
    int w = std::max(1, int(area.width)), h = std::max(1, int(area.height));
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_tolerance(cr, 0.25);
    Matrix local = device.then(Matrix::translation(-area.x, -area.y));
    Rect savedArea = area_, savedTarget = targetArea_;
    const std::vector<Rect>* savedRects = std::exchange(clipRects_, nullptr);
    area_ = targetArea_ = {0, 0, double(w), double(h)};
    drawPlain(cr, o, local, 1);
    area_ = savedArea;
    targetArea_ = savedTarget;
    clipRects_ = savedRects;
    if (effects && o.mask()) {
        cairo_surface_t* m = maskPixels ? maskPixels : maskOver(o, device, area);
        // DEST_IN scales the picture by the mask's alpha: where the mask is clear nothing stays,
        // and at half coverage half does.
        cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
        cairo_set_source_surface(cr, m, 0, 0);
        cairo_paint(cr);
        if (!maskPixels) {
            cairo_surface_destroy(m);
        }
    }
    cairo_destroy(cr);
    if (effects && !o.colorTransform().isIdentity()) {
        applyColorTransform(s, o.colorTransform());
    }
    if (extraCt && !extraCt->isIdentity()) {
        applyColorTransform(s, *extraCt);
    }
    if (effects) {
        for (auto& f : o.filters()) {
            // Each filter takes the previous one's output, which can be freed once the new surface
            // exists.
            cairo_surface_t* n = applyFilter(s, f, filterScale_);
            cairo_surface_destroy(s);
            s = n;
        }
    }
    return s;
}

// Draws o in perspective in two steps: a flat picture in its own space, then a lookup in it for
// each device pixel. Both are kept when the cap allows. The flat one is compared with the kept one
// on the next draw, so that only device pixels fed by changed flat pixels are worked out again.
void Renderer::drawProjected(cairo_t* cr, const DisplayObject& o, const Matrix3& toDevice,
                             double alpha) {
    Rect local = deviceBoundsOf(o, Matrix3{}, filterScale_);
    double reach = filterReachOf(o, filterScale_);
    if (reach > 0) {
        local = local.inflated(reach, reach);
    }
    if (local.isEmpty()) {
        return;
    }
    const double* g = toDevice.m;
    for (Point p : {Point{local.x, local.y}, Point{local.right(), local.y},
                    Point{local.x, local.bottom()}, Point{local.right(), local.bottom()}}) {
        // This is the divisor of the perspective: at zero or below, the corner has no usable place
        // on the target. One such corner is enough to leave out the whole object.
        if (g[6] * p.x + g[7] * p.y + g[8] <= 0) {
            return;  // behind the viewer
        }
    }
    Rect full = toDevice.transformRect(local);
    // The picture covers all of the target it shows on, so that it can be kept for the next
    // frame whatever part of the screen that draws again.
    Rect dest = snapOut(full.intersected(targetArea_));
    if (dest.isEmpty() || !shows(dest)) {
        return;
    }
    // The flat picture is made at about the size it shows, by the larger axis: 100 units shown 250
    // pixels wide give 2.5. The limits bound the work for extreme views.
    double s =
        std::clamp(std::max(full.width / local.width, full.height / local.height), 0.05, 4.0);
    int sw = std::min(MAX_SURFACE, int(std::ceil(local.width * s)));
    int sh = std::min(MAX_SURFACE, int(std::ceil(local.height * s)));
    Matrix srcDevice = Matrix::translation(-local.x, -local.y).then(Matrix::scaling(s, s));
    // Made anew on each draw, since comparing it with the kept one is how changes inside the
    // object are found.
    cairo_surface_t* src =
        renderToSurface(o, srcDevice, {0, 0, double(sw), double(sh)}, true, nullptr);
    cairo_surface_flush(src);
    const auto* sp = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(src));
    int sstride = cairo_image_surface_get_stride(src) / 4;

    int dw = int(dest.width), dh = int(dest.height);
    auto& rc = o.ensureRenderCache();
    auto& pc = rc.projection;
    // Everything that decides which flat pixel feeds which device pixel must match exactly. The
    // flat and projected pictures are stored together at the end, so testing pc.flat serves for
    // both.
    const bool same = pc.flat && pc.scale == s && pc.local == local && pc.dest == dest &&
                      std::equal(std::begin(pc.toDevice.m), std::end(pc.toDevice.m), toDevice.m) &&
                      cairo_image_surface_get_width(pc.flat) == sw &&
                      cairo_image_surface_get_height(pc.flat) == sh;
    if (!same) {
        rc.dropProjection();
        std::size_t bytes =
            (std::size_t(sw) * std::size_t(sh) + std::size_t(dw) * std::size_t(dh)) * 4;
        if (DisplayObject::RenderCache::cachedBytes() + bytes <= CACHE_CAP) {
            pc.toDevice = toDevice;
            pc.local = local;
            pc.dest = dest;
            pc.scale = s;
            // A nonzero count marks the pair as kept: the end of this method then stores the two
            // surfaces instead of destroying them.
            pc.bytes = bytes;
            DisplayObject::RenderCache::cachedBytes() += bytes;
        }
    }
    cairo_surface_t* dst =
        same ? pc.picture : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, dw, dh);
    cairo_surface_flush(dst);
    auto* dp = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(dst));
    int dstride = cairo_image_surface_get_stride(dst) / 4;
    Matrix3 inv = toDevice.inverted();
    auto fill = [&](const Rect& part) {
        Rect r = part.intersected(dest);
        const int x0 = int(r.x - dest.x), y0 = int(r.y - dest.y);
        const int x1 = int(r.right() - dest.x), y1 = int(r.bottom() - dest.y);
        for (int y = std::max(0, y0); y < std::min(dh, y1); ++y) {
            for (int x = std::max(0, x0); x < std::min(dw, x1); ++x) {
                // The centre of the device pixel is taken back to the object's space. The last
                // half turns that into sample()'s coordinates: with local.x 0 and s 2, an l.x of
                // 5.25 gives 10, the centre of flat pixel 10.
                Point l = inv.transform({dest.x + x + 0.5, dest.y + y + 0.5});
                dp[y * dstride + x] = sample(sp, sw, sh, sstride, (l.x - local.x) * s - 0.5,
                                             (l.y - local.y) * s - 0.5);
            }
        }
    };
    if (!same && clipRects_) {
        // A new picture (it moved, or was not kept): only the pixels drawn again are worked
        // out, the rest is clipped away; a kept one is finished if it stays.
        for (const Rect& c : *clipRects_) {
            fill(snapOut(c));
        }
        pc.whole = false;
    } else if (!same || !pc.whole) {
        // Either the picture is new and no clip limits the drawing, or a kept one was only partly
        // filled before and is finished now.
        fill(dest);
        pc.whole = pc.bytes != 0;
    } else {
        // A device pixel mixes the four flat pixels around where it lands: where none of them
        // changed since the kept picture, it is as it was.
        const auto* old =
            reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(pc.flat));
        // The bounds start inside out, so cx0 < cx1 holds only once a changed pixel was found;
        // otherwise the kept picture is used as it is.
        int cx0 = sw, cy0 = sh, cx1 = 0, cy1 = 0;
        for (int y = 0; y < sh; ++y) {
            const std::uint32_t* a = sp + std::ptrdiff_t(y) * sstride;
            const std::uint32_t* b = old + std::ptrdiff_t(y) * sstride;
            if (std::memcmp(a, b, std::size_t(sw) * 4) == 0) {
                continue;
            }
            // The rows are known to differ, so both scans stop before leaving the row.
            int l = 0, r = sw;
            while (a[l] == b[l]) {
                ++l;
            }
            while (a[r - 1] == b[r - 1]) {
                --r;
            }
            cx0 = std::min(cx0, l);
            cx1 = std::max(cx1, r);
            cy0 = std::min(cy0, y);
            cy1 = y + 1;
        }
        // With flat pixel 10 alone changed at scale 2, cx0 is 10 and cx1 is 11, so the rectangle
        // runs from 4.25 to 6.25 units past the local left edge.
        if (cx0 < cx1) {
            // Where a changed flat pixel mixes in, with a flat pixel of margin each way; the
            // image of a rectangle in front of the viewer lies inside its corners' bounds.
            Rect changed{local.x + (cx0 - 1.5) / s, local.y + (cy0 - 1.5) / s, (cx1 - cx0 + 3) / s,
                         (cy1 - cy0 + 3) / s};
            // The margin can push a corner behind the viewer even though the object's own corners
            // are in front. The transformed corners then bound nothing, and the whole picture is
            // filled.
            bool front = true;
            for (Point p :
                 {Point{changed.x, changed.y}, Point{changed.right(), changed.y},
                  Point{changed.x, changed.bottom()}, Point{changed.right(), changed.bottom()}}) {
                front = front && g[6] * p.x + g[7] * p.y + g[8] > 0;
            }
            fill(front ? snapOut(toDevice.transformRect(changed)).inflated(1, 1) : dest);
        }
    }
    cairo_surface_mark_dirty(dst);
    ++stats_.surfaces;
    // Alpha and blend mode come in only here, so a fade leaves the kept picture as it is.
    composite(cr, dst, dest.x, dest.y, alpha * o.alpha(), o.blendMode());
    if (pc.bytes) {
        // The old flat picture was needed for the comparison until now. dst is either the kept
        // picture already or the new one, so nothing else has to be freed.
        if (pc.flat) {
            cairo_surface_destroy(pc.flat);
        }
        pc.flat = src;
        pc.picture = dst;
    } else {
        cairo_surface_destroy(src);
        cairo_surface_destroy(dst);
    }
}

// Lays a picture down with its corner at (x, y) in device pixels, whatever matrix cr has. The new
// clip only narrows the one already set, so a frame drawn in parts still touches only its
// rectangles.
void Renderer::composite(cairo_t* cr, cairo_surface_t* s, double x, double y, double alpha,
                         BlendMode blend) {
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, s, x, y);
    cairo_set_operator(cr, cairoOperator(blend));
    // The clip to the picture's own rectangle keeps an operator that also acts where its source is
    // clear from changing the target beyond it.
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
