/*
 * Lets the player choose between a guest and a Facebook login, and waits for a user id to appear
 * in local storage. The login calls only start a social login and hide the choice; they never open
 * the next page themselves. A check run on each update reads the stored id and goes to the home
 * page once it is not zero, so social logins, test buttons and the typed id all end on the same
 * path. A failed login brings the choice back. The set-up in init has to come before the first
 * entry, since it wires the buttons and the failure listener.
 */
#include "view/page/LoginPage.h"

#include <algorithm>
#include <cmath>

#include "classes/Navigation.h"
#include "classes/Player.h"
#include "classes/apprate/RateAPI.h"
#include "classes/popup/PopupManager.h"
#include "classes/social/SocialAPI.h"
#include "platform/display/KeyboardEvent.h"
#include "platform/display/MouseEvent.h"
#include "platform/input/Keyboard.h"
#include "platform/text/TextField.h"
#include "utils/Config.h"
#include "utils/Device.h"
#include "utils/ILaunchInfo.h"
#include "utils/IShell.h"
#include "utils/LocalStorage.h"
#include "utils/Log.h"
#include "utils/Texts.h"
#include "utils/Tools.h"
#include "utils/Updater.h"
#include "utils/components/ActionButton.h"
#include "utils/keyboard/VKeyboard.h"
#include "view/Interface.h"
#include "view/Tooltip.h"
#include "view/popup/PopupError.h"

