#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/display/Geometry.h"

namespace rt {

enum class GradientType { LINEAR, RADIAL };
enum class SpreadMethod { PAD, REFLECT, REPEAT };
enum class CapsStyle { ROUND, NONE, SQUARE };
enum class JointStyle { ROUND, MITER, BEVEL };

// The vector drawing API of shapes and sprites: fills (solid, linear or radial gradients),
// lines, paths and the usual primitives. Fills use the even-odd rule, so a shape drawn inside
// another of the same fill cuts a hole.
class Graphics {
  public:
    Graphics();
    ~Graphics();
    Graphics(const Graphics&);
    Graphics& operator=(const Graphics&);

    void clear();
    void beginFill(std::uint32_t rgb, double alpha = 1);
    // Colours (RGB), alphas and ratios (0..255) of equal length; the matrix maps the gradient
    // square onto the drawing (Matrix::createGradientBox).
    void beginGradientFill(GradientType type, std::vector<std::uint32_t> colors,
                           std::vector<double> alphas, std::vector<double> ratios,
                           const Matrix& matrix = {}, SpreadMethod spread = SpreadMethod::PAD,
                           double focalPointRatio = 0);
    void endFill();
    // A thickness of 0 draws a hairline; lineStyle() with no arguments stops drawing lines.
    void lineStyle(double thickness, std::uint32_t rgb = 0, double alpha = 1,
                   CapsStyle caps = CapsStyle::ROUND, JointStyle joints = JointStyle::ROUND);
    void lineStyle();

    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void curveTo(double controlX, double controlY, double anchorX, double anchorY);
    void cubicCurveTo(double c1x, double c1y, double c2x, double c2y, double x, double y);
    void drawRect(double x, double y, double w, double h);
    // Corner ellipse of ellipseWidth by ellipseHeight (ellipseHeight < 0: same as the width).
    void drawRoundRect(double x, double y, double w, double h, double ellipseWidth,
                       double ellipseHeight = -1);
    void drawCircle(double x, double y, double radius);
    void drawEllipse(double x, double y, double w, double h);

    bool isEmpty() const;
    // Local bounds, lines included.
    Rect bounds() const;
    // Whether a point is inside a fill or on a line.
    bool hitTest(double x, double y) const;
    // Changes since creation, for caches.
    std::uint64_t version() const { return version_; }

    // What is drawn, for the painting code (platform/display/GraphicsData.h).
    struct Data;
    const Data& data() const { return *data_; }

  private:
    void touch();
    std::shared_ptr<Data> data_;  // copy on write
    std::uint64_t version_ = 0;
};

}  // namespace rt
