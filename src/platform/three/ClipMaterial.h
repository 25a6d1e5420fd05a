#pragma once

#include "platform/display/DisplayObject.h"
#include "platform/three/BitmapMaterial.h"

namespace rt {

// A display object (a clip sent to a frame label) drawn into the material's picture. The
// picture covers the object's own space from its origin to the right and bottom of its bounds,
// so art that lays itself out on a texture keeps its place. An animated material draws again
// on each render where its clip moved to another frame.
class ClipMaterial : public BitmapMaterial {
  public:
    // Pictures are capped at this size on each side.
    static constexpr int MAX_SIZE = 2048;

    static std::shared_ptr<ClipMaterial> create(DisplayObjectPtr clip, bool transparent = false,
                                                bool animated = false, bool precise = false);

    const DisplayObjectPtr& clip() const { return clip_; }
    bool transparent() const { return transparent_; }
    void setTransparent(bool v) { transparent_ = v; }
    bool animated() const { return animated_; }
    void setAnimated(bool v) { animated_ = v; }
    bool precise() const { return precise_; }
    void setPrecise(bool v) { precise_ = v; }

    // Draws the clip into the picture now.
    void drawBitmap();
    void prepare() override;
    void destroy() override;
    bool setProperty(std::string_view name, std::string_view value) override;

  protected:
    ClipMaterial(DisplayObjectPtr clip, bool transparent, bool animated, bool precise);

  private:
    DisplayObjectPtr clip_;
    bool transparent_, animated_, precise_;
    int drawnFrame_ = -1;
};

}  // namespace rt
