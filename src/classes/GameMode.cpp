/*
 * Takes a game request from the player's choice to a joined game. The request is held in one
 * file-wide variable and passes through checkCredit, checkNetwork, checkPseudo, connect and
 * connectNow in that order. A step may wait for a popup or a reply, and each of them tests that
 * the request still exists, because reset() can clear it in between. The outcome arrives through
 * two SFSGame signals, which are listened to only from connect() until the join succeeds or fails,
 * or until a reset.
 */
#include "classes/GameMode.h"

#include <array>

#include "classes/IDialogs.h"
#include "classes/IRootLayer.h"
#include "classes/IWayInPopups.h"
#include "classes/LiveGame.h"
#include "classes/Navigation.h"
#include "classes/Player.h"
#include "classes/SFSGame.h"
#include "classes/playlist/PlaylistManager.h"
#include "classes/popup/PopupManager.h"
#include "classes/tracker/TrackerAPI.h"
#include "platform/core/StaticResets.h"
#include "platform/sound/SoundManager.h"
#include "remoting/CallManager.h"
#include "utils/Config.h"
#include "utils/Device.h"
#include "utils/IReports.h"
#include "utils/IShellInfo.h"
#include "utils/Log.h"
#include "utils/Texts.h"

namespace velto {

namespace {
// The initializer runs for its side effect: it registers reset() with the static resets, and the
// constant itself is not read.
[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "GameMode", [] { GameMode::reset(); });
}  // namespace

namespace {

// This outlives the join: it keeps the last request until another replaces it or reset() clears
// it, so gameData() still has it during the game.
std::optional<GameData> request;
// The owner tag of the connection listeners, so that they are never added twice.
const char LISTENER_TAG = 0;

bool onHomePage() {
    return Navigation::currentPageName() == "home";
}

// The failures that are the player's or the server's situation rather than a fault to report.
bool isReported(const std::string& reason) {
    static const std::array<const char*, 4> quiet = {
        "FEATURED_UNAVAILABLE", "SFS_MAINTENANCE", "JOIN_PRIVATE_FAILED", "USER_ALREADY_CONNECTED"};
    for (const char* q : quiet) {
        if (reason == q) {
            return false;
        }
    }
    return true;
}

}  // namespace

void GameMode::playGame(const std::string& origin) {
    if (!onHomePage()) {
        return;
    }
    // A missing CAN_PLAY setting lets the player through; only a setting that is present and false
    // blocks play.
    if (!Config::exists("CAN_PLAY") || Config::getBoolean("CAN_PLAY")) {
        WayInPopups::get().showPlaylists();
        return;
    }
    rt::SoundManager::shared().play("forbidden");
    Log::info("[GameMode::playGame] the user cannot play (", origin, ")");
}

void GameMode::joinPrivateGame(const std::optional<std::string>& code, const std::string& origin,
                               bool skipConfirm) {
    TrackerAPI::trackEvent("play", "joinPrivateGame", "click" + origin);
    if (!onHomePage()) {
        return;
    }
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // "code-x" qualifies and "my-code-x" does not.
    bool queued = origin.rfind("code-", 0) == 0;
    WayInPopups::get().showJoinPrivateGame(code, skipConfirm, queued,
                                           [](std::optional<GameData> gameData) {
                                               // No data means there is nothing to join; the
                                               // request held before stays untouched.
                                               if (!gameData) {
                                                   return;
                                               }
                                               request = std::move(gameData);
                                               checkCredit();
                                           });
}

void GameMode::privateGame() {
    if (isPrivateAvailable()) {
        WayInPopups::get().showFriendsCenter();
    }
}

void GameMode::createPrivateGame() {
    if (isPrivateAvailable()) {
        WayInPopups::get().showAllPlaylists(true);
    }
}

void GameMode::startGame(const GameData& gameData) {
    // A running live game must not have its request replaced, so the call is dropped.
    if (LiveGame::instance()) {
        return;
    }
    Log::info("[GameMode::startGame] playlist ", gameData.playlistId(), " mode ", gameData.mode(),
              " charge ", gameData.chargeMode());
    request = gameData;
    checkCredit();
}

void GameMode::noCredit(const std::string& origin) {
    WayInPopups::get().showNoCredit(origin, [] {});
}

bool GameMode::isPrivateAvailable() {
    return Config::getBoolean("CAN_PLAY") && Config::getBoolean("PRIVATE_GAMES");
}

const std::optional<GameData>& GameMode::gameData() {
    return request;
}

void GameMode::checkCredit() {
    if (!request) {
        return;
    }
    const Player& me = *Player::me();
    std::string charge = request->chargeMode();
    std::string shortage;
    // A token game falls back to coins. With 0 tokens and 3 coins the charge mode becomes "COIN"
    // in the held request itself, so the join sends the new mode. With neither, the shortage is
    // reported as missing coins. A charge mode other than these three passes without a balance
    // check.
    if (charge == "TOKEN" && me.nbTokens <= 0) {
        if (me.nbCoins > 0) {
            request->setChargeMode("COIN");
        } else {
            shortage = "NO_COIN";
        }
    } else if (charge == "COIN" && me.nbCoins <= 0) {
        shortage = "NO_COIN";
    } else if (charge == "MASTER" && me.nbMasters <= 0) {
        shortage = "NO_MASTER";
    }
    if (shortage == "NO_COIN") {
        noCredit(request->playlistId());
    } else if (shortage == "NO_MASTER") {
        // Both shortages end the chain here; the player has to start a game again to continue.
        Dialogs::get().error("NO_MASTER", "ERROR_NO_ACCESS_TITLE", "OK", "popup_error_NO_MASTER");
        PlaylistManager::load();
    } else {
        checkNetwork();
    }
}

void GameMode::checkNetwork() {
    if (!request) {
        return;
    }
    // The connection checks concern mobile devices alone; elsewhere the chain goes straight on.
    if (!Device::isMobile()) {
        checkPseudo();
        return;
    }
    // The two flags are read after this call, so keep it ahead of them.
    Device::checkNetwork();
    bool wifi = Device::isWifiActive;
    bool data = Device::isMobileDataActive;
    bool simulator = ShellInfo::get().mobileSimulatorActive();
    if (!wifi && !data && !simulator) {
        TrackerAPI::trackEvent("play", "checkNetwork", "no_connection");
        Dialogs::get().error("NO_CONNECTION", "ERROR", "", "");
        return;
    }
    if (!wifi && Config::getBoolean("WIFI_NEEDED")) {
        TrackerAPI::trackEvent("play", "checkNetwork", "no_wifi");
        Dialogs::get().message(
            DialogMessage{"", Texts::get("MSG_ERROR_NO_WIFI"), "", "CLOSE", false, {}});
        // In debug mode the message is still shown, but the chain continues without wifi.
        if (!Config::DEBUG()) {
            return;
        }
    }
    TrafficStats stats = Device::getTrafficStats();
    // An empty status means there is no traffic measurement to judge, so it does not hold the
    // player back.
    if (stats.status.empty()) {
        checkPseudo();
        return;
    }
    Log::info("[GameMode::checkNetwork] health ", stats.health, " status ", stats.status);
    if (stats.status == "ok") {
        checkPseudo();
        return;
    }
    TrackerAPI::trackPageview("play", "checkNetworkPopup/" + stats.status);
    // The health figure is copied into the callback, since `stats` is a local that may be gone
    // when the popup is answered.
    double health = stats.health;
    WayInPopups::get().showNetwork([health](const std::string& answer) {
        // An empty answer is tracked as "cancel". Of the possible answers, "ok" continues at once,
        // "warning" asks for confirmation first, and anything else ends the chain.
        std::string result = answer.empty() ? "cancel" : answer;
        TrackerAPI::trackEvent("play", "networkStatus", result, health);
        if (result == "ok") {
            TrackerAPI::trackEvent("play", "networkWarning", "yes");
            checkPseudo();
        } else if (result == "warning") {
            TrackerAPI::trackPageview("play", "networkWarning");
            Dialogs::get().askYesNo("POPUP_WARNING_WEAK_CONNECTION_MESSAGE",
                                    "POPUP_WARNING_WEAK_CONNECTION_TITLE", "PLAY", "BACK",
                                    "weak_connection", [](const std::string& yes) {
                                        TrackerAPI::trackEvent("play", "networkWarning", yes);
                                        if (yes == "yes") {
                                            checkPseudo();
                                        }
                                    });
        }
    });
}

void GameMode::checkPseudo() {
    if (!request) {
        return;
    }
    if (!Player::me()->pseudo().empty()) {
        connect();
        return;
    }
    TrackerAPI::trackPageview("play", "savePseudo");
    // The name may be saved much later, or not at all; connect() tests the request again before
    // using it.
    WayInPopups::get().showSavePseudo([](bool saved) {
        if (saved) {
            connect();
        }
    });
}

void GameMode::connect() {
    if (!request) {
        return;
    }
    // Old listeners are removed before new ones are added, so a second attempt after an unfinished
    // one does not handle the same outcome twice.
    unsubscribe();
    SFSGame::onGameJoined().add([] { onGameJoined(); }, &LISTENER_TAG);
    SFSGame::onConnectionFailed().add(
        [](const std::string& reason, const rt::Value& title) {
            onConnectionFailed(reason, title);
        },
        &LISTENER_TAG);
    TrackerAPI::trackPageview("play", request->nsId() ? "connectToPrivateGame" : "connectToGame");
    RootLayer::get().wait("CONNECTING");
    // The server id is sent as 0 when the request holds none. has() is tested on the key, so a
    // field that is present is converted by sfsId() even if it is null.
    rt::Value params = rt::Value::object({{"userId", Player::me()->AMFUserId},
                                          {"sfsId", request->has("sfsId") ? request->sfsId() : 0}});
    // Whatever becomes of the address request, the join goes on with the configuration held.
    CallManager::httpPost(
        "getSfsConfig", params,
        [](const rt::Value& reply) {
            if (reply.isObject()) {
                // Each key of the reply overwrites the setting of that name, and this must finish
                // before connectNow() so that the join sees the new values.
                for (const auto& [key, value] : reply.asObject()) {
                    Config::setValue(key, value);
                }
            }
            connectNow();
        },
        [](const CallError& error) {
            Log::warning("[GameMode::connect] getSfsConfig failed: ", error.msg.value_or(""), " ",
                         error.code);
            connectNow();
        },
        rt::Value::object({{"timeout", SFS_CONFIG_TIMEOUT}}));
}

void GameMode::connectNow() {
    // The reply arrives asynchronously, and a reset in the meantime leaves nothing to join.
    if (!request) {
        return;
    }
    auto privateId = request->privateId();
    // The private id alone selects the kind of join: absent or null means a public game, the
    // "@CREATE" marker opens a new private game, and other text is taken as the code of an
    // existing one.
    if (!privateId) {
        SFSGame::join(*request);
    } else if (*privateId == GameData::CREATE_PRIVATE) {
        SFSGame::createPrivate(*request);
    } else {
        SFSGame::joinPrivate(*request);
    }
}

void GameMode::onGameJoined() {
    PopupManager::closeAll();
    unsubscribe();
    // The game page gets a copy of the request's fields. If the request has been cleared, it gets
    // an empty object.
    Navigation::go("game", PageData{(request ? *request : GameData()).toValue(), nullptr});
}

void GameMode::onConnectionFailed(const std::string& reason, const rt::Value& title) {
    // Listeners go first, so that a signal raised while disconnecting cannot bring control back
    // into this handler.
    unsubscribe();
    SFSGame::disconnect();
    // Running out of tokens has its own path: the balance is refreshed and the no-credit popup
    // replaces the error dialog, the report and the playlist reload.
    if (reason == "NO_TOKEN") {
        Player::me()->refreshTokens();
        noCredit("no_token");
        return;
    }
    Dialogs::get().error(reason, title.isNullish() ? "ERROR" : title.toString(), "",
                         "connection_failed");
    if (isReported(reason)) {
        Reports::get().send(reason);
    }
    PlaylistManager::load();
}

void GameMode::unsubscribe() {
    // Listeners are matched by the address of the tag, so its value is irrelevant and listeners
    // added by other owners stay connected.
    SFSGame::onGameJoined().removeAll(&LISTENER_TAG);
    SFSGame::onConnectionFailed().removeAll(&LISTENER_TAG);
}

void GameMode::reset() {
    // The listeners are dropped along with the request; a late signal would otherwise still open
    // the game page, with empty data.
    unsubscribe();
    request.reset();
}

}  // namespace velto
