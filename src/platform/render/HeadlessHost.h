#pragma once

#include "platform/render/FrameHost.h"

namespace rt {

// A host without a window: frames run when asked, input is fed to the stage directly, and the
// stage can be written to PNG.
class HeadlessHost : public FrameHost {
  public:
    explicit HeadlessHost(int width = 800, int height = 480);
    explicit HeadlessHost(std::shared_ptr<Stage> stage);

    void step(int frames = 1);
    // Runs the frames that fall in `ms` at the stage's frame rate. With a manual clock
    // installed, the clock moves one frame's time before each frame; otherwise frames wait
    // for the real time.
    void runFor(double ms);
};

}  // namespace rt
