#pragma once

#include <set>
#include <string>

namespace devserver {

class DevState;

// The players' accounts in the store: the guest login of a device, each account's pseudo,
// burnt events, ratings and friends upload. A user id that holds a session has an account.
class PlayerAccounts {
  public:
    // What one call sees of an account; its changes go through the methods below.
    struct Account {
        int userId = 0;
        std::string pseudo;  // as chosen, without the user id's digits
        int xp = 0;          // the shared experience
        std::set<int> events;
        int ratings = 0;
        int friendsUploaded = 0;
    };

    explicit PlayerAccounts(DevState& state) : state_(state) {}

    // The account of `deviceId` (a new one for a device never seen) logged in under `key`,
    // which replaces the account's previous session.
    int login(const std::string& deviceId, const std::string& key);
    // The account of `userId`, made when missing, once it took the balances the control
    // endpoint set for every account since its last call.
    Account open(int userId);
    void burnEvent(int userId, int event);
    void addRating(int userId);
    void setFriendsUploaded(int userId, int count);
    // False, changing nothing, when another account holds that pseudo.
    bool setPseudo(int userId, const std::string& pseudo);

  private:
    void applyCredits(int userId);

    DevState& state_;
};

}  // namespace devserver
