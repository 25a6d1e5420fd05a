#pragma once

#include "Main.h"
#include "classes/CampaignManager.h"
#include "classes/GameMode.h"
#include "classes/Navigation.h"
#include "classes/Player.h"
#include "classes/RankingManager.h"
#include "classes/SFSBuddy.h"
#include "classes/SFSGame.h"
#include "classes/StreamPlayer.h"
#include "classes/achievements/AchievementManager.h"
#include "classes/ads/AdsAPI.h"
#include "classes/apprate/RateAPI.h"
#include "classes/playlist/PlaylistManager.h"
#include "classes/popup/PopupManager.h"
#include "classes/push/PushAPI.h"
#include "classes/social/FriendsManager.h"
#include "classes/social/SocialAPI.h"
#include "classes/tracker/TrackerAPI.h"
#include "music/SoundLoader.h"
#include "platform/net/WallTimers.h"
#include "remoting/CallManager.h"
#include "remoting/ServiceManager.h"
#include "support/RecordingServices.h"
#include "utils/AssetManager.h"
#include "utils/BitmapObject.h"
#include "utils/Config.h"
#include "utils/Device.h"
#include "utils/DynProps.h"
#include "utils/LocalStorage.h"
#include "utils/Texts.h"
#include "utils/Tools.h"
#include "utils/Updater.h"
#include "utils/keyboard/KeyboardManager.h"
#include "utils/keyboard/VKeyboard.h"
#include "view/Tooltip.h"
#include "view/game/GameLook.h"

namespace velto::test {

// Every game that is not a masters game gets the first of the random looks, so that screens
// and pictures come out the same in every run.
inline void fixGameLook() {
    GameLook::setRandomSource([](int) { return 0; });
}

// Every static facade of the application back to the start of a run, as a new process would
// find it; the local store is closed, not wiped, so that a next run finds what this one wrote.
inline void resetAppStatics() {
    SFSGame::reset();
    SFSBuddy::reset();
    GameMode::reset();
    StreamPlayer::resetForTests();
    SoundLoader::reset();
    PlaylistManager::reset();
    CampaignManager::reset();
    Navigation::reset();
    PopupManager::reset();
    Main::clearButtonBackHandlers();
    Tooltip::reset();
    ServiceManager::reset();
    CallManager::reset();
    AssetManager::reset();
    SocialAPI::reset();
    FriendsManager::resetForTests();
    RankingManager::reset();
    Player::resetForTests();
    AchievementManager::reset();
    TrackerAPI::reset();
    AdsAPI::reset();
    RateAPI::reset();
    PushAPI::reset();
    KeyboardManager::reset();
    VKeyboard::reset();
    BitmapObject::reset();
    DynProps::reset();
    Tools::reset();
    Texts::resetForTests();
    Config::resetForTests();
    Device::reset();
    Updater::reset();
    RecordingServices::uninstall();
    rt::WallTimers::reset();
    LocalStorage::close();
    fixGameLook();
}

}  // namespace velto::test
