#pragma once

#include <string>

#include "platform/display/Graphics.h"
#include "platform/symbols/SymbolDef.h"

namespace rt {

// Draws one shape item of a symbol with the drawing API.
void drawShapeItem(Graphics& g, const ShapeItem& item);

// Draws an SVG-like path ("M 0 0 L 10 0 Q 15 5 10 10 C ... Z", lower case relative); returns
// false on a malformed path (what was read before the fault stays drawn).
bool drawPath(Graphics& g, const std::string& path);

}  // namespace rt
