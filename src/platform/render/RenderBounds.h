#pragma once

#include <cstdint>

#include "platform/display/CastTo.h"
#include "platform/display/DisplayObject.h"

namespace rt {

// What the renderer and the damage tracker must agree on: where an object draws, when it is
// drawn through a surface of its own, and what its picture depends on.

// How far an object's filters reach beyond its picture, in device pixels.
double filterReachOf(const DisplayObject& o, double filterScale);

// Device bounds of what an object draws (invisible children and masks left out, children's
// filters included, the object's own filters not).
Rect deviceBoundsOf(const DisplayObject& o, const Matrix3& toDevice, double filterScale);

// Whether the object is drawn into a surface of its own first (`alpha` is its alpha with its
// ancestors').
bool drawsAsGroup(const DisplayObject& o, double alpha);

// What the picture of a subtree depends on inside it: the root's content and its descendants'
// whole state (not the root's own position, alpha or blend mode), and the mask's unless
// `withMask` is false.
std::uint64_t subtreeKey(const DisplayObject& o, bool withMask = true);

// An object that moved, or was drawn again for what changed around it, this many frames while
// staying the same inside becomes a layer of its own: a container of at least LAYER_MIN_PIECES
// pieces, or an object whose own art (not a bitmap) covers at least LAYER_MIN_AREA device
// pixels (fewer and smaller are as cheap to draw again).
constexpr int LAYER_AFTER_FRAMES = 3;
constexpr int LAYER_MIN_PIECES = 12;
constexpr double LAYER_MIN_AREA = 128 * 128;
// The pieces with content of their own in a subtree, or -1 when something in it does not
// simply composite over what is below (blend modes, perspective) and a layer cannot hold it.
int layerPieces(const DisplayObject& o);
// Whether o, whose own content covers `ownArea` device pixels, is worth keeping as a layer.
bool layerWorthy(const DisplayObject& o, double ownArea);
// What a layer depends on: its subtree and the turn and scale of its device transform (not its
// position nor its alpha, which it is composited with).
std::uint64_t layerKeyOf(const DisplayObject& o, const Matrix& device, double alpha);
// Whether `o`'s kept layer still holds it as it is drawn through `device` with `alpha`.
bool layerHolds(const DisplayObject& o, const Matrix& device, double alpha);

// The smallest whole-pixel rectangle holding r.
Rect snapOut(const Rect& r);

// Where every running hash starts.
constexpr std::uint64_t HASH_SEED = 1469598103934665603ull;
// Mixes v into a running hash.
inline void mixHash(std::uint64_t& h, std::uint64_t v) {
    h ^= v;
    h *= 1099511628211ull;
}
void mixHash(std::uint64_t& h, double v);
void mixMatrix(std::uint64_t& h, const Matrix& m);
void mixMatrix(std::uint64_t& h, const Matrix3& m);

}  // namespace rt
