#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "avatar3D/A3DChannel.h"
#include "avatar3D/AvatarDefinition.h"
#include "utils/LoadableContent.h"

namespace velto {

class A3DAnimationController;
class A3DAnimation2D;

// One skeletal animation read from a COLLADA animation file: a channel per node.
class A3DAnimation : public LoadableContent {
  public:
    static std::shared_ptr<A3DAnimation> create(std::string name, std::string path,
                                                A3DAnimationController* controller,
                                                const AvatarDefinition::Options& options = {});

    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }
    A3DAnimationController* controller() const { return controller_; }
    int frameRate() const { return frameRate_; }
    void setFrameRate(int fps) { frameRate_ = fps; }
    // The loop cross-blend window in ms; 0 for none.
    int blendLoopTime() const { return blendLoopTime_; }
    void setBlendLoopTime(int ms) { blendLoopTime_ = ms; }
    std::vector<A3DChannel>& channels() { return channels_; }
    int totalFrames() const { return channels_.empty() ? 0 : channels_.front().length(); }
    double duration() const { return frameRate_ == 0 ? 0 : double(totalFrames()) / frameRate_; }
    double totalTime() const { return 1000 * duration(); }
    bool isReady() const { return !channels_.empty(); }
    bool isLoading() const { return loading_; }

    void loadContent(const rt::Value& args = {}, bool async = true) override;
    // A capture of this animation into 2D frames (precision: stored frames per 3D frame, 0 for
    // one frame at random); `beforeFct` runs just before the capture.
    std::shared_ptr<A3DAnimation2D> createAnimation2D(int sizeX = 800, int sizeY = 600,
                                                      double scale = 1, double cut = 1,
                                                      double precision = 1,
                                                      const std::string& name2d = "",
                                                      std::function<void()> beforeFct = {});
    // Reads the file's text (also what loadContent does on arrival); the error names the file.
    std::string read(std::string_view text);

  protected:
    A3DAnimation(std::string name, std::string path, A3DAnimationController* controller);

  private:
    std::string name_, path_;
    A3DAnimationController* controller_;
    int frameRate_ = 30;
    int blendLoopTime_ = 0;
    std::vector<A3DChannel> channels_;
    bool loading_ = false;
};
using A3DAnimationPtr = std::shared_ptr<A3DAnimation>;

}  // namespace velto
