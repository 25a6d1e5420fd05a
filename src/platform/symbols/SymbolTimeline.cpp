/*
 * Turns a symbol's child definitions into live display objects and keeps them in step with the
 * clip's frame. Applying a frame removes children whose range has ended, moves keyed ones that
 * remain, builds those that came into range and then links masks. Building makes the object for
 * the child's kind, then sets the properties its keys give for that frame. The timeline holds weak
 * references, one slot per child definition, so it does not keep a removed child alive.
 */
#include "platform/symbols/SymbolTimeline.h"

#include <cmath>

#include "platform/core/Diagnostics.h"
#include "platform/display/Bitmap.h"
#include "platform/display/MovieClip.h"
#include "platform/display/Shape.h"
#include "platform/symbols/ShapeBuilder.h"
#include "platform/symbols/SymbolLibrary.h"

namespace rt {

namespace {
thread_local int g_buildDepth = 0;

// Maps progress between two keys to the share of the change applied. NONE gives 0, so the values
// hold until the next key. EASE_IN_OUT joins two curves at 0.5: 0.25 gives 0.125 and 0.75 gives
// 0.875.
double ease(Ease e, double t) {
    switch (e) {
        case Ease::NONE:
            return 0;
        case Ease::LINEAR:
            return t;
        case Ease::EASE_IN:
            return t * t;
        case Ease::EASE_OUT:
            return t * (2 - t);
        case Ease::EASE_IN_OUT:
            return t < 0.5 ? 2 * t * t : -1 + (4 - 2 * t) * t;
    }
    return t;
}

void applyProps(DisplayObject& o, const PropValues& v) {
    o.setX(v[P_X]);
    o.setY(v[P_Y]);
    o.setScaleX(v[P_SCALE_X]);
    o.setScaleY(v[P_SCALE_Y]);
    o.setRotation(v[P_ROTATION]);
    o.setRotationX(v[P_ROTATION_X]);
    o.setAlpha(v[P_ALPHA]);
}
}  // namespace

// Keys must be in rising frame order. Outside their span the nearest end key holds; between two
// keys the values are mixed. With linear keys at frames 10 and 20 and x going from 0 to 100, frame
// 15 gives t 0.5 and x 50.
PropValues propsAt(const ChildDef& c, int frame) {
    const auto& k = c.keys;
    if (k.empty()) {
        return c.props;
    }
    if (frame <= k.front().frame) {
        return k.front().values;
    }
    for (std::size_t i = 0; i + 1 < k.size(); ++i) {
        // Passing this test means the two frames differ, so the division cannot be by zero.
        if (frame >= k[i].frame && frame < k[i + 1].frame) {
            double t = ease(k[i].ease, double(frame - k[i].frame) / (k[i + 1].frame - k[i].frame));
            PropValues v;
            for (int p = 0; p < PROP_COUNT; ++p) {
                v[p] = k[i].values[p] + (k[i + 1].values[p] - k[i].values[p]) * t;
            }
            return v;
        }
    }
    return k.back().values;
}

// The slots are sized from def_ because the parameter has been moved from; def_ must stay declared
// before instances_.
SymbolTimeline::SymbolTimeline(std::shared_ptr<const SymbolDef> def, const SymbolLibrary& library)
    : def_(std::move(def)), library_(library), instances_(def_->children.size()) {}

std::shared_ptr<DisplayObject> SymbolTimeline::build(const ChildDef& c,
                                                     const SymbolLibrary& library, int frame) {
    DisplayObjectPtr o;
    switch (c.kind) {
        case ChildDef::SYMBOL:
        case ChildDef::INLINE: {
            // The null result makes applyFrame leave the slot empty and go on with the next child.
            if (g_buildDepth >= SymbolTimeline::MAX_DEPTH) {
                Diagnostics::error("[SymbolTimeline::build] symbols nested too deep at " +
                                   (c.symbol.empty() ? c.name : c.symbol));
                return nullptr;
            }
            ++g_buildDepth;
            if (c.kind == ChildDef::SYMBOL) {
                o = library.create(c.symbol);
            } else {
                auto clip = MovieClip::create();
                clip->setTimeline(std::make_unique<SymbolTimeline>(c.inlineDef, library));
                o = clip;
            }
            --g_buildDepth;
            if (!o) {
                return nullptr;
            }
            if (auto* clip = dynamic_cast<MovieClip*>(o.get())) {
                // The start frame goes first because gotoAndStop stops the clip; the play flag
                // then has the last word.
                if (c.startFrame > 0) {
                    clip->gotoAndStop(c.startFrame);
                }
                if (c.play.has_value()) {
                    *c.play ? clip->play() : clip->stop();
                }
            }
            break;
        }
        case ChildDef::SHAPE: {
            auto s = Shape::create();
            for (auto& item : c.shape) {
                drawShapeItem(s->graphics(), item);
            }
            o = s;
            break;
        }
        case ChildDef::BITMAP:
        case ChildDef::SVG: {
            auto data = library.art(c.art, c.artWidth, c.artHeight);
            if (!data) {
                Diagnostics::warning("[SymbolTimeline::build] missing art " + c.art);
            }
            o = Bitmap::create(data, c.smoothing);
            break;
        }
        case ChildDef::TEXT:
            o = SymbolLibrary::createTextField(c.text);
            break;
    }
    if (!o) {
        return nullptr;
    }
    if (!c.name.empty()) {
        o->setName(c.name);
    }
    applyProps(*o, propsAt(c, frame));
    o->setVisible(c.visible);
    if (c.blend != BlendMode::NORMAL) {
        o->setBlendMode(c.blend);
    }
    if (!c.filters.empty()) {
        o->setFilters(c.filters);
    }
    if (c.colorTransform) {
        o->setColorTransform(*c.colorTransform);
    }
    if (c.cacheAsBitmap) {
        o->setCacheAsBitmap(true);
    }
    if (c.mouseEnabled) {
        o->setMouseEnabled(*c.mouseEnabled);
    }
    if (auto* cont = dynamic_cast<DisplayObjectContainer*>(o.get()); cont && c.mouseChildren) {
        cont->setMouseChildren(*c.mouseChildren);
    }
    if (auto* sp = dynamic_cast<Sprite*>(o.get()); sp && c.buttonMode) {
        sp->setButtonMode(*c.buttonMode);
    }
    return o;
}

// Presence and keyed values depend on the target frame alone, so a jump in either direction works
// like a single step. Frame ranges include both ends.
void SymbolTimeline::applyFrame(MovieClip& clip, int /*from*/, int to) {
    const auto& kids = def_->children;
    for (std::size_t i = 0; i < kids.size(); ++i) {
        const ChildDef& c = kids[i];
        bool present = c.from <= to && to <= c.to;
        DisplayObjectPtr inst = instances_[i].lock();
        if (!present) {
            if (inst && inst->parent() == &clip) {
                clip.removeChild(inst);
            }
            instances_[i].reset();
            continue;
        }
        if (inst) {
            // Code may have taken the child away; the timeline leaves it so.
            if (inst->parent() == &clip && !c.keys.empty()) {
                applyProps(*inst, propsAt(c, to));
            }
            continue;
        }
        inst = build(c, library_, to);
        if (!inst) {
            continue;
        }
        // Depth follows the order of the symbol's children.
        int index = -1;
        // Insert just below the nearest later sibling still in the clip, else just above the
        // nearest earlier one, else at 0. With A at 0 and C at 1, a returning B finds C, goes in
        // at 1 and pushes C to 2.
        for (std::size_t j = i + 1; j < kids.size() && index < 0; ++j) {
            if (auto o = instances_[j].lock(); o && o->parent() == &clip) {
                index = clip.getChildIndex(o.get());
            }
        }
        if (index < 0) {
            index = 0;
            for (std::size_t j = i; j-- > 0;) {
                if (auto o = instances_[j].lock(); o && o->parent() == &clip) {
                    index = clip.getChildIndex(o.get()) + 1;
                    break;
                }
            }
        }
        clip.addChildAt(inst, index);
        instances_[i] = inst;
    }
    // Masks need a second pass: a mask may be a later sibling that did not exist while the masked
    // child was being built. A name that finds no child clears the mask.
    for (std::size_t i = 0; i < kids.size(); ++i) {
        if (kids[i].mask.empty()) {
            continue;
        }
        DisplayObjectPtr inst = instances_[i].lock();
        if (!inst) {
            continue;
        }
        DisplayObjectPtr m = clip.getChildByName(kids[i].mask);
        if (m != inst->mask()) {
            inst->setMask(m);
        }
    }
}

}  // namespace rt
