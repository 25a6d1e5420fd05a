/*
 * Drives one desk on the game screen from its model: signals for the seated player, the desk state
 * and added points become frames, speech bubbles, sounds, score counts and avatar moods. create
 * builds the view, attaches the avatar view and runs the first seating; later state changes reset
 * or decorate the desk. Points wait for their delay, show a clip and then refresh the score, which
 * either counts or goes through the fight bar once initFight has given one. Timers and tweens are
 * tied to time_, so dispose ends them together before the listeners go.
 */
#include "view/game/PupitreView.h"

#include <cmath>

#include "classes/LiveGame.h"
#include "classes/SFSBuddy.h"
#include "classes/SFSGame.h"
#include "classes/achievements/AchievementManager.h"
#include "classes/popup/PopupManager.h"
#include "classes/social/FriendsManager.h"
#include "platform/core/Markup.h"
#include "platform/display/MouseEvent.h"
#include "platform/display/TweenProps.h"
#include "platform/sound/SoundManager.h"
#include "platform/tween/Tweener.h"
#include "utils/Config.h"
#include "utils/Device.h"
#include "utils/Texts.h"
#include "utils/Tools.h"
#include "utils/Updater.h"
#include "view/Tooltip.h"
#include "view/game/ChatToken.h"
#include "view/game/FightBar.h"
#include "view/game/MasterBoard.h"
#include "view/game/PlayerView.h"
#include "view/popup/PopupYesNo.h"

