#include "view/page/HomePage.h"

#include "classes/GameMode.h"
#include "classes/Navigation.h"
#include "classes/Player.h"
#include "classes/popup/PopupManager.h"
#include "classes/social/FriendsManager.h"
#include "classes/social/SocialAPI.h"
#include "platform/display/MouseEvent.h"
#include "utils/Config.h"
#include "utils/Device.h"
#include "utils/IApplication.h"
#include "utils/LocalStorage.h"
#include "utils/Log.h"
#include "utils/Texts.h"
#include "utils/Tools.h"
#include "utils/Updater.h"
#include "view/Interface.h"
#include "view/popup/PopupError.h"
#include "view/popup/PopupMessage.h"

namespace velto {

namespace {
HomePage* theInstance = nullptr;
}

HomePage::HomePage() : rt::SymbolClip("mcHomePage") {
    theInstance = this;
    btnSelectMode_ = bind<rt::MovieClip>("btnSelectMode");
    tuto_ = bind<rt::MovieClip>("btnSelectMode.tuto");
    btnEditor_ = bind<rt::MovieClip>("btnEditor");
    btnEditor2_ = bind<rt::MovieClip>("btnEditor2");
    shadow_ = bind<rt::DisplayObject>("shadow");
    txtUserName_ = bind<rt::TextField>("txtUserName");
    txtLevel_ = bind<rt::TextField>("txtLevel");
    txtTokens_ = bind<rt::TextField>("txtTokens");
}

HomePage::~HomePage() {
    Updater::timer().clearEvents(this);
    playClick_.disconnect();
    if (theInstance == this) {
        theInstance = nullptr;
    }
}

HomePage* HomePage::instance() {
    return theInstance;
}

void HomePage::init(const PageData&) {
    theInstance = this;
    Tools::setAsButton(btnSelectMode_, "PLAY_GAME_LABEL");
    Tools::setAsButton(btnEditor_, "EDIT_AVATAR_LABEL");
    Tools::setAsButton(btnEditor2_, "EDIT_AVATAR_LABEL");
    shadow_->setVisible(false);
    btnEditor2_->setVisible(false);
    // The editor arrives with the avatars; until then its buttons stay out of sight.
    btnEditor_->setVisible(false);
    txtUserName_->setVisible(false);
    tuto_->setVisible(false);
    Tools::setHtmlText(bind<rt::TextField>("btnSelectMode.tuto.tf"), "TUTO_CLICK_PLAY");
    updated_ = Player::updated().add([this] { showPlayer(); }, this);
    firstConnection_ = Player::updated().addOnce([this] { onFirstConnection(); }, this);
    homeCount_ = 0;
    showPlayer();
}

void HomePage::enter(const PageData& data) {
    ++homeCount_;
    playClick_.disconnect();
    playClick_ = btnSelectMode_->addEventListener(
        rt::MouseEvent::CLICK, [this](rt::Event&) { onPlayClicked(); }, false, 0, this);
    showPlayer();
    getPlayerInfos();
    if (data.value["playGame"].toBoolean()) {
        GameMode::playGame("endGame");
    }
}

bool HomePage::exit(const std::string&) {
    ++entry_;
    playClick_.disconnect();
    Updater::timer().clearEvent(disconnectEvent_);
    disconnectEvent_ = 0;
    Interface::stopWait();
    return true;
}

void HomePage::getPlayerInfos() {
    if (Navigation::currentPageName() != NAME || !Player::me()) {
        return;
    }
    int entry = ++entry_;
    rankingLoaded_ = false;
    Interface::wait("LOADING");
    Player::me()->getInfos(
        [this, entry](const Player::Xml& reply) {
            if (entry == entry_ && reply) {
                onProfile(*reply);
            }
        },
        [this, entry](const rt::Value& error) {
            if (entry != entry_) {
                return;
            }
            Log::warning("[HomePage::getInfos] failed", error.toJson());
            Interface::stopWait();
            PopupManager::show(PopupError::create("LOGIN_ERROR"), "connection_failed");
            // Without a profile at all there is nothing to show here.
            if (Player::me()->pseudo().empty()) {
                disconnectEvent_ = Updater::timer().addEventFromNow(
                    DISCONNECT_DELAY_MS, [] { disconnect(); }, this);
            }
        });
}

void HomePage::onProfile(const pugi::xml_document& reply) {
    Interface::stopWait();
    pugi::xml_node root = reply.child("GET_INFO");
    if (std::string(root.attribute("OK").as_string()) != "Y") {
        PopupManager::show(PopupError::create("LOGIN_FAILED"), "connection_failed");
        disconnect();
        return;
    }
    pugi::xml_node info = root.child("PLAYER_INFO");
    if (!checkVersion(info)) {
        return;
    }
    if (std::string(info.attribute("DEL_FLG").as_string()) == "Y") {
        showDeactivated(info.attribute("DEL_TIMELEFT").as_double(0));
        return;
    }
    const auto& me = Player::me();
    if (Config::DEBUG()) {
        LocalStorage::setGlobalOption(
            "lastPlayerUsed",
            rt::Value::object({{"AMFUserId", me->AMFUserId}, {"pseudo", me->pseudo()}}));
    }
    showPlayer();
    int entry = entry_;
    me->getRanking([this, entry] {
        if (entry == entry_) {
            rankingLoaded_ = true;
        }
    });
}

bool HomePage::checkVersion(const pugi::xml_node& info) {
    std::string server = info.attribute("SWF_VERSION").as_string();
    if (server.empty()) {
        return true;
    }
    double client = Tools::getVersionNum(Application::get().version());
    std::string prefix;
    if (Device::isMobile()) {
        std::string minimum = info.attribute("MIN_SWF_VERSION").as_string();
        if (minimum.empty() || client >= Tools::getVersionNum(minimum)) {
            return true;
        }
        prefix = "POPUP_MOBILE_VERSION_OUTDATED_";
    } else {
        if (client >= Tools::getVersionNum(server)) {
            return true;
        }
        prefix = "POPUP_VERSION_OUTDATED_";
    }
    Log::warning("[HomePage::checkVersion] client ", Application::get().version(), " server ",
                 server);
    PopupManager::add(
        PopupMessage::create(Texts::get(prefix + "MESSAGE"), Texts::get(prefix + "TITLE"), "OK"),
        "popup_version_outdated");
    return false;
}

void HomePage::showDeactivated(double secondsLeft) {
    std::string message = secondsLeft > 0 ? Texts::get("POPUP_ACCOUNT_TEMP_DEACTIVATED_MESSAGE",
                                                       Tools::getPrettyDuration(secondsLeft))
                                          : Texts::get("POPUP_ACCOUNT_DEACTIVATED_MESSAGE");
    // Closed only by a close-all: the support page opens, and the notice is not raised again,
    // so that a close-all never turns into an endless cycle of notices.
    PopupManager::show(PopupMessage::create(message, Texts::get("POPUP_ACCOUNT_DEACTIVATED_TITLE"),
                                            PopupMessage::NO_BUTTON),
                       "popup_account_deactivated",
                       [](const PopupResult&) { Navigation::goAction("SUPPORT"); });
}

void HomePage::onFirstConnection() {
    Interface::stopWait();
    if (Navigation::currentPageName() != NAME) {
        return;
    }
    txtUserName_->setVisible(true);
    LocalStorage::setCurrentUserId(Player::me()->AMFUserId);
    updateTuto();
}

void HomePage::onPlayClicked() {
    LocalStorage::setUserOption("tutoPlay", true);
    tuto_->setVisible(false);
    GameMode::playGame("homeButton");
}

void HomePage::updateTuto() {
    const auto& me = Player::me();
    bool noGames = me && me->stats["nbGames"].toNumber() == 0;
    tuto_->setVisible(noGames && !LocalStorage::getUserOption("tutoPlay", false).toBoolean());
}

void HomePage::showPlayer() {
    const auto& me = Player::me();
    if (!me) {
        return;
    }
    txtUserName_->setText(me->pseudo());
    Tools::autoSizeText(txtUserName_);
    Tools::setText(txtLevel_, "HOME_LEVEL", false, false, me->level);
    Tools::setText(txtTokens_, "HOME_TOKENS", false, false, me->nbTokens);
}

void HomePage::disconnect() {
    Log::info("[HomePage::disconnect]");
    LocalStorage::setCurrentUserId(0);
    LocalStorage::deleteGlobalOption("login");
    FriendsManager::reset();
    SocialAPI::logout();
    Player::setMe(nullptr);
    if (theInstance) {
        // The next login runs the first-connection set-up again.
        theInstance->txtUserName_->setVisible(false);
        theInstance->firstConnection_ = Player::updated().addOnce(
            [page = theInstance] { page->onFirstConnection(); }, theInstance);
    }
    Navigation::go("login");
}

}  // namespace velto
