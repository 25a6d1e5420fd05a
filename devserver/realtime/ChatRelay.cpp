/*
 * Stands between a seated player's command and the director: onCommand answers true to swallow a
 * command and false to let it through. Valid reports build a record per game id of who reported
 * whom and who is muted, and later chat is checked against it. The record lasts until forget is
 * called for that game.
 */
#include "realtime/ChatRelay.h"

#include "DevState.h"
#include "realtime/GameDirector.h"

namespace devserver {

bool ChatRelay::onCommand(const GameDirector& game, double userId, const std::string& command,
                          const rt::Value& params, const Send& send) {
    if (command == "chat") {
        // A muted player's words go nowhere.
        return chatDisabled(game.gameId(), userId);
    }
    if (command == "reportAbuse") {
        reportAbuse(game, userId, params, send);
        return true;
    }
    return false;
}

void ChatRelay::reportAbuse(const GameDirector& game, double userId, const rt::Value& params,
                            const Send& send) {
    const rt::Value& suspect = params["suspectId"];
    double suspectId = suspect.isNumber() ? suspect.asNumber() : 0;
    if (suspectId <= 0 || suspectId == userId || !game.isSeated(suspectId)) {
        send(userId, "showPopup",
             rt::Value::object({{"message", "POPUP_REPORT_ABUSE_INVALID"},
                                {"title", "POPUP_REPORT_ABUSE_TITLE"}}));
        return;
    }
    // The lookup creates the game's record on its first valid report; refused reports have
    // returned before this.
    GameRecord& record = games_[game.gameId()];
    std::set<double>& reporters = record.reporters[suspectId];
    if (!reporters.insert(userId).second) {
        return;
    }
    state_.addAbuseReport(rt::Value::object(
        {{"gameId", game.gameId()}, {"reporterId", userId}, {"suspectId", suspectId}}));
    int count = static_cast<int>(reporters.size());
    // Compared for equality, and a repeated report has already returned, so the first reporter
    // triggers the warning once and the second the mute once; a third is only recorded.
    if (count == WARN_AFTER) {
        send(suspectId, "abuseWarning", rt::Value::object());
    }
    if (count == DISABLE_AFTER) {
        record.muted.insert(suspectId);
        send(suspectId, "disableChat", rt::Value(true));
    }
}

bool ChatRelay::chatDisabled(double gameId, double userId) const {
    auto g = games_.find(gameId);
    return g != games_.end() && g->second.muted.count(userId) != 0;
}

void ChatRelay::forget(double gameId) {
    games_.erase(gameId);
}

}  // namespace devserver
