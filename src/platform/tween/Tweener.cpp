/*
 * Keeps the engine in a function-local static, built on first use; a reference from engine() must
 * not outlive a reset.
 */
#include "platform/tween/Tweener.h"

namespace rt {

namespace {
std::unique_ptr<TweenEngine>& shared() {
    static std::unique_ptr<TweenEngine> e = std::make_unique<TweenEngine>();
    return e;
}
}  // namespace

TweenEngine& Tweener::engine() {
    return *shared();
}

void Tweener::reset() {
    shared() = std::make_unique<TweenEngine>();
}

}  // namespace rt
