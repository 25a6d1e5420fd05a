#pragma once

#include <cairo.h>

#include "platform/display/Filters.h"

namespace rt {

// Filters drawn from an object's own picture: each takes an ARGB32 premultiplied surface, with
// room around the picture for what the filter adds, and returns the filtered picture (same
// size; the caller owns it). Sizes are multiplied by `scale` (device pixels per stage unit).
cairo_surface_t* applyFilter(cairo_surface_t* source, const Filter& filter, double scale);

// How far a filter may reach beyond the picture, in device pixels.
double filterReach(const Filter& filter, double scale);

// Box blur of an 8-bit plane, `passes` times, horizontally by rx and vertically by ry pixels.
void boxBlurPlane(unsigned char* data, int width, int height, int stride, int rx, int ry,
                  int passes);

}  // namespace rt
