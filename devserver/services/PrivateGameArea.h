#pragma once

namespace devserver {

class DevServer;

// Telling friends about a private game: "getNotifyUserList" offers every other user who holds
// a session here (less the game's players), "notifyPrivateGame" records the notification for
// tests to read through the control endpoint.
class PrivateGameArea {
  public:
    static void install(DevServer& server);
};

}  // namespace devserver
