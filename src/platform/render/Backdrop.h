#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/display/Geometry.h"

namespace rt {

class DisplayObject;
class DisplayObjectContainer;
class Stage;

// The bottom of the stage as drawn from scratch: the stage colour and the objects drawn first
// that stayed the same for a few frames, kept as the whole target's pixels. A frame copies
// them where it draws again and draws only the objects after them, so it comes out the same to
// the bit as a frame drawn from scratch. The walk mirrors what the renderer draws; the
// renderer draws the two halves (Renderer::drawBottom).
class Backdrop {
  public:
    // Where the kept bottom ends, one step a depth from the stage down: the container (drawn
    // plainly, its own content part of the bottom) and the index of its first child not in the
    // bottom; every step but the last continues into that child.
    struct Step {
        const DisplayObjectContainer* container = nullptr;
        std::size_t next = 0;
    };
    // What the bottom's pixels depend on besides the objects.
    struct Target {
        Matrix base;
        int width = 0, height = 0;
        double filterScale = 1;
        bool smoothing = true;
        bool layers = true;
    };

    // A piece joins the bottom once it has stayed the same for this many frames.
    static constexpr int STILL_FRAMES = 6;

    Backdrop() = default;
    ~Backdrop();
    Backdrop(const Backdrop&) = delete;
    Backdrop& operator=(const Backdrop&) = delete;

    // Checks the kept bottom against the stage as it is now and, when it no longer holds or
    // now and then, finds the longest bottom that has stayed the same. True when a new bottom
    // should be drawn (steps()); after it is, call keep().
    bool update(const Stage& stage, const Target& target);
    // Whether the kept pixels are the stage's bottom as it is now.
    bool usable() const { return usable_; }
    // The bottom to draw (after update returned true) or the kept one (when usable).
    const std::vector<Step>& steps() const { return usable_ ? keptSteps_ : planSteps_; }
    // A surface of the target's size and format to draw the new bottom on (all of it).
    cairo_surface_t* canvas(int width, int height, cairo_format_t format);
    // The new bottom has been drawn on canvas(): it is kept from now on.
    void keep();
    // Copies the kept pixels into the whole-pixel rectangles of `target` (same size).
    void copyTo(cairo_surface_t* target, const std::vector<Rect>& rects) const;
    // Forgets the kept pixels.
    void drop();

  private:
    struct Seen {
        std::uint64_t key = 0;
        std::uint64_t since = 0;  // the frame the key last changed
        std::uint64_t frame = 0;  // the frame it was last looked at
    };
    // Notes a piece's key; returns the frames it has stayed the same.
    std::uint64_t note(std::uint64_t identity, std::uint64_t key);
    // The keys of the bottom the steps describe, in drawing order; false when the stage no
    // longer has that shape.
    bool keysAlong(const Stage& stage, const std::vector<Step>& steps, const Target& target,
                   std::vector<std::uint64_t>& keys);
    // The longest bottom whose pieces all stayed the same for STILL_FRAMES frames.
    void plan(const Stage& stage, const Target& target);

    cairo_surface_t* surface_ = nullptr;
    std::vector<Step> keptSteps_;
    std::vector<std::uint64_t> keptKeys_;
    std::vector<Step> planSteps_;
    std::vector<std::uint64_t> planKeys_;
    std::vector<std::uint64_t> scratch_;
    std::unordered_map<std::uint64_t, Seen> seen_;
    std::uint64_t frame_ = 0;
    bool usable_ = false;
};

}  // namespace rt