namespace velto {

namespace {
// Children that are shown and hidden as one group. The results of findPath are used without a
// check, so every name here must exist in the symbol.
const char* const GUEST_CHILDREN[] = {"btnGuest", "txtGuest1", "bgGuest"};
const char* const FACEBOOK_CHILDREN[] = {"btnFacebook", "txtFacebook1", "txtFacebook2", "bgFB"};
const char* const DEBUG_CHILDREN[] = {"btnTest", "txtTest", "btnErase", "txtLoginAs"};

// The page's own frame: the symbol is drawn around its centre on an 800 by 480 area.
constexpr double PAGE_LEFT = -400;
constexpr double PAGE_BOTTOM = 240;
constexpr double TEST_BUTTON_WIDTH = 160;
constexpr double TEST_BUTTON_HEIGHT = 30;

// Accepts exactly 32 digits or lowercase letters a to f; an uppercase letter or any other length
// is refused.
bool isSessionKey(const std::string& key) {
    return key.size() == 32 && std::all_of(key.begin(), key.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// A whole positive number, or 0.
double userIdOf(const std::string& text) {
    // The digits-only test refuses signs, spaces and decimals, so "-5", "1.5" and "12a" all give
    // 0, which callers read as no user.
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return 0;
    }
    double id = rt::Value(text).toNumber();
    // A run of digits too long for a double can become infinite, and that counts as no id too.
    return std::isfinite(id) && id > 0 ? id : 0;
}
}  // namespace

LoginPage::LoginPage() : rt::SymbolClip("mcLoginPage") {
    for (auto* path : GUEST_CHILDREN) {
        bind<rt::DisplayObject>(path);
    }
    for (auto* path : FACEBOOK_CHILDREN) {
        bind<rt::DisplayObject>(path);
    }
    for (auto* path : DEBUG_CHILDREN) {
        bind<rt::DisplayObject>(path);
    }
    bind<rt::MovieClip>("clipTitle");
}

LoginPage::~LoginPage() = default;

std::vector<LoginPage::TestUser> LoginPage::testUsers() {
    std::vector<std::string> entries;
    std::string list = Config::getStr("TEST_USERLIST").value_or("");
    std::size_t start = 0;
    // The bound includes the size itself, so a list ending in a comma still yields one last empty
    // entry: "7," gives "7" and "", and the empty one is dropped below because it has no id.
    while (!list.empty() && start <= list.size()) {
        std::size_t comma = list.find(',', start);
        entries.push_back(list.substr(start, comma == std::string::npos ? comma : comma - start));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    rt::Value last = LocalStorage::getGlobalOption("lastPlayerUsed");
    if (last.isObject() && !last["AMFUserId"].isNullish()) {
        entries.push_back(last["AMFUserId"].toString() + TEST_USER_SEPARATOR +
                          last["pseudo"].toString());
    }
    std::reverse(entries.begin(), entries.end());
    std::vector<TestUser> users;
    const std::string sep = TEST_USER_SEPARATOR;
    for (const auto& entry : entries) {
        std::size_t at = entry.find(sep);
        std::string id = at == std::string::npos ? entry : entry.substr(0, at);
        // An entry without the separator serves as both id and label: "12#$$#Ann" gives user 12
        // shown as Ann, while plain "12" gives user 12 shown as 12.
        std::string pseudo = at == std::string::npos ? entry : entry.substr(at + sep.size());
        // A button that stored a non-number would leave the page waiting on a user that
        // cannot exist.
        if (double uid = userIdOf(id)) {
            users.push_back({uid, pseudo});
        }
    }
    return users;
}

// Each tool here only changes local storage. Choosing a user means storing an id, which the check
// started on entry then picks up. The stored id is cleared first, otherwise that check would leave
// the page before a tester could choose.
void LoginPage::initDebugTools() {
    // No build of this client runs inside a host web page, so a tester always chooses who to
    // be.
    LocalStorage::setCurrentUserId(0);
    // The debug session key is a setting of the target, never a value of the build.
    std::string key = Config::getStr("DEBUG_AUTH_KEY").value_or("");
    if (isSessionKey(key)) {
        LocalStorage::setGlobalOption(LocalStorage::SECRET_KEY, key);
    } else {
        Log::warning("[LoginPage::init] no usable DEBUG_AUTH_KEY");
    }

    auto users = testUsers();
    for (std::size_t i = 0; i < users.size(); ++i) {
        double uid = users[i].userId;
        // Buttons stack upwards from the bottom of the page in steps of 50: the first sits at 240
        // - 60 - 30 = 150, the second at 100, the third at 50.
        double y = PAGE_BOTTOM - 60 - TEST_BUTTON_HEIGHT - 50.0 * static_cast<double>(i);
        auto button = ActionButton::create(
            users[i].pseudo,
            [uid](const std::shared_ptr<ActionButton>&) { LocalStorage::setCurrentUserId(uid); },
            TEST_USER_COLOR, PAGE_LEFT + 10, y);
        button->setWidth(TEST_BUTTON_WIDTH);
        button->setHeight(TEST_BUTTON_HEIGHT);
        addChild(button);
        testButtons_.push_back(button);
    }

    auto btnTest = bind<rt::MovieClip>("btnTest");
    auto txtTest = bind<rt::TextField>("txtTest");
    Tools::setAsButton(btnTest, "TEST", false);
    listeners_.emplace_back(btnTest->addEventListener(
        rt::MouseEvent::CLICK, [txtTest](rt::Event&) { VKeyboard::open(txtTest); }));

    auto btnErase = bind<rt::MovieClip>("btnErase");
    Tools::setAsButton(btnErase, "ERASE DATA");
    Tooltip::addTooltip(btnErase, "Effacer les données locales");
    // The listener belongs to the button itself, so it holds the button weakly; a strong pointer
    // would let the button keep itself alive.
    std::weak_ptr<rt::MovieClip> weakErase = btnErase;
    listeners_.emplace_back(
        btnErase->addEventListener(rt::MouseEvent::CLICK, [weakErase](rt::Event&) {
            if (auto b = weakErase.lock()) {
                b->setVisible(false);
            }
            LocalStorage::reset();
        }));

    auto txtLoginAs = bind<rt::TextField>("txtLoginAs");
    std::weak_ptr<rt::TextField> weakLoginAs = txtLoginAs;
    listeners_.emplace_back(
        txtLoginAs->addEventListener(rt::KeyboardEvent::KEY_DOWN, [weakLoginAs](rt::Event& e) {
            auto& key = static_cast<rt::KeyboardEvent&>(e);
            auto field = weakLoginAs.lock();
            // Only the two Enter keys submit the typed id; other keys leave storage alone, so a
            // half-typed number is not taken for a user.
            if (!field ||
                (key.keyCode != rt::Keyboard::ENTER && key.keyCode != rt::Keyboard::NUMPAD_ENTER)) {
                return;
            }
            if (double uid = userIdOf(field->text())) {
                LocalStorage::setCurrentUserId(uid);
            }
        }));
    for (auto* path : DEBUG_CHILDREN) {
        findPath(path)->setVisible(true);
    }
}

void LoginPage::init(const PageData&) {
    if (Config::DEBUG()) {
        initDebugTools();
    } else {
        for (auto* path : DEBUG_CHILDREN) {
            findPath(path)->setVisible(false);
        }
    }
    auto btnGuest = bind<rt::MovieClip>("btnGuest");
    auto btnFacebook = bind<rt::MovieClip>("btnFacebook");
    Tools::setAsButton(btnFacebook, "BUTTON_FACEBOOK_LABEL");
    Tools::setAsButton(btnGuest, "BUTTON_GUEST_LABEL");
    listeners_.emplace_back(btnGuest->addEventListener(rt::MouseEvent::CLICK,
                                                       [this](rt::Event&) { connectAsGuest(); }));
    listeners_.emplace_back(btnFacebook->addEventListener(
        rt::MouseEvent::CLICK, [this](rt::Event&) { connectWithFacebook(); }));
    auto title = bind<rt::MovieClip>("clipTitle");
    // The title moves only to a frame label that exists; for a language without one it stays where
    // it is.
    if (Tools::hasLabel(title, Texts::lang())) {
        title->gotoAndStop(Texts::lang());
    }
    Tools::setText(bind<rt::TextField>("txtGuest1"), "LOGIN_PAGE_GUEST_TEXT1");
    Tools::setText(bind<rt::TextField>("txtFacebook1"), "LOGIN_PAGE_FACEBOOK_TEXT1");
    Tools::setText(bind<rt::TextField>("txtFacebook2"), "LOGIN_PAGE_FACEBOOK_TEXT2");
    // This listener is not dropped on exit, which is why the handler checks the current page
    // before it acts.
    loginFailed_ =
        SocialAPI::onLoginFailed().add([this](const rt::Value& f) { onSocialLoginFailed(f); });
    if (!Config::getBoolean("FB_LOGIN_ENABLED")) {
        for (auto* path : FACEBOOK_CHILDREN) {
            findPath(path)->setVisible(false);
        }
        for (auto* path : GUEST_CHILDREN) {
            auto child = findPath(path);
            // With the Facebook group hidden, the guest group moves up by 100. The shift is
            // relative to the present position, so running it twice would move the group twice.
            child->setY(child->y() - 100);
        }
    }
    RateAPI::init();
    double startingTime = Updater::totalTime() - Updater::startTime();
    LaunchInfo::get().setStartingTime(startingTime);
    Log::info("[LoginPage::init] startingTime=" + rt::Value::numberToString(startingTime));
}

void LoginPage::enter(const PageData&) {
    // Resets what an earlier login attempt left behind, so the choice shows again before any
    // automatic login hides it.
    stopConnection();
    if (Config::DEBUG()) {
        findPath("btnErase")->setVisible(true);
    }
    if (Device::isDesktop()) {
        // Overwrites the stored way, so on desktop the branch below always takes the Facebook
        // login.
        LocalStorage::setGlobalOption("login", "facebook");
    }
    std::string way = LocalStorage::getGlobalOption("login").toString();
    Log::info("[LoginPage::enter]", way, LocalStorage::currentUserId());
    // Listens before any login starts. The direct call at the end of this method handles an id
    // that is already stored without waiting for the next update.
    frameCheck_ = Updater::addListener([this] { checkUser(); }, this);
    if (way == "facebook") {
        connectWithFacebook();
    } else if (way == "guest" && LocalStorage::getGlobalOption("skipLoginPage", true).toBoolean()) {
        connectAsGuest();
    }
    checkUser();
}

bool LoginPage::exit(const std::string&) {
    Shell::get().setLoadingText("");
    frameCheck_.disconnect();
    return true;
}

void LoginPage::connectAsGuest() {
    // The device id identifies the guest account: it stays out of the log.
    Log::info("[LoginPage::connectAsGuest]");
    // The waiting state starts only when the social API accepts the set-up; otherwise the choice
    // stays on screen. The guest way also needs an explicit login call, which the Facebook way
    // does not make here.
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
    Shell::get().setLoadingText("Load:4");
    Interface::wait("CONNECTING");
    connecting_ = true;
    findPath("clipTitle")->setVisible(false);
    showChoice(false);
}

void LoginPage::stopConnection() {
    Interface::stopWait();
    connecting_ = false;
    findPath("clipTitle")->setVisible(true);
    showChoice(true);
}

void LoginPage::showChoice(bool on) {
    for (auto* path : GUEST_CHILDREN) {
        findPath(path)->setVisible(on);
    }
    // The Facebook group follows the setting even when the choice comes back, so a failed guest
    // login can't reveal a disabled button.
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
    // Dropped before navigating, so that later updates can't ask for the home page again. The
    // player's id is also set before the page changes.
    frameCheck_.disconnect();
    const auto& me = Player::me();
    me->AMFUserId = static_cast<int>(uid);
    Shell::get().setLoadingText("Load:5 -> " + rt::Value::numberToString(uid));
    Log::info("[LoginPage::connect]", uid, me->pseudo());
    // A stored id can lead here with no social API current; on desktop the Facebook one is then
    // set up before the home page opens.
    if (Device::isDesktop() && !SocialAPI::currentSocialAPI()) {
        SocialAPI::init("facebook");
    }
    Navigation::go("home");
}

void LoginPage::onSocialLoginFailed(const rt::Value& failure) {
    Log::info("[LoginPage::onSocialLoginFailed]");
    // A failure that arrives after the player has moved on is ignored, since stopping the wait or
    // opening a popup would disturb another page.
    if (Navigation::currentPageName() != NAME) {
        return;
    }
    Log::info("[LoginPage::onConnectionFailed]", failure.toJson());
    stopConnection();
    const rt::Value& error = failure.isObject() ? failure["error"] : rt::Value::null();
    // A cancelled social login carries no code: the choice coming back is enough.
    if (error.isNullish() || error.toString().empty()) {
        return;
    }
    // The choice is already back at this point, so the player can try again once the popup closes.
    PopupManager::show(PopupError::create(error.toString(), "ERROR"), "connection_failed");
}

}  // namespace velto
