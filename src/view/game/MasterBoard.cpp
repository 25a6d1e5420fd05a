/*
 * Runs the private game's control bar, from wiring its buttons to sending its commands. init()
 * connects the controls and subscribes to the live game, after which onMasterStatus() turns each
 * user and level pair into buttons, tutorial steps and a slide in or out. Invitations leave either
 * through share() or through a chain of friend request, picker and notification. Level, tutorial
 * step and admin id are static, so they belong to the class and a new board resets them. Answers
 * that arrive later check life_ and gameOpen() before they act.
 */
#include "view/game/MasterBoard.h"

#include <algorithm>

#include "classes/LiveGame.h"
#include "classes/Player.h"
#include "classes/popup/PopupManager.h"
#include "classes/social/SocialAPI.h"
#include "classes/tracker/TrackerAPI.h"
#include "platform/display/MouseEvent.h"
#include "platform/display/TweenProps.h"
#include "platform/tween/Tweener.h"
#include "remoting/CallManager.h"
#include "utils/Config.h"
#include "utils/Device.h"
#include "utils/Texts.h"
#include "utils/Tools.h"
#include "view/Tooltip.h"
#include "view/game/IFriendsPicker.h"
#include "view/popup/PopupMessage.h"
#include "view/popup/PopupShareLink.h"
#include "view/popup/PopupStartPrivateGame.h"

