#pragma once

namespace rt {

// Work a node asks the renderer to do on every render, before the scene is drawn (an animation
// that poses a skeleton).
class NodeController {
  public:
    virtual ~NodeController() = default;
    virtual void update() = 0;
};

}  // namespace rt
