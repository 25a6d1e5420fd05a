#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/display/DisplayObject.h"

namespace rt {

// What the renderer keeps for an object between frames: the picture of a cached subtree
// (cacheAsBitmap, a filtered object, a layer that only moved) and what it was drawn with, and
// where the object was on screen when the last frame was drawn.
struct DisplayObject::RenderCache {
    cairo_surface_t* surface = nullptr;
    Rect deviceRect;
    Matrix drawMatrix;  // device matrix at drawing time
    std::uint64_t subtreeKey = 0;
    std::size_t bytes = 0;  // what the surface holds, counted in cachedBytes()
    // A masked picture: what it depends on besides its mask, and the mask's pixels over it.
    std::uint64_t unmaskedKey = 0;
    std::vector<unsigned char> maskPixels;

    // The last frame's screen state, as the damage tracker `tracker` saw it.
    struct Seen {
        std::uint64_t tracker = 0;
        bool drawn = false;
        std::uint64_t key = 0;             // what the object's own pixels depend on
        std::uint64_t contentVersion = 0;  // a change re-damages the whole subtree
        Rect own;                          // device bounds of the object's own pixels
        Rect subtree;                      // device bounds of everything it drew
        // What a walk may skip it by: its subtree serial, where it was seen from (the parent's
        // device matrix and alpha), and whether its subtree holds nothing that changes without
        // a serial (bitmap pixels, a mask elsewhere, a perspective).
        std::uint64_t serial = 0;
        std::uint64_t from = 0;
        bool still = false;
    } seen;

    // A picture in perspective: the flat picture it was made from and where it was made, so
    // that the next one works out again only the pixels whose flat pixels changed.
    struct Projection {
        cairo_surface_t* flat = nullptr;
        cairo_surface_t* picture = nullptr;
        Matrix3 toDevice;
        Rect local, dest;
        double scale = 0;
        std::size_t bytes = 0;  // counted in cachedBytes() while kept
        bool whole = false;     // all of the picture worked out, not only what was drawn
    } projection;

    // The subtree's key (without its mask) while its subtree serial stays `keySerial`.
    std::uint64_t key = 0;
    std::uint64_t keySerial = 0;
    bool keyKept = false;

    // Layer bookkeeping: frames the subtree moved while its inside stayed the same.
    std::uint64_t layerKey = 0;
    int layerStill = 0;
    double layerX = 0, layerY = 0;

    RenderCache() = default;
    RenderCache(const RenderCache&) = delete;
    RenderCache& operator=(const RenderCache&) = delete;
    ~RenderCache() {
        drop();
        dropProjection();
    }
    // Forgets the picture (not where the object was seen).
    void drop() {
        if (surface) {
            cairo_surface_destroy(surface);
            surface = nullptr;
            cachedBytes() -= bytes;
            bytes = 0;
        }
        maskPixels = {};
    }
    void dropProjection() {
        if (projection.flat) {
            cairo_surface_destroy(projection.flat);
            cairo_surface_destroy(projection.picture);
        }
        cachedBytes() -= projection.bytes;
        projection = {};
    }
    // Pixels held by all cached pictures, for the renderer's memory cap (frame thread only).
    static std::size_t& cachedBytes() {
        static std::size_t total = 0;
        return total;
    }
};

}  // namespace rt
