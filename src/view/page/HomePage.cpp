#include "view/page/HomePage.h"

#include "classes/Navigation.h"
#include "classes/Player.h"
#include "classes/popup/PopupManager.h"
#include "classes/social/FriendsManager.h"
#include "classes/social/SocialAPI.h"
#include "utils/Config.h"
#include "utils/LocalStorage.h"
#include "utils/Log.h"
#include "utils/Texts.h"
#include "utils/Tools.h"
#include "utils/Updater.h"
#include "view/Interface.h"
#include "view/popup/PopupError.h"

namespace velto {

namespace {
HomePage* theInstance = nullptr;
}

HomePage::HomePage() : rt::SymbolClip("mcHomePage") {
    txtPseudo_ = bind<rt::TextField>("txtPseudo");
    txtLevel_ = bind<rt::TextField>("txtLevel");
    txtTokens_ = bind<rt::TextField>("txtTokens");
}

HomePage::~HomePage() {
    Updater::timer().clearEvents(this);
    if (theInstance == this) {
        theInstance = nullptr;
    }
}

HomePage* HomePage::instance() {
    return theInstance;
}

void HomePage::init(const PageData&) {
    theInstance = this;
    updated_ = Player::updated().add([this] { showPlayer(); }, this);
    showPlayer();
}

void HomePage::enter(const PageData&) {
    showPlayer();
    loadProfile();
}

bool HomePage::exit(const std::string&) {
    ++entry_;
    Updater::timer().clearEvent(disconnectEvent_);
    disconnectEvent_ = 0;
    Interface::stopWait();
    return true;
}

void HomePage::loadProfile() {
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
    std::string ok = reply.child("GET_INFO").attribute("OK").as_string();
    if (ok != "Y") {
        PopupManager::show(PopupError::create("LOGIN_FAILED"), "connection_failed");
        disconnect();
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

void HomePage::showPlayer() {
    const auto& me = Player::me();
    txtPseudo_->setText(me->pseudo());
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
    Navigation::go("login");
}

}  // namespace velto
