/*
 * Runs the callback at once for a player who has rated or has no user id, and otherwise asks the
 * server whether to prompt. When a prompt is due, the callback passes to RateAPI::softRate.
 */
#include "classes/apprate/ServerRateBackEnd.h"

#include "classes/Player.h"
#include "classes/apprate/RateAPI.h"
#include "remoting/ServiceManager.h"
#include "utils/Device.h"
#include "utils/IShellInfo.h"

namespace velto {

void ServerRateBackEnd::incrementCounter(Callback callback, const std::string& origin) {
    const auto& me = Player::me();
    if (me->hasRatedVersion || me->AMFUserId == 0) {
        if (callback) {
            callback();
        }
        return;
    }
    // Serves result and fault alike: anything but a RESULT is read as an undefined value, so a
    // failed call means no prompt and the callback still runs.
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
        // Looked up again because the player may have rated while the call was running.
        if (!Player::me()->hasRatedVersion && rate) {
            RateAPI::softRate(callback, origin, frictionLess);
        } else if (callback) {
            callback();
        }
    };
    ServiceManager::call("QBELL_SVC.checkRate",
                         {me->AMFUserId, ShellInfo::get().version(),
                          Device::isDesktop() ? std::string("FACEBOOK") : Device::plateform},
                         handler, handler, rt::Value::object({{"noFlashError", true}}));
}

}  // namespace velto
