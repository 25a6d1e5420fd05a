#pragma once

#include <memory>
#include <string>
#include <type_traits>

namespace rt {

// A property that tweens drive on objects of class T, named for the compiler: the classes that
// can be tweened declare theirs (rt::prop::ALPHA, rt::prop::FRAME ...), so that a misspelt or
// foreign property does not compile. `name` is what the object's Tweenable side answers to.
template <class T>
struct TweenProperty {
    const char* name;
};

// One property's end value in a tween of an object of class T.
template <class T>
struct TweenTo {
    template <class U>
    requires std::is_base_of_v<U, T> TweenTo(TweenProperty<U> p, double v)
        : property(p.name), value(v) {}

    std::string property;
    double value = 0;
};

// A property named by data (a symbol file, a test's own Tweenable): the target ignores a name
// it does not know.
struct NamedTweenTo {
    std::string property;
    double value = 0;
};

// The class of what a shared or weak pointer points to: a tween's target.
template <class P>
struct TargetOfPointer;
template <class T>
struct TargetOfPointer<std::shared_ptr<T>> {
    using type = T;
};
template <class T>
struct TargetOfPointer<std::weak_ptr<T>> {
    using type = T;
};
template <class P>
using TargetOf = typename TargetOfPointer<std::remove_cvref_t<P>>::type;

}  // namespace rt
