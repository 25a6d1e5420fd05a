#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string_view>

#include "platform/display/Sprite.h"
#include "platform/display/Timeline.h"

namespace rt {

// A sprite with a timeline of frames (1-based) and frame labels. A playing clip moves one frame
// each stage frame and loops; frames of its timeline may stop it.
class MovieClip : public Sprite {
  public:
    static std::shared_ptr<MovieClip> create();

    // Installs the timeline and shows its first frame.
    void setTimeline(std::unique_ptr<Timeline> timeline);
    const Timeline* timeline() const { return timeline_.get(); }

    int currentFrame() const { return currentFrame_; }
    int totalFrames() const;
    // The label of the current frame or the closest one before it ("" when none).
    std::string currentLabel() const;
    // The label of the current frame itself ("" when it has none).
    std::string currentFrameLabel() const;
    const std::vector<FrameLabel>& currentLabels() const;
    bool hasLabel(std::string_view label) const;
    // The frame of a label, 0 when there is none.
    int frameOfLabel(std::string_view label) const;

    void play();
    void stop();
    bool isPlaying() const { return playing_; }
    // Frame numbers are clamped to the timeline; an unknown label is reported and ignored.
    void gotoAndStop(int frame);
    bool gotoAndStop(std::string_view label);
    void gotoAndPlay(int frame);
    bool gotoAndPlay(std::string_view label);
    void nextFrame();
    void prevFrame();

    // Runs `fn` each time the clip arrives on `frame` (null removes it).
    void addFrameScript(int frame, std::function<void()> fn);

    // One tick of the frame loop: a playing clip moves on a frame. The stage calls it.
    void advance();

    // Tweenable adds "frame".
    double getTweenProperty(std::string_view name) const override;
    void setTweenProperty(std::string_view name, double value) override;

  protected:
    MovieClip() = default;
    std::string describe() const override;

  private:
    void showFrame(int frame);
    std::unique_ptr<Timeline> timeline_;
    std::map<int, std::function<void()>> scripts_;
    int currentFrame_ = 1;
    bool playing_ = true;
    bool applying_ = false;
};

}  // namespace rt
