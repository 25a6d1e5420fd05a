#pragma once

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "realtime/ChatRelay.h"
#include "realtime/GameDirector.h"
#include "realtime/PrivateGames.h"
#include "realtime/RealtimeZone.h"

namespace devserver {

class DevState;

// The game zone "veltora": a login is accepted for a user with a known session; the join
// commands seat the player in a public game (with bot players), a private game or back in
// their running game, and each game's director does the rest.
class GameZone : public RealtimeZone {
  public:
    static constexpr const char* ZONE = "veltora";
    static constexpr const char* EXTENSION = "veltora";
    static constexpr const char* LOGIN_SEPARATOR = "#$$#";
    // A game nobody plays in any more is dropped after this long (ms).
    static constexpr double IDLE_GAME_MS = 120000;

    // `base` is the HTTP address of the development server ("http://127.0.0.1:PORT/").
    GameZone(DevState& state, std::string base);

    std::string name() const override { return ZONE; }
    LoginResult login(ZoneHost& host, int connId, const std::string& userName,
                      const std::string& password) override;
    void onExtension(ZoneHost& host, int connId, const std::string& extension,
                     const std::string& command, const rt::Value& params,
                     rt::XtProtocol form) override;
    void onLeave(ZoneHost& host, int connId) override;
    void tick(ZoneHost& host) override;

    // Under the server's lock: the games, and the one a user plays in (null when none).
    std::vector<GameDirector*> games();
    GameDirector* gameOf(double userId);

  private:
    struct User {
        double userId = 0;
        bool rejoin = false;
        rt::Value info;  // the player's record as the other players see it
        double gameId = -1;
    };
    struct Game {
        std::unique_ptr<GameDirector> director;
        int room = -1;
    };

    Game& createGame(ZoneHost& host, const std::string& privateId,
                     const std::string& playlistId = QuestionBank::PLAYLIST_ID,
                     const std::string& playlistLbl = QuestionBank::PLAYLIST_LABEL);
    void enter(ZoneHost& host, int connId, User& user, Game& game);
    void refuse(ZoneHost& host, int connId, const std::string& message);
    int connectionOf(double userId, double gameId) const;
    std::string freshCode();
    // To one human of a game, in its room.
    GameDirector::Send sender(double gameId);

    DevState& state_;
    std::string base_;
    ZoneHost* host_ = nullptr;
    std::map<int, User> users_;
    std::map<double, Game> games_;
    double nextGameId_ = 1;
    ChatRelay chat_{state_};
    PrivateGames privateGames_;
};

}  // namespace devserver
