#pragma once

#include <cstdint>
#include <vector>

#include "platform/display/DisplayObject.h"

namespace rt {

class Stage;

// Finds what changed on screen since the last frame: every drawn object's old and new device
// bounds, compared through what its pixels depend on. The last frame's state is kept on the
// objects themselves, so removed and hidden objects are found through their parents.
class DamageTracker {
  public:
    DamageTracker();

    // Walks the stage as drawn through `base` onto a surface of `width` x `height` pixels and
    // returns the damaged rectangles (whole pixels, inside the surface, not overlapping). The
    // first walk, and the first after invalidateAll or a change of stage colour, transform or
    // size, damages the whole surface.
    const std::vector<Rect>& collect(const Stage& stage, const Matrix& base, int width, int height);
    // What the walk marks on the objects it saw (see Renderer::renderStage).
    std::uint64_t id() const { return id_; }
    // Damages the whole surface on the next walk.
    void invalidateAll() { full_ = true; }

  private:
    Rect visit(const DisplayObject& o, const Matrix& parentDevice, double alpha);
    // `changed`: something on screen changed there (not only the way it is drawn).
    void damage(const Rect& r, bool changed = true);
    // Whether r meets what changed on screen in the last walk.
    bool changedLastFrame(const Rect& r) const;
    void merge();

    std::uint64_t id_;
    bool full_ = true;
    double filterScale_ = 1;
    Matrix base_;
    int width_ = 0, height_ = 0;
    std::uint32_t color_ = 0;
    std::vector<Rect> rects_;
    // What the objects' changes damaged in this walk and the last, however the frames are
    // drawn (a full redraw included): at most a few rectangles, their bounds past that.
    std::vector<Rect> changed_, lastChanged_;
};

}  // namespace rt
