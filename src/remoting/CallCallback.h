#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

#include "platform/core/Value.h"
#include "remoting/CallStats.h"

namespace velto {

// One callback of an HTTP call, written in whichever of these shapes the caller needs:
// f(value), f(value, stats) or f(value, stats, parameters). Stats are filled only for calls with
// option `info`; `parameters` holds the values of option `parameters`.
template <class T>
class CallCallback {
  public:
    using Full = std::function<void(const T&, const CallStats&, const rt::Array&)>;

    CallCallback() = default;
    CallCallback(std::nullptr_t) {}
    template <class F>
    requires(!std::is_same_v<std::decay_t<F>, CallCallback> &&
             !std::is_same_v<std::decay_t<F>, std::nullptr_t>) CallCallback(F&& f) {
        using Fn = std::decay_t<F>;
        // An empty std::function or a null function pointer stays an empty callback.
        if constexpr (std::is_pointer_v<Fn> || IsFunction<Fn>::value) {
            if (!f) {
                return;
            }
        }
        if constexpr (std::is_invocable_v<Fn&, const T&, const CallStats&, const rt::Array&>) {
            fn_ = std::forward<F>(f);
        } else if constexpr (std::is_invocable_v<Fn&, const T&, const CallStats&>) {
            fn_ = [g = Fn(std::forward<F>(f))](const T& v, const CallStats& s,
                                               const rt::Array&) mutable { g(v, s); };
        } else {
            static_assert(std::is_invocable_v<Fn&, const T&>, "not a call callback");
            fn_ = [g = Fn(std::forward<F>(f))](const T& v, const CallStats&,
                                               const rt::Array&) mutable { g(v); };
        }
    }

    explicit operator bool() const { return static_cast<bool>(fn_); }
    void operator()(const T& value, const CallStats& stats, const rt::Array& parameters) const {
        fn_(value, stats, parameters);
    }

  private:
    template <class F>
    struct IsFunction : std::false_type {};
    template <class R, class... A>
    struct IsFunction<std::function<R(A...)>> : std::true_type {};

    Full fn_;
};

}  // namespace velto