namespace velto {

namespace {
constexpr double SLIDE_SECONDS = 1;
// Frame label that doubles as state: onBtnInviteNotifClicked() reads it back from the button to
// decide between an explanation and a request.
constexpr const char* LOCKED = "LOCKED";

// The ids "12" and "7" become "12,7"; an empty list gives an empty string.
std::string joined(const std::vector<std::string>& ids) {
    std::string out;
    for (const std::string& id : ids) {
        out += (out.empty() ? "" : ",") + id;
    }
    return out;
}

// Ids come back as numbers or as text; they are compared and kept as text.
std::string idText(const rt::Value& v) {
    return v.isNumber() ? rt::Value::numberToString(v.asNumber()) : v.toString();
}
}  // namespace

// Has an effect only when Config::DEBUG() is also true; see onMasterStatus().
bool MasterBoard::forceLevelMax = false;

std::shared_ptr<MasterBoard> MasterBoard::create() {
    auto board = std::shared_ptr<MasterBoard>(new MasterBoard());
    // Kept out of the constructor so that a shared_ptr already owns the board when its handlers
    // are connected: onMasterStatus() calls shared_from_this(), which needs an owner.
    board->init();
    return board;
}

MasterBoard::MasterBoard() : SymbolClip("mcMasterBoard") {
    txtCodeLabel_ = bind<rt::TextField>("txtCodeLabel");
    txtCode_ = bind<rt::TextField>("txtCode");
    btnPublic_ = bind<rt::MovieClip>("btnPublic");
    btnStart_ = bind<rt::MovieClip>("btnStart");
    clipShare_ = bind<rt::MovieClip>("clipShare");
    btnNotif_ = bind<rt::MovieClip>("clipShare.btnNotif");
    tuto_ = bind<rt::MovieClip>("tuto");
}

// Makes the child at `path` clickable. Button behaviour and label apply just to movie clips, and
// an empty `tip` adds no tooltip. The connection is stored in listeners_ because the handler holds
// a bare `this`: dispose() must be able to cut it.
void MasterBoard::setupControl(const std::string& path, const std::string& label,
                               const std::string& tip, void (MasterBoard::*onClick)()) {
    auto target = bind<rt::DisplayObject>(path);
    if (auto clip = std::dynamic_pointer_cast<rt::MovieClip>(target)) {
        Tools::setAsButton(clip, label);
    }
    if (!tip.empty()) {
        Tooltip::addTooltip(target, tip);
    }
    listeners_.emplace_back(target->on<rt::MouseEvent>(
        rt::MouseEvent::CLICK, [this, onClick](rt::MouseEvent&) { (this->*onClick)(); }, false, 0,
        this));
}

void MasterBoard::init() {
    setupControl("btnShare", "MASTER_BOARD_SHARE_LABEL", "MASTER_BOARD_SHARE_TOOLTIP",
                 &MasterBoard::onBtnShareClicked);
    setupControl("btnPublic", "MASTER_BOARD_PUBLIC_LABEL", "MASTER_BOARD_PUBLIC_TOOLTIP",
                 &MasterBoard::onBtnPublicClicked);
    setupControl("btnStart", "MASTER_BOARD_START_LABEL", "MASTER_BOARD_START_TOOLTIP",
                 &MasterBoard::onBtnStartClicked);
    // These two carry the same labels as the live buttons but ignore the mouse, so they never take
    // a click.
    for (const char* inert : {"btnPublic2", "btnStart2"}) {
        auto clip = bind<rt::MovieClip>(inert);
        Tools::setButtonLabel(clip, std::string(inert) == "btnPublic2"
                                        ? "MASTER_BOARD_PUBLIC_LABEL"
                                        : "MASTER_BOARD_START_LABEL");
        clip->setMouseEnabled(false);
        clip->setMouseChildren(false);
    }
    setupControl("btnShareLink", "", "MASTER_BOARD_SHARE_LINK_TOOLTIP",
                 &MasterBoard::onBtnShareLinkClicked);
    txtCode_->setText("");
    // Clicking the code itself opens the same link popup as btnShareLink.
    listeners_.emplace_back(txtCode_->on<rt::MouseEvent>(
        rt::MouseEvent::CLICK, [this](rt::MouseEvent&) { onBtnShareLinkClicked(); }, false, 0,
        this));
    setupControl("clipShare.btnFB", "", "MASTER_BOARD_INVITE_FB_TOOLTIP",
                 &MasterBoard::onBtnInviteFBClicked);
    setupControl("clipShare.btnTwitter", "", "MASTER_BOARD_INVITE_TWITTER_TOOLTIP",
                 &MasterBoard::onBtnInviteTwitterClicked);
    setupControl("clipShare.btnNotif", "MASTER_BOARD_INVITE_NOTIF_LABEL",
                 "MASTER_BOARD_INVITE_NOTIF_TOOLTIP", &MasterBoard::onBtnInviteNotifClicked);
    setupControl("tuto.tuto.btnClose", "", "", &MasterBoard::onTutoCloseClicked);

    setVisible(false);
    // The class-wide state may still hold an earlier board's values. With currentLevel_ back at 0,
    // the first positive level counts as a change and slides this board in.
    forceLevelMax = false;
    currentLevel_ = 0;
    tutoLevel_ = 0;
    adminUserId_ = 0;
    tuto_->setVisible(false);
    tuto_->gotoAndStop(1);

    // The SMS and generic share buttons are wired on mobile only, once the clip stands on its
    // MOBILE frame.
    if (Device::isMobile()) {
        clipShare_->gotoAndStop("MOBILE");
        setupControl("clipShare.btnSMS", "", "MASTER_BOARD_INVITE_SMS_TOOLTIP",
                     &MasterBoard::onBtnInviteSMSClicked);
        setupControl("clipShare.btnShare", "", "MASTER_BOARD_INVITE_SHARE_TOOLTIP",
                     &MasterBoard::onBtnInviteShareClicked);
    } else {
        clipShare_->gotoAndStop(1);
    }
    clipShare_->setVisible(false);

    PlayerPtr me = Player::me();
    // An absent fuid and an empty one are treated alike: the notification button starts locked.
    bool hasSocial = me && me->fuid && !me->fuid->empty();
    if (hasSocial) {
        btnNotif_->gotoAndStop(1);
    } else {
        btnNotif_->gotoAndStop(LOCKED);
    }
    bool notify = Config::getBoolean("PRIVATEGAME_NOTIFY_ENABLED");
    btnNotif_->setVisible(notify);
    // The background depends on both platform and notification button: frames 3 and 2 on mobile
    // with and without it, 2 and 1 elsewhere.
    int bgFrame = Device::isMobile() ? 3 : 2;
    bind<rt::MovieClip>("clipShare.bg")->gotoAndStop(notify ? bgFrame : bgFrame - 1);

    // The one place where the board subscribes, so the live game has to exist before create() is
    // called.
    if (LiveGame* game = LiveGame::instance()) {
        listeners_.emplace_back(game->onMasterStatus.add(
            [this](std::int32_t userId, std::int32_t level) { onMasterStatus(userId, level); }));
    }
}

MasterBoard::~MasterBoard() {
    dispose();
}

std::string MasterBoard::code() const {
    LiveGame* game = LiveGame::instance();
    return game ? game->gameCode() : std::string();
}

std::string MasterBoard::codeUrl() const {
    LiveGame* game = LiveGame::instance();
    return game ? game->gameCodeUrl() : std::string();
}

// Asked again when a popup or a request is answered, because the game may have closed in the
// meantime while the board is still alive.
bool MasterBoard::gameOpen() const {
    LiveGame* game = LiveGame::instance();
    return !disposed_ && game && !game->isDisposed() && !game->isClosing();
}

// Reduces the server's status to the level the local player may use, then compares it with
// currentLevel_ to choose the slide. For example, if the local player had level 2 and a status
// names another user with level 3, the level becomes 0 and the bar slides out.
void MasterBoard::onMasterStatus(std::int32_t userId, std::int32_t level) {
    if (disposed_) {
        return;
    }
    LiveGame* game = LiveGame::instance();
    PlayerPtr me = Player::me();
    std::int32_t myId = me ? me->AMFUserId : 0;
    Tools::setHtmlText(txtCodeLabel_, std::string("MASTER_BOARD_CODE_LABEL"));
    // init() leaves the code blank, so it is filled in here and refreshed with each status.
    txtCode_->setText(code());

    // Announces a promotion only when the role passes from another known user. With a local id of
    // 7, going from 5 to 7 opens the message, while 0 to 7 (first status) and 7 to 7 stay silent.
    // It must run before adminUserId_ is overwritten below.
    if (adminUserId_ != 0 && adminUserId_ != myId && userId == myId) {
        openMessage("popup_promo_admin", "PROMO_ADMIN_MESSAGE", "PROMO_ADMIN_TITLE");
    }
    adminUserId_ = userId;

    if (userId != myId) {
        level = 0;
    }
    // Placed after the user check, so forcing also works for a player who isn't the master, but
    // before the waiting check, which still brings the level to 0.
    if (Config::DEBUG() && forceLevelMax) {
        level = 3;
    }
    bool waiting = game && (game->state() == LiveGame::STATE_INITIALIZED ||
                            game->state() == LiveGame::STATE_CREATED);
    if (!waiting) {
        level = 0;
    }
    setLevel(level);
    if (level == 2) {
        showTuto(1);
    } else if (level == 3) {
        showTuto(4);
    }

    auto self = std::static_pointer_cast<MasterBoard>(shared_from_this());
    // Slides happen only when crossing between 0 and a positive level; going from 1 to 2 just
    // changes the buttons. Running tweens are killed first so that two opposite slides never
    // compete for y.
    if (currentLevel_ == 0 && level > 0) {
        setVisible(true);
        setY(SLIDE_Y);
        rt::Tweener::killTweensOf(static_cast<const rt::Tweenable*>(this));
        rt::Tweener::to(time_, self, SLIDE_SECONDS, rt::prop::Y, 0);
    } else if (currentLevel_ > 0 && level == 0) {
        clipShare_->setVisible(false);
        rt::Tweener::killTweensOf(static_cast<const rt::Tweenable*>(this));
        // The bar stays visible until it has finished sliding down, and is hidden only then.
        rt::Tweener::to(time_, self, SLIDE_SECONDS, rt::prop::Y, SLIDE_Y).onComplete([this] {
            if (!disposed_) {
                setVisible(false);
            }
        });
    }
    // Updated last, since both slide conditions need the previous level.
    currentLevel_ = level;
}

// Level 1 shows neither command, 2 adds btnPublic and 3 adds btnStart. Other values, including 0,
// leave the buttons as they are, so they don't change while the bar slides out. Alpha is also the
// permission that the two click handlers test, because a button at alpha 0 can still be clicked.
void MasterBoard::setLevel(int level) {
    if (level < 1 || level > 3) {
        return;
    }
    btnPublic_->setAlpha(level >= 2 ? 1 : 0);
    btnStart_->setAlpha(level == 3 ? 1 : 0);
}

// Steps only move forward: with tutoLevel_ at 2, asking for step 1 hides the tutorial and asking
// for step 3 shows it. A player who has already created a private game is never shown one.
void MasterBoard::showTuto(int step) {
    PlayerPtr me = Player::me();
    // A statistic that reads as NaN fails the comparison and counts as no game created.
    bool createdBefore = me && me->stats["nbPrivateGamesCreated"].toNumber() > 0;
    if (createdBefore || tutoLevel_ >= step || step > MAX_TUTO_STEP) {
        tuto_->setVisible(false);
        return;
    }
    tuto_->setVisible(true);
    tuto_->gotoAndStop(step);
    tutoLevel_ = step;
    auto tf = bind<rt::TextField>("tuto.tuto.tf");
    Tools::setHtmlText(tf, "MASTER_BOARD_TUTO_" + std::to_string(step));
    // Centring comes after the text is set, as it depends on the height of that text.
    Tools::verticalCenterText(tf);
    TrackerAPI::trackPageview("play", "tutoPrivateGame" + std::to_string(step));
}

// Closing step 1 leads to 2 and closing 2 leads to 3; closing 3 or 4 leaves the tutorial hidden.
void MasterBoard::onTutoCloseClicked() {
    tuto_->setVisible(false);
    if (tutoLevel_ == 1) {
        showTuto(2);
    } else if (tutoLevel_ == 2) {
        showTuto(3);
    }
}

void MasterBoard::onBtnShareClicked() {
    clipShare_->setVisible(!clipShare_->visible());
    // Using the share button completes step 1, just as closing that step does.
    if (tutoLevel_ == 1) {
        showTuto(2);
    }
    if (clipShare_->visible()) {
        TrackerAPI::trackPageview("share", "masterBoard");
    } else {
        TrackerAPI::trackEvent("share", "masterBoard", rt::Value("close"));
    }
}

void MasterBoard::onBtnShareLinkClicked() {
    if (tutoLevel_ == 2) {
        showTuto(3);
    }
    PopupManager::show(PopupShareLink::create("MASTER_BOARD_SHARE_LINK_MESSAGE", codeUrl()),
                       "popup_share_link");
}

// Shows the confirmation and sends `command` to the live game on a yes. Both confirmed buttons go
// through here and differ only in popup id, kind and command.
void MasterBoard::confirm(const std::string& popupId, const std::string& kind,
                          const std::string& command) {
    std::weak_ptr<int> alive = life_;
    PopupManager::show(
        PopupStartPrivateGame::create(kind), popupId,
        [this, alive, command](const PopupResult& result) {
            // Only the host's own "yes" starts or opens the game: a popup
            // closed from outside (a new screen, the home page) is a "no".
            bool yes = result.get(0, rt::Value(PopupStartPrivateGame::NO)).toString() ==
                       PopupStartPrivateGame::YES;
            // The order matters: `alive` is tested before gameOpen(), which reads members through
            // `this` and must not run once the board is gone.
            if (!yes || alive.expired() || !gameOpen()) {
                return;
            }
            LiveGame::instance()->connection().sendCommand(command, rt::Value::object());
        });
}

void MasterBoard::onBtnStartClicked() {
    if (btnStart_->alpha() == 0) {
        return;
    }
    // Tracks the click itself, whatever the player then answers in the popup.
    TrackerAPI::trackEvent("play", "masterBoard", rt::Value("start"));
    confirm("popup_confirm_start_private", PopupStartPrivateGame::KIND_START, "forceStartGame");
}

void MasterBoard::onBtnPublicClicked() {
    if (btnPublic_->alpha() == 0) {
        return;
    }
    TrackerAPI::trackEvent("play", "masterBoard", rt::Value("goPublic"));
    confirm("popup_confirm_private2public", PopupStartPrivateGame::KIND_GOPUBLIC,
            "switchToPublicGame");
}

// `message` and `title` are text keys, looked up here, not finished sentences.
void MasterBoard::openMessage(const std::string& popupId, const std::string& message,
                              const std::string& title) {
    PopupManager::show(PopupMessage::create(Texts::get(message), Texts::get(title), "OK"), popupId);
}

// Common end of the four channel buttons: it records the click, hands the content to the social
// API and closes the share panel. `subject` is empty for all but the generic channel.
void MasterBoard::share(const std::string& channel, const std::string& message,
                        const std::string& subject, const std::string& url,
                        const std::string& track) {
    TrackerAPI::trackEvent("share", "masterBoard", rt::Value(track));
    SocialAPI::share(channel, message, subject, url);
    clipShare_->setVisible(false);
}

void MasterBoard::onBtnInviteFBClicked() {
    std::string site = Config::getStr("SITE_URL").value_or("");
    // Unlike the other channels, this one sends the bare code as its message and builds its own
    // link from SITE_URL, with the code as a query parameter.
    share(SocialAPI::CHANNEL_FB, code(), "", site + "/fbobject/privategame?code=" + code(),
          "clickFB");
}

void MasterBoard::onBtnInviteTwitterClicked() {
    share(SocialAPI::CHANNEL_TWITTER, Texts::get("MASTER_BOARD_TWITTER_MESSAGE", code(), codeUrl()),
          "", codeUrl(), "clickTwitter");
}

void MasterBoard::onBtnInviteShareClicked() {
    share(SocialAPI::CHANNEL_GENERIC, Texts::get("MASTER_BOARD_GENERIC_MESSAGE", code(), codeUrl()),
          Texts::get("MASTER_BOARD_GENERIC_SUBJECT", code(), codeUrl()), codeUrl(), "clickGeneric");
}

void MasterBoard::onBtnInviteSMSClicked() {
    share(SocialAPI::CHANNEL_SMS, Texts::get("MASTER_BOARD_SMS_MESSAGE", code(), codeUrl()), "",
          codeUrl(), "clickSMS");
}

void MasterBoard::onBtnInviteNotifClicked() {
    clipShare_->setVisible(false);
    PlayerPtr me = Player::me();
    bool hasSocial = me && me->fuid && !me->fuid->empty();
    // The button is locked for two reasons, told apart by fuid: with one, the offered friends have
    // all been notified; without one, init() locked it from the start.
    if (btnNotif_->currentLabel() == LOCKED) {
        if (hasSocial) {
            openMessage("popup_notif_already_sent", "MASTER_BOARD_NOTIF_ALREADY_SENT_MESSAGE",
                        "MASTER_BOARD_NOTIF_ALREADY_SENT_TITLE");
        } else {
            TrackerAPI::trackEvent("share", "masterBoard", rt::Value("clickNotif/NoFB"));
            openMessage("popup_notif_no_friend", "MASTER_BOARD_NOTIF_NO_FB_MESSAGE",
                        "MASTER_BOARD_NOTIF_NO_FB_TITLE");
        }
        return;
    }
    TrackerAPI::trackEvent("share", "masterBoard", rt::Value("clickNotif/Ok"));
    // Players already in the game are left out of the friends asked for.
    std::vector<std::string> except;
    if (LiveGame* game = LiveGame::instance()) {
        for (std::int32_t id : game->getUserIdList()) {
            except.push_back(std::to_string(id));
        }
    }
    std::weak_ptr<int> alive = life_;
    CallManager::httpPost(
        std::string("getNotifyUserList"),
        rt::Value::object(
            {{"userId", me ? me->AMFUserId : 0}, {"exceptList", joined(except)}, {"buddies", 1}}),
        [this, alive](const rt::Value& reply) {
            if (!alive.expired() && gameOpen()) {
                onNotifyList(reply);
            }
        });
}

// Second stage of the notification chain. A reply that isn't an array, or is empty, ends it with a
// message; otherwise friends this board has already notified are removed and the rest go to the
// picker.
void MasterBoard::onNotifyList(const rt::Value& reply) {
    if (!reply.isArray() || reply.asArray().empty()) {
        TrackerAPI::trackEvent("share", "masterBoard", rt::Value("sendNotif/Abort"));
        openMessage("popup_notif_no_friend", "MASTER_BOARD_NOTIF_NO_FRIEND_MESSAGE",
                    "MASTER_BOARD_NOTIF_NO_FRIEND_TITLE");
        return;
    }
    std::vector<std::string> offered;
    for (const rt::Value& v : reply.asArray()) {
        std::string id = idText(v);
        if (std::find(notifiedFriends_.begin(), notifiedFriends_.end(), id) ==
            notifiedFriends_.end()) {
            offered.push_back(id);
        }
    }
    std::shared_ptr<IPopup> popup = FriendsPicker::get().create(offered);
    // Without a picker the chain ends as if the player had cancelled.
    if (!popup) {
        onFriendsPicked(rt::Value::null(), offered.size());
        return;
    }
    std::weak_ptr<int> alive = life_;
    // The size is copied for the callback, since `offered` itself is gone by the time the player
    // answers.
    std::size_t count = offered.size();
    PopupManager::show(popup, "popup_pick_friends",
                       [this, alive, count](const PopupResult& result) {
                           if (!alive.expired() && gameOpen()) {
                               onFriendsPicked(result.get(0, rt::Value::null()), count);
                           }
                       });
}

// Last stage: a picker closed without a selection arrives as null or an empty array and is tracked
// as a cancel. Otherwise the chosen ids are remembered first, so that a later offer leaves them
// out, and then sent to the server.
void MasterBoard::onFriendsPicked(const rt::Value& picked, std::size_t offered) {
    if (!picked.isArray() || picked.asArray().empty()) {
        TrackerAPI::trackEvent("share", "masterBoard", rt::Value("sendNotif/Cancel"));
        return;
    }
    std::vector<std::string> ids;
    for (const rt::Value& v : picked.asArray()) {
        ids.push_back(idText(v));
    }
    notifiedFriends_.insert(notifiedFriends_.end(), ids.begin(), ids.end());
    TrackerAPI::trackEvent("share", "masterBoard", rt::Value("sendNotif/Ok"),
                           static_cast<double>(ids.size()));
    PlayerPtr me = Player::me();
    CallManager::httpPost(std::string("notifyPrivateGame"),
                          rt::Value::object({{"userId", me ? me->AMFUserId : 0},
                                             {"nsid", code()},
                                             {"url", codeUrl()},
                                             {"userList", joined(ids)}}));
    openMessage("popup_notif_sent", "MASTER_BOARD_NOTIF_SENT_MESSAGE",
                "MASTER_BOARD_NOTIF_SENT_TITLE");
    // With 5 friends offered and 5 picked, nobody is left to notify and the button locks. With 3
    // picked it stays usable, and those 3 are filtered out next time.
    if (ids.size() == offered) {
        Tools::notAButton(btnNotif_);
        btnNotif_->gotoAndStop(LOCKED);
    }
}

// Setting disposed_ first makes later calls return early. Ending time_ stops a running slide,
// clearing listeners_ disconnects the clicks and the status signal, and dropping life_ expires the
// weak pointers held by pending replies and popups. The destructor calls this too, so an explicit
// call is optional.
void MasterBoard::dispose() {
    if (disposed_) {
        return;
    }
    disposed_ = true;
    time_.end();
    listeners_.clear();
    life_.reset();
}

}  // namespace velto
