#pragma once

#include <memory>

namespace devserver {

class DevServer;

// The player's services: the guest login by device id (go/setPlayerAsync), the friends upload
// (go/setFriendsAsync) and the remoting calls of the profile, events, news, balances, friends,
// rankings, pseudo and rating. Accounts are kept in the store (PlayerAccounts); every remoting
// call must name the user its session key belongs to.
class PlayerArea {
  public:
    static void install(DevServer& server);

    // First user id handed to a new guest account.
    static constexpr int FIRST_USER_ID = 700001;
    // The development friends every account sees.
    static constexpr int FRIEND_USER_ID = 900001;
    static constexpr int BUDDY_USER_ID = 900002;
};

}  // namespace devserver
