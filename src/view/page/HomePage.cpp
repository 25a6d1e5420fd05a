/*
 * Runs the home page from arrival through the profile reply to the exit. `init` wires what lasts
 * for the page's life, `enter` hooks up one showing and asks for the profile, and `exit` ends
 * `shown_`, which carries that showing's timers and button fades. `entry_` goes up with each
 * profile request and each exit, so late replies are dropped. The set-up after login runs on a
 * player update or a social transition, and `disconnect` arms it again. The avatar has its own
 * chain: probe the stored picture, load it, store missing ones, offer the editor.
 */
#include "view/page/HomePage.h"

#include <algorithm>
#include <utility>

#include "classes/CampaignManager.h"
#include "classes/GameMode.h"
#include "classes/Navigation.h"
#include "classes/Player.h"
#include "classes/RankingManager.h"
#include "classes/SFSBuddy.h"
#include "classes/achievements/AchievementManager.h"
#include "classes/popup/PopupManager.h"
#include "classes/push/PushAPI.h"
#include "classes/social/FriendsManager.h"
#include "classes/social/SocialAPI.h"
#include "classes/tracker/TrackerAPI.h"
#include "platform/display/MouseEvent.h"
#include "platform/display/TweenProps.h"
#include "platform/net/Url.h"
#include "platform/tween/Tweener.h"
#include "utils/AppInfo.h"
#include "utils/Config.h"
#include "utils/Device.h"
#include "utils/ILaunchInfo.h"
#include "utils/IShell.h"
#include "utils/IShellInfo.h"
#include "utils/LocalStorage.h"
#include "utils/Log.h"
#include "utils/Texts.h"
#include "utils/Tools.h"
#include "utils/Updater.h"
#include "view/AvatarPicture.h"
#include "view/AvatarPictureUrl.h"
#include "view/HUD/HUDDisconnect.h"
#include "view/Interface.h"
#include "view/editor/Editor.h"
#include "view/home/HomeScreen.h"
#include "view/popup/PopupError.h"
#include "view/popup/PopupMessage.h"
#include "view/popup/PopupTuto.h"
#include "view/popup/PopupYesNo.h"

