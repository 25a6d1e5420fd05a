/*
 * Stands between the game and the device's rating back end, which is reached only after setup has
 * turned the facade on. Both incrementCounter and hardRate run init on demand, so callers need not
 * do so. softRate goes to the home popups instead and works whatever the state.
 */
#include "classes/apprate/RateAPI.h"

#include "classes/IHomePopups.h"
#include "classes/Player.h"
#include "classes/apprate/IRateBackEnd.h"
#include "platform/core/StaticResets.h"
#include "utils/Log.h"

namespace velto {

namespace {
[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "RateAPI", [] { RateAPI::reset(); });
}  // namespace

namespace {

struct State {
    bool on = false;
    bool initialized = false;
};

State& st() {
    static State s;
    return s;
}

}  // namespace

void RateAPI::setup() {
    st().on = true;
}

void RateAPI::init() {
    if (st().on) {
        st().initialized = true;
    }
}

bool RateAPI::isInitialized() {
    return st().initialized;
}

void RateAPI::incrementCounter(Callback callback, const std::string& origin) {
    Log::info("[RateAPI::incrementCounter]", origin, Player::me()->hasRatedVersion);
    if (!st().initialized) {
        init();
    }
    // While the facade is off the callback still runs, so a caller waiting on it can continue.
    if (!st().on) {
        if (callback) {
            callback();
        }
        return;
    }
    RateBackEnd::get().incrementCounter(std::move(callback), origin);
}

void RateAPI::softRate(Callback callback, const std::string& origin, bool shortForm) {
    HomePopups::get().queueRatePopup(origin, shortForm, [callback] {
        // The callback is empty by default, and calling an empty std::function throws.
        if (callback) {
            callback();
        }
    });
}

void RateAPI::hardRate() {
    if (!st().initialized) {
        init();
    }
    if (st().on) {
        RateBackEnd::get().hardRate();
    }
}

void RateAPI::reset() {
    st() = State{};
    RateBackEnd::reset();
}

}  // namespace velto
