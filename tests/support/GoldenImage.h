#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <string>

namespace velto::test {

// Compares a drawn surface with tests/golden/<name>.png: a pixel differs when a channel is off
// by more than `channelTolerance`, and up to `allowedFraction` of the pixels may differ. On
// failure the actual picture and a diff (differing pixels in red) go to
// $VELTO_BINARY_DIR/golden-diff/. With VELTO_UPDATE_GOLDEN set, the golden file is written
// instead (look at it before keeping it).
::testing::AssertionResult matchesGolden(cairo_surface_t* actual, const std::string& name,
                                         int channelTolerance = 12, double allowedFraction = 0.005);

}  // namespace velto::test