namespace velto {

namespace {

// Lets the static `disconnect` reach the page. It is null when no page exists, so users must check
// it.
HomePage* theInstance = nullptr;

}  // namespace

HomePage::HomePage() : rt::SymbolClip("mcHomePage") {
    theInstance = this;
    btnSelectMode_ = bind<rt::MovieClip>("btnSelectMode");
    tuto_ = bind<rt::MovieClip>("btnSelectMode.tuto");
    btnEditor_ = bind<rt::MovieClip>("btnEditor");
    btnEditor2_ = bind<rt::MovieClip>("btnEditor2");
    shadow_ = bind<rt::DisplayObject>("shadow");
    bg_ = bind<rt::MovieClip>("bg");
    containerAvatar_ = bind<rt::MovieClip>("container_avatar");
    txtUserName_ = bind<rt::TextField>("txtUserName");
    txtLevel_ = bind<rt::TextField>("txtLevel");
    txtTokens_ = bind<rt::TextField>("txtTokens");
}

HomePage::~HomePage() {
    playClick_.disconnect();
    // A newer page may have taken the pointer over already, and then it must be left as it is.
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
    // Shown once the player's avatar and pictures are ready, and only with an avatar scene to
    // edit in.
    btnEditor_->setVisible(false);
    // The larger of the two ratios fills the whole window, and the other side overflows. A window
    // 1.2 times as wide and 1.5 times as high as the background gives 1.5 for both scales.
    double cover = std::max(AppInfo::appWidth() / BG_WIDTH, AppInfo::appHeight() / BG_HEIGHT);
    bg_->setScaleX(cover);
    bg_->setScaleY(cover);
    screen_ = HomeScreen::create();
    bind<rt::MovieClip>("bg.container_screen")->addChild(screen_);
    txtUserName_->setVisible(false);
    tuto_->setVisible(false);
    // The pointer's resting place is kept here because `onIntroClosed` moves it aside and tweens
    // it back to this x.
    tutoX_ = tuto_->x();
    Tools::setHtmlText(bind<rt::TextField>("btnSelectMode.tuto.tf"), "TUTO_CLICK_PLAY", false,
                       true);
    updated_ = Player::updated().add([this] { showPlayer(); }, this);
    armFirstConnection();
    FriendsManager::onFriendsLoaded([this] { announceNewFriends(); });
    transition_ = SocialAPI::onTransitionSuccess().add(
        [this](const rt::Value&) { onFirstConnection(); }, this);
    homeCount_ = 0;
    showPlayer();
}

void HomePage::armFirstConnection() {
    // An update that comes while the profile's one-shot events are still on their way (a
    // token refresh answered first) does not count: the set-up reads those events.
    firstConnection_ = Player::updated().add(
        [this] {
            if (Player::me() && Player::me()->eventsPending()) {
                return;
            }
            // Disconnected before the set-up runs, so an update raised during the set-up does not
            // start it a second time.
            firstConnection_.disconnect();
            onFirstConnection();
        },
        this);
}

// Starts one showing. The card is drawn from what is already known, then the profile is requested,
// and `onProfile` draws it again from the reply.
void HomePage::enter(const PageData& data) {
    ++homeCount_;
    // Dropping the old listener first keeps one click from starting two games when the page is
    // entered again without an exit.
    playClick_.disconnect();
    playClick_ = btnSelectMode_->addEventListener(
        rt::MouseEvent::CLICK, [this](rt::Event&) { onPlayClicked(); }, false, 0, this);
    showPlayer();
    getPlayerInfos();
    screen_->show();
    const auto& me = Player::me();
    if (me) {
        if (me->AMFUserId != 0) {
            TrackerAPI::customParams().set("userId", me->AMFUserId);
        }
        if (me->fuid) {
            TrackerAPI::customParams().set("fuid", *me->fuid);
        }
    }
    TrackerAPI::trackPageview("play", "home");
    disconnectClick_ = HUDDisconnect::clicked().add([] { confirmDisconnect(); });
    HUDDisconnect::setTooltip(Device::isMobile()
                                  ? std::nullopt
                                  : std::optional<std::string>(Texts::get("TOOLTIP_DISCONNECT")));
    // The request itself can ask for a new game at once, in which case this arrival passes
    // straight on to `GameMode`.
    if (data.value["playGame"].toBoolean()) {
        GameMode::playGame("endGame");
    }
    invoked_ = LaunchInfo::get().invoked().add(
        [this] {
            // The code is looked for after a short delay, and the timer hangs on `shown_`, so
            // leaving the page in the meantime cancels it.
            Updater::timer().addEventFromNow(
                INVOKE_DELAY_MS, [this] { checkGameCode(); }, shown_);
        },
        this);
    SFSBuddy::setStatus("waiting");
}

bool HomePage::exit(const std::string&) {
    // Makes every profile or ranking reply still on its way stale. If the running request has
    // number 3, the counter is now 4 and the callbacks for 3 return without acting.
    ++entry_;
    screen_->hide();
    playClick_.disconnect();
    invoked_ = rt::ScopedConnection();
    shown_.end();
    disconnectEvent_ = 0;
    // The profile request may have left the waiting sign up, and its stale callbacks no longer
    // take it down.
    Interface::stopWait();
    // The leave button of the next page is that page's to set; until then it asks nothing of
    // a page no longer shown.
    disconnectClick_ = rt::ScopedConnection();
    return true;
}

// Asks for the player's profile, only while home is the current page and a player exists. Each
// call takes a new entry number, so with two requests under way only the later one is heard, be it
// a success or a failure.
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
                onProfile(GetInfoReply::read(*reply));
            }
        },
        [this, entry](const rt::Value& error) {
            // A stale failure must not take down the waiting sign of a newer request or raise an
            // error for it.
            if (entry != entry_) {
                return;
            }
            Log::warning("[HomePage::getInfos] failed", error.toJson());
            Interface::stopWait();
            PopupManager::show(PopupError::create("LOGIN_ERROR"), "connection_failed");
            // Without a profile at all there is nothing to show here.
            if (Player::me()->pseudo().empty()) {
                // The delay leaves time to read the error before the login page replaces it. Being
                // tied to `shown_`, the forced disconnect does not happen once the player has left
                // home.
                disconnectEvent_ = Updater::timer().addEventFromNow(
                    DISCONNECT_DELAY_MS, [] { disconnect(); }, shown_);
            }
        });
}

