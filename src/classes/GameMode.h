#pragma once

#include <optional>
#include <string>

#include "classes/GameData.h"
#include "platform/core/Signal.h"
#include "platform/core/Value.h"

namespace velto {

// The way from the home page into a live game: the choosers, then the checks a play request
// goes through (credit, mobile network, nickname), the game server's address, the join, and
// the game page. All static, for the whole run; the popups it opens are the
// way-in popups and the generic dialogs.
class GameMode {
  public:
    static constexpr double SFS_CONFIG_TIMEOUT = 10000;

    // The play chooser, on the home page only; origin "homeButton" or "endGame".
    static void playGame(const std::string& origin = "homeButton");
    // The join-by-code popup, on the home page only: queued for an origin beginning with
    // "code-", on top at once otherwise.
    static void joinPrivateGame(const std::optional<std::string>& code = std::nullopt,
                                const std::string& origin = "", bool skipConfirm = false);
    static void privateGame();
    static void createPrivateGame();
    // Ignored while a live game exists.
    static void startGame(const GameData& gameData);
    static void noCredit(const std::string& origin);
    static bool isPrivateAvailable();

    // The request being taken through the checks (the last one given).
    static const std::optional<GameData>& gameData();

    // Tests: forgets the request and the connection's listeners.
    static void reset();

  private:
    static void checkCredit();
    static void checkNetwork();
    static void checkPseudo();
    static void connect();
    static void connectNow();
    static void onGameJoined();
    static void onConnectionFailed(const std::string& reason, const rt::Value& title);
    static void unsubscribe();
};

}  // namespace velto
