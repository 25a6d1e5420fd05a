/*
 * Works out from the display tree where objects draw, what their pictures depend on, and whether
 * one goes through a surface of its own or is worth keeping as a layer. Bounds are gathered
 * recursively, with each child's transform and filter reach applied on the way up. The hashes
 * build on one another: subtreeKey() walks the tree unless the render cache holds its result for
 * the current serial, layerKeyOf() adds the turn and scale, and layerHolds() compares that with
 * the key stored in the cache.
 */
#include "platform/render/RenderBounds.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/RenderCache.h"
#include "platform/render/FilterEffects.h"

namespace rt {

namespace {

int childCount(const DisplayObject& o) {
    auto* c = castTo<DisplayObjectContainer>(o);
    return (c ? c->numChildren() : 0) + (o.contentBounds().isEmpty() ? 0 : 1);
}

// `serialOnly` ends false when a bitmap's pixels, which change without a serial, count.
void mixSubtree(std::uint64_t& h, const DisplayObject& o, bool root, bool& serialOnly) {
    mixHash(h, root ? o.contentVersion() : o.version());
    // The address tells apart two objects whose versions happen to be equal, as when one child
    // takes another's place.
    mixHash(h, std::uint64_t(reinterpret_cast<std::uintptr_t>(&o)));
    if (auto* b = castTo<Bitmap>(o); b && b->bitmapData()) {
        mixHash(h, b->bitmapData()->version());
        mixHash(h, std::uint64_t(reinterpret_cast<std::uintptr_t>(b->bitmapData().get())));
        serialOnly = false;
    }
    if (auto* c = castTo<DisplayObjectContainer>(o)) {
        for (auto& ch : c->children()) {
            mixSubtree(h, *ch, false, serialOnly);
        }
    }
}
// Where objects without children draw, turned any way about their origin, in their parent's
// space. The pieces of a batch mostly share one content box: its reach is worked out once.
class TurningBounds {
  public:
    // The content corner farthest from the origin gives a radius, and the larger axis scale
    // stretches it, which holds at any angle. A box from (-3, -4) to (3, 4) reaches 5; at scale 2
    // and position (10, 10) the result runs from 0 to 20 on both axes.
    Rect of(const DisplayObject& o) {
        const Rect cb = o.contentBounds();
        if (cb.isEmpty()) {
            return {};
        }
        if (!(cb.x == box_.x && cb.y == box_.y && cb.width == box_.width &&
              cb.height == box_.height)) {
            box_ = cb;
            reach_ = std::max({std::hypot(cb.x, cb.y), std::hypot(cb.right(), cb.y),
                               std::hypot(cb.x, cb.bottom()), std::hypot(cb.right(), cb.bottom())});
        }
        const double far = reach_ * std::max(std::abs(o.scaleX()), std::abs(o.scaleY()));
        return {o.x() - far, o.y() - far, 2 * far, 2 * far};
    }

