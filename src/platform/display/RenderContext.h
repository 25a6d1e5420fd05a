#pragma once

namespace rt {

class Renderer;

// What the renderer tells an object's drawContent besides the canvas.
struct RenderContext {
    // Multiply your paints' alpha by this (1 when the renderer already grouped the object).
    double alpha = 1;
    // Device pixels per local unit (the larger axis), for detail and hinting choices.
    double pixelScale = 1;
    // Whether bitmaps may be smoothed at all (the host's quality).
    bool smoothing = true;
    const Renderer* renderer = nullptr;
};

}  // namespace rt
