#pragma once

#include <string>
#include <vector>

namespace rt {

class MovieClip;

struct FrameLabel {
    std::string name;
    int frame = 1;
};

// What puts a clip's children on each frame; one instance per clip. The symbol library
// provides the timelines of editor symbols.
class Timeline {
  public:
    virtual ~Timeline() = default;
    virtual int totalFrames() const = 0;
    // Labels in frame order.
    virtual const std::vector<FrameLabel>& labels() const = 0;
    // Brings the clip's timeline children from frame `from` (0 before the first showing) to
    // frame `to`, both 1-based.
    virtual void applyFrame(MovieClip& clip, int from, int to) = 0;
    // Frames on which the timeline stops by itself once reached while playing.
    virtual bool stopsAt(int /*frame*/) const { return false; }
    // The symbol name, for messages.
    virtual std::string name() const { return {}; }
};

}  // namespace rt
