#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Value.h"

namespace velto {

struct NewsItem;

// What the player, the login and the rankings ask of the application object, the root UI
// layer, the popups and the home screen. The application fills them at start-up; each one left
// empty does nothing (a language switch and a popup's close then hand back at once).
struct PlayerHooks {
    // The application's build facts (Main.VERSION, Main.MOBILE_VERSION, Main.appPlatform,
    // Main.appProvider, Main.startingTime).
    std::string version;
    std::string mobileVersion = "0";
    std::string appPlatform;
    std::string appProvider;
    double startingTime = 0;

    // Main.setGlobalValue: a named value for the watchdog.
    std::function<void(const std::string& key, const rt::Value& value)> setGlobalValue;
    // Main.sendFlashLogs with a report type.
    std::function<void(const std::string& type)> sendFlashLogs;
    // Main.switchLang; `done` runs once the new language is in (or at once when refused).
    std::function<void(const std::string& lang, std::function<void()> done)> switchLang;
    // The host page's _KT.setPlayerInfo; unset outside a browser build.
    std::function<void(const rt::Value& info)> setHostPlayerInfo;

    // Interface.lock: the administrator lock over the whole application.
    std::function<void()> lockInterface;
    // Interface.wait (a text id) and Interface.stopWait.
    std::function<void(const std::string& textId)> wait;
    std::function<void()> stopWait;

    // PopupError of an error code with a title id, shown at once under a popup id.
    std::function<void(const std::string& code, const std::string& title,
                       const std::string& popupId)>
        showError;
    // PopupMessage with resolved texts, shown at once under a popup id; `closed` runs when it
    // closes.
    std::function<void(const std::string& message, const std::string& title,
                       const std::string& popupId, std::function<void()> closed)>
        showMessage;
    // PopupNews of one item, queued as "popup_news".
    std::function<void(const NewsItem& item)> queueNewsPopup;
    // HomeScreen.setNewsList when the home screen exists.
    std::function<void(const std::vector<NewsItem>& items)> setNewsList;
    // PopupFBConnect with an origin, as "popup_fb_connect".
    std::function<void(const std::string& origin)> showFBConnect;
    // PopupTopRankingResult, shown at once as "popup_top_ranking_rewards".
    std::function<void()> showTopRankingResult;
    // PopupRate (origin, short form) queued as "popup_rate"; `closed` runs when it closes.
    std::function<void(const std::string& origin, bool shortForm, std::function<void()> closed)>
        queueRatePopup;
    // ProfilePicture.deletePicture(fuid) at every size.
    std::function<void(const std::string& fuid)> deleteProfilePicture;
    // Navigation.currentPage.pageName; "" when none.
    std::function<std::string()> currentPage;
    // The sex of an AvatarProps text ("M" or "F"); unset, the text's "sexe" is read and a
    // random one drawn when it has none.
    std::function<std::string(const std::string& avatarProps)> avatarSexe;

    static PlayerHooks& current();
    static void reset();
};

}  // namespace velto
