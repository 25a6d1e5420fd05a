#pragma once

#include "platform/render/FrameHost.h"

namespace rt {

// A host without a window: frames run when asked, input is fed to the stage directly, and the
// stage can be written to PNG. Display-state switches are granted and only recorded on the
// stage, unless refused on purpose.
class HeadlessHost : public FrameHost {
  public:
    explicit HeadlessHost(int width = 800, int height = 480);
    explicit HeadlessHost(std::shared_ptr<Stage> stage);
    ~HeadlessHost() override;

    // As a runtime that forbids full screen does.
    void setDisplayStateRefused(bool refused) { refused_ = refused; }

    void step(int frames = 1);
    // Runs the frames that fall in `ms` at the stage's frame rate. With a manual clock
    // installed, the clock moves one frame's time before each frame; otherwise frames wait
    // for the real time.
    void runFor(double ms);

  private:
    void installDisplayStateSwitch();

    bool refused_ = false;
};

}  // namespace rt