  private:
    Rect box_;
    double reach_ = 0;
};
}  // namespace

void mixHash(std::uint64_t& h, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    mixHash(h, bits);
}

// Filters run one after another, each on the last one's output, so their reaches add up: 4 and 6
// pixels make 10.
double filterReachOf(const DisplayObject& o, double filterScale) {
    double r = 0;
    for (auto& f : o.filters()) {
        r += filterReach(f, filterScale);
    }
    return r;
}

Rect deviceBoundsOf(const DisplayObject& o, const Matrix3& toDevice, double filterScale) {
    Rect r;
    Rect own = o.contentBounds();
    if (!own.isEmpty()) {
        r = toDevice.transformRect(own);
    }
    if (auto* c = castTo<DisplayObjectContainer>(o)) {
        Rect pieces;  // a batch's plain pieces, in its own space
        TurningBounds turning;
        for (auto& ch : c->children()) {
            if (!ch->visible() || ch->isMask()) {
                continue;
            }
            // The disc knows nothing of perspective, filters or children, so a batch child with
            // one of these takes the full path below.
            if (o.drawsAsBatch() && ch->rotationX() == 0 && ch->filters().empty() &&
                !castTo<DisplayObjectContainer>(*ch)) {
                // Thousands of them each frame: the disc each may turn in, without a turn of
                // its own to work out.
                pieces = pieces.united(turning.of(*ch));
                continue;
            }
            Rect cr = deviceBoundsOf(*ch, ch->transformToParent().then(toDevice), filterScale);
            double reach = filterReachOf(*ch, filterScale);
            r = r.united(reach > 0 ? cr.inflated(reach, reach) : cr);
        }
        if (!pieces.isEmpty()) {
            r = r.united(toDevice.transformRect(pieces));
        }
    }
    return r;
}

// Overlapping pieces faded one by one would show through each other, so two or more are flattened
// first, while a lone piece takes its alpha directly. Own art with one child counts as 2.
bool drawsAsGroup(const DisplayObject& o, double alpha) {
    BlendMode blend = o.blendMode();
    return (blend != BlendMode::NORMAL && blend != BlendMode::LAYER) || !o.filters().empty() ||
           o.mask() || !o.colorTransform().isIdentity() || o.cacheAsBitmap() ||
           (alpha < 1 && childCount(o) > 1);
}

std::uint64_t subtreeKey(const DisplayObject& o, bool withMask) {
    // The subtree's own part is kept while its serial stays: walking thousands of still
    // objects for it each frame would cost more than drawing what changed.
    auto& rc = o.ensureRenderCache();
    std::uint64_t h;
    if (rc.keyKept && rc.keySerial == o.subtreeSerial()) {
        h = rc.key;
    } else {
        h = HASH_SEED;
        bool serialOnly = true;
        mixSubtree(h, o, true, serialOnly);
        rc.keyKept = serialOnly;
        rc.keySerial = o.subtreeSerial();
        rc.key = h;
    }
    // The mask's part is mixed in after the kept key was stored, so the same kept key serves calls
    // with and without the mask.
    if (auto m = withMask ? o.mask() : nullptr) {
        // The mask is drawn in the object's space: where it stands relative to it counts.
        bool serialOnly = true;
        mixSubtree(h, *m, false, serialOnly);
        // A move of an ancestor that both share cancels out here, up to rounding.
        Matrix3 rel = m->concatenatedTransform().then(o.concatenatedTransform().inverted());
        for (double v : rel.m) {
            mixHash(h, v);
        }
    }
    return h;
}

// A hidden object or a mask counts 0 before its transform or blend mode is looked at, so it cannot
// rule out a layer. A -1 from below ends the walk and goes straight up.
int layerPieces(const DisplayObject& o) {
    if (!o.visible() || o.isMask()) {
        return 0;
    }
    if (!o.transformToParent().isAffine() ||
        (o.blendMode() != BlendMode::NORMAL && o.blendMode() != BlendMode::LAYER)) {
        return -1;
    }
    int pieces = o.contentBounds().isEmpty() ? 0 : 1;
    if (auto* c = castTo<DisplayObjectContainer>(o)) {
        for (auto& ch : c->children()) {
            int n = layerPieces(*ch);
            if (n < 0) {
                return -1;
            }
            pieces += n;
        }
    }
    return pieces;
}

bool layerWorthy(const DisplayObject& o, double ownArea) {
    if (castTo<Bitmap>(o)) {
        return false;  // already pixels
    }
    auto* c = castTo<DisplayObjectContainer>(o);
    if (c && c->numChildren() > 0) {
        return layerPieces(o) >= LAYER_MIN_PIECES;
    }
    // 128 by 128 pixels just qualifies; 100 by 100 gives 10000 against 16384 and does not. The
    // second test also turns away hidden objects and those a layer cannot hold.
    return ownArea >= LAYER_MIN_AREA && layerPieces(o) > 0;
}

std::uint64_t layerKeyOf(const DisplayObject& o, const Matrix& device, double) {
    std::uint64_t h = subtreeKey(o);
    for (double v : {device.a, device.b, device.c, device.d}) {
        mixHash(h, v);
    }
    return h;
}

// The count is tested first, so the key is not worked out for an object that is not yet a layer.
bool layerHolds(const DisplayObject& o, const Matrix& device, double alpha) {
    const auto* rc = o.renderCache();
    return rc && rc->layerStill >= LAYER_AFTER_FRAMES &&
           rc->layerKey == layerKeyOf(o, device, alpha);
}

void mixMatrix(std::uint64_t& h, const Matrix& m) {
    for (double v : {m.a, m.b, m.c, m.d, m.tx, m.ty}) {
        mixHash(h, v);
    }
}

void mixMatrix(std::uint64_t& h, const Matrix3& m) {
    for (double v : m.m) {
        mixHash(h, v);
    }
}

// The edges are rounded, not the width: x 1.2 with width 2.5 ends at 3.7, so the result runs from
// 1 to 4. Rounding the width alone could cut off the far side.
Rect snapOut(const Rect& r) {
    double l = std::floor(r.x), t = std::floor(r.y);
    return {l, t, std::ceil(r.right()) - l, std::ceil(r.bottom()) - t};
}

}  // namespace rt
