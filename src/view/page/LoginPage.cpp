#include "view/page/LoginPage.h"

#include "Main.h"
#include "classes/Navigation.h"
#include "classes/Player.h"
#include "classes/apprate/RateAPI.h"
#include "classes/social/SocialAPI.h"
#include "platform/display/MouseEvent.h"
#include "platform/text/TextField.h"
#include "utils/Config.h"
#include "utils/Device.h"
#include "utils/LocalStorage.h"
#include "utils/Log.h"
#include "utils/Texts.h"
#include "utils/Tools.h"
#include "utils/Updater.h"

namespace velto {

namespace {
const char* const GUEST_CHILDREN[] = {"btnGuest", "txtGuest1", "bgGuest"};
const char* const FACEBOOK_CHILDREN[] = {"btnFacebook", "txtFacebook1", "txtFacebook2", "bgFB"};
const char* const DEBUG_CHILDREN[] = {"btnTest", "txtTest", "btnErase", "txtLoginAs"};
}  // namespace

LoginPage::LoginPage() : rt::SymbolClip("mcLoginPage") {
    for (auto* path : GUEST_CHILDREN) {
        bind<rt::DisplayObject>(path);
    }
    for (auto* path : FACEBOOK_CHILDREN) {
        bind<rt::DisplayObject>(path);
    }
    bind<rt::MovieClip>("clipTitle");
}

LoginPage::~LoginPage() = default;

void LoginPage::init(const PageData&) {
    // The debug tools are not part of this build: their children stay hidden.
    for (auto* path : DEBUG_CHILDREN) {
        if (auto child = findPath(path)) {
            child->setVisible(false);
        }
    }
    auto btnGuest = bind<rt::MovieClip>("btnGuest");
    auto btnFacebook = bind<rt::MovieClip>("btnFacebook");
    Tools::setAsButton(btnFacebook, "BUTTON_FACEBOOK_LABEL");
    Tools::setAsButton(btnGuest, "BUTTON_GUEST_LABEL");
    clicks_.emplace_back(btnGuest->addEventListener(rt::MouseEvent::CLICK,
                                                    [this](rt::Event&) { connectAsGuest(); }));
    clicks_.emplace_back(btnFacebook->addEventListener(
        rt::MouseEvent::CLICK, [this](rt::Event&) { connectWithFacebook(); }));
    auto title = bind<rt::MovieClip>("clipTitle");
    if (Tools::hasLabel(title, Texts::lang())) {
        title->gotoAndStop(Texts::lang());
    }
    Tools::setText(bind<rt::TextField>("txtGuest1"), "LOGIN_PAGE_GUEST_TEXT1");
    Tools::setText(bind<rt::TextField>("txtFacebook1"), "LOGIN_PAGE_FACEBOOK_TEXT1");
    Tools::setText(bind<rt::TextField>("txtFacebook2"), "LOGIN_PAGE_FACEBOOK_TEXT2");
    loginFailed_ =
        SocialAPI::onLoginFailed().add([this](const rt::Value& e) { onSocialLoginFailed(e); });
    if (!Config::getBoolean("FB_LOGIN_ENABLED")) {
        for (auto* path : FACEBOOK_CHILDREN) {
            findPath(path)->setVisible(false);
        }
        for (auto* path : GUEST_CHILDREN) {
            auto child = findPath(path);
            child->setY(child->y() - 100);
        }
    }
    RateAPI::init();
    if (auto* main = Main::instance()) {
        main->setStartingTime(Updater::totalTime() - Updater::startTime());
        Log::info("[LoginPage::init] startingTime=" +
                  rt::Value::numberToString(main->startingTime()));
    }
}

void LoginPage::enter(const PageData&) {
    stopConnection();
    if (Device::isDesktop()) {
        LocalStorage::setGlobalOption("login", "facebook");
    }
    std::string way = LocalStorage::getGlobalOption("login").toString();
    Log::info("[LoginPage::enter]", way, LocalStorage::currentUserId());
    frameCheck_ = Updater::addListener([this] { checkUser(); }, this);
    if (way == "facebook") {
        connectWithFacebook();
    } else if (way == "guest" && LocalStorage::getGlobalOption("skipLoginPage", true).toBoolean()) {
        connectAsGuest();
    }
    checkUser();
}

bool LoginPage::exit(const std::string&) {
    Main::setLoadingText("");
    frameCheck_.disconnect();
    return true;
}

void LoginPage::connectAsGuest() {
    Log::info("[LoginPage::connectAsGuest]", Device::deviceID);
    if (SocialAPI::init("guest")) {
        SocialAPI::login();
        startConnection();
    }
}

void LoginPage::connectWithFacebook() {
    Log::info("[LoginPage::connectWithFacebook]");
    if (SocialAPI::init("facebook")) {
        startConnection();
    }
}

void LoginPage::startConnection() {
    Main::setLoadingText("Load:4");
    connecting_ = true;
    findPath("clipTitle")->setVisible(false);
    showChoice(false);
}

void LoginPage::stopConnection() {
    connecting_ = false;
    findPath("clipTitle")->setVisible(true);
    showChoice(true);
}

void LoginPage::showChoice(bool on) {
    for (auto* path : GUEST_CHILDREN) {
        findPath(path)->setVisible(on);
    }
    bool facebook = on && Config::getBoolean("FB_LOGIN_ENABLED");
    for (auto* path : FACEBOOK_CHILDREN) {
        findPath(path)->setVisible(facebook);
    }
}

void LoginPage::checkUser() {
    double uid = LocalStorage::currentUserId();
    if (uid == 0) {
        return;
    }
    frameCheck_.disconnect();
    const auto& me = Player::me();
    me->AMFUserId = static_cast<int>(uid);
    Main::setLoadingText("Load:5 -> " + rt::Value::numberToString(uid));
    Log::info("[LoginPage::connect]", uid, me->pseudo());
    if (Device::isDesktop() && !SocialAPI::currentSocialAPI()) {
        SocialAPI::init("facebook");
    }
    Navigation::go("home");
}

void LoginPage::onSocialLoginFailed(const rt::Value& error) {
    Log::info("[LoginPage::onSocialLoginFailed]");
    if (Navigation::currentPageName() != NAME) {
        return;
    }
    Log::info("[LoginPage::onConnectionFailed]", error.toJson());
    stopConnection();
}

}  // namespace velto
