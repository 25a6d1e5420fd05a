#include "platform/render/DamageTracker.h"

#include <algorithm>
#include <cmath>

#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/RenderCache.h"
#include "platform/display/Stage.h"
#include "platform/render/RenderBounds.h"

namespace rt {

namespace {
// More rectangles than this are drawn as their bounds: each one walks the tree again.
constexpr std::size_t MAX_RECTS = 8;
// Damage over this share of the surface is drawn as one full frame.
constexpr double FULL_SHARE = 0.5;

std::uint64_t nextTrackerId() {
    static std::uint64_t n = 0;
    return ++n;
}

double area(const Rect& r) {
    return r.isEmpty() ? 0 : r.width * r.height;
}

std::uint64_t fromKey(const Matrix& parentDevice, double alpha) {
    std::uint64_t h = HASH_SEED;
    mixMatrix(h, parentDevice);
    mixHash(h, alpha);
    return h;
}

// What can change a subtree's pixels without a change serial: bitmap pixels, a mask that
// moves elsewhere in the tree, a perspective from above.
bool changesUnseen(const DisplayObject& o) {
    if (o.mask() || !o.transformToParent().isAffine()) {
        return true;
    }
    if (auto* b = castTo<Bitmap>(o); b && b->bitmapData()) {
        return true;
    }
    if (auto* c = castTo<DisplayObjectContainer>(o)) {
        for (auto& ch : c->children()) {
            if (changesUnseen(*ch)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

DamageTracker::DamageTracker() : id_(nextTrackerId()) {}

const std::vector<Rect>& DamageTracker::collect(const Stage& stage, const Matrix& base, int width,
                                                int height) {
    rects_.clear();
    lastChanged_.swap(changed_);
    changed_.clear();
    if (!(base == base_) || width != width_ || height != height_ || stage.color() != color_) {
        full_ = true;
        base_ = base;
        width_ = width;
        height_ = height;
        color_ = stage.color();
    }
    filterScale_ = std::sqrt(std::fabs(base.determinant()));

    // The stage is a container drawn without transform or content of its own.
    auto& seen = stage.ensureRenderCache().seen;
    bool known = seen.tracker == id_;
    Rect all;
    for (auto& ch : stage.children()) {
        all = all.united(visit(*ch, base, 1));
    }
    if (known && seen.contentVersion != stage.contentVersion()) {
        damage(seen.subtree);
        damage(all);
    }
    seen.tracker = id_;
    seen.drawn = true;
    seen.contentVersion = stage.contentVersion();
    seen.subtree = all;

    Rect surface{0, 0, double(width), double(height)};
    double damaged = 0;
    for (const Rect& r : rects_) {
        damaged += area(r);
    }
    if (full_ || damaged > FULL_SHARE * area(surface)) {
        rects_.assign(1, surface);
    }
    full_ = false;
    return rects_;
}

Rect DamageTracker::visit(const DisplayObject& o, const Matrix& parentDevice, double alpha) {
    auto& seen = o.ensureRenderCache().seen;
    bool known = seen.tracker == id_ && seen.drawn;
    const std::uint64_t from = fromKey(parentDevice, alpha);
    // Nothing changed in it, it is seen as before, and nothing changed around it last frame
    // (which could make it a layer): the walk would find what it found then.
    if (known && seen.still && seen.serial == o.subtreeSerial() && seen.from == from &&
        !changedLastFrame(seen.subtree)) {
        return seen.subtree;
    }
    double a = alpha * o.alpha();
    if (!o.visible() || o.isMask() || a <= 0) {
        if (known) {
            damage(seen.subtree);
        }
        seen = {id_, false, 0, 0, {}, {}};
        return {};
    }
    Matrix3 local = o.transformToParent();
    Matrix3 device = local.then(Matrix3::fromAffine(parentDevice));
    bool projected = !local.isAffine();
    if (projected || drawsAsGroup(o, a) || o.drawsAsBatch()) {
        // Drawn as one picture: any change inside redraws all of it (for a batch, the union of
        // where its pieces were and where they are).
        Rect bounds;
        double reach = filterReachOf(o, filterScale_);
        if (projected) {
            Rect own = deviceBoundsOf(o, Matrix3{}, filterScale_);
            own = reach > 0 ? own.inflated(reach, reach) : own;
            bool behind = own.isEmpty();
            const double* g = device.m;
            for (Point p : {Point{own.x, own.y}, Point{own.right(), own.y},
                            Point{own.x, own.bottom()}, Point{own.right(), own.bottom()}}) {
                behind = behind || g[6] * p.x + g[7] * p.y + g[8] <= 0;
            }
            bounds = behind ? Rect{} : device.transformRect(own);
        } else {
            bounds = deviceBoundsOf(o, device, filterScale_);
            bounds = reach > 0 ? bounds.inflated(reach, reach) : bounds;
        }
        std::uint64_t key = subtreeKey(o);
        mixMatrix(key, device);
        mixHash(key, a);
        mixHash(key, std::uint64_t(o.blendMode()));
        if (!known) {
            damage(bounds);
        } else if (key != seen.key) {
            damage(seen.subtree);
            damage(bounds);
        }
        seen = {id_, true, key, o.contentVersion(), bounds, bounds};
        seen.serial = o.subtreeSerial();
        seen.from = from;
        seen.still = !projected && !changesUnseen(o);
        return bounds;
    }

    Matrix dev = device.toAffine();
    Rect content = o.contentBounds();
    Rect own = content.isEmpty() ? Rect{} : dev.transformRect(content);
    std::uint64_t key = o.contentVersion();
    mixMatrix(key, device);
    mixHash(key, a);
    if (auto* b = castTo<Bitmap>(o); b && b->bitmapData()) {
        mixHash(key, b->bitmapData()->version());
        mixHash(key, std::uint64_t(reinterpret_cast<std::uintptr_t>(b->bitmapData().get())));
    }
    Rect all = own;
    bool relayered = false;
    auto* c = castTo<DisplayObjectContainer>(o);
    const bool kids = c && c->numChildren() > 0;
    if (kids || !own.isEmpty()) {
        // The renderer's layers: a layer stands on whole pixels, so becoming one, or ceasing
        // to, redraws the whole subtree.
        auto& rc = o.ensureRenderCache();
        std::uint64_t inside = layerKeyOf(o, dev, a);
        bool layered = rc.layerStill >= LAYER_AFTER_FRAMES;
        if (inside != rc.layerKey) {
            relayered = layered;
            rc.layerKey = inside;
            rc.layerStill = 0;
        } else if (!layered &&
                   (dev.tx != rc.layerX || dev.ty != rc.layerY ||
                    (known && changedLastFrame(seen.subtree))) &&
                   layerWorthy(o, own.width * own.height)) {
            // Moving while the same inside, or drawn again for what changes around it (a
            // cross-fade below, a picture passing over): its pixels are kept.
            relayered = ++rc.layerStill == LAYER_AFTER_FRAMES;
        }
        rc.layerX = dev.tx;
        rc.layerY = dev.ty;
    }
    bool still = !o.mask();
    if (auto* b = castTo<Bitmap>(o); b && b->bitmapData()) {
        still = false;
    }
    if (kids) {
        for (auto& ch : c->children()) {
            all = all.united(visit(*ch, dev, a));
            const auto& child = ch->renderCache()->seen;
            // A hidden child changes only through a serial; a skipped one is still.
            still = still && (!child.drawn || child.still);
        }
    }
    if (relayered && known) {
        // The same pixels as a layer: nothing changed on screen.
        damage(seen.subtree, false);
        damage(all, false);
    }
    if (!known) {
        damage(all);
    } else if (o.contentVersion() != seen.contentVersion) {
        // Children added, removed or reordered, or the content changed: what was drawn and
        // what is drawn now, all of it.
        damage(seen.subtree);
        damage(all);
    } else if (key != seen.key) {
        damage(seen.own);
        damage(own);
    }
    seen = {id_, true, key, o.contentVersion(), own, all};
    seen.serial = o.subtreeSerial();
    seen.from = from;
    seen.still = still;
    return all;
}

bool DamageTracker::changedLastFrame(const Rect& r) const {
    for (const Rect& c : lastChanged_) {
        if (!r.intersected(c).isEmpty()) {
            return true;
        }
    }
    return false;
}

void DamageTracker::damage(const Rect& r, bool changed) {
    if (r.isEmpty()) {
        return;
    }
    if (changed && changed_.size() < MAX_RECTS) {
        changed_.push_back(r);
    } else if (changed) {
        changed_.back() = changed_.back().united(r);
    }
    if (full_) {
        return;
    }
    // A pixel of margin for antialiased edges and smoothed pictures.
    Rect d = snapOut(r.inflated(1, 1)).intersected({0, 0, double(width_), double(height_)});
    if (d.isEmpty()) {
        return;
    }
    rects_.push_back(d);
    merge();
}

void DamageTracker::merge() {
    // The newest rectangle absorbs every one it overlaps, until none overlap.
    Rect r = rects_.back();
    rects_.pop_back();
    for (bool grew = true; grew;) {
        grew = false;
        for (std::size_t i = 0; i < rects_.size(); ++i) {
            Rect u = r.united(rects_[i]);
            if (!r.intersected(rects_[i]).isEmpty() || area(u) <= area(r) + area(rects_[i]) + 64) {
                r = u;
                rects_.erase(rects_.begin() + std::ptrdiff_t(i));
                grew = true;
                break;
            }
        }
    }
    rects_.push_back(r);
    if (rects_.size() > MAX_RECTS) {
        Rect u;
        for (const Rect& x : rects_) {
            u = u.united(x);
        }
        rects_.assign(1, u);
    }
}

}  // namespace rt
