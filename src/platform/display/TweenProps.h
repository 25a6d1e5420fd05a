#pragma once

#include "platform/tween/TweenProperty.h"

namespace rt {

class DisplayObject;
class MovieClip;

// The properties tweens drive on display objects, checked by the compiler.
namespace prop {
inline constexpr TweenProperty<DisplayObject> X{"x"};
inline constexpr TweenProperty<DisplayObject> Y{"y"};
inline constexpr TweenProperty<DisplayObject> SCALE_X{"scaleX"};
inline constexpr TweenProperty<DisplayObject> SCALE_Y{"scaleY"};
// Both scales together, read as scaleX.
inline constexpr TweenProperty<DisplayObject> SCALE{"scale"};
inline constexpr TweenProperty<DisplayObject> ROTATION{"rotation"};
inline constexpr TweenProperty<DisplayObject> ROTATION_X{"rotationX"};
inline constexpr TweenProperty<DisplayObject> ALPHA{"alpha"};
inline constexpr TweenProperty<DisplayObject> WIDTH{"width"};
inline constexpr TweenProperty<DisplayObject> HEIGHT{"height"};
// The timeline's frame, set by number.
inline constexpr TweenProperty<MovieClip> FRAME{"frame"};
}  // namespace prop

}  // namespace rt