// Passes the reply through three gates in order: a refused login, an outdated client and a
// deactivated account each end the method. Only a reply that gets through all three reaches the
// invitations, ranking, rewards and campaign.
void HomePage::onProfile(const GetInfoReply& reply) {
    Interface::stopWait();
    if (!reply.ok) {
        PopupManager::show(PopupError::create("LOGIN_FAILED"), "connection_failed");
        disconnect();
        return;
    }
    if (!checkVersion(reply)) {
        return;
    }
    if (reply.deactivated) {
        showDeactivated(reply.deactivatedSecondsLeft);
        return;
    }
    const auto& me = Player::me();
    showPlayer();
    if (reply.inviteFriends) {
        FriendsManager::onFriendsLoaded([] {
            SocialAPI::inviteFriends(InviteParams{"pif", std::nullopt, std::nullopt, std::nullopt});
        });
    }
    // The ranking answer is matched against the entry as well, so one that belongs to an earlier
    // request cannot mark the ranking of this one as loaded.
    int entry = entry_;
    me->getRanking([this, entry] {
        if (entry == entry_) {
            rankingLoaded_ = true;
        }
    });
    if (LocalStorage::getUserOption("abuse_warning", false).toBoolean()) {
        PopupManager::show(
            PopupError::create("ABUSE_WARNING", "ABUSE_WARNING_TITLE", "CLOSE", 3000),
            "abuse_warning");
        // Deleted once shown, so the warning appears a single time for each time the option is
        // set.
        LocalStorage::deleteUserOption("abuse_warning");
    }
    RankingManager::checkRewards();
    // `init` sets the count to 0 and each `enter` adds 1, so the first arrival has 1 and gets the
    // `firstHome` placement. Later profile replies during that same showing still count as the
    // first.
    std::string placement = homeCount_ == 1 ? "firstHome" : "enterHome";
    // One waiting listener at most, however many replies come before the campaign answers.
    CampaignManager::updated().removeAll(this);
    CampaignManager::updated().addOnce([placement] { CampaignManager::showPopup(placement); },
                                       this);
    // Requested after the listener is in place, so an answer that comes at once is not missed.
    CampaignManager::getCampaign();
}

