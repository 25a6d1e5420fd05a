#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "platform/display/BlendMode.h"
#include "platform/display/ColorTransform.h"
#include "platform/display/DisplayObject.h"
#include "platform/render/Backdrop.h"

namespace rt {

class BitmapData;
class DisplayObjectContainer;
class Stage;

// Draws display trees with cairo: transforms, alpha, blend modes, masks, colour transforms,
// filters, cached bitmaps and perspective (rotationX). Objects that need it are drawn into a
// surface of their own first, clipped to what is visible. Filtered pictures, and subtrees
// that stay the same inside for a few frames (layers), are kept between frames and drawn
// again from their surface while they only move.
class Renderer {
  public:
    struct Stats {
        int objects = 0;   // objects whose content was drawn
        int surfaces = 0;  // offscreen surfaces made (groups, filters, perspective)
        int cacheHits = 0;
    };

    // Paints the stage's colour, then the stage's children through `base` (stage to surface);
    // with `clip`, only inside those device rectangles (the rest of the target is kept).
    // `seenBy`: the damage tracker that has just walked the stage with the same `base`, whose
    // bounds then pass by what is outside the clip.
    void renderStage(const Stage& stage, cairo_surface_t* target, const Matrix& base = {},
                     const std::vector<Rect>* clip = nullptr, std::uint64_t seenBy = 0);
    // Draws one object through `matrix`, ignoring its own position, alpha and blend mode but
    // not its children's (what drawToBitmap does, platform/render/DrawToBitmap.h).
    void renderObject(cairo_t* cr, const DisplayObject& object, const Matrix& matrix,
                      const ColorTransform* ct = nullptr, BlendMode blend = BlendMode::NORMAL);

    void setSmoothing(bool v) { smoothing_ = v; }
    // Whether unchanged subtrees become layers (on by default).
    void setLayers(bool v) { layers_ = v; }
    // Whether a stage drawn again and again keeps the pixels of its still bottom (Backdrop; on
    // by default, for stages drawn with a damage tracker's walk, used on frames that draw a
    // large enough part of the target).
    void setBackdrop(bool v);
    const Stats& stats() const { return stats_; }
    void resetStats() { stats_ = {}; }

  private:
    void drawChild(cairo_t* cr, const DisplayObject& o, const Matrix& parentDevice, double alpha);
    // Draws o whose local-to-device matrix is `device`, with its own effects when `effects`.
    void drawAt(cairo_t* cr, const DisplayObject& o, const Matrix& device, double alpha,
                BlendMode blend, bool effects, const ColorTransform* extraCt);
    // Draws a container that has stayed the same inside from its layer; false when it is not
    // (yet) one.
    bool drawLayer(cairo_t* cr, const DisplayObject& o, const Matrix& device, double alpha);
    void drawPlain(cairo_t* cr, const DisplayObject& o, const Matrix& device, double alpha);
    // The object's own content, without its children.
    void drawOwn(cairo_t* cr, const DisplayObject& o, const Matrix& device, double alpha);
    // The stage's bottom the steps describe from `depth` down (the container there drawn
    // through `device` with `alpha`), or, with `rest`, all that is drawn after it.
    void drawBottom(cairo_t* cr, const std::vector<Backdrop::Step>& steps, std::size_t depth,
                    const Matrix& device, double alpha, bool rest);
    // Whether the damage tracker saw all of o outside what is drawn again.
    bool passesBy(const DisplayObject& o) const;
    // The children of a batch (DisplayObject::drawsAsBatch), in order.
    void drawBatch(cairo_t* cr, const DisplayObjectContainer& batch, const Matrix& device,
                   double alpha);
    void drawProjected(cairo_t* cr, const DisplayObject& o, const Matrix3& toDevice, double alpha);
    // Renders o (content, children, mask, colour transform, filters) into a new surface
    // covering `area` (device pixels); the caller owns it.
    // With `mask`, the pixels of o's mask over `area` already drawn (maskOver).
    cairo_surface_t* renderToSurface(const DisplayObject& o, const Matrix& device, const Rect& area,
                                     bool effects, const ColorTransform* extraCt,
                                     cairo_surface_t* mask = nullptr);
    // The pixels of o's mask over `area` (device pixels), o drawn through `device`.
    cairo_surface_t* maskOver(const DisplayObject& o, const Matrix& device, const Rect& area);
    void composite(cairo_t* cr, cairo_surface_t* s, double x, double y, double alpha,
                   BlendMode blend);
    Rect visibleArea(cairo_t* cr) const;
    // Whether device bounds r meet what is being drawn.
    bool shows(const Rect& r) const;

    bool smoothing_ = true;
    bool layers_ = true;
    bool backdropOn_ = true;
    Backdrop backdrop_;
    double filterScale_ = 1;
    Rect area_;        // the part of the current target being drawn, device pixels
    Rect targetArea_;  // all of the current target
    const std::vector<Rect>* clipRects_ = nullptr;  // the parts drawn again, when not all
    std::uint64_t seenBy_ = 0;
    Stats stats_;
};

}  // namespace rt
