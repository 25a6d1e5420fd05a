#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classes/social/Friend.h"
#include "platform/core/Signal.h"

namespace velto {

// The registry of the local player's friends and buddies, filled from the friends reply and
// looked up by user id or social-network id.
class FriendsManager {
  public:
    using FriendPtr = std::shared_ptr<Friend>;
    using Exclusions = std::vector<std::string>;

    static constexpr int STATE_INIT = 0;
    static constexpr int STATE_AMF = 1;
    static constexpr int STATE_DONE = 2;

    static void loadFriendsFromAMF(bool force = false);
    // Held until the load ends, or called at once when it has; a null function is ignored.
    static void onFriendsLoaded(std::function<void()> fn);
    // Empties the registry and drops the waiting callbacks uncalled.
    static void reset();
    static void addFriend(const rt::Value& entry);

    static FriendPtr getFriendByUserId(int userId);
    static FriendPtr getFriendByFUId(const std::string& fuid);
    static std::vector<FriendPtr> getFriendsByUserId(const std::vector<int>& userIds);
    static bool isFriend(int userId);
    static FriendPtr getFriendToInvite(const Exclusions& excluded = {});
    // Candidates in proposal order; each one returned is counted as proposed.
    static std::vector<FriendPtr> getFriendsToInvite(int count = 0,
                                                     const Exclusions& excluded = {});
    static std::vector<FriendPtr> getBuddies(const Exclusions& excluded = {});
    static std::vector<FriendPtr> getRegisteredFriends(const Exclusions& excluded = {});
    static int getNbBuddies();
    static void removeFriendById(int userId);
    // How many friends an invitation of that origin may select.
    static int getMaxInvites(const std::string& origin = "");
    static void updateScores();

    static int state();
    // 0 to fetch, 1 fetching, 2 fetched; the live game sets it back to 0 after a game.
    static inline int scoresState = 0;
    static rt::Signal<>& scoresUpdated();

    // In ms, read from the configuration (minutes) on first use and kept for the run.
    static double inviteCooldown();
    static double regInviteCooldown();

    // Tests: also forgets the cool-downs read.
    static void resetForTests();
};

}  // namespace velto
