/*
 * Keeps a display node's properties, derives its transforms and bounds, and carries change
 * tracking and events through the tree. Position, scale, rotation and alpha setters end in
 * touched(), which stamps the node and its ancestors with a new global serial; blend mode, filters
 * and mask go through invalidate(), which also raises the content version. Bounds and coordinate
 * conversions are computed on demand from transformToParent() and the parent links. The serial and
 * the links are unlocked, so the tree has to stay on one thread.
 */
#include "platform/display/DisplayObject.h"

#include <cmath>

#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/RenderCache.h"
#include "platform/display/Stage.h"

namespace rt {

namespace {
std::uint64_t g_changeSerial = 1;
// Getters return references to these shared defaults when a node has no Extras, so reading a
// default allocates nothing.
const FilterList NO_FILTERS;
const ColorTransform IDENTITY_CT;
const std::optional<PerspectiveProjection> NO_PROJECTION;

// fmod keeps the sign and leaves less than a full turn, so one correction is enough: 270 becomes
// -90. Both ends of the range survive: 540 gives 180, -540 gives -180.
double normaliseDegrees(double d) {
    d = std::fmod(d, 360.0);
    if (d > 180) {
        d -= 360;
    } else if (d < -180) {
        d += 360;
    }
    return d;
}

// Bounds of an object and its children under a transform to the target space.
Rect boundsUnder(const DisplayObject& o, const Matrix3& toTarget) {
    Rect r;
    Rect own = o.contentBounds();
    if (!own.isEmpty()) {
        r = toTarget.transformRect(own);
    }
    if (auto* c = dynamic_cast<const DisplayObjectContainer*>(&o)) {
        for (auto& ch : c->children()) {
            // The child's transform comes first, then toTarget, so each content rectangle is boxed
            // once in the target space rather than as a box of boxes. Invisible children and masks
            // count too.
            r = r.united(boundsUnder(*ch, ch->transformToParent().then(toTarget)));
        }
    }
    return r;
}

bool hitsShape(const DisplayObject& o, Point global) {
    if (!o.visible()) {
        return false;
    }
    Point p = o.globalToLocal(global);
    if (o.hitTestContent(p.x, p.y)) {
        return true;
    }
    if (auto* c = dynamic_cast<const DisplayObjectContainer*>(&o)) {
        for (auto& ch : c->children()) {
            // A mask only shapes other objects, so it takes no hits of its own.
            if (ch->isMask()) {
                continue;
            }
            // The mask is tested with the global point because it may live elsewhere in the tree.
            // An invisible mask is never hit, which makes the child unhittable as well.
            auto m = ch->mask();
            if (m && !hitsShape(*m, global)) {
                continue;
            }
            if (hitsShape(*ch, global)) {
                return true;
            }
        }
    }
    return false;
}
}  // namespace

// Allocated by the first setter that needs it. The weak mask pointer keeps a masked object from
// owning its mask, which could otherwise form a cycle.
struct DisplayObject::Extras {
    FilterList filters;
    ColorTransform colorTransform;
    std::weak_ptr<DisplayObject> mask;
    std::optional<PerspectiveProjection> perspective;
};

DisplayObject::DisplayObject() = default;

DisplayObject::~DisplayObject() {
    if (extras_) {
        // Gives back this object's use of the mask, so that isMask() turns false once nobody uses
        // it. The mask may already be gone, hence the lock.
        if (auto m = extras_->mask.lock()) {
            --m->maskUsers_;
        }
    }
    bumpChangeSerial();
}

DisplayObject::Extras& DisplayObject::extras() {
    if (!extras_) {
        extras_ = std::make_unique<Extras>();
    }
    return *extras_;
}

Stage* DisplayObject::stage() const {
    return stage_;
}

DisplayObject* DisplayObject::root() {
    DisplayObject* o = this;
    while (o->parent_) {
        o = o->parent_;
    }
    return o;
}

// An unchanged value is ignored, so assigning the same position every frame causes no redraw. The
// scale, rotation, alpha and visibility setters do the same.
void DisplayObject::setX(double v) {
    if (v != x_) {
        x_ = v;
        touched();
    }
}
void DisplayObject::setY(double v) {
    if (v != y_) {
        y_ = v;
        touched();
    }
}
void DisplayObject::setPosition(double x, double y) {
    setX(x);
    setY(y);
}
void DisplayObject::setScaleX(double v) {
    if (v != scaleX_) {
        scaleX_ = v;
        touched();
    }
}
void DisplayObject::setScaleY(double v) {
    if (v != scaleY_) {
        scaleY_ = v;
        touched();
    }
}
void DisplayObject::setScale(double v) {
    setScaleX(v);
    setScaleY(v);
}
void DisplayObject::setRotation(double degrees) {
    // Normalised before the comparison, so setting 370 on an object at 10 is no change.
    double v = normaliseDegrees(degrees);
    if (v != rotation_) {
        rotation_ = v;
        touched();
    }
}
void DisplayObject::setRotationX(double degrees) {
    double v = normaliseDegrees(degrees);
    if (v != rotationX_) {
        rotationX_ = v;
        touched();
    }
}
void DisplayObject::setAlpha(double v) {
    if (v != alpha_) {
        alpha_ = v;
        touched();
    }
}
void DisplayObject::setVisible(bool v) {
    if (v != visible_) {
        visible_ = v;
        touched();
    }
}

double DisplayObject::width() const {
    return boundsUnder(*this, transformToParent()).width;
}
double DisplayObject::height() const {
    return boundsUnder(*this, transformToParent()).height;
}

// Divides by the unscaled local width and keeps the sign, so a mirrored object stays mirrored:
// local width 50, scale -1 and w = 100 give scale -2. Without any width no scale could reach w,
// and the call does nothing.
void DisplayObject::setWidth(double w) {
    Rect b = localBounds();
    if (b.width > 0) {
        setScaleX((scaleX_ < 0 ? -1 : 1) * w / b.width);
    }
}
void DisplayObject::setHeight(double h) {
    Rect b = localBounds();
    if (b.height > 0) {
        setScaleY((scaleY_ < 0 ? -1 : 1) * h / b.height);
    }
}

void DisplayObject::setBlendMode(BlendMode m) {
    if (m != blendMode_) {
        blendMode_ = m;
        invalidate();
    }
}
const FilterList& DisplayObject::filters() const {
    return extras_ ? extras_->filters : NO_FILTERS;
}
void DisplayObject::setFilters(FilterList filters) {
    // Clearing what was never set returns before extras() would allocate. Any other call counts as
    // a change, even with equal filters.
    if (filters.empty() && !extras_) {
        return;
    }
    extras().filters = std::move(filters);
    invalidate();
}
const ColorTransform& DisplayObject::colorTransform() const {
    return extras_ ? extras_->colorTransform : IDENTITY_CT;
}
void DisplayObject::setColorTransform(const ColorTransform& ct) {
    if (ct.isIdentity() && !extras_) {
        return;
    }
    extras().colorTransform = ct;
    invalidate();
}
DisplayObjectPtr DisplayObject::mask() const {
    return extras_ ? extras_->mask.lock() : nullptr;
}
void DisplayObject::setMask(const DisplayObjectPtr& mask) {
    if (!mask && !extras_) {
        return;
    }
    // The old mask's count drops before the new one's rises, so setting the same mask again leaves
    // it balanced. A count rather than a flag lets one mask serve several objects.
    if (auto old = extras().mask.lock()) {
        --old->maskUsers_;
    }
    extras_->mask = mask;
    if (mask) {
        ++mask->maskUsers_;
    }
    invalidate();
}
const std::optional<PerspectiveProjection>& DisplayObject::perspectiveProjection() const {
    return extras_ ? extras_->perspective : NO_PROJECTION;
}
void DisplayObject::setPerspectiveProjection(std::optional<PerspectiveProjection> p) {
    extras().perspective = p;
    invalidate();
}
void DisplayObject::setCacheAsBitmap(bool v) {
    if (v != cacheAsBitmap_) {
        cacheAsBitmap_ = v;
        if (!v && renderCache_) {
            renderCache_->drop();
        }
        invalidate();
    }
}

// Scale is applied first, then rotation, then position: with scaleX 2 and rotation 90, the point
// (1, 0) lands at about (x, y + 2).
Matrix DisplayObject::matrix() const {
    double r = rotation_ * M_PI / 180.0;
    double cs = std::cos(r), sn = std::sin(r);
    if (rotation_ == 0) {
        cs = 1;
        sn = 0;
    }
    return {cs * scaleX_, sn * scaleX_, -sn * scaleY_, cs * scaleY_, x_, y_};
}

// Splits the matrix into axis lengths and the angle of its x axis; skew cannot be represented and
// is lost, and rotationX stays as it was. A mirror image always goes to scaleY: a = -1, d = 1
// becomes scaleX 1, scaleY -1, rotation 180, which yields the same matrix.
void DisplayObject::setMatrix(const Matrix& m) {
    x_ = m.tx;
    y_ = m.ty;
    scaleX_ = std::hypot(m.a, m.b);
    scaleY_ = std::hypot(m.c, m.d);
    if (m.determinant() < 0) {
        scaleY_ = -scaleY_;
    }
    rotation_ = normaliseDegrees(std::atan2(m.b, m.a) * 180.0 / M_PI);
    touched();
}

Matrix3 DisplayObject::transformToParent() const {
    // Without a tilt the transform is affine, and the walks up the tree below are spared.
    if (rotationX_ == 0) {
        return Matrix3::fromAffine(matrix());
    }
    // Projection centre and focal length, in the parent's coordinates: from the nearest
    // projection setting (this object's or an ancestor's), else the stage's centre.
    const DisplayObject* owner = this;
    while (owner && !owner->perspectiveProjection()) {
        owner = owner->parent_;
    }
    double fov = owner ? owner->perspectiveProjection()->fieldOfView : 55;
    Point centre;
    double stageW = stage_ ? stage_->stageWidth() : 800;
    Matrix parentToGlobal;
    // Built from the ancestors' 2D matrices, so their own rotationX does not affect the centre or
    // focal length found here.
    for (const DisplayObject* p = parent_; p; p = p->parent_) {
        parentToGlobal = parentToGlobal.then(p->matrix());
    }
    Matrix globalToParent = parentToGlobal.inverted();
    if (owner == this) {
        // This object's own centre is in its local coordinates; its 2D matrix brings it into the
        // parent's.
        centre = matrix().transform(perspectiveProjection()->projectionCenter);
    } else if (owner) {
        Matrix ownerToGlobal;
        for (const DisplayObject* p = owner; p; p = p->parent_) {
            ownerToGlobal = ownerToGlobal.then(p->matrix());
        }
        centre = globalToParent.transform(
            ownerToGlobal.transform(owner->perspectiveProjection()->projectionCenter));
    } else {
        double stageH = stage_ ? stage_->stageHeight() : 480;
        centre = globalToParent.transform({stageW / 2, stageH / 2});
    }
    // The focal length is half the stage width over the tangent of half the field of view;
    // dividing by 360 both halves the angle and converts it to radians. A width of 800 and 55
    // degrees give about 768. Under a parent scaled by 2 that is 384 of the parent's units. The
    // clamp keeps the tangent finite and positive.
    double parentScale = std::sqrt(std::fabs(parentToGlobal.determinant()));
    double focal = (stageW / 2) / std::tan(std::clamp(fov, 1.0, 179.0) * M_PI / 360.0);
    if (parentScale > 0) {
        focal /= parentScale;
    }
    double r = rotation_ * M_PI / 180.0, t = rotationX_ * M_PI / 180.0;
    double cr = std::cos(r), sr = std::sin(r), ct = std::cos(t), st = std::sin(t);
    // Rows give x, y and the divisor w. The tilt gives a point the depth z = y * scaleY *
    // sin(rotationX), and w = 1 + z / focal. Adding centre * z / focal to x and y makes points
    // recede towards the centre: at z = focal, w is 2 and the point lies halfway between its
    // unprojected place and the centre.
    Matrix3 h;
    h.m[0] = cr * scaleX_;
    h.m[1] = (-sr * ct + centre.x * st / focal) * scaleY_;
    h.m[2] = x_;
    h.m[3] = sr * scaleX_;
    h.m[4] = (cr * ct + centre.y * st / focal) * scaleY_;
    h.m[5] = y_;
    h.m[6] = 0;
    h.m[7] = st * scaleY_ / focal;
    h.m[8] = 1;
    return h;
}

// Works outwards from this object, with the root's own transform included.
Matrix3 DisplayObject::concatenatedTransform() const {
    Matrix3 t = transformToParent();
    for (const DisplayObject* p = parent_; p; p = p->parent_) {
        t = t.then(p->transformToParent());
    }
    return t;
}

Point DisplayObject::localToGlobal(Point p) const {
    return concatenatedTransform().transform(p);
}
Point DisplayObject::globalToLocal(Point p) const {
    return concatenatedTransform().inverted().transform(p);
}

Rect DisplayObject::getBounds(const DisplayObject* target) const {
    if (!target || target == this) {
        return boundsUnder(*this, Matrix3{});
    }
    // Goes up to the root and back down into the target, so both objects need the same root for a
    // meaningful result.
    Matrix3 toTarget = concatenatedTransform().then(target->concatenatedTransform().inverted());
    return boundsUnder(*this, toTarget);
}

// The bounds test ignores visibility and masks, while the shape test respects them for the
// descendants.
bool DisplayObject::hitTestPoint(double stageX, double stageY, bool shapeFlag) const {
    if (!shapeFlag) {
        return boundsUnder(*this, concatenatedTransform()).contains(stageX, stageY);
    }
    return hitsShape(*this, {stageX, stageY});
}

// Compares upright boxes in root coordinates, so rotated objects can hit although their painted
// areas do not meet.
bool DisplayObject::hitTestObject(const DisplayObject& other) const {
    Rect a = boundsUnder(*this, concatenatedTransform());
    Rect b = boundsUnder(other, other.concatenatedTransform());
    return !a.intersected(b).isEmpty();
}

void DisplayObject::drawContent(Canvas&, const RenderContext&) const {}

bool DisplayObject::hitTestContent(double x, double y) const {
    return contentBounds().contains(x, y);
}

// For changes to the drawing itself; moving or fading calls touched() alone and leaves
// contentVersion_ as it was.
void DisplayObject::invalidate() {
    ++contentVersion_;
    touched();
}

void DisplayObject::touched() {
    ++version_;
    ++g_changeSerial;
    // Ancestors take the new serial while siblings keep theirs, so an unchanged subtree can be
    // told by its top node alone.
    for (DisplayObject* o = this; o && o->subtreeSerial_ != g_changeSerial; o = o->parent_) {
        o->subtreeSerial_ = g_changeSerial;
    }
}

std::uint64_t DisplayObject::changeSerial() {
    return g_changeSerial;
}
void DisplayObject::bumpChangeSerial() {
    ++g_changeSerial;
}

double DisplayObject::getTweenProperty(std::string_view n) const {
    if (n == "x")
        return x_;
    if (n == "y")
        return y_;
    if (n == "scaleX")
        return scaleX_;
    if (n == "scaleY")
        return scaleY_;
    // Reads the horizontal scale only, though setting "scale" writes both axes.
    if (n == "scale")
        return scaleX_;
    if (n == "rotation")
        return rotation_;
    if (n == "rotationX")
        return rotationX_;
    if (n == "alpha")
        return alpha_;
    if (n == "width")
        return width();
    if (n == "height")
        return height();
    return 0;
}

// Goes through the setters, so tweened values are normalised and tracked, and overridden setWidth
// and setHeight take effect. An unknown name is ignored here and reads as 0 above.
void DisplayObject::setTweenProperty(std::string_view n, double v) {
    if (n == "x")
        setX(v);
    else if (n == "y")
        setY(v);
    else if (n == "scaleX")
        setScaleX(v);
    else if (n == "scaleY")
        setScaleY(v);
    else if (n == "scale")
        setScale(v);
    else if (n == "rotation")
        setRotation(v);
    else if (n == "rotationX")
        setRotationX(v);
    else if (n == "alpha")
        setAlpha(v);
    else if (n == "width")
        setWidth(v);
    else if (n == "height")
        setHeight(v);
}

bool DisplayObject::dispatchEvent(Event& e) {
    // The route is fixed before any listener runs, so a listener that moves objects does not
    // change it. The shared pointers in keep hold the nodes alive meanwhile, as chain has only raw
    // ones. Locking weak_from_this() also copes with a node no shared pointer owns, where
    // shared_from_this() would throw.
    std::vector<DisplayObject*> chain;
    std::vector<DisplayObjectPtr> keep;
    if (auto self = weak_from_this().lock()) {
        keep.push_back(std::move(self));
    }
    for (DisplayObject* p = parent_; p; p = p->parent_) {
        chain.push_back(p);
        if (auto s = p->weak_from_this().lock()) {
            keep.push_back(std::move(s));
        }
    }
    setTarget(e, this);
    setPhase(e, Event::Phase::CAPTURING);
    // The chain runs from parent to root, so capturing reads it backwards and bubbling forwards.
    for (auto it = chain.rbegin(); it != chain.rend() && !e.propagationStopped(); ++it) {
        (*it)->invokeListeners(e, true);
    }
    if (!e.propagationStopped()) {
        setPhase(e, Event::Phase::AT_TARGET);
        invokeListeners(e, false);
    }
    if (e.bubbles()) {
        setPhase(e, Event::Phase::BUBBLING);
        for (auto it = chain.begin(); it != chain.end() && !e.propagationStopped(); ++it) {
            (*it)->invokeListeners(e, false);
        }
    }
    setCurrentTarget(e, nullptr);
    return !e.isDefaultPrevented();
}

bool DisplayObject::willTrigger(std::string_view type) const {
    for (const DisplayObject* p = this; p; p = p->parent_) {
        if (p->hasEventListener(type)) {
            return true;
        }
    }
    return false;
}

DisplayObject::RenderCache& DisplayObject::ensureRenderCache() const {
    if (!renderCache_) {
        renderCache_ = std::make_unique<RenderCache>();
    }
    return *renderCache_;
}

void DisplayObject::setParent(DisplayObjectContainer* p) {
    parent_ = p;
    // Comes after the new link is set, so the new ancestors are stamped too.
    touched();
}

void DisplayObject::notifyStage(Stage* s, bool added) {
    if (added) {
        // Set before the event, so listeners can already reach the stage. When leaving, stage_ is
        // cleared last for the same reason.
        stage_ = s;
        onStageChanged(s);
        Event e(Event::ADDED_TO_STAGE);
        // The qualified call bypasses the override above: there is no capture or bubbling, and
        // each descendant gets its own event from the recursion below.
        EventDispatcher::dispatchEvent(e);
    } else {
        Event e(Event::REMOVED_FROM_STAGE);
        EventDispatcher::dispatchEvent(e);
    }
    if (auto* c = dynamic_cast<DisplayObjectContainer*>(this)) {
        // Iterates over a copy because listeners may add or remove children; the parent check
        // skips those that have left since.
        auto kids = c->children();
        for (auto& ch : kids) {
            if (ch->parent_ == c) {
                ch->notifyStage(s, added);
            }
        }
    }
    if (!added) {
        // A departing object must not keep the keyboard focus, so it is released while stage_ is
        // still set.
        if (s && s->focus().get() == this) {
            s->setFocus(nullptr);
        }
        stage_ = nullptr;
        onStageChanged(nullptr);
    }
}

}  // namespace rt