// Returns true when the page may go on. Desktop clients must reach the server's version, mobile
// clients only the minimum: with client 5, minimum 4 and server 6, mobile continues and desktop is
// stopped. An empty server version lets both through, before the minimum is even looked at.
bool HomePage::checkVersion(const GetInfoReply& reply) {
    const std::string& server = reply.swfVersion;
    if (server.empty()) {
        return true;
    }
    double client = Tools::getVersionNum(ShellInfo::get().version());
    std::string prefix;
    if (Device::isMobile()) {
        const std::string& minimum = reply.minSwfVersion;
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
    Log::warning("[HomePage::checkVersion] client ", ShellInfo::get().version(), " server ",
                 server);
    // The popup's result is not read, so however it is closed, the reload and the exit follow.
    PopupManager::add(
        PopupMessage::create(Texts::get(prefix + "MESSAGE"), Texts::get(prefix + "TITLE"), "OK"),
        "popup_version_outdated", [](const PopupResult&) {
            Shell::get().forceReloadGame();
            Shell::get().exitApplication(false);
        });
    return false;
}

// A positive time left picks the temporary message with the duration in it; 0 or less picks the
// one without an end.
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

// Prepares the page for a known player. Both the armed player update and a social transition lead
// here, so it can run more than once and its steps have to bear repeating.
void HomePage::onFirstConnection() {
    Interface::stopWait();
    if (Navigation::currentPageName() != NAME) {
        return;
    }
    const auto& me = Player::me();
    if (!me) {
        return;
    }
    txtUserName_->setVisible(true);
    // Clearing the old connections first keeps a second run from giving each button two click
    // handlers.
    editorClicks_.clear();
    for (const auto& button : {btnEditor_, btnEditor2_}) {
        editorClicks_.push_back(button->on<rt::MouseEvent>(
            rt::MouseEvent::CLICK, [this](rt::MouseEvent& e) { onBtnEditorClicked(e.ctrlKey); },
            false, 0, this));
    }
    if (me->AMFUserId != 0) {
        TrackerAPI::customParams().set("userId", me->AMFUserId);
    }
    if (me->fuid) {
        TrackerAPI::customParams().set("fuid", *me->fuid);
    }
    LocalStorage::setCurrentUserId(me->AMFUserId);
    if (!SocialAPI::currentSocialAPI()) {
        SocialAPI::init("guest");
    }
    // Comes after the guest fallback and can replace it: a player with a `fuid` and no social API
    // yet goes through `guest` and then `facebook`. One already on `facebook` is not initialised
    // again.
    if (me->fuid && !me->fuid->empty() &&
        (!SocialAPI::currentSocialAPI() || SocialAPI::currentSocialAPI()->name() != "facebook")) {
        SocialAPI::init("facebook");
    }
    PushAPI::registerDevice();
    TrackerAPI::trackPlayer();
    if (!me->getEvent("EVENT_INTRO_WATCHED")) {
        showIntroTutorial();
    }
    // Must follow `showIntroTutorial`, which resets the `tutoPlay` option read here. The pointer
    // this shows is also what `onIntroClosed` checks before it animates.
    updateTuto();
    checkLowCpu();
    AchievementManager::loadAchievementsFromAMF();
    SFSBuddy::connect();
    if (Config::DEBUG() && me->AMFUserId > 13) {
        LocalStorage::setGlobalOption(
            "lastPlayerUsed",
            rt::Value::object({{"AMFUserId", me->AMFUserId}, {"pseudo", me->pseudo()}}));
    }
    checkGameCode();
    checkStoredPictures();
}

// While this gives null, `onPictureSaved` leaves the editor buttons alone and `onBtnEditorClicked`
// returns without making an editor.
std::shared_ptr<IEditorScene> HomePage::editorScene() {
    return nullptr;
}

// Uses the waiting picture as a probe for the stored set. If it loads, nothing needs saving; if
// not, all three pictures are listed in `savePics`. Either way `loadMyAvatar` comes next, and it
// leads on to `onAvatarLoadingComplete`, which saves the list.
void HomePage::checkStoredPictures() {
    std::weak_ptr<HomePage> weak = std::static_pointer_cast<HomePage>(shared_from_this());
    int userId = Player::me()->AMFUserId;
    AvatarPicture::load(userId, AvatarPictureUrl::WAIT, [weak](const AvatarPicture::Picture& p) {
        auto self = weak.lock();
        // The player is read again when the answer comes, since a disconnect may have cleared it
        // since the request.
        const auto& me = Player::me();
        if (!self || !me) {
            return;
        }
        if (p) {
            me->savePics.reset();
        } else {
            me->savePics =
                std::vector<std::string>{AvatarPictureUrl::WAIT, AvatarPictureUrl::EMOTION_HAPPY,
                                         AvatarPictureUrl::EMOTION_ANGRY};
        }
        self->loadMyAvatar();
    });
}

void HomePage::onAvatarLoadingComplete() {
    const auto& me = Player::me();
    if (!me || !me->savePics) {
        onPictureSaved(true);
        return;
    }
    // The list is moved out and cleared before the save starts, so another `loadMyAvatar` in the
    // meantime does not send the same pictures again.
    auto list = std::move(*me->savePics);
    me->savePics.reset();
    std::weak_ptr<HomePage> weak = std::static_pointer_cast<HomePage>(shared_from_this());
    AvatarPicture::save(list, [weak](bool uploaded) {
        if (auto self = weak.lock()) {
            self->onPictureSaved(uploaded);
        }
    });
}

// A failed upload is only logged; whether the editor is offered depends on the scene alone.
void HomePage::onPictureSaved(bool uploaded) {
    if (!uploaded) {
        Log::warning("[HomePage::onPictureSaved] the avatar pictures were not all stored");
    }
    if (!editorScene()) {
        return;
    }
    for (const auto& button : {btnEditor_, btnEditor2_}) {
        // A fade from an earlier call is stopped first. The buttons then wait one second at alpha
        // 0 and take one more second to appear.
        rt::Tweener::killTweensOf(button.get());
        button->setVisible(true);
        button->setAlpha(0);
        rt::Tweener::to(shown_, button, 1, rt::prop::ALPHA, 1.0).delay(1);
    }
}

void HomePage::showEditorButtons(bool visible) {
    btnEditor_->setVisible(visible);
    btnEditor2_->setVisible(visible);
}

void HomePage::onBtnEditorClicked(bool ctrlKey) {
    if (!myAvatar_) {
        return;
    }
    // In a debug configuration, a click with the control key held refreshes the profile instead of
    // opening the editor.
    if (Config::DEBUG() && ctrlKey) {
        getPlayerInfos();
        return;
    }
    // The editor is made on the first click and kept, so later clicks only show it again.
    if (!editor_) {
        auto scene = editorScene();
        auto* ui = Interface::instance();
        if (!scene || !ui) {
            return;
        }
        // The editor works on the page through these callbacks. They hold the bare page pointer,
        // so they may only be called while the page exists.
        Editor::Home home;
        home.showButtons = [this](bool visible) { showEditorButtons(visible); };
        home.showAvatar = [this](bool visible) {
            if (myAvatar_) {
                myAvatar_->setVisible(visible);
            }
        };
        home.loadMyAvatar = [this] { loadMyAvatar(); };
        editor_ = Editor::create(scene, std::move(home));
        // Window pixels are divided by the global scale to get the container's units, then halved
        // for the centre: a width of 1500 at scale 1.5 gives x = 500.
        editor_->setPosition(AppInfo::appWidth() / AppInfo::globalScale() / 2,
                             AppInfo::appHeight() / AppInfo::globalScale() / 2);
        ui->container_editor()->addChild(editor_);
    }
    editor_->show();
}

void HomePage::showIntroTutorial() {
    LocalStorage::setUserOption("tutoPlay", false);
    // Returns before the event is burned, so a player who cannot play yet is not marked as having
    // seen the intro.
    if (!Config::getBoolean("CAN_PLAY")) {
        return;
    }
    Player::me()->burnEvent("EVENT_INTRO_WATCHED");
    TrackerAPI::trackPageview("beta", "intro/popup1");
    PopupManager::add(PopupTuto::create(1, true), "popup_tuto_intro",
                      [this](const PopupResult&) { onIntroClosed(); });
}

void HomePage::onIntroClosed() {
    TrackerAPI::trackPageview("beta", "intro/complete");
    // The pointer is visible here only if `updateTuto` found a player without games who has not
    // clicked play since the option was reset.
    if (!tuto_->visible()) {
        return;
    }
    // The pointer bounces in from the side to lead the eye to the play button.
    tuto_->setVisible(false);
    tuto_->setX(500);
    // The pointer stays hidden through the one-second delay and appears when the movement starts.
    // The tween is kept in `tutoTween_` so that a click on play can kill it; otherwise `onStart`
    // would bring the pointer back after that click.
    tutoTween_ = rt::Tweener::to(tuto_, 1.0, {{rt::prop::X, tutoX_}, {rt::prop::ALPHA, 1}})
                     .delay(1.0)
                     .ease(&rt::Easing::easeOutBounce)
                     .onStart([tuto = std::weak_ptr<rt::MovieClip>(tuto_)] {
                         if (auto t = tuto.lock()) {
                             t->setVisible(true);
                         }
                     });
}

void HomePage::checkLowCpu() {
    const auto& me = Player::me();
    // Only a score above the limit warns: with a limit of 100, a score of 100 stays silent and 101
    // warns. A burned event silences it too.
    if (Device::cpuScore <= Config::getNum("CPU_SCORE_WARNING") ||
        me->getEvent("EVENT_LOW_CPU_WARNING")) {
        return;
    }
    PopupManager::add(
        PopupYesNo::create(Texts::get("POPUP_LOW_CPU_MESSAGE"), Texts::get("POPUP_LOW_CPU_TITLE"),
                           "OK", "DONT_SHOW_AGAIN"),
        "popup_warning_cpu", [](const PopupResult& result) {
            // Only the second button asks for silence for good. A popup closed without an answer
            // has an empty result and counts as a plain acknowledgement.
            bool forGood = !result.empty() && result.values[0].toString() == PopupYesNo::NO;
            if (Player::me()) {
                Player::me()->burnEvent("EVENT_LOW_CPU_WARNING", forGood);
            }
        });
}

// Runs at the end of the set-up and again after each invocation that arrives while home is shown.
// The second half of the pair names the code's source and is passed on with it.
void HomePage::checkGameCode() {
    if (auto found = takeGameCode()) {
        Log::info("[HomePage::checkGameCode]", found->first, found->second);
        GameMode::joinPrivateGame(found->first, found->second);
    }
}

std::optional<std::string> HomePage::launchLinkCode(const std::string& address) {
    std::size_t q = address.find('?');
    if (q == std::string::npos) {
        return std::nullopt;
    }
    std::string_view query = std::string_view(address).substr(q + 1);
    // Only the part up to a second question mark is searched. For `open?code=AB12?src=x` the query
    // is first `code=AB12?src=x`, then `code=AB12`, and the result is `AB12`. Without a second
    // mark the query is kept whole.
    query = query.substr(0, query.find('?'));
    auto code = rt::Url::variable(query, "code");
    if (!code || code->empty()) {
        return std::nullopt;
    }
    return code;
}

// Looks for a private game's code in a fixed order: the launch parameters, the last invocation,
// then the referrer. The first source with a code wins, and nothing is returned when none has one.
std::optional<std::pair<std::string, std::string>> HomePage::takeGameCode() {
    auto& app = LaunchInfo::get();
    // Each source is spent once it gave its code, so that a later return home does not join
    // the same private game again.
    for (const char* key : {"code", "notifCode"}) {
        rt::Value value = app.launchParameter(key);
        if (!value.isNullish() && !value.toString().empty()) {
            app.clearLaunchParameter(key);
            // The first letter tells the two keys apart: `code` starts with c and gives
            // `code-url`, `notifCode` gives `code-notif`.
            return std::make_pair(value.toString(),
                                  std::string(key[0] == 'c' ? "code-url" : "code-notif"));
        }
    }
    rt::Value event = app.lastInvokeEvent();
    if (event.isArray() && !event.asArray().empty()) {
        // A launch by link decides, even once spent: the referrer is not consulted after it.
        if (app.lastInvoke() == invokeUsed_) {
            return std::nullopt;
        }
        // Marked as used before the link is read, so a link without a code is spent as well and is
        // not examined again.
        invokeUsed_ = app.lastInvoke();
        if (auto code = launchLinkCode(event[0].toString())) {
            return std::make_pair(*code, std::string("code-invoke"));
        }
        return std::nullopt;
    }
    if (!referrerUsed_) {
        if (auto referrer = TrackerAPI::getReferrer()) {
            // The referrer is spent as soon as it is known, with or without a code. While the
            // tracker has none to give, the flag stays false and the next call asks again.
            referrerUsed_ = true;
            auto code = rt::Url::variable(*referrer, "code");
            if (code && !code->empty()) {
                return std::make_pair(*code, std::string("code-referrer"));
            }
        }
    }
    return std::nullopt;
}

void HomePage::loadMyAvatar() {
    // The old picture goes before the checks below, so an early return leaves the container
    // without it.
    if (myAvatar_) {
        containerAvatar_->removeChild(myAvatar_);
        myAvatar_.reset();
    }
    const auto& me = Player::me();
    auto url = Config::getStr("THUMB_IMAGE_URL");
    if (!me || me->AMFUserId == 0 || !url) {
        return;
    }
    // The stored picture of the player, 90 x 90; the card's default picture stays beneath it
    // and shows whenever that request brings nothing.
    std::string address = *url;
    // Replaces the first occurrence only and ignores a placeholder that is absent. For player 42
    // and a site value of S, `SITE_URL/USER_ID/P_WIDTHxP_HEIGHT` becomes `S/42/90x90`.
    auto replace = [&address](const std::string& what, const std::string& with) {
        if (auto pos = address.find(what); pos != std::string::npos) {
            address.replace(pos, what.size(), with);
        }
    };
    replace("SITE_URL", Config::getStr("SITE_URL").value_or(""));
    replace("USER_ID", std::to_string(me->AMFUserId));
    replace("P_WIDTH", "90");
    replace("P_HEIGHT", "90");
    // The shadow is shown only when a picture arrives, so it never lies under an empty loader.
    myAvatar_ = Tools::loadBitmap(
        address, 90, 90, [this](const std::shared_ptr<rt::Bitmap>&) { shadow_->setVisible(true); });
    myAvatar_->setY(-110);
    containerAvatar_->addChild(myAvatar_);
    // Called as soon as the loader is in place, without waiting for the picture, so saving and the
    // editor buttons do not depend on its arrival.
    onAvatarLoadingComplete();
}

void HomePage::onPlayClicked() {
    TrackerAPI::trackPageview("play", "clickHome");
    // Remembers the click, so `updateTuto` keeps the pointer hidden from now on even if the player
    // has no finished games.
    LocalStorage::setUserOption("tutoPlay", true);
    tutoTween_.kill();
    tuto_->setVisible(false);
    GameMode::playGame("homeButton");
}

void HomePage::updateTuto() {
    const auto& me = Player::me();
    // Without a player this is false, and the pointer stays hidden.
    bool noGames = me && me->stats["nbGames"].toNumber() == 0;
    tuto_->setVisible(noGames && !LocalStorage::getUserOption("tutoPlay", false).toBoolean());
}

// Raises one popup per newly registered friend. The token count doubles as a flag: negative means
// nothing to announce, 0 a friend without a reward, and a positive count adds the reward line.
void HomePage::announceNewFriends() {
    for (const auto& friendPtr : FriendsManager::getRegisteredFriends()) {
        if (friendPtr->newFriendTokens < 0) {
            continue;
        }
        // The name is the friend's own words, shown in an HTML dialog: escaped.
        std::string name = Tools::replaceSpecialXmlChars(friendPtr->fullName).value_or("");
        std::string message = Texts::get("POPUP_NEW_FRIEND_MESSAGE", name);
        if (friendPtr->newFriendTokens > 0) {
            message += "<br/>" + Texts::get("POPUP_NEW_FRIEND_REWARD", friendPtr->newFriendTokens);
        }
        PopupManager::add(PopupMessage::create(message, Texts::get("POPUP_NEW_FRIEND_TITLE"), "OK"),
                          "new_friend");
        // Marks the friend as announced, so the next time friends are loaded this object is passed
        // over.
        friendPtr->newFriendTokens = -1;
    }
}

// Redraws the card from the current player. It runs on init, on each arrival, on the profile reply
// and on every player update, so it must stay cheap to repeat; without a player the card is left
// as it was.
void HomePage::showPlayer() {
    const auto& me = Player::me();
    if (!me) {
        return;
    }
    txtUserName_->setText(me->pseudo());
    Tools::autoSizeText(txtUserName_);
    // Before the profile's reply the figures are defaults, not the player's: the card shows
    // none while the page waits for it.
    txtLevel_->setVisible(me->infoLoaded);
    txtTokens_->setVisible(me->infoLoaded);
    if (me->infoLoaded) {
        Tools::setText(txtLevel_, "HOME_LEVEL", false, false, me->level);
        Tools::setText(txtTokens_, "HOME_TOKENS", false, false, me->nbTokens);
    }
}

void HomePage::confirmDisconnect() {
    PopupManager::show(
        PopupYesNo::create(Texts::get("POPUP_DISCONNECT_MESSAGE"),
                           Texts::get("POPUP_DISCONNECT_TITLE"), "YES", "CANCEL"),
        DISCONNECT_POPUP, [](const PopupResult& result) {
            // Closed by anything but its yes button (the back key, a close-all): the player
            // stays.
            if (result.get(0, rt::Value(PopupYesNo::NO)).toString() == PopupYesNo::YES) {
                disconnect();
            }
        });
}

// Logs the player out and goes to the login page. It is static and works without a page: the steps
// on `theInstance` are skipped when there is none, while the stored login, friends, social, buddy
// and player state are cleared in any case.
void HomePage::disconnect() {
    Log::info("[HomePage::disconnect]");
    if (theInstance) {
        if (theInstance->myAvatar_) {
            theInstance->containerAvatar_->removeChild(theInstance->myAvatar_);
            theInstance->myAvatar_.reset();
        }
        if (theInstance->screen_) {
            theInstance->screen_->setNewsList(nullptr);
        }
    }
    LocalStorage::setCurrentUserId(0);
    LocalStorage::deleteGlobalOption("login");
    FriendsManager::reset();
    SocialAPI::logout();
    SFSBuddy::disconnect();
    Player::setMe(nullptr);
    if (theInstance) {
        // The next login runs the first-connection set-up again.
        theInstance->txtUserName_->setVisible(false);
        // Armed only after the player is cleared. An update that came with no player set would use
        // up the one-shot listener, and `onFirstConnection` would return without setting anything
        // up.
        theInstance->armFirstConnection();
    }
    Navigation::go("login");
}

}  // namespace velto
