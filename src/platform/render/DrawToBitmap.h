#pragma once

#include "platform/display/BlendMode.h"
#include "platform/display/ColorTransform.h"
#include "platform/display/Geometry.h"

namespace rt {

class BitmapData;
class DisplayObject;

// Draws a display object (and its children) through the matrix, on top of the bitmap's pixels,
// ignoring the object's own position, alpha and blend mode but not its children's.
void drawToBitmap(BitmapData& target, const DisplayObject& source, const Matrix& matrix = {},
                  const ColorTransform* ct = nullptr, BlendMode blend = BlendMode::NORMAL,
                  const Rect* clip = nullptr, bool smoothing = true);

}  // namespace rt
