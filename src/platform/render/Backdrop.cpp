#include "platform/render/Backdrop.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/RenderCache.h"
#include "platform/display/Stage.h"
#include "platform/render/RenderBounds.h"

namespace rt {

namespace {
// While the kept bottom holds, a longer one is looked for this often (frames).
constexpr std::uint64_t REPLAN_FRAMES = 16;
// Pieces not looked at for this many frames are forgotten.
constexpr std::uint64_t FORGET_FRAMES = 64;
// A bottom of only the stage's colour and one piece is not worth its copy.
constexpr std::size_t MIN_PIECES = 3;

std::uint64_t address(const void* p) {
    return std::uint64_t(reinterpret_cast<std::uintptr_t>(p));
}

// A piece of the bottom: a container's own content, or a child drawn whole.
std::uint64_t identity(const DisplayObject& o, bool whole) {
    std::uint64_t h = HASH_SEED;
    mixHash(h, address(&o));
    mixHash(h, std::uint64_t(whole));
    return h;
}

// How the renderer draws a child of a container drawn through `parentDevice` with `parentAlpha`.
struct ChildView {
    bool drawn = false;
    // Drawn as a container of its own content and children, each drawn on the target.
    bool plain = false;
    bool layer = false;
    Matrix3 device;
    double alpha = 0;
};

ChildView viewOf(const DisplayObject& o, const Matrix& parentDevice, double parentAlpha,
                 bool layers) {
    ChildView v;
    v.alpha = parentAlpha * o.alpha();
    v.drawn = o.visible() && !o.isMask() && v.alpha > 0;
    if (!v.drawn) {
        return v;
    }
    Matrix3 local = o.transformToParent();
    v.device = local.then(Matrix3::fromAffine(parentDevice));
    if (!local.isAffine()) {
        return v;
    }
    auto* c = castTo<DisplayObjectContainer>(o);
    if (layers && !o.drawsAsBatch()) {
        v.layer = layerHolds(o, v.device.toAffine(), v.alpha);
    }
    BlendMode blend = o.blendMode();
    v.plain = c && !v.layer && !o.drawsAsBatch() &&
              (blend == BlendMode::NORMAL || blend == BlendMode::LAYER) &&
              !drawsAsGroup(o, v.alpha);
    return v;
}

// What the pixels of a child drawn whole depend on.
std::uint64_t wholeKey(const DisplayObject& o, const ChildView& v) {
    std::uint64_t h = HASH_SEED;
    mixHash(h, address(&o));
    mixHash(h, o.version());
    mixHash(h, std::uint64_t(v.drawn));
    if (!v.drawn) {
        return h;
    }
    mixHash(h, subtreeKey(o));
    mixMatrix(h, v.device);
    mixHash(h, v.alpha);
    mixHash(h, std::uint64_t(o.blendMode()));
    mixHash(h, std::uint64_t(v.layer));
    return h;
}

// What the pixels of a container's own content depend on (the stage: its colour and the
// target's).
std::uint64_t contentKey(const DisplayObjectContainer& c, const Matrix& device, double alpha,
                         const Stage* stage, const Backdrop::Target& t) {
    std::uint64_t h = HASH_SEED;
    mixHash(h, address(&c));
    mixHash(h, c.version());
    mixHash(h, c.contentVersion());
    mixMatrix(h, device);
    mixHash(h, alpha);
    if (stage) {
        mixHash(h, std::uint64_t(stage->color()));
        mixHash(h, std::uint64_t(t.width));
        mixHash(h, std::uint64_t(t.height));
        mixHash(h, t.filterScale);
        mixHash(h, std::uint64_t(t.smoothing) << 1 | std::uint64_t(t.layers));
    }
    return h;
}
}  // namespace

Backdrop::~Backdrop() {
    drop();
}

void Backdrop::drop() {
    if (surface_) {
        cairo_surface_destroy(surface_);
        surface_ = nullptr;
    }
    keptSteps_.clear();
    keptKeys_.clear();
    usable_ = false;
}

std::uint64_t Backdrop::note(std::uint64_t id, std::uint64_t key) {
    Seen& s = seen_[id];
    if (s.frame == 0 || s.key != key) {
        s.key = key;
        s.since = frame_;
    }
    s.frame = frame_;
    return frame_ - s.since;
}

bool Backdrop::keysAlong(const Stage& stage, const std::vector<Step>& steps, const Target& target,
                         std::vector<std::uint64_t>& keys) {
    keys.clear();
    // Only objects reached from the stage are read: a step's container is compared, never
    // followed, so a kept step whose object has gone is merely a mismatch.
    const DisplayObjectContainer* c = &stage;
    Matrix device = target.base;
    double alpha = 1;
    for (std::size_t d = 0; d < steps.size(); ++d) {
        const auto& kids = c->children();
        if (steps[d].container != c || steps[d].next > kids.size()) {
            return false;
        }
        keys.push_back(contentKey(*c, device, alpha, d == 0 ? &stage : nullptr, target));
        note(identity(*c, false), keys.back());
        for (std::size_t i = 0; i < steps[d].next; ++i) {
            ChildView v = viewOf(*kids[i], device, alpha, target.layers);
            keys.push_back(wholeKey(*kids[i], v));
            note(identity(*kids[i], true), keys.back());
        }
        if (d + 1 == steps.size()) {
            break;
        }
        if (steps[d].next >= kids.size()) {
            return false;
        }
        const DisplayObject& into = *kids[steps[d].next];
        ChildView v = viewOf(into, device, alpha, target.layers);
        if (!v.plain) {
            return false;
        }
        c = castTo<DisplayObjectContainer>(into);
        device = v.device.toAffine();
        alpha = v.alpha;
    }
    return true;
}

void Backdrop::plan(const Stage& stage, const Target& target) {
    planSteps_.clear();
    planKeys_.clear();
    const DisplayObjectContainer* c = &stage;
    Matrix device = target.base;
    double alpha = 1;
    while (c) {
        std::uint64_t key = contentKey(*c, device, alpha, c == &stage ? &stage : nullptr, target);
        if (note(identity(*c, false), key) < STILL_FRAMES) {
            // The bottom ends before this container: the step above draws it from scratch.
            break;
        }
        planSteps_.push_back({c, 0});
        planKeys_.push_back(key);
        const auto& kids = c->children();
        std::size_t i = 0;
        const DisplayObjectContainer* into = nullptr;
        ChildView v;
        for (; i < kids.size(); ++i) {
            v = viewOf(*kids[i], device, alpha, target.layers);
            std::uint64_t k = wholeKey(*kids[i], v);
            if (note(identity(*kids[i], true), k) >= STILL_FRAMES) {
                planKeys_.push_back(k);
                continue;
            }
            // The first piece that changed lately: the bottom may go on inside it.
            if (v.plain) {
                into = castTo<DisplayObjectContainer>(*kids[i]);
            }
            break;
        }
        planSteps_.back().next = i;
        c = into;
        if (into) {
            device = v.device.toAffine();
            alpha = v.alpha;
        }
    }
}

bool Backdrop::update(const Stage& stage, const Target& target) {
    ++frame_;
    usable_ = surface_ && keysAlong(stage, keptSteps_, target, scratch_) && scratch_ == keptKeys_;
    if (frame_ % FORGET_FRAMES == 0) {
        for (auto it = seen_.begin(); it != seen_.end();) {
            it = frame_ - it->second.frame > FORGET_FRAMES ? seen_.erase(it) : std::next(it);
        }
    }
    if (usable_ && frame_ % REPLAN_FRAMES != 0) {
        return false;
    }
    plan(stage, target);
    if (planKeys_.size() < MIN_PIECES || (usable_ && planKeys_.size() <= keptKeys_.size())) {
        return false;
    }
    usable_ = false;
    return true;
}

cairo_surface_t* Backdrop::canvas(int width, int height, cairo_format_t format) {
    if (surface_ && (cairo_image_surface_get_width(surface_) != width ||
                     cairo_image_surface_get_height(surface_) != height ||
                     cairo_image_surface_get_format(surface_) != format)) {
        cairo_surface_destroy(surface_);
        surface_ = nullptr;
    }
    if (!surface_) {
        surface_ = cairo_image_surface_create(format, width, height);
    }
    keptSteps_.clear();
    keptKeys_.clear();
    return surface_;
}

void Backdrop::keep() {
    cairo_surface_flush(surface_);
    keptSteps_ = planSteps_;
    keptKeys_ = planKeys_;
    usable_ = true;
}

void Backdrop::copyTo(cairo_surface_t* target, const std::vector<Rect>& rects) const {
    cairo_surface_flush(target);
    const int w = cairo_image_surface_get_width(target), h = cairo_image_surface_get_height(target);
    const int from = cairo_image_surface_get_stride(surface_);
    const int to = cairo_image_surface_get_stride(target);
    const unsigned char* src = cairo_image_surface_get_data(surface_);
    unsigned char* dst = cairo_image_surface_get_data(target);
    for (const Rect& r : rects) {
        const int x0 = std::max(0, int(r.x)), y0 = std::max(0, int(r.y));
        const int x1 = std::min(w, int(r.right())), y1 = std::min(h, int(r.bottom()));
        for (int y = y0; y < y1 && x0 < x1; ++y) {
            std::memcpy(dst + std::ptrdiff_t(y) * to + x0 * 4,
                        src + std::ptrdiff_t(y) * from + x0 * 4, std::size_t(x1 - x0) * 4);
        }
    }
    cairo_surface_mark_dirty(target);
}

}  // namespace rt