namespace velto {

namespace {
constexpr std::uint32_t MY_PSEUDO_COLOUR = 0x800000;
constexpr std::uint32_t PSEUDO_COLOUR = 0x000000;
// The desk's art stands above its origin; the avatar is lifted with it, in the avatar holder's
// units (half a screen pixel at every desk scale), so that it stands behind the desk's top edge.
constexpr double AVATAR_LIFT = -128;
// The emotion clips pop at the bubble's upper corner.
constexpr double EMOTION_DX = 34;
constexpr double EMOTION_DY = -30;
}  // namespace

// Rows are looked up by slot, and the first column shows the order: -60, 60, -180, 180, -300, 300,
// so slots alternate sides and move outward. The tables shrink to four rows and then two in later
// rounds; a slot past the end has no row, which callers must test for.
const std::vector<PupitreView::Position> PupitreView::POSITIONS_ROUND1 = {
    {-60, -60, 0.8, -5, -120}, {60, -60, 0.8, 5, -120},     {-180, -60, 0.8, -10, -120},
    {180, -60, 0.8, 10, -120}, {-300, -60, 0.8, -20, -120}, {300, -60, 0.8, 20, -120}};
const std::vector<PupitreView::Position> PupitreView::POSITIONS_ROUND2 = {{-90, -30, 1, -5, -125},
                                                                          {90, -30, 1, 5, -125},
                                                                          {-260, -30, 1, -15, -125},
                                                                          {260, -30, 1, 15, -125}};
const std::vector<PupitreView::Position> PupitreView::POSITIONS_ROUND3 = {{-270, -30, 1, -20, -125},
                                                                          {270, -30, 1, 20, -125}};
const std::vector<PupitreView::Position> PupitreView::MOBILE_POSITIONS_ROUND1 = {
    {-70, 0, 1, 0, -120}, {70, 0, 1, 0, -120},   {-197, 0, 1, 0, -120},
    {197, 0, 1, 0, -120}, {-325, 0, 1, 0, -120}, {325, 0, 1, 0, -120}};
const std::vector<PupitreView::Position> PupitreView::MOBILE_POSITIONS_ROUND2 = {
    {-90, 0, 1, 0, -120}, {90, 0, 1, 0, -120}, {-260, 0, 1, 0, -120}, {260, 0, 1, 0, -120}};
const std::vector<PupitreView::Position> PupitreView::MOBILE_POSITIONS_ROUND3 = {
    {-270, 0, 1, -20, -120}, {270, 0, 1, 20, -120}};

// Rounds 2 and 3 have their own tables; anything else, including round 0 when no game exists,
// falls back to the first round's. The result follows the round at the time of the call, so place
// has to run again for a desk to move.
const std::vector<PupitreView::Position>& PupitreView::POSITIONS() {
    LiveGame* game = LiveGame::instance();
    int round = game ? game->round() : 0;
    bool mobile = Device::isMobile();
    if (round == 2) {
        return mobile ? MOBILE_POSITIONS_ROUND2 : POSITIONS_ROUND2;
    }
    if (round == 3) {
        return mobile ? MOBILE_POSITIONS_ROUND3 : POSITIONS_ROUND3;
    }
    return mobile ? MOBILE_POSITIONS_ROUND1 : POSITIONS_ROUND1;
}

std::shared_ptr<PupitreView> PupitreView::create(PupitrePtr pupitre) {
    auto view = std::shared_ptr<PupitreView>(new PupitreView(std::move(pupitre)));
    // The avatar view and the first seating need the view's own pointer.
    view->playerView_ = PlayerView::create();
    view->playerView_->setY(AVATAR_LIFT);
    view->playerContainer_->addChild(view->playerView_);
    // The first seating is run by hand, since a player may have been assigned before the
    // constructor subscribed. It comes before updateScore: with a player seated, that call writes
    // the score over the text cleared here and hides the level and flag.
    view->onPlayerAssigned();
    view->updateScore();
    return view;
}

PupitreView::PupitreView(PupitrePtr pupitre)
    : SymbolClip("mcPupitreView"), pupitre_(std::move(pupitre)) {
    gotoAndStop(Device::isMobile() ? "MOBILE" : "PC");
    bg_ = bind<rt::MovieClip>("bg");
    buzzer_ = bind<rt::MovieClip>("buzzer");
    light_ = bind<rt::DisplayObject>("light");
    txtScore_ = bind<rt::TextField>("txtScore");
    timeClip_ = bind<rt::MovieClip>("timeClip");
    txtChrono_ = bind<rt::TextField>("timeClip.txtChrono");
    clipLevel_ = bind<rt::DisplayObjectContainer>("clipLevel");
    txtLevel_ = bind<rt::TextField>("clipLevel.txtLevel");
    clipFlag_ = bind<rt::MovieClip>("clipFlag");
    flag_ = bind<rt::MovieClip>("clipFlag.flag");
    mobile_ = bind<rt::DisplayObject>("mobile");
    txtPseudo_ = bind<rt::TextField>("txtPseudo");
    clipMaster_ = bind<rt::DisplayObject>("clipMaster");
    clipBuddy_ = bind<rt::MovieClip>("clipBuddy");
    btnAddBuddy_ = bind<rt::MovieClip>("clipBuddy.btnAddBuddy");
    playerContainer_ = bind<rt::DisplayObjectContainer>("player_container");
    pointsAnim_ = bind<rt::MovieClip>("pointsAnim");
    txtCombo_ = bind<rt::TextField>("pointsAnim.txtCombo");
    animPunch_ = bind<rt::MovieClip>("animPunch");
    punch_ = bind<rt::DisplayObject>("animPunch.punch");
    hit_ = bind<rt::DisplayObject>("animPunch.hit");
    animElectro_ = bind<rt::MovieClip>("animElectro");
    lightyear_ = bind<rt::MovieClip>("lightyear");
    bubbleDefault_ = bind<rt::MovieClip>("bubble_default");
    bubbleLeft_ = bind<rt::MovieClip>("bubble_left");
    bubbleRight_ = bind<rt::MovieClip>("bubble_right");

    buzzer_->gotoAndStop("UP");
    bg_->gotoAndStop(1);
    // The desk stays hidden until comeIn or a state change with a player shows it.
    setVisible(false);
    for (const auto& hidden :
         {pointsAnim_, animPunch_, animElectro_, lightyear_, std::shared_ptr<rt::MovieClip>()}) {
        if (hidden) {
            hidden->setVisible(false);
        }
    }
    light_->setVisible(false);
    timeClip_->gotoAndStop(1);
    timeClip_->setVisible(false);
    animElectro_->gotoAndStop(1);
    lightyear_->gotoAndStop(1);

    // The keys are the names setEmotion receives. There is no clip for cry or ko, so those two act
    // on the avatar alone.
    emotionClips_ = {{"angry", bind<rt::DisplayObject>("emotAngry")},
                     {"happy", bind<rt::DisplayObject>("emotHappy")},
                     {"clap", bind<rt::DisplayObject>("emotClap")},
                     {"shame", bind<rt::DisplayObject>("emotShame")}};
    if (Device::isMobile()) {
        // Has to precede setBubble, which reads this y to place the emotion clips: a bubble at 10
        // moves to 40 and its clips then stand at 10.
        bubbleDefault_->setY(bubbleDefault_->y() + 30);
    }

    listeners_.emplace_back(pupitre_->playerAssigned.add([this] { onPlayerAssigned(); }, this));
    listeners_.emplace_back(pupitre_->stateChanged.add([this] { onStateChanged(); }, this));
    listeners_.emplace_back(pupitre_->pointsAdded.add(
        [this](const std::optional<PointsEvent>& e) { onPointsAdded(e); }, this));
    click_ = addEventListener(rt::MouseEvent::CLICK, [this](rt::Event& e) { onClick(e); });
    setBubble(bubbleDefault_);

    if (Device::isMobile()) {
        // On mobile the control stays hidden until a tap on the desk reveals it, see onClick;
        // elsewhere it stays in place and its state is looked up again on roll-over, as the buddy
        // list may have changed since.
        clipBuddy_->setVisible(false);
        clipBuddy_->setMouseChildren(false);
    } else {
        Tools::setAsButton(clipBuddy_, "", false);
        listeners_.emplace_back(clipBuddy_->addEventListener(
            rt::MouseEvent::ROLL_OVER, [this](rt::Event&) { refreshBuddyButton(); }));
    }
    clipMaster_->setVisible(false);
    if (LiveGame* game = LiveGame::instance()) {
        listeners_.emplace_back(game->onMasterStatus.add(
            [this](std::int32_t id, std::int32_t level) { onMasterStatus(id, level); }, this));
    }
    Tooltip::addTooltip(clipMaster_);
}

PupitreView::~PupitreView() {
    dispose();
}

std::shared_ptr<PupitreView> PupitreView::self() {
    return std::static_pointer_cast<PupitreView>(shared_from_this());
}

void PupitreView::onPlayerAssigned() {
    if (disposed_ || !playerView_) {
        return;
    }
    say();
    playerView_->dispose();
    const PlayerPtr& player = pupitre_->player();
    playerContainer_->setVisible(player != nullptr);
    txtPseudo_->setVisible(player != nullptr);
    mobile_->setVisible(false);
    clipLevel_->setVisible(false);
    clipMaster_->setVisible(false);
    clipFlag_->setVisible(false);
    refreshBuddyButton();
    if (!player) {
        return;
    }
    txtLevel_->setText(std::to_string(player->level));
    clipLevel_->setVisible(true);
    txtScore_->setText("");
    if (player->country && flag_->gotoAndStop(*player->country)) {
        clipFlag_->setVisible(true);
    } else {
        flag_->gotoAndStop(1);
    }
    mobile_->setVisible(player->mobile || (pupitre_->isMine() && Device::isMobile()));
    // A pseudo is the player's own text: shown as it is, never as markup.
    txtPseudo_->setText(player->pseudo());
    txtPseudo_->setTextColor(pupitre_->isMine() ? MY_PSEUDO_COLOUR : PSEUDO_COLOUR);
    Tools::autoSizeText(txtPseudo_);
    const auto& table = POSITIONS();
    if (pupitre_->slot >= 0 && pupitre_->slot < static_cast<int>(table.size())) {
        const Position& p = table[pupitre_->slot];
        playerView_->setPlayer(player, p.rotation, p.z);
    } else {
        playerView_->setPlayer(player);
    }
    place(false);
    LiveGame* game = LiveGame::instance();
    clipMaster_->setVisible(game && game->masterUserId() != 0 &&
                            game->masterUserId() == player->AMFUserId);
    // If a state change shows the desk within these 100 ms, comeIn finds it visible and skips the
    // fade and the sound.
    Updater::timer().addEventFromNow(
        100, [this] { comeIn(); }, time_);
    if (pupitre_->isMine()) {
        Tooltip::changeTooltipText(clipMaster_, "TOOLTIP_GAME_ADMIN_ME");
    } else {
        Tooltip::changeTooltipText(clipMaster_, "TOOLTIP_GAME_ADMIN",
                                   {rt::Value(player->pseudo())});
    }
}

void PupitreView::comeIn() {
    if (visible() || !pupitre_->player()) {
        return;
    }
    // Made visible at alpha 0 before the delayed fade, so a second comeIn during the 0.3 s wait
    // returns at once.
    setVisible(true);
    setAlpha(0);
    rt::SoundManager::shared().play("new_player");
    rt::Tweener::to(time_, self(), 1.5, rt::prop::ALPHA, 1).delay(0.3);
}

void PupitreView::place(bool animated) {
    const auto& table = POSITIONS();
    if (pupitre_->slot < 0 || pupitre_->slot >= static_cast<int>(table.size())) {
        return;
    }
    const Position& p = table[pupitre_->slot];
    scale_ = p.scale;
    if (animated) {
        rt::Tweener::to(time_, self(), 0.5,
                        {{rt::prop::X, p.x},
                         {rt::prop::Y, p.y},
                         {rt::prop::SCALE_X, p.scale},
                         {rt::prop::SCALE_Y, p.scale}})
            .ease(&rt::Easing::easeInOutExpo);
    } else {
        setX(p.x);
        setY(p.y);
        setScale(p.scale);
    }
    // Cancels the desk's scale: at 0.8 the holder gets 0.625 and at 1 it gets 0.5, so the product
    // of the two is 0.5 either way.
    playerContainer_->setScale(0.5 / p.scale);
    // A desk at -60 puts the holder at -145, one at 0 puts it at -130. The value is set afresh
    // here, so the 10 taken off below does not add up over repeated calls.
    playerContainer_->setY(p.y / 4 - 130);
    playerView_->containerAvatar()->setScale(1.1);
    if (Device::isMobile()) {
        setY(0);
    }
    const PlayerPtr& player = pupitre_->player();
    if (player && player->avatarProps) {
        auto props = rt::Value::parseJson(*player->avatarProps);
        if (props && props->isObject() && (*props)["sexe"].toString() == "F") {
            playerContainer_->setY(playerContainer_->y() - 10);
        }
    }
}

void PupitreView::onStateChanged() {
    if (disposed_) {
        return;
    }
    if (!pupitre_->player()) {
        txtScore_->setText("X");
        buzzer_->setVisible(false);
        setVisible(false);
        return;
    }
    // Stops a come-in fade or a hideAway still waiting, which would otherwise fade or hide the
    // desk after it is shown here. It stands before the switch so that tweens started there
    // survive.
    rt::Tweener::killTweensOf(static_cast<const rt::Tweenable*>(this));
    setVisible(true);
    setAlpha(1);
    buzzer_->setVisible(true);
    Pupitre::State s = pupitre_->state();
    LiveGame* game = LiveGame::instance();
    int round = game ? game->round() : 0;
    auto& sounds = rt::SoundManager::shared();
    switch (s) {
        case Pupitre::STATE_INIT:
            activate();
            clipLevel_->setVisible(true);
            txtScore_->setText("");
            // The next count starts from zero again. Entering round 2 the desk then slides to its
            // new place over 0.5 s; in other rounds it jumps.
            oldScore_ = 0;
            place(round == 2);
            break;
        case Pupitre::STATE_ACTIVE:
            activate();
            break;
        case Pupitre::STATE_SOFT_BUZZED:
            buzzer_->gotoAndStop("SOFT");
            say();
            sounds.play("buzzer_soft", isMine() ? 0.7 : 0.3);
            break;
        case Pupitre::STATE_BUZZED:
            bg_->gotoAndStop("BUZZED");
            buzzer_->gotoAndStop("STRONG");
            // Other players' desks show the writing sign while an answer is awaited. The duration
            // of 0 sets no closing timer, so it stays until a later say.
            if (!isMine()) {
                say(ChatToken::WRITING, ChatToken::TYPE_WRITING, 0);
            }
            sounds.play("buzzer_strong", isMine() ? 0.5 : 0.2);
            showBuzzTime();
            lightOn();
            break;
        case Pupitre::STATE_ANSWERED:
            buzzer_->gotoAndStop("STRONG");
            showBuzzTime();
            break;
        case Pupitre::STATE_CORRECT:
            say(pupitre_->label, ChatToken::TYPE_CORRECT);
            playerView_->very_happy();
            bg_->gotoAndStop("CORRECT");
            timeClip_->gotoAndStop("CORRECT");
            break;
        case Pupitre::STATE_WRONG:
            if (!pupitre_->label.empty()) {
                say(pupitre_->label, ChatToken::TYPE_WRONG);
                bg_->gotoAndStop("WRONG");
                timeClip_->gotoAndStop("WRONG");
            }
            break;
        case Pupitre::STATE_QUALIFIED: {
            lightOn();
            // When the local player is disqualified in round 1 or 2, the qualified desks go too,
            // fading without the drop that disqualified ones make.
            auto mine = game ? game->myPupitre() : nullptr;
            if (mine && mine->state() == Pupitre::STATE_DISQUALIFIED &&
                (round == 1 || round == 2)) {
                hideAway(false);
            }
            playerView_->very_happy();
            avatarWaitIn(4000);
            break;
        }
        case Pupitre::STATE_DISQUALIFIED:
            disable();
            playerView_->cry();
            if (round == 1 || round == 2) {
                hideAway(true);
            }
            break;
        default:
            break;
    }
}

void PupitreView::activate() {
    bg_->gotoAndStop("ACTIVE");
    buzzer_->gotoAndStop("UP");
    say();
    playerView_->wait();
    lightOff();
    timeClip_->setVisible(false);
    txtScore_->setVisible(true);
}

void PupitreView::disable() {
    bg_->gotoAndStop("DISABLED");
    buzzer_->gotoAndStop("UP");
    lightOff();
}

void PupitreView::showBuzzTime() {
    if (pupitre_->buzzTime > 0) {
        txtScore_->setVisible(false);
        timeClip_->setVisible(true);
        txtChrono_->setText(pupitre_->buzzTimeToString());
    } else {
        timeClip_->setVisible(false);
        txtScore_->setVisible(true);
    }
}

void PupitreView::hideAway(bool down) {
    std::vector<rt::TweenTo<PupitreView>> to = {{rt::prop::ALPHA, 0}};
    if (down) {
        // The target is worked out from y at the time of the call, not when the tween starts 3 s
        // later: a desk at -60 ends at -10.
        to.push_back({rt::prop::Y, y() + 50});
    }
    rt::Tweener::to(time_, self(), 1, std::move(to))
        .delay(3)
        .ease(&rt::Easing::linear)
        .onComplete([this] { setVisible(false); });
}

void PupitreView::onMasterStatus(std::int32_t userId, std::int32_t level) {
    const PlayerPtr& player = pupitre_->player();
    clipMaster_->setVisible(player && player->AMFUserId == userId && level > 0);
}

void PupitreView::lightOn() {
    light_->setVisible(true);
    playerView_->lightOn();
}

void PupitreView::lightOff() {
    light_->setVisible(false);
    playerView_->lightOff();
}

// Bubbles and emotions.

void PupitreView::setBubble(const std::shared_ptr<rt::MovieClip>& bubble) {
    // The bubble in use may be in mid-tween, so the three are stopped and hidden before the
    // switch. Label and icon are then looked up inside the new bubble and the emotion clips moved
    // to its corner.
    for (const auto& b : {bubbleDefault_, bubbleLeft_, bubbleRight_}) {
        rt::Tweener::killTweensOf(b.get());
        b->setVisible(false);
    }
    bubble_ = bubble;
    txtLabel_ = bubble_->findChild<rt::TextField>("txtLabel");
    icon_ = bubble_->findChild<rt::MovieClip>("icon");
    for (const auto& [name, clip] : emotionClips_) {
        clip->setX(bubble_->x() + EMOTION_DX);
        clip->setY(bubble_->y() + EMOTION_DY);
        clip->setVisible(false);
    }
}

// With no message this closes the bubble; otherwise the text passes through the report check, the
// writing sign and the emotion tags, in that order, and whatever is left is shown. An emotion can
// thus play even when the remaining text is empty and the bubble closes.
void PupitreView::say(const std::optional<std::string>& msg, const std::string& typeIn,
                      double duration) {
    if (disposed_ || !pupitre_->player()) {
        return;
    }
    // Cancels the closing timer of the previous line, which would otherwise cut the new one short.
    Updater::timer().clearEvent(closeBubbleTOID_);
    closeBubbleTOID_ = 0;
    rt::Tweener::killTweensOf(bubble_.get());
    std::string type = typeIn.empty() ? ChatToken::TYPE_NORMAL : typeIn;
    std::string text = msg.value_or("");
    bool reported = false;
    std::string filter = Config::getStr("BLACKLIST_FILTER").value_or("");
    // Reports count for ordinary chat alone, and a filter of N turns them off. With an empty
    // filter a reported player's text is dropped; with other values it is masked.
    if (type == ChatToken::TYPE_NORMAL && filter != "N") {
        const rt::Value& list = SFSGame::blackList();
        reported =
            list.isObject() && list[std::to_string(pupitre_->player()->AMFUserId)].toBoolean();
    }
    // The writing sign can arrive under another type: on the local player's desk it is dropped,
    // elsewhere the type is changed so that the icon branch below matches.
    if (text == ChatToken::WRITING && type != ChatToken::TYPE_WRITING) {
        if (isMine()) {
            text.clear();
        } else {
            type = ChatToken::TYPE_WRITING;
        }
    }
    if (text == ChatToken::WRITING && bubble_->visible()) {
        text.clear();
    }
    // Tags are taken out before the mask is applied, because masked text might no longer contain
    // them in readable form. Passing reported along keeps such a player's emotion from playing.
    text = findTags(text, type, reported);
    if (reported && filter.empty()) {
        text.clear();
    }
    if (text.empty()) {
        hideBubble();
        return;
    }
    if (reported) {
        text = ChatToken::mask(text, filter);
    }
    if (!bubble_->gotoAndStop(type)) {
        bubble_->gotoAndStop(1);
    }
    // A bubble already open, or still closing, keeps its size and takes the new text in place; one
    // that was hidden grows from 0.2.
    if (!bubble_->visible()) {
        bubble_->setScale(0.2);
        bubble_->setAlpha(0);
    }
    bubble_->setVisible(true);
    icon_->setVisible(false);
    // The signs are cleared after the empty test above, so the bubble stays open with the icon and
    // no text.
    if (text == ChatToken::CORRECT && type == ChatToken::TYPE_CORRECT) {
        text.clear();
        icon_->gotoAndStop(type);
        icon_->setVisible(true);
        playerView_->very_happy();
        avatarWaitIn(2000);
    } else if (text == ChatToken::WRITING && type == ChatToken::TYPE_WRITING) {
        text.clear();
        icon_->gotoAndStop(type);
        icon_->setVisible(true);
    }
    // A player's line is that player's own text: shown as it is, never as markup.
    txtLabel_->setText(text);
    Tools::autoSizeText(txtLabel_, true, true);
    showBubble();
    // The timer calls say without a message, which leads to hideBubble. A duration of 0 leaves the
    // bubble open.
    if (duration > 0) {
        closeBubbleTOID_ = Updater::timer().addEventFromNow(
            duration,
            [this] {
                closeBubbleTOID_ = 0;
                say();
            },
            time_);
    }
}

std::string PupitreView::findTags(const std::string& text, const std::string& type, bool reported) {
    if (text.empty()) {
        return text;
    }
    if (ChatToken::length(text) == 1) {
        return text;
    }
    // Removing the tags can leave nothing, in which case say closes the bubble and the emotion is
    // seen alone. The chat sound below is not reached, because sounds for emotions are chosen in
    // setEmotion.
    std::optional<std::string> emotion = ChatToken::findEmotion(text);
    if (emotion) {
        if (!reported) {
            setEmotion(*emotion);
        }
        return ChatToken::withoutTags(text);
    }
    if (type == ChatToken::TYPE_NORMAL) {
        rt::SoundManager::shared().play("chat");
    }
    return text;
}

void PupitreView::showBubble() {
    rt::Tweener::killTweensOf(bubble_.get());
    // Undoes the desk's scale: at 0.8 the bubble grows to 1.25 and so appears at 1. A scale_ of 0
    // counts as 1, which avoids a division by zero.
    double size = 1 / (scale_ != 0 ? scale_ : 1);
    rt::Tweener::to(time_, bubble_, 0.2, {{rt::prop::SCALE_X, size}, {rt::prop::SCALE_Y, size}})
        .ease(&rt::Easing::easeOutBack);
    rt::Tweener::to(time_, bubble_, 0.2, rt::prop::ALPHA, 1).ease(&rt::Easing::linear);
}

void PupitreView::hideBubble() {
    rt::Tweener::killTweensOf(bubble_.get());
    if (!bubble_->visible()) {
        return;
    }
    // The completion holds its own pointer, so it hides the bubble being closed whatever bubble_
    // refers to by then.
    auto bubble = bubble_;
    rt::Tweener::to(time_, bubble_, 0.2, {{rt::prop::SCALE_X, 0.2}, {rt::prop::SCALE_Y, 0.2}})
        .ease(&rt::Easing::easeInBack)
        .onComplete([bubble] { bubble->setVisible(false); });
    rt::Tweener::to(time_, bubble_, 0.1, rt::prop::ALPHA, 0).delay(0.1).ease(&rt::Easing::linear);
}

void PupitreView::setEmotion(const std::string& emotion) {
    if (disposed_ || !pupitre_->player() || !playerView_) {
        return;
    }
    // Emotion clips share one spot, so the previous one is removed before the name is examined; an
    // unknown name then leaves the avatar's mood alone.
    for (const auto& [name, clip] : emotionClips_) {
        rt::Tweener::killTweensOf(clip.get());
        clip->setVisible(false);
    }
    double duration = emotion == "ko" ? KO_MS : EMOTION_MS;
    auto& sounds = rt::SoundManager::shared();
    if (emotion == "angry") {
        sounds.play("chat");
        playerView_->angry();
    } else if (emotion == "happy") {
        sounds.play("chat");
        playerView_->happy();
    } else if (emotion == "cry") {
        sounds.play("chat");
        playerView_->cry();
    } else if (emotion == "ko") {
        playerView_->KO();
    } else if (emotion == "clap") {
        sounds.play("applause_emot", 0.8);
        playerView_->clap();
    } else if (emotion == "shame") {
        sounds.play("chat");
        playerView_->shame();
    } else {
        return;
    }
    avatarWaitIn(duration);
    auto found = emotionClips_.find(emotion);
    if (found == emotionClips_.end()) {
        return;
    }
    auto clip = found->second;
    double sx = bubble_ == bubbleLeft_ ? -1.3 : 1.3;
    clip->setVisible(true);
    clip->setAlpha(0);
    clip->setScale(0.2);
    rt::Tweener::to(time_, clip, 0.2, {{rt::prop::SCALE_X, sx}, {rt::prop::SCALE_Y, 1.3}})
        .ease(&rt::Easing::easeOutBack);
    rt::Tweener::to(time_, clip, 0.2, rt::prop::ALPHA, 1);
    // Starts 1.5 s after the call: the clip grows for 0.2 s, holds, then shrinks and fades from
    // 1.5 to 2 s.
    rt::Tweener::to(time_, clip, 0.5, {{rt::prop::SCALE_X, 0}, {rt::prop::SCALE_Y, 0}})
        .delay(1.5)
        .ease(&rt::Easing::easeInBack);
    rt::Tweener::to(time_, clip, 0.5, rt::prop::ALPHA, 0).delay(1.5).onComplete([clip] {
        clip->setVisible(false);
    });
}

void PupitreView::avatarWaitIn(double ms) {
    // One timer is shared by the moods: the latest call replaces the pending one, so an older mood
    // cannot cut a newer one short.
    Updater::timer().clearEvent(avatarWaitTOID_);
    avatarWaitTOID_ = Updater::timer().addEventFromNow(
        ms,
        [this] {
            avatarWaitTOID_ = 0;
            playerView_->wait();
        },
        time_);
}

// Scores and points.

void PupitreView::onPointsAdded(const std::optional<PointsEvent>& event) {
    if (disposed_ || !event) {
        return;
    }
    PointsEvent e = *event;
    const std::string label = e.label.value_or("");
    if (label == "PUNCH" || label == "WRONG" || label == "SLOW") {
        Updater::timer().addEventFromNow(
            e.delay, [this, label] { updateScore(false, label); }, time_);
    } else {
        Updater::timer().addEventFromNow(
            e.delay, [this, e] { showPoints(e.value, e.label); }, time_);
    }
}

void PupitreView::showPoints(double nbPoints, const std::optional<std::string>& label) {
    if (disposed_ || !pupitre_->player()) {
        return;
    }
    say();
    std::string clip;
    // FLASH and FAST name their clip whatever the amount. Otherwise 2 gives PLUS2 and -2 gives
    // MOINS2, while an amount such as 5 or 0 shows no clip.
    if (label && (*label == "FLASH" || *label == "FAST")) {
        clip = *label;
    } else if (nbPoints == 1 || nbPoints == 2 || nbPoints == 3) {
        clip = "PLUS" + std::to_string(static_cast<int>(nbPoints));
    } else if (nbPoints == -1 || nbPoints == -2 || nbPoints == -3) {
        clip = "MOINS" + std::to_string(static_cast<int>(-nbPoints));
    } else {
        return;
    }
    rt::Tweener::killTweensOf(pointsAnim_.get());
    pointsAnim_->setBlendMode(rt::BlendMode::NORMAL);
    pointsAnim_->gotoAndStop(clip);
    pointsAnim_->setVisible(true);
    if (Texts::exists("BONUS_" + clip)) {
        txtCombo_->setText(Texts::get("BONUS_" + clip));
        txtCombo_->setVisible(true);
    } else {
        txtCombo_->setVisible(false);
    }
    pointsAnim_->setAlpha(0);
    pointsAnim_->setScale(0.5);
    rt::Tweener::to(time_, pointsAnim_, 0.8,
                    {{rt::prop::SCALE_X, 1}, {rt::prop::SCALE_Y, 1}, {rt::prop::ALPHA, 1}});
    // The first tween ends at 0.8 s, the clip holds until 1.3 s and is gone at 1.6 s, when the
    // score is updated. The amount is thus seen before the total changes.
    rt::Tweener::to(time_, pointsAnim_, 0.3, rt::prop::ALPHA, 0)
        .delay(1.3)
        .ease(&rt::Easing::easeInExpo)
        .onComplete([this] {
            updateScore(false);
            pointsAnim_->setVisible(false);
        });
}

void PupitreView::updateScore(bool, const std::string& hitLabel) {
    if (disposed_) {
        return;
    }
    txtScore_->setVisible(true);
    timeClip_->setVisible(false);
    const PlayerPtr& player = pupitre_->player();
    if (!player) {
        txtScore_->setText("");
        return;
    }
    clipLevel_->setVisible(false);
    clipFlag_->setVisible(false);
    double score = pupitre_->score;
    // During a fight the bar takes the score and the text is left blank. The change it returns
    // decides whether a hit is played, so a refresh with nothing changed passes quietly.
    if (fightBar_) {
        double change = fightBar_->update(*pupitre_);
        if (change != 0) {
            if (hitLabel == "PUNCH") {
                punch();
            } else {
                electrocution();
            }
            // Tested inside the change branch, so refreshing a score already at zero does not
            // announce the knockout again. The 700 ms match the approach of punch_, letting the
            // blow arrive first.
            if (score <= 0) {
                Updater::timer().addEventFromNow(
                    700,
                    [this] {
                        playerKO.dispatch(this);
                        setEmotion("ko");
                    },
                    time_);
            }
        }
        txtScore_->setText("");
        return;
    }
    countScore(score);
    LiveGame* game = LiveGame::instance();
    if (isMine() && game) {
        struct Goal {
            int round;
            const char* id;
            double level3, level2, level1;
        };
        // Thresholds are tried from the highest level down, for the round being played. A score of
        // 11 earns level 1 in round 1, where 12 is needed for level 2, but level 2 in round 2.
        for (const Goal& g : {Goal{1, "BUZZER_8", 15, 12, 9}, Goal{2, "BUZZER_10", 14, 11, 8}}) {
            if (game->round() != g.round) {
                continue;
            }
            int level = score >= g.level3 ? 3 : score >= g.level2 ? 2 : score >= g.level1 ? 1 : 0;
            if (level > 0) {
                AchievementManager::unlock(g.id, level);
            }
        }
    }
}

void PupitreView::countScore(double score) {
    auto whole = [](double v) { return std::to_string(static_cast<long long>(std::lround(v))); };
    // A new score supersedes a count still running: left to run, an earlier count-down would
    // end on its own, older target after this one.
    for (std::uint32_t id : countTOIDs_) {
        Updater::timer().clearEvent(id);
    }
    countTOIDs_.clear();
    rt::Tweener::killTweensOf(txtScore_);
    if (txtScore_->text().empty()) {
        txtScore_->setText(whole(score));
    }
    double old = oldScore_;
    if (score > old) {
        // A rise is shown point by point over 500 ms. From 0 to 3, n is 3 and step 250, giving 1,
        // 2 and 3 at 0, 250 and 500 ms.
        int n = static_cast<int>(std::lround(score - old));
        // A gain of one point has no steps between: step 0 rather than a division by zero.
        double step = n > 1 ? 500.0 / (n - 1) : 0;
        bool mine = isMine();
        for (int i = 0; i < n; ++i) {
            double shown = old + i + 1;
            countTOIDs_.push_back(Updater::timer().addEventFromNow(
                i * step,
                [this, shown, mine, whole] {
                    txtScore_->setText(whole(shown));
                    if (mine) {
                        rt::SoundManager::shared().play("score_up");
                    }
                },
                time_));
        }
    } else if (score < old) {
        // A loss shows one point less at once and then counts down: from 5 to 2 the text starts at
        // 4.
        txtScore_->setText(whole(old - 1));
        rt::TweenEngine::own(
            time_, Tools::tweenCounter(txtScore_, std::round(score), 1000, &rt::Easing::linear));
        rt::SoundManager::shared().play("banqueroute");
        Updater::timer().addEventFromNow(
            500, [] { rt::SoundManager::shared().play("electrocution"); }, time_);
        lightyear_->gotoAndStop(1);
        lightyear_->setVisible(true);
        // The avatar vanishes 200 ms into the 1.2 s animation, and the completion below brings it
        // back; removing that completion would leave it hidden.
        Updater::timer().addEventFromNow(
            200, [this] { playerView_->hide(); }, time_);
        rt::Tweener::toFrame(time_, lightyear_, lightyear_->totalFrames(), 1.2)
            .ease(&rt::Easing::linear)
            .onComplete([this] {
                lightyear_->stop();
                lightyear_->setVisible(false);
                playerView_->show();
                playerView_->angry();
                avatarWaitIn(1000);
            });
    } else {
        txtScore_->setText(whole(score));
    }
    // Stored at once although the display may still be counting, so the next change is measured
    // from the real score and not from the number on screen.
    oldScore_ = score;
}

void PupitreView::initFight(const std::shared_ptr<FightBar>& fightBar, int side) {
    // From here on updateScore goes through the bar, and the view's dispose also disposes of it. A
    // null bar leaves the bubble as it is and keeps the ordinary count in use.
    fightBar_ = fightBar;
    if (fightBar_) {
        setBubble(side == 1 ? bubbleRight_ : bubbleLeft_);
        txtScore_->setVisible(false);
    }
}

void PupitreView::punch() {
    rt::SoundManager::shared().play("punch");
    animPunch_->setVisible(true);
    animPunch_->setScaleX(pupitre_->slot == 1 ? 1 : -1);
    punch_->setAlpha(0);
    punch_->setX(-200);
    punch_->setScale(1);
    hit_->setScale(0.5);
    hit_->setRotation(0);
    hit_->setAlpha(0);
    auto anim = animPunch_;
    rt::Tweener::to(
        time_, punch_, 0.7,
        {{rt::prop::X, 0}, {rt::prop::SCALE_X, 2}, {rt::prop::SCALE_Y, 2}, {rt::prop::ALPHA, 1}})
        .ease(&rt::Easing::linear);
    // punch_ moves from -200 to 0 in 0.7 s, then on to 100 while fading until 1 s, when the whole
    // clip is hidden. hit_ grows from 0.4 to 0.6 s and fades until 0.8 s, inside that span.
    rt::Tweener::to(
        time_, punch_, 0.3,
        {{rt::prop::X, 100}, {rt::prop::SCALE_X, 1}, {rt::prop::SCALE_Y, 1}, {rt::prop::ALPHA, 0}})
        .delay(0.7)
        .ease(&rt::Easing::linear)
        .onComplete([anim] { anim->setVisible(false); });
    rt::Tweener::to(time_, hit_, 0.2,
                    {{rt::prop::SCALE_X, 1},
                     {rt::prop::SCALE_Y, 1},
                     {rt::prop::ALPHA, 1},
                     {rt::prop::ROTATION, 90}})
        .delay(0.4)
        .ease(&rt::Easing::linear);
    rt::Tweener::to(time_, hit_, 0.2,
                    {{rt::prop::SCALE_X, 1.5},
                     {rt::prop::SCALE_Y, 1.5},
                     {rt::prop::ALPHA, 0},
                     {rt::prop::ROTATION, 180}})
        .delay(0.6)
        .ease(&rt::Easing::linear);
    Updater::timer().addEventFromNow(
        600, [this] { playerView_->angry(); }, time_);
    avatarWaitIn(1000);
}

void PupitreView::electrocution() {
    Updater::timer().addEventFromNow(
        200, [] { rt::SoundManager::shared().play("electrocution"); }, time_);
    animElectro_->gotoAndStop(1);
    animElectro_->setVisible(true);
    playerView_->angry();
    avatarWaitIn(1000);
    auto anim = animElectro_;
    rt::Tweener::toFrame(time_, animElectro_, animElectro_->totalFrames(), 2)
        .ease(&rt::Easing::linear)
        .onComplete([anim] {
            anim->stop();
            anim->setVisible(false);
        });
}

// The add-buddy control and the debug clicks.

void PupitreView::refreshBuddyButton() {
    const PlayerPtr& player = pupitre_->player();
    // The state doubles as the button's frame: 1 for a player who can be added, 2 for one already
    // invited, known or a friend. 0, for an empty desk or the local player's own, hides the
    // button.
    int state = 0;
    if (player && !isMine()) {
        BuddyRecord& buddy = SFSBuddy::getBuddy(player->AMFUserId);
        state =
            buddy.invited || buddy.status || FriendsManager::isFriend(player->AMFUserId) ? 2 : 1;
    }
    btnAddBuddy_->gotoAndStop(state == 0 ? 1 : state);
    btnAddBuddy_->setVisible(state != 0);
}

void PupitreView::onClick(const rt::Event& event) {
    const PlayerPtr& player = pupitre_->player();
    if (disposed_ || !player) {
        return;
    }
    const auto* mouse = dynamic_cast<const rt::MouseEvent*>(&event);
    LiveGame* game = LiveGame::instance();
    // These debug keys need a mouse event and a game. They do not end the handler, so the click
    // goes on to be treated as an ordinary one.
    if (Config::DEBUG() && mouse && game) {
        if (mouse->ctrlKey) {
            game->connection().sendCommand("getCorrectAnswer", rt::Value::object());
        } else if (mouse->shiftKey) {
            MasterBoard::forceLevelMax = !MasterBoard::forceLevelMax;
            game->onMasterStatus.dispatch(Player::me() ? Player::me()->AMFUserId : 0, 0);
        } else if (mouse->altKey) {
            // Closing the socket, not leaving the game: the connection's loss handling runs.
            game->connection().disconnect();
        }
    }
    bool onButton = false;
    // The target may be a child of the buddy control, so its parents are followed upward until the
    // control or the top is found.
    for (auto* o = dynamic_cast<const rt::DisplayObject*>(event.target()); o; o = o->parent()) {
        if (o == clipBuddy_.get()) {
            onButton = true;
            break;
        }
    }
    // On mobile the first tap reveals the control for 4 s, the last 1.5 of them fading, and
    // returns, so it cannot add a buddy itself. A tap on the control during that time can go on to
    // the popup.
    if (Device::isMobile() && !clipBuddy_->visible()) {
        refreshBuddyButton();
        rt::Tweener::killTweensOf(clipBuddy_.get());
        clipBuddy_->setVisible(true);
        clipBuddy_->setAlpha(1);
        auto buddy = clipBuddy_;
        rt::Tweener::to(time_, clipBuddy_, 1.5, rt::prop::ALPHA, 0)
            .delay(2.5)
            .ease(&rt::Easing::linear)
            .onComplete([buddy] { buddy->setVisible(false); });
        return;
    }
    if (!onButton || !clipBuddy_->visible() || !btnAddBuddy_->visible() ||
        btnAddBuddy_->currentFrame() != 1) {
        return;
    }
    // The pseudo is the player's own text and the popup shows HTML: it goes in escaped.
    std::string pseudo = rt::escapeMarkup(player->pseudo());
    // Copied now, since the desk may seat someone else before the popup is answered.
    std::int32_t userId = player->AMFUserId;
    std::weak_ptr<rt::DisplayObject> weak = weak_from_this();
    PopupManager::show(
        PopupYesNo::create(Texts::get("POPUP_ADD_BUDDY_MESSAGE", pseudo),
                           Texts::get("POPUP_ADD_BUDDY_TITLE", pseudo), "CONFIRM", "CANCEL"),
        "popup_add_buddy", [weak, userId, this](const PopupResult& result) {
            if (result.get(0).toString() != PopupYesNo::YES) {
                return;
            }
            // The request goes out even if the view has gone meanwhile. The lock is tested before
            // disposed_, which is read through this.
            SFSBuddy::addBuddy(userId, true);
            if (weak.lock() && !disposed_) {
                clipBuddy_->gotoAndStop("OUT");
                refreshBuddyButton();
            }
        });
}

void PupitreView::dispose() {
    if (disposed_) {
        return;
    }
    // Set before the teardown begins, so that a handler called during it returns early and the
    // destructor's later call does nothing.
    disposed_ = true;
    // Ends the pending timers and tweens while the clips they use still exist; the ids cleared
    // below have nothing left to name.
    time_.end();
    // The desk model's own disposal drops its listeners; these go with the view all the same,
    // since the desk may outlive it.
    listeners_.clear();
    click_.disconnect();
    closeBubbleTOID_ = avatarWaitTOID_ = 0;
    countTOIDs_.clear();
    if (fightBar_) {
        fightBar_->dispose();
        fightBar_.reset();
    }
    if (playerView_) {
        playerView_->dispose();
    }
    playerKO.removeAll();
    Tooltip::removeTooltip(clipMaster_);
}

}  // namespace velto
