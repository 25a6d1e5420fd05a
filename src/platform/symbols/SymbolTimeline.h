#pragma once

#include <memory>
#include <vector>

#include "platform/display/Timeline.h"
#include "platform/symbols/SymbolDef.h"

namespace rt {

class SymbolLibrary;
class DisplayObject;

// The timeline of one clip built from a symbol: it creates, moves and removes the symbol's
// children as frames change. The library must outlive the clip.
class SymbolTimeline : public Timeline {
  public:
    SymbolTimeline(std::shared_ptr<const SymbolDef> def, const SymbolLibrary& library);

    // Nesting depth of symbols being built, against symbols that contain themselves.
    static constexpr int MAX_DEPTH = 32;

    int totalFrames() const override { return def_->totalFrames; }
    const std::vector<FrameLabel>& labels() const override { return def_->labels; }
    void applyFrame(MovieClip& clip, int from, int to) override;
    bool stopsAt(int frame) const override { return def_->stops.count(frame) > 0; }
    std::string name() const override { return def_->name; }

    // Builds one child of a symbol as it appears on `frame`.
    static std::shared_ptr<DisplayObject> build(const ChildDef& c, const SymbolLibrary& library,
                                                int frame);

  private:
    std::shared_ptr<const SymbolDef> def_;
    const SymbolLibrary& library_;
    std::vector<std::weak_ptr<DisplayObject>> instances_;
};

}  // namespace rt
