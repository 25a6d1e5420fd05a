#pragma once

#include <functional>
#include <string>

#include "platform/core/Value.h"

namespace velto {

// A message popup as the live game asks for it: texts already resolved, the close label a
// text id.
struct GamePopup {
    std::string popupId;
    std::string message;  // rich text
    std::string title;    // rich text
    std::string closeLabel = "CLOSE";
    bool queued = false;  // wait until no popup is open, rather than open at once
    std::function<void()> onClosed;
};

// The services of the shell and of the player a live game calls. The application fills them
// at start-up; each one left empty does nothing (the rating prompt and the error report then
// hand back at once, so that a game always finds its way home).
struct LiveGameHooks {
    // The watchdog's named values ("gameState", "gameRound", "questOrder").
    std::function<void(const std::string& key, const rt::Value& value)> setGlobalValue;
    // Uploads an error report; `done` receives the server's reply, or undefined at once when
    // no report may be sent now.
    std::function<void(const std::string& type, std::function<void(const rt::Value& reply)> done)>
        sendFlashLogs;
    // Wall-clock ms of the application's last invoke; 0 when none.
    std::function<double()> lastInvoke;
    std::function<void(const std::string& page, const rt::Value& data)> navigate;
    std::function<void(const std::string& textId)> wait;  // "" for the default text
    std::function<void(const GamePopup& popup)> showPopup;
    // The error popup of an error code, under a popup id; an empty title shows the default.
    std::function<void(const std::string& code, const std::string& title, const std::string& id)>
        showError;

    // Player and services.
    std::function<void(bool locked)> lockProfile;
    std::function<void()> refreshProfile;
    std::function<void()> resetFriendsScores;
    std::function<void(const std::string& id, int level)> unlockAchievement;
    std::function<void(const std::string& category, const std::string& page)> trackPageview;
    std::function<void(const std::string& placement)> prepareAd;
    std::function<void(const std::string& placement)> showAd;
    std::function<void(const std::string& name)> engagementAction;
    // Counts an occasion for the rating prompt, then calls `done` in every case.
    std::function<void(std::function<void()> done, const std::string& origin)> rateCounter;

    // Neighbours in the live game's own subsystem and the header.
    std::function<void(const std::string& status)> setBuddyStatus;
    // The catalogue's record of a playlist, or null.
    std::function<rt::Value(const std::string& playlistId)> getPlaylist;
    std::function<void()> hideConnectionWarning;
    std::function<void(const void* object, const std::string& label)> trackMemory;
    // Starts loading an audio address under a sound name, with a buffer in ms.
    std::function<void(const std::string& url, const std::string& name, int bufferMs)> preloadSound;

    static LiveGameHooks& current();
    static void reset();
};

}  // namespace velto
