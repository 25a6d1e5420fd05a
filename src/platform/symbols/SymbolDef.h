#pragma once

#include <array>
#include <climits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/display/BlendMode.h"
#include "platform/display/ColorTransform.h"
#include "platform/display/Filters.h"
#include "platform/display/Geometry.h"
#include "platform/display/Timeline.h"
#include "platform/symbols/TextFieldDef.h"

namespace rt {

// The parsed form of a symbol file (docs/symbols.md); immutable once loaded.

struct FillSpec {
    enum Kind { NONE, SOLID, LINEAR, RADIAL } kind = NONE;
    std::uint32_t color = 0;
    double alpha = 1;
    std::vector<std::uint32_t> colors;
    std::vector<double> alphas, ratios;
    Rect box;
    double boxRotation = 0;  // degrees
    double focal = 0;
};

struct LineSpec {
    bool on = false;
    double width = 1;
    std::uint32_t color = 0;
    double alpha = 1;
};

struct ShapeItem {
    enum Kind { RECT, ROUND_RECT, CIRCLE, ELLIPSE, PATH, POLYGON } kind = RECT;
    std::vector<double> v;
    std::string path;
    FillSpec fill;
    LineSpec line;
};

enum class Ease { NONE, LINEAR, EASE_IN, EASE_OUT, EASE_IN_OUT };

// Properties a timeline can animate, in this order.
enum Prop { P_X, P_Y, P_SCALE_X, P_SCALE_Y, P_ROTATION, P_ROTATION_X, P_ALPHA, PROP_COUNT };
using PropValues = std::array<double, PROP_COUNT>;

struct PropKey {
    int frame = 1;
    PropValues values{};  // every property resolved (missing ones carried from the key before)
    Ease ease = Ease::NONE;
};

struct SymbolDef;

struct ChildDef {
    enum Kind { SYMBOL, INLINE, SHAPE, BITMAP, SVG, TEXT } kind = SHAPE;
    std::string name;
    std::string symbol;                          // SYMBOL
    std::shared_ptr<const SymbolDef> inlineDef;  // INLINE
    std::vector<ShapeItem> shape;                // SHAPE
    std::string art;                             // BITMAP, SVG
    int artWidth = 0, artHeight = 0;             // SVG size (0: the picture's own)
    bool smoothing = true;
    TextFieldDef text;  // TEXT

    PropValues props{0, 0, 1, 1, 0, 0, 1};
    bool visible = true;
    BlendMode blend = BlendMode::NORMAL;
    FilterList filters;
    std::optional<ColorTransform> colorTransform;
    std::string mask;
    std::optional<bool> mouseEnabled, mouseChildren, buttonMode;
    bool cacheAsBitmap = false;
    int from = 1, to = INT_MAX;
    std::vector<PropKey> keys;
    int startFrame = 0;  // nested clips: the frame to show first (0: leave as built)
    std::optional<bool> play;
};

struct SymbolDef {
    std::string name;
    std::string source;  // the file it came from
    int totalFrames = 1;
    std::vector<FrameLabel> labels;
    std::set<int> stops;
    std::vector<ChildDef> children;
};

// The values of a child's animated properties on a frame.
PropValues propsAt(const ChildDef& c, int frame);

}  // namespace rt
