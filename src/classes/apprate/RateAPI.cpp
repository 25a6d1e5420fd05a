#include "classes/apprate/RateAPI.h"

#include "classes/IHomePopups.h"
#include "classes/Player.h"
#include "platform/core/StaticResets.h"
#include "remoting/ServiceManager.h"
#include "utils/Device.h"
#include "utils/IApplication.h"
#include "utils/Log.h"

namespace velto {

namespace {
[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "RateAPI", [] { RateAPI::reset(); });
}  // namespace

namespace {

struct State {
    std::shared_ptr<RateAPI> backEnd;
    bool initialized = false;
};

State& st() {
    static State s;
    return s;
}

}  // namespace

void RateAPI::setup(std::shared_ptr<RateAPI> backEnd) {
    st().backEnd = std::move(backEnd);
}

void RateAPI::init() {
    if (st().backEnd) {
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
    if (!st().backEnd) {
        if (callback) {
            callback();
        }
        return;
    }
    st().backEnd->_incrementCounter(std::move(callback), origin);
}

void RateAPI::_incrementCounter(Callback callback, const std::string& origin) {
    const auto& me = Player::me();
    if (me->hasRatedVersion || me->AMFUserId == 0) {
        if (callback) {
            callback();
        }
        return;
    }
    auto handler = [callback, origin](const RemoteEvent& e) {
        const rt::Value& d = e.type() == RemoteEvent::RESULT ? e.data() : rt::Value();
        bool rate = false;
        bool frictionLess = false;
        if (d.isBoolean()) {
            rate = d.toBoolean();
        } else if (d.isObject()) {
            rate = d["rate"].toBoolean();
            frictionLess = d["frictionLess"].toBoolean();
        }
        if (!Player::me()->hasRatedVersion && rate) {
            softRate(callback, origin, frictionLess);
        } else if (callback) {
            callback();
        }
    };
    ServiceManager::call("QBELL_SVC.checkRate",
                         {me->AMFUserId, Application::get().version(),
                          Device::isDesktop() ? std::string("FACEBOOK") : Device::plateform},
                         handler, handler, rt::Value::object({{"noFlashError", true}}));
}

void RateAPI::softRate(Callback callback, const std::string& origin, bool shortForm) {
    HomePopups::get().queueRatePopup(origin, shortForm, [callback] {
        if (callback) {
            callback();
        }
    });
}

void RateAPI::hardRate() {
    if (!st().initialized) {
        init();
    }
    if (st().backEnd) {
        st().backEnd->_hardRate();
    }
}

void RateAPI::reset() {
    st() = State{};
}

}  // namespace velto
