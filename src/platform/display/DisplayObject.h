#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/display/BlendMode.h"
#include "platform/display/Canvas.h"
#include "platform/display/ColorTransform.h"
#include "platform/display/EventDispatcher.h"
#include "platform/display/Filters.h"
#include "platform/display/Geometry.h"
#include "platform/display/RenderContext.h"
#include "platform/tween/Tweenable.h"

namespace rt {

class DisplayObject;
class DisplayObjectContainer;
class Stage;
using DisplayObjectPtr = std::shared_ptr<DisplayObject>;

// The mouse cursor an object asks for while the pointer is over it.
enum class Cursor { AUTO, ARROW, HAND, IBEAM };

// The projection used for 3D-rotated descendants (and the object itself): field of view in
// degrees and the centre of projection in this object's own coordinates.
struct PerspectiveProjection {
    double fieldOfView = 55;
    Point projectionCenter;
};

// A node of the display tree. Parents own their children (shared pointers); `parent` is a plain
// back pointer. Create objects through their factories (Sprite::create() ...).
//
// Subclasses with content of their own (text, particles, 3D views) implement the render
// contract: drawContent paints in local coordinates, contentBounds gives the local bounds of
// what it paints, hitTestContent says whether a local point is on it. Call invalidate()
// whenever the content changes so the next frame is redrawn.
class DisplayObject : public EventDispatcher,
                      public Tweenable,
                      public std::enable_shared_from_this<DisplayObject> {
  public:
    ~DisplayObject() override;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    DisplayObjectContainer* parent() const { return parent_; }
    // The stage this object is on, or null.
    Stage* stage() const;
    // The topmost ancestor (the stage when on stage).
    DisplayObject* root();

    double x() const { return x_; }
    double y() const { return y_; }
    void setX(double v);
    void setY(double v);
    void setPosition(double x, double y);
    double scaleX() const { return scaleX_; }
    double scaleY() const { return scaleY_; }
    void setScaleX(double v);
    void setScaleY(double v);
    void setScale(double v);
    double rotation() const { return rotation_; }  // degrees, normalised to -180..180
    void setRotation(double degrees);
    // Rotation about the horizontal axis, in degrees; non-zero shows the object in perspective.
    double rotationX() const { return rotationX_; }
    void setRotationX(double degrees);
    double alpha() const { return alpha_; }
    void setAlpha(double v);
    bool visible() const { return visible_; }
    void setVisible(bool v);
    // Bounds-based size in the parent's space; setting it changes the scale (objects with a
    // box of their own, such as text fields, resize the box instead).
    double width() const;
    double height() const;
    virtual void setWidth(double w);
    virtual void setHeight(double h);

    BlendMode blendMode() const { return blendMode_; }
    void setBlendMode(BlendMode m);
    const FilterList& filters() const;
    void setFilters(FilterList filters);
    const ColorTransform& colorTransform() const;
    void setColorTransform(const ColorTransform& ct);
    // The object whose shape clips this one (it is then not drawn itself). Held weakly: the mask
    // normally lives in the tree, as a sibling.
    DisplayObjectPtr mask() const;
    void setMask(const DisplayObjectPtr& mask);
    bool isMask() const { return maskUsers_ > 0; }
    const std::optional<PerspectiveProjection>& perspectiveProjection() const;
    void setPerspectiveProjection(std::optional<PerspectiveProjection> p);
    bool cacheAsBitmap() const { return cacheAsBitmap_; }
    void setCacheAsBitmap(bool v);

    bool mouseEnabled() const { return mouseEnabled_; }
    void setMouseEnabled(bool v) { mouseEnabled_ = v; }
    bool doubleClickEnabled() const { return doubleClickEnabled_; }
    void setDoubleClickEnabled(bool v) { doubleClickEnabled_ = v; }
    // Whether this object can take pointer events at all (shapes and bitmaps pass them to
    // their parent).
    virtual bool isInteractive() const { return true; }
    // Whether a press on this object gives it the keyboard focus.
    virtual bool acceptsFocus() const { return false; }
    virtual Cursor cursor() const { return Cursor::AUTO; }

    // The transform from local to parent coordinates (2D part only: no rotationX).
    Matrix matrix() const;
    void setMatrix(const Matrix& m);
    // Local to parent, perspective included.
    Matrix3 transformToParent() const;
    // Local to the root's coordinates (the stage's when on stage).
    Matrix3 concatenatedTransform() const;
    Point localToGlobal(Point p) const;
    Point globalToLocal(Point p) const;
    // Bounds of this object and its children in another object's space (itself when null).
    Rect getBounds(const DisplayObject* targetCoordinateSpace) const;
    // Whether a stage point is on this object's bounds, or with shapeFlag on what it paints.
    bool hitTestPoint(double stageX, double stageY, bool shapeFlag = false) const;
    bool hitTestObject(const DisplayObject& other) const;

    // The render contract (see above). The base draws and holds nothing.
    virtual void drawContent(Canvas& canvas, const RenderContext& ctx) const;
    virtual Rect contentBounds() const { return {}; }
    virtual bool hitTestContent(double localX, double localY) const;
    // Bounds of the content and children in local coordinates.
    virtual Rect localBounds() const { return contentBounds(); }
    // Whether the renderer draws the children in one pass, as one piece (a batch of many
    // small moving pictures): bitmap children straight from copies turned in advance, the
    // others as usual; the damage tracker then takes the whole as one picture.
    virtual bool drawsAsBatch() const { return false; }

    // Marks the object as changed; the next frame redraws. Property setters call it.
    void invalidate();
    // Grows on every change anywhere in any tree: a host skips frames where it did not move.
    static std::uint64_t changeSerial();
    static void bumpChangeSerial();
    // This object's own change count (content and properties, not its children's), and the
    // count of changes to what it draws in its own coordinates (not its position).
    std::uint64_t version() const { return version_; }
    std::uint64_t contentVersion() const { return contentVersion_; }
    // The change serial of the latest change to this object or anything below it: a subtree
    // whose serial stayed the same has not changed (bitmap pixels and masks aside).
    std::uint64_t subtreeSerial() const { return subtreeSerial_; }

    // Tweenable: "x", "y", "scaleX", "scaleY", "rotation", "rotationX", "alpha", "width",
    // "height".
    double getTweenProperty(std::string_view name) const override;
    void setTweenProperty(std::string_view name, double value) override;

    // Capture from the root down, the target, then bubbling up when the event bubbles.
    bool dispatchEvent(Event& event) override;
    bool willTrigger(std::string_view type) const override;

    // Renderer bookkeeping (cached bitmaps of cacheAsBitmap and filters).
    struct RenderCache;
    RenderCache* renderCache() const { return renderCache_.get(); }
    RenderCache& ensureRenderCache() const;

  protected:
    DisplayObject();
    // Runs when the object joins or leaves a stage (after the parent link changed).
    virtual void onStageChanged(Stage* /*stage*/) {}

  private:
    friend class DisplayObjectContainer;
    friend class Stage;
    void setParent(DisplayObjectContainer* p);
    void touched();
    void notifyStage(Stage* s, bool added);
    struct Extras;
    Extras& extras();

    std::string name_;
    DisplayObjectContainer* parent_ = nullptr;
    Stage* stage_ = nullptr;
    double x_ = 0, y_ = 0, scaleX_ = 1, scaleY_ = 1, rotation_ = 0, rotationX_ = 0, alpha_ = 1;
    std::uint64_t version_ = 0;
    std::uint64_t contentVersion_ = 0;
    std::uint64_t subtreeSerial_ = 0;
    BlendMode blendMode_ = BlendMode::NORMAL;
    bool visible_ = true;
    bool mouseEnabled_ = true;
    bool doubleClickEnabled_ = false;
    bool cacheAsBitmap_ = false;
    int maskUsers_ = 0;
    // Rarely used properties live apart to keep plain objects small.
    std::unique_ptr<Extras> extras_;
    mutable std::unique_ptr<RenderCache> renderCache_;
};

}  // namespace rt
