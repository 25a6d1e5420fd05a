#pragma once

#include <cairo.h>

#include <cstdint>

#include "platform/display/DisplayObject.h"

namespace rt {

// What the renderer keeps for an object between frames: the picture of a cached
// (cacheAsBitmap) subtree and what it was drawn with.
struct DisplayObject::RenderCache {
    cairo_surface_t* surface = nullptr;
    Rect deviceRect;
    Matrix drawMatrix;  // device matrix without translation, at drawing time
    std::uint64_t subtreeKey = 0;

    RenderCache() = default;
    RenderCache(const RenderCache&) = delete;
    RenderCache& operator=(const RenderCache&) = delete;
    ~RenderCache() { drop(); }
    void drop() {
        if (surface) {
            cairo_surface_destroy(surface);
            surface = nullptr;
        }
    }
};

}  // namespace rt
