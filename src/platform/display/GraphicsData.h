#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "platform/display/Graphics.h"

// What a Graphics holds, for the code that paints it (the renderer) and its own hit tests.
namespace rt::graphics {

struct Cmd {
    enum Op { MOVE, LINE, QUAD, CUBIC, CLOSE } op;
    double v[6];
};

// A gradient pattern kept with its fill: building one costs more than filling a small shape.
struct CachedPattern {
    cairo_pattern_t* pattern = nullptr;
    double alpha = 0;

    CachedPattern() = default;
    CachedPattern(const CachedPattern& o)
        : pattern(o.pattern ? cairo_pattern_reference(o.pattern) : nullptr), alpha(o.alpha) {}
    CachedPattern& operator=(const CachedPattern& o) {
        if (this != &o) {
            reset(o.pattern ? cairo_pattern_reference(o.pattern) : nullptr, o.alpha);
        }
        return *this;
    }
    ~CachedPattern() { reset(nullptr, 0); }
    void reset(cairo_pattern_t* p, double a) {
        if (pattern) {
            cairo_pattern_destroy(pattern);
        }
        pattern = p;
        alpha = a;
    }
};

struct Fill {
    int kind = 0;  // 0 none, 1 solid, 2 gradient
    std::uint32_t color = 0;
    double alpha = 1;
    GradientType type = GradientType::LINEAR;
    std::vector<std::uint32_t> colors;
    std::vector<double> alphas, ratios;
    Matrix matrix;
    SpreadMethod spread = SpreadMethod::PAD;
    double focal = 0;
    mutable CachedPattern cached;
};

struct Line {
    bool on = false;
    double thickness = 0;
    std::uint32_t color = 0;
    double alpha = 1;
    CapsStyle caps = CapsStyle::ROUND;
    JointStyle joints = JointStyle::ROUND;
};

struct Stroke {
    Line line;
    std::vector<Cmd> cmds;
};

struct Group {
    Fill fill;
    std::vector<Cmd> cmds;
    std::vector<Stroke> strokes;
};

// Replaces cr's path with the commands.
void buildPath(cairo_t* cr, const std::vector<Cmd>& cmds);
// Sets cr's line width, caps and joints for the line.
void setLine(cairo_t* cr, const Line& l);
// The bounds of the points a path passes through, curves' extremes included.
Rect boundsOf(const std::vector<Cmd>& cmds);

}  // namespace rt::graphics

namespace rt {

struct Graphics::Data {
    std::vector<graphics::Group> groups;
    graphics::Line line;
    bool fillOpen = false;
    double penX = 0, penY = 0;
    mutable bool boundsValid = false;
    mutable Rect bounds;

    graphics::Group& group() {
        if (groups.empty()) {
            groups.emplace_back();
        }
        return groups.back();
    }
    void add(graphics::Cmd c) {
        graphics::Group& g = group();
        if (g.fill.kind) {
            g.cmds.push_back(c);
        }
        if (line.on) {
            if (g.strokes.empty()) {
                g.strokes.push_back({line, {{graphics::Cmd::MOVE, {penX, penY}}}});
            }
            g.strokes.back().cmds.push_back(c);
        }
    }
};

}  // namespace rt
