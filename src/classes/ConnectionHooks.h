#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/core/Signal.h"
#include "platform/core/Value.h"

namespace velto {

// The local player as the real-time connections read it.
struct ConnectionPlayer {
    double userId = 0;         // 0 before login
    std::string storedPseudo;  // the pseudo as the server stores it, the user id's digits first
    std::string pseudo;        // the display pseudo; empty when the player has none
    int level = 0;
    rt::Value country;      // text or null
    rt::Value avatarProps;  // JSON text or null
    std::string gender;
    rt::Value fuid;  // text or null
    double rating = 0;
    rt::Value stats;  // the profile's counters, undefined before the profile is loaded
};

// A friend of the friends list, as the buddy connection reads it.
struct ConnectionFriend {
    std::string pseudo;
    bool isBuddy = false;
};

// The services of the shell, the player, the friends list and the popups that the two
// real-time connections call. The application fills them at start-up; each one left empty
// does nothing (or reads as "none").
struct ConnectionHooks {
    // Player.me; none before login.
    std::function<std::optional<ConnectionPlayer>()> player;
    // Player.updated.
    std::function<rt::Connection(std::function<void()>)> onPlayerUpdated;
    // The busy spinner.
    std::function<void(const std::string& textId)> wait;
    std::function<void()> stopWait;
    // An error report of that type.
    std::function<void(const std::string& type)> sendFlashLogs;
    std::function<void(const std::string& category, const std::string& action,
                       const rt::Value& label, double value)>
        trackEvent;

    // Friends list.
    std::function<std::optional<ConnectionFriend>(double userId)> getFriend;
    std::function<int()> getNbBuddies;
    std::function<void(double userId)> removeFriend;
    std::function<void()> resetFriends;
    std::function<void(std::function<void()>)> onFriendsLoaded;
    std::function<void(bool force)> loadFriends;

    // A message popup (texts resolved), a close label text id, under a popup id.
    std::function<void(const std::string& message, const std::string& title,
                       const std::string& closeLabel, const std::string& popupId)>
        showMessage;
    // Texts.get(id, args...).
    std::function<std::string(const std::string& id, const rt::Value& args)> text;
    // GameMode.createPrivateGame.
    std::function<void()> createPrivateGame;
    // The running live game's code and playlist label, none without a live game.
    std::function<std::optional<std::pair<std::string, std::string>>()> currentGame;
    // A remoting call; `onResult` receives the reply's data, only on success. Unset, the
    // application's remoting channel is used.
    std::function<void(const std::string& name, const rt::Array& args,
                       std::function<void(const rt::Value& data)> onResult)>
        serviceCall;

    static ConnectionHooks& current();
    static void reset();
};

}  // namespace velto
