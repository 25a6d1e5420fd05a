/*
 * Passes texts to one `Show` callback, at once or after a delay on the shared timer. Each
 * waiting-room message books the next one, and all timer events are tied to `time_`, so ending it
 * breaks that chain too.
 */
#include "classes/LiveGameBanner.h"

#include "utils/Texts.h"
#include "utils/Updater.h"

namespace velto {

LiveGameBanner::LiveGameBanner(Show show) : show_(std::move(show)) {}

void LiveGameBanner::show(const std::string& text, const std::string& type, double duration) {
    if (show_) {
        show_(text, type, duration);
    }
}

void LiveGameBanner::schedule(double delayMs, const std::string& textId, const std::string& type,
                              double duration) {
    schedule(
        delayMs, [textId] { return Texts::get(textId); }, type, duration);
}

void LiveGameBanner::schedule(double delayMs, std::function<std::string()> text,
                              const std::string& type, double duration) {
    // The event captures `this`, so its life is bound to `time_`, a member of the banner.
    Updater::timer().addEventFromNow(
        delayMs, [this, text = std::move(text), type, duration] { show(text(), type, duration); },
        time_);
}

void LiveGameBanner::startWaitingRoom(std::function<bool()> stillWaiting,
                                      std::function<bool()> isMaster) {
    stillWaiting_ = std::move(stillWaiting);
    isMaster_ = std::move(isMaster);
    nextWaitingIsTip_ = false;
    Updater::timer().addEventFromNow(
        WAITING_FIRST_MS, [this] { waitingRoomMessage(); }, time_);
}

void LiveGameBanner::waitingRoomMessage() {
    // Returning here books no successor, so the rotation stays stopped until `startWaitingRoom`
    // runs again.
    if (!stillWaiting_ || !stillWaiting_()) {
        return;
    }
    // The master's branch leaves the flag alone. For others the waiting text comes at 1000 ms, a
    // tip at 11000, the waiting text at 21000.
    if (isMaster_ && isMaster_()) {
        show(Texts::getRandom("LIVEGAME_FRIENDS_MESSAGE"), "NORMAL", 9000);
    } else if (nextWaitingIsTip_) {
        show(Texts::getRandom("LIVEGAME_TIP_MESSAGE"), "NORMAL", 7000);
        nextWaitingIsTip_ = false;
    } else {
        show(Texts::get("LIVEGAME_WAITING_PLAYERS_MESSAGE"), "NORMAL", 7000);
        nextWaitingIsTip_ = true;
    }
    Updater::timer().addEventFromNow(
        WAITING_EVERY_MS, [this] { waitingRoomMessage(); }, time_);
}

void LiveGameBanner::cancel() {
    time_.end();
}

}  // namespace velto
