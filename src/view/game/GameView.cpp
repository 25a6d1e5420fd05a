/*
 * Runs the screen of one live game: it builds the layers, then lets the game's signals drive them.
 * The constructor creates the views and connects the handlers, while the desks wait until the view
 * first reaches a stage. onStateChanged() is the hub, which sets the lighting, moves the question
 * box along, shows track pictures and starts rounds and the end panel. Timers, tweens and signal
 * connections are tied to time_ or, for pictures, to pictureToken_, so that dispose() can stop
 * them. After dispose() game_ is null.
 */
#include "view/game/GameView.h"

#include "avatar3D/AvatarRenderer.h"
#include "classes/LiveGame.h"
#include "classes/SFSBuddy.h"
#include "classes/StreamPlayer.h"
#include "classes/achievements/AchievementManager.h"
#include "classes/tracker/TrackerAPI.h"
#include "platform/display/MouseEvent.h"
#include "platform/display/Stage.h"
#include "platform/display/TweenProps.h"
#include "platform/sound/SoundManager.h"
#include "platform/symbols/SymbolLibrary.h"
#include "platform/tween/Tweener.h"
#include "utils/BackKeyStack.h"
#include "utils/Config.h"
#include "utils/Device.h"
#include "utils/Dock.h"
#include "utils/DynProps.h"
#include "utils/Texts.h"
#include "utils/Tools.h"
#include "utils/Updater.h"
#include "view/HUD/HUDDisconnect.h"
#include "view/HUD/HUDPlaylistName.h"
#include "view/Interface.h"
#include "view/Tooltip.h"
#include "view/game/JingleM1.h"
#include "view/game/JingleM2.h"
#include "view/game/JingleM3.h"

namespace velto {

namespace {
// Units differ by use: the values handed to the Updater's timer are milliseconds, the picture
// times go to tweens and are seconds.
constexpr double BANNER_DURATION = 6000;
constexpr double FIGHT_SETUP_DELAY = 2000;
constexpr double ALBUM_PICTURE_SECONDS = 6;
constexpr double ARTIST_PICTURE_SECONDS = 3;
constexpr double WAITING_MUSIC_VOLUME = 0.3;
// The layers that move out of the way of a mobile keyboard.
constexpr const char* SLIDING_LAYERS[] = {"container_chrono", "container_messager_top",
                                          "container_questionbox"};
// The name under which onTextInput() stores a layer's resting y on the layer itself; dispose()
// clears it.
constexpr const char* REST_KEY = "POSY";

struct LayerDock {
    const char* layer;
    const char* side;
    double dx, dy;
};
// Where each layer of the screen sits against the screen's edges. A layer whose content
// changes is measured by its own "zone", so that it lands in the same place whatever shows.
constexpr LayerDock LAYER_DOCKS[] = {
    {"container_questionbox", Dock::TOP, 0, 50},
    {"container_chrono", Dock::TOP, 0, 80},
    {"container_messager_top", Dock::TOP, 0, 80},
    {"container_messager_bottom", Dock::BOTTOM, 0, 60},
    {"container_chatbox", Dock::TOP_LEFT, 5, 0},
    {"container_masterboard", Dock::BOTTOM, 0, 0},
    {"clipDebug", Dock::BOTTOM_RIGHT, 10, 10},
};
}  // namespace

std::shared_ptr<GameView> GameView::create(LiveGame* game) {
    auto view = std::shared_ptr<GameView>(new GameView(game));
    // The header's quit button holds the screen weakly, which needs the screen owned first.
    view->takeTheWayOut();
    // An empty message without a player takes the path that hides the banner, so the screen starts
    // without one.
    view->onMessageReceived("", nullptr, std::nullopt, "");
    return view;
}

// The game may be null. The screen is then built with a look drawn at random, no signals are
// connected, and the handlers that need a game return early.
GameView::GameView(LiveGame* game)
    : SymbolClip("mcGameView"),
      game_(game),
      look_(GameLook::choose(game ? game->gameData().mode() : std::string())) {
    containerPupitres_ = bind<rt::DisplayObjectContainer>("container_pupitres");
    containerJingles_ = bind<rt::DisplayObjectContainer>("container_jingles");
    containerPics_ = bind<rt::DisplayObjectContainer>("container_pics");
    containerPics_->setMouseEnabled(false);
    containerPics_->setMouseChildren(false);
    questionBox_ = QuestionBox::create();
    bind<rt::DisplayObjectContainer>("container_questionbox")->addChild(questionBox_);
    chronoView_ = ChronoView::create(game_ ? game_->chrono() : nullptr);
    bind<rt::DisplayObjectContainer>("container_chrono")->addChild(chronoView_);
    messager_ = GameMessager::create();
    auto top = bind<rt::DisplayObjectContainer>("container_messager_top");
    top->addChild(messager_);
    messager_->setPlaces(top, bind<rt::DisplayObjectContainer>("container_messager_bottom"));
    buildSocialViews();
    buildDebugTools();
    buildBackground();
    // Works only after buildBackground(), since it returns when the two lighting clips are
    // missing. Forcing it sets the frame even if the clip already reports that label.
    setAmbiance("DARK", 0, true);
    // Avatar renderings still queued by the previous page are dropped.
    AvatarRenderer::get().reset();

    if (game_) {
        // The signals are connected last because the handlers use the question box, the chat box
        // and the banner without null checks. Adding them with time_ lets dispose() cut them all
        // at once.
        game_->onStateChanged.add([this](LiveGame::State s) { onStateChanged(s); }, time_);
        game_->onMessageReceived.add(
            [this](const std::string& m, const PlayerPtr& p, std::optional<double> d,
                   const std::string& t) { onMessageReceived(m, p, d, t); },
            time_);
        game_->onQuestionStart.add([this] { questionBox_->startQuestion(); }, time_);
        if (GameChrono* chrono = game_->chrono()) {
            chrono->onEvent.add([this](const std::string& e) { onChronoEvent(e); }, time_);
        }
        game_->onQuestionInit.add([this] { onQuestionInit(); }, time_);
        game_->onOkToLeave.add([this](bool ok) { onOkToLeave(ok); }, time_);
        game_->onTextInput.add([this](bool open) { onTextInput(open); }, time_);
        game_->onCountdown.add([this](double) { onCountdown(); }, time_);
    }
}

void GameView::buildBackground() {
    auto layer = bind<rt::DisplayObjectContainer>("container_bg");
    auto& library = rt::SymbolLibrary::shared();
    bg1_ = library.createClip(look_.backgroundSymbol());
    // The order of the addChild calls is the order of depth: bg2_ must lie over bg1_ for the
    // cross-fade in setAmbiance(), the visualiser covers both, and the overlay goes on top.
    bg2_ = library.createClip(look_.backgroundSymbol());
    layer->addChild(bg1_);
    layer->addChild(bg2_);
    visualiser_ = StreamPlayerView::create(look_.makeEqualizer());
    layer->addChild(visualiser_);
    if (std::string over = look_.overlaySymbol(); !over.empty()) {
        bgOver_ = library.createClip(over);
        bgOver_->setMouseEnabled(false);
        bgOver_->setMouseChildren(false);
        layer->addChild(bgOver_);
    }
    layer->setMouseChildren(false);
}

void GameView::buildDebugTools() {
    auto clip = bind<rt::MovieClip>("clipDebug");
    if (!Config::DEBUG()) {
        clip->setVisible(false);
        return;
    }
    for (int phase = 1; phase <= 3; ++phase) {
        std::string number = std::to_string(phase);
        auto button = bind<rt::MovieClip>("clipDebug.btnPhase" + number);
        Tools::setAsButton(button, "PHASE " + number);
        time_.hold(button->on<rt::MouseEvent>(
            rt::MouseEvent::MOUSE_DOWN, [this, phase](rt::MouseEvent&) { forcePhase(phase); },
            false, 0, this));
    }
}

void GameView::forcePhase(int phase) {
    if (!game_) {
        return;
    }
    // A later phase needs no more players than it seats.
    int players = game_->getNbPlayers();
    // With three players, phase 2 may be forced but phase 3 may not; with five, only phase 1 goes
    // through.
    if ((phase == 2 && players > 4) || (phase == 3 && players > 2)) {
        return;
    }
    game_->connection().sendCommand("forceStartGame", rt::Value::object({{"phase", phase}}));
}

void GameView::takeTheWayOut() {
    std::weak_ptr<rt::DisplayObject> weak = weak_from_this();
    quitClick_ = HUDDisconnect::clicked().add([this, weak] {
        // The header's signal belongs to no single screen, so the handler first checks that this
        // one is still alive and not disposed.
        if (!weak.lock() || disposed_) {
            return;
        }
        Tooltip::hideCurrentTooltip();
        BackKeyStack::call();
    });
    HUDDisconnect::setTooltip();
}

void GameView::onOkToLeave(bool ok) {
    if (!game_) {
        return;
    }
    // The warning appears only when leaving is not yet allowed and the game was charged; in an
    // uncharged game the plain tooltip always stays.
    if (ok || !game_->charged()) {
        HUDDisconnect::setTooltip(std::string("TOOLTIP_QUIT_GAME_OK"), Tooltip::TYPE_NORMAL);
    } else {
        HUDDisconnect::setTooltip(std::string("TOOLTIP_QUIT_GAME_KO"), Tooltip::TYPE_WARNING);
    }
}

GameView::~GameView() {
    dispose();
}

void GameView::onStageChanged(rt::Stage* stage) {
    // Does its work once, on the first stage: a null stage means the view was taken off, and a
    // second pass would add every desk again.
    if (!stage || desksMade_ || !game_) {
        return;
    }
    desksMade_ = true;
    // The 1024 x 600 art covers the whole screen.
    double cover =
        std::max(stage->stageWidth() / 1024.0, stage->stageHeight() / 600.0) / Dock::globalScale();
    // On a 1280 x 900 stage with a global scale of 1 the ratios are 1.25 and 1.5; the larger wins,
    // so the art measures 1536 x 900 and overflows sideways. A stage without a size leaves the
    // scale as it is.
    if (cover > 0) {
        auto layer = bind<rt::DisplayObject>("container_bg");
        layer->setScaleX(cover);
        layer->setScaleY(cover);
    }
    for (const LayerDock& d : LAYER_DOCKS) {
        Dock::attach(bind<rt::DisplayObject>(d.layer).get(), d.side, d.dx, d.dy);
    }
    for (const PupitrePtr& p : game_->pupitres()) {
        addPupitre(p);
    }
    // On a phone the desks stand on the screen's bottom edge, measured once they are seated
    // (an empty layer would put their tops there); a desktop window keeps the art's place.
    if (Device::isMobile()) {
        Dock::attach(containerPupitres_.get(), Dock::BOTTOM);
    }
    stage->setFocus(nullptr);
}

std::string GameView::ambiance() const {
    // The current lighting is on bg2_ at the highest quality and on bg1_ below it, where bg2_ is
    // hidden.
    const auto& shown = bg2_ && bg2_->visible() ? bg2_ : bg1_;
    return shown ? shown->currentLabel() : std::string();
}

void GameView::setAmbiance(const std::string& ambiance, double transition, bool force) {
    if (!bg1_ || !bg2_) {
        return;
    }
    // A look without a frame for this lighting shows its first frame.
    auto show = [&ambiance](rt::MovieClip& clip) {
        if (!clip.gotoAndStop(ambiance)) {
            clip.gotoAndStop(1);
        }
    };
    if (Device::quality != Device::QUALITY_HIGH) {
        // One layer switched at once, the other hidden: no fade below the highest quality.
        if (!force && bg1_->currentLabel() == ambiance) {
            return;
        }
        rt::Tweener::killTweensOf(static_cast<const rt::Tweenable*>(bg2_.get()));
        show(*bg1_);
        bg1_->setVisible(true);
        bg1_->setAlpha(1);
        bg2_->setVisible(false);
        return;
    }
    // The comparison uses bg2_ here, as that is the clip that carries the current lighting in this
    // mode.
    if (!force && bg2_->currentLabel() == ambiance) {
        return;
    }
    // The old lighting stays below while the new one fades in over it.
    bg1_->gotoAndStop(bg2_->currentFrame());
    bg1_->setVisible(true);
    bg1_->setAlpha(1);
    show(*bg2_);
    bg2_->setVisible(true);
    bg2_->setAlpha(0);
    // An older fade still running would hide bg1_ when it completes, in the middle of this one.
    rt::Tweener::killTweensOf(static_cast<const rt::Tweenable*>(bg2_.get()));
    std::weak_ptr<rt::MovieClip> lower = bg1_;
    // The transition is given in milliseconds and the tween takes seconds: 300 becomes 0.3.
    rt::Tweener::to(time_, bg2_, transition / 1000, rt::prop::ALPHA, 1)
        .ease(&rt::Easing::linear)
        .onComplete([lower] {
            if (auto clip = lower.lock()) {
                clip->setVisible(false);
            }
        });
}

void GameView::addPupitre(const PupitrePtr& pupitre) {
    auto view = PupitreView::create(pupitre);
    // The order of this list matters later: in the duel, the first two entries become the left and
    // the right finalist.
    pupitres_.push_back(view);
    containerPupitres_->addChild(view);
}

std::shared_ptr<PupitreView> GameView::myPupitreView() const {
    auto me = Player::me();
    return me ? getPupitreView(me->AMFUserId) : nullptr;
}

std::shared_ptr<PupitreView> GameView::getPupitreView(std::int32_t userId) const {
    for (const auto& v : pupitres_) {
        const PlayerPtr& p = v->pupitre()->player();
        // Desks without a player are passed over, so the result is null when nobody seated has
        // this id.
        if (p && p->AMFUserId == userId) {
            return v;
        }
    }
    return nullptr;
}

void GameView::onStateChanged(LiveGame::State state) {
    onSocialState(state);
    auto& sounds = rt::SoundManager::shared();
    switch (state) {
        case LiveGame::STATE_INITIALIZED:
            setAmbiance("DARK");
            waitingMusic_ = sounds.playLoop("music_waiting", WAITING_MUSIC_VOLUME);
            for (const auto& v : pupitres_) {
                // Shows the desks of the other players; the player's own desk and empty ones are
                // left as they are.
                const PlayerPtr& p = v->pupitre()->player();
                if (p && !p->isMe()) {
                    v->setVisible(true);
                }
            }
            if (auto label = HUDPlaylistName::instance()) {
                // A game code marks a private game; without one the mode label is emptied, so that
                // no earlier text remains.
                label->setMode(game_->gameCode().empty() ? std::string()
                                                         : Texts::get("PRIVATE_GAMES"));
                if (const rt::Value& playlist = game_->playlist(); playlist.isObject()) {
                    label->setName(playlist["playlistLbl"].toString());
                }
            }
            break;
        case LiveGame::STATE_READY:
            waitingMusic_.pause();
            SFSBuddy::setStatus("playing_" + std::to_string(game_->round()));
            TrackerAPI::trackPageview("play", "gameStart");
            bind<rt::DisplayObject>("clipDebug")->setVisible(false);
            break;
        case LiveGame::STATE_WAITING_QUESTION:
            setAmbiance("DARK", 1000);
            break;
        case LiveGame::STATE_BUZZ_TIME:
            if (const auto& question = game_->currentExtract();
                question && question->questType == 1) {
                // The timer is filed under the address of pictureToken_ instead of time_, so
                // cancelTrackPictures() can drop it alone when the answer comes before the delay
                // is over.
                Updater::timer().addEventFromNow(
                    ARTIST_PICTURE_DELAY,
                    [this] { showTrackPicture("artist", ARTIST_PICTURE_SECONDS); }, &pictureToken_);
            }
            setAmbiance("NORMALE", 300);
            messager_->hide();
            questionBox_->resumeQuestion();
            break;
        case LiveGame::STATE_SQUARE_TIME:
            questionBox_->startSquareTime();
            break;
        case LiveGame::STATE_ANSWER_TIME:
            setAmbiance("NORMALE");
            questionBox_->startAnswer();
            cancelTrackPictures();
            break;
        case LiveGame::STATE_WAITING_RESULT:
            setAmbiance("DARK");
            questionBox_->waitResult();
            break;
        case LiveGame::STATE_INACTIVE:
            setAmbiance("DARK");
            questionBox_->setInactive();
            break;
        case LiveGame::STATE_REVEAL:
            setAmbiance("LIGHT");
            questionBox_->reveal();
            showTrackPicture("album", ALBUM_PICTURE_SECONDS);
            break;
        case LiveGame::STATE_NEXT_ROUND:
            initRound();
            break;
        case LiveGame::STATE_LOSE:
        // Both outcomes share one path; onGameEnded() ignores a second call once the panel exists.
        case LiveGame::STATE_WIN:
            onGameEnded();
            setAmbiance("LIGHT");
            break;
        case LiveGame::STATE_QUALIF:
            setAmbiance("LIGHT");
            sounds.play("applause_medium");
            break;
        case LiveGame::STATE_DISCONNECTED:
            setAmbiance("DARK");
            break;
        case LiveGame::STATE_CLOSED:
            // Leaves game_ null and the views disposed, so nothing after this point may use them.
            dispose();
            break;
        default:
            break;
    }
}

void GameView::onChronoEvent(const std::string& event) {
    if (!game_ || event != GameChrono::EVENT_SECOND_TICK) {
        return;
    }
    LiveGame::State state = game_->state();
    bool asking = state == LiveGame::STATE_BUZZ_TIME || state == LiveGame::STATE_SQUARE_TIME;
    int left = game_->chrono()->secondLeft();
    // Ticks at 3, 2 and 1 seconds left, both while a question is open and before the game starts;
    // the timeout sound at 0 belongs to questions only.
    if (left >= 1 && left <= 3 && (asking || state == LiveGame::STATE_INITIALIZED)) {
        rt::SoundManager::shared().play("chrono_tick");
    } else if (left == 0 && asking) {
        rt::SoundManager::shared().play("timeout");
    }
}

void GameView::onCountdown() {
    // Must come first, or it would silence the countdown as well.
    rt::SoundManager::shared().stopAll();
    rt::SoundManager::shared().play("countdown4");
    chatBox_->desactivate();
}

void GameView::onTextInput(bool open) {
    if (!game_) {
        return;
    }
    if (Interface* ui = Interface::instance(); ui && ui->container_header()) {
        ui->container_header()->setVisible(!open);
    }
    std::vector<std::string> names(std::begin(SLIDING_LAYERS), std::end(SLIDING_LAYERS));
    // The fight bars move with the other layers only in the third round, the one that has them.
    if (game_->round() == 3) {
        names.emplace_back("container_fightbars");
    }
    for (const std::string& name : names) {
        auto layer = bind<rt::DisplayObject>(name);
        rt::Value rest = DynProps::get(layer, REST_KEY);
        // The y is read once, the first time the layer slides. Later calls may come in the middle
        // of a slide, when the current y is no resting place.
        if (!rest.isNumber()) {
            rest = rt::Value(layer->y());
            DynProps::set(layer, REST_KEY, rest);
        }
        // Each slide starts from the rest position, so repeated slides never drift, and
        // replaces the one running (whose delayed lift would otherwise take over later).
        rt::Tweener::killTweensOf(static_cast<const rt::Tweenable*>(layer.get()));
        layer->setY(rest.toNumber());
        if (open) {
            rt::Tweener::to(time_, layer, 0.6, rt::prop::Y, rest.toNumber() - TEXT_INPUT_LIFT)
                .delay(0.3);
        } else {
            rt::Tweener::to(time_, layer, 0.4, rt::prop::Y, rest.toNumber());
        }
    }
}

void GameView::showTrackPicture(const std::string& type, double duration) {
    // Drops any earlier request first, which also changes the token; the copy taken further down
    // is therefore the new one.
    cancelTrackPictures();
    if (!game_) {
        return;
    }
    const auto& question = game_->currentExtract();
    if (!question || !question->pictures.isObject()) {
        return;
    }
    // The entry may be a plain address, a base64 string when encrypted is 1, or a list whose first
    // item holds the address under "url". Any other shape, or an empty list, shows nothing.
    rt::Value value = question->pictures[type];
    if (question->encrypted == 1 && value.isString()) {
        value = rt::Value(Tools::base64Decode(value.toString()));
    }
    if (value.isArray()) {
        value = value.asArray().empty() ? rt::Value() : value[0]["url"];
    }
    std::string address = value.isString() ? value.toString() : std::string();
    if (address.empty()) {
        return;
    }
    std::uint64_t token = pictureToken_;
    std::weak_ptr<rt::DisplayObject> weak = weak_from_this();
    // The sprite waits here while its bitmap loads. The callback takes it from this member, so
    // resetting the member is enough to stop a late picture from being shown.
    pendingPicture_ =
        Tools::loadBitmap(address, PICTURE_SIZE, PICTURE_SIZE,
                          [this, weak, token, type, duration](const std::shared_ptr<rt::Bitmap>&) {
                              // A picture that arrives after the screen moved on, or went, is
                              // dropped.
                              if (!weak.lock() || token != pictureToken_ || !pendingPicture_) {
                                  return;
                              }
                              auto picture = std::move(pendingPicture_);
                              onTrackPictureLoaded(type, duration, picture);
                          });
}

void GameView::onTrackPictureLoaded(const std::string& type, double duration,
                                    const std::shared_ptr<rt::Sprite>& picture) {
    // The frame clip is made for the first picture and reused, hidden in between.
    if (!trackPic_) {
        trackPic_ = rt::SymbolLibrary::shared().createClip("mcTrackAlbum");
        containerPics_->addChild(trackPic_);
        Dock::attach(trackPic_.get(), Dock::TOP_LEFT, 70, 70);
    }
    auto holder = trackPic_->findChild<rt::DisplayObjectContainer>("container_pic");
    if (!trackPic_->gotoAndStop(type)) {
        trackPic_->gotoAndStop(1);
    }
    if (holder) {
        holder->removeChildren();
        holder->addChild(picture);
    }
    trackPic_->setVisible(true);
    trackPic_->setAlpha(0);
    // The last picture's fade-out would otherwise still run and hide the clip under the new one.
    rt::Tweener::killTweensOf(static_cast<const rt::Tweenable*>(trackPic_.get()));
    rt::Tweener::to(time_, trackPic_, 1, rt::prop::ALPHA, 1).ease(&rt::Easing::linear);
    std::weak_ptr<rt::MovieClip> clip = trackPic_;
    std::weak_ptr<rt::Sprite> shown = picture;
    // Both tweens are set up now, and the delay keeps them apart: with a duration of 3 the picture
    // fades in during the first second, stays until the third and is gone by the fourth.
    rt::Tweener::to(time_, trackPic_, 1, rt::prop::ALPHA, 0)
        .ease(&rt::Easing::linear)
        .delay(duration)
        .onComplete([clip, shown] {
            auto c = clip.lock();
            auto p = shown.lock();
            if (c) {
                c->setVisible(false);
            }
            // Removes the sprite this fade was made for, which may already have been taken out for
            // a newer picture.
            if (p && p->parent()) {
                p->parent()->removeChild(p);
            }
        });
}

void GameView::cancelTrackPictures() {
    // Three steps cover the three stages of a request: the timer not yet fired, the load under
    // way, whose token no longer matches, and the sprite waiting for it.
    Updater::timer().clearEvents(&pictureToken_);
    ++pictureToken_;
    pendingPicture_.reset();
}

void GameView::onMessageReceived(const std::string& message, const PlayerPtr& player,
                                 std::optional<double> duration, const std::string& type) {
    std::string kind = type.empty() ? "NORMAL" : type;
    // Without a player the message goes to the banner; with one it becomes speech at that player's
    // desk, and is dropped if no desk has that player.
    if (!player) {
        if (message.empty()) {
            messager_->hide();
        } else {
            // The default applies only when no duration was sent. A duration of 0 is passed on,
            // and the banner then stays until it is replaced or hidden, except for errors.
            messager_->setMessage(message, duration.value_or(BANNER_DURATION), kind);
        }
        return;
    }
    if (auto desk = getPupitreView(player->AMFUserId)) {
        desk->say(message, kind, duration.value_or(Config::getNum("CHAT_MESSAGE_DISPLAY_TIME")));
    }
}

void GameView::onQuestionInit() {
    questionBox_->initQuestion();
    chatBox_->hideHistory();
    for (const auto& v : pupitres_) {
        v->updateScore();
    }
    if (auto* s = stage()) {
        // Takes the keyboard focus away from whatever field held it as the question begins.
        s->setFocus(nullptr);
    }
}

void GameView::initRound() {
    const int round = game_->round();
    // Avatar renderings still queued for the previous round are dropped.
    AvatarRenderer::get().reset();
    setAmbiance("DARK", 1000);
    SFSBuddy::setStatus("playing_" + std::to_string(round));
    // A disqualified desk's view stays in its layer, hidden by its own state; its desk lets go
    // of the player so that the view drops the avatar.
    std::vector<std::shared_ptr<PupitreView>> kept;
    // Has to run before the duel is set up, because the third round takes its finalists from the
    // first two desks left in the list.
    for (const auto& v : pupitres_) {
        if (v->pupitre()->state() == Pupitre::STATE_DISQUALIFIED) {
            v->pupitre()->dispose();
        } else {
            kept.push_back(v);
        }
    }
    pupitres_ = std::move(kept);

    if (jingleView_) {
        jingleView_->dispose();
        jingleView_.reset();
    }
    if (round == 1) {
        jingleView_ = JingleM1::create();
    } else if (round == 2) {
        jingleView_ = JingleM2::create();
    } else if (round == 3) {
        auto playerOf = [this](std::size_t i) {
            // With fewer than two desks left, the missing finalist is passed as null.
            return i < pupitres_.size() ? pupitres_[i]->pupitre()->player() : PlayerPtr();
        };
        jingleView_ = JingleM3::create(playerOf(0), playerOf(1));
    }
    if (!jingleView_) {
        return;
    }
    std::shared_ptr<rt::DisplayObjectContainer> holder = containerJingles_;
    // The duel's jingle lies over the header too.
    if (Interface* ui = Interface::instance(); round == 3 && ui && ui->container_header()) {
        holder = ui->container_header();
    }
    holder->addChild(jingleView_);
    rt::Point at = Jingle::centredPosition(Dock::globalScale());
    jingleView_->setX(at.x);
    jingleView_->setY(at.y);
    jingleView_->onComplete.add([this] { containerJingles_->removeChildren(); });
    jingleView_->start();
    if (round == 3) {
        // The duel is set up two seconds after the jingle starts. The timer is on time_, so
        // closing the screen in between cancels it.
        Updater::timer().addEventFromNow(
            FIGHT_SETUP_DELAY, [this] { initFight(); }, time_);
    }
}

void GameView::initFight() {
    // The bar doubles as the mark that the duel is set up; running twice would connect the
    // knock-out handler again and count each knock-out twice.
    if (fightBar_) {
        return;
    }
    auto deskAt = [this](std::size_t i) {
        return i < pupitres_.size() ? pupitres_[i] : std::shared_ptr<PupitreView>();
    };
    for (const auto& desk : {deskAt(0), deskAt(1)}) {
        if (desk) {
            desk->playerKO.add([this](PupitreView* v) { playKO(v); }, time_);
        }
    }
    fightBar_ = FightBar::create();
    fightBar_->assignPupitres(deskAt(0), deskAt(1));
    bind<rt::DisplayObjectContainer>("container_fightbars")->addChild(fightBar_);
    fightBar_->show();
    questionBox_->initFight();
}

void GameView::playKO(PupitreView* view) {
    if (!view) {
        return;
    }
    auto ko = rt::SymbolLibrary::shared().createClip("mcKO");
    ko->setMouseEnabled(false);
    ko->setMouseChildren(false);
    addChild(ko);
    ko->gotoAndStop(1);
    std::weak_ptr<rt::MovieClip> weak = ko;
    // Plays the clip from its first frame to its last over KO_SECONDS, after which it removes
    // itself.
    rt::Tweener::toFrame(time_, ko, ko->totalFrames(), KO_SECONDS)
        .ease(&rt::Easing::linear)
        .onComplete([weak] {
            if (auto clip = weak.lock(); clip && clip->parent()) {
                clip->parent()->removeChild(clip);
            }
        });
    Updater::timer().addEventFromNow(
        KO_SOUND_DELAY, [] { rt::SoundManager::shared().play("ko"); }, time_);

    const PlayerPtr& me = Player::me();
    if (!me) {
        return;
    }
    // The view passed in is the desk that was knocked out, so the player's own desk means one
    // received and any other counts below as one given.
    if (view->isMine()) {
        me->addStat("nbKoReceived");
        return;
    }
    me->addStat("nbKoGiven");
    if (auto mine = myPupitreView(); mine && mine->pupitre()) {
        // The player's own score decides the extra counter: 0 or less at the same time is a
        // double, an untouched 100 is perfect, and anything between adds nothing.
        double score = mine->pupitre()->score;
        if (score <= 0) {
            me->addStat("nbDoubleKo");
        } else if (score == FightBar::MAX_ENERGY) {
            me->addStat("nbPerfectKo");
        }
    }
    if (const auto& question = game_ ? game_->currentExtract() : nullptr) {
        if (question->questOrder == 4) {
            me->addStat("nbQuickKo");
        }
        // Checked apart from the fourth-question case, so in a set of four questions one knock-out
        // raises both counters.
        if (question->questOrder == question->questTotal) {
            me->addStat("nbKoGivenLastQuestion");
        }
    }
    Updater::timer().addEventFromNow(
        KO_ACHIEVEMENTS_DELAY, [this] { checkAchievementsAfterKO(); }, time_);
}

void GameView::checkAchievementsAfterKO() {
    const PlayerPtr& me = Player::me();
    if (!me) {
        return;
    }
    auto count = [&me](const char* counter) { return me->stats[counter].toNumber(); };
    // The highest level whose threshold the counter reaches; none below the first.
    auto unlock = [](const char* id, double n, std::initializer_list<double> thresholds) {
        int level = 0;
        for (double t : thresholds) {
            // The comparison adds 1 for each threshold reached: a counter of 12 against 1, 10 and
            // 100 gives level 2.
            level += n >= t;
        }
        if (level > 0) {
            AchievementManager::unlock(id, level);
        }
    };
    unlock("GLOVE_7", count("nbPerfectKo"), {1, 10, 100});
    unlock("GLOVE_8", count("nbDoubleKo"), {1, 5, 15});
    unlock("GLOVE_9", count("nbQuickKo"), {1, 10, 50});
    double given = count("nbKoGiven");
    // One counter feeds two achievements: 49 gives level 3 of GLOVE_10, and from 50 on only
    // GLOVE_11 is raised, starting at level 1.
    if (given >= 50) {
        unlock("GLOVE_11", given, {50, 100, 500});
    } else {
        unlock("GLOVE_10", given, {5, 15, 30});
    }
}

void GameView::onGameEnded() {
    if (!game_ || endGamePanel_) {
        return;
    }
    // The chat closes for games that end in the first two rounds; after the duel it is left as it
    // was.
    if (game_->round() < 3) {
        chatBox_->desactivate();
    }
    // A game without rewards gets an empty set, so the panel can be built either way.
    endGamePanel_ = EndGamePanel::create(game_->round(), game_->rewards().value_or(GameRewards{}));
    LiveGame* game = game_;
    endGamePanel_->onReplay.add(
        [game](const std::string& reason, bool retry) { game->closeGame(reason, retry); }, time_);
    if (fightBar_) {
        fightBar_->hide();
    }
    // The panel and the track previews take the screen: what they would half cover goes.
    for (const char* layer :
         {"container_questionbox", "container_chrono", "container_pics", "container_pupitres"}) {
        bind<rt::DisplayObject>(layer)->setVisible(false);
    }
    auto panelLayer = bind<rt::DisplayObjectContainer>("container_panel");
    // The results cover every other layer, a track picture still fading out included.
    setChildIndex(panelLayer.get(), numChildren() - 1);
    panelLayer->addChild(endGamePanel_);
    trackScroller_ = TrackPreviewScroller::create();
    // Added after the panel layer was moved to the top, so the previews lie above the results.
    addChild(trackScroller_);
    Dock::attach(trackScroller_.get(), Dock::BOTTOM);
    trackScroller_->setup(game_->allExtracts());
}

void GameView::buildSocialViews() {
    chatBox_ = SmallChatbox::create();
    bind<rt::DisplayObjectContainer>("container_chatbox")->addChild(chatBox_);
    masterBoard_ = MasterBoard::create();
    bind<rt::DisplayObjectContainer>("container_masterboard")->addChild(masterBoard_);
    if (!game_) {
        return;
    }
    // The handler copies the pointer, so it does not need this view to send a message. Without a
    // game the chat box exists but its messages go nowhere.
    LiveGame* game = game_;
    chatBox_->onMessageSent.add([game](const std::string& text) { game->sendChatMessage(text); },
                                time_);
}

void GameView::onSocialState(LiveGame::State state) {
    // The chat opens while players wait and at the reveal, and closes when buzzing starts or the
    // link drops; the other states leave it as it is.
    if (state == LiveGame::STATE_INITIALIZED || state == LiveGame::STATE_REVEAL) {
        chatBox_->activate();
    } else if (state == LiveGame::STATE_BUZZ_TIME || state == LiveGame::STATE_DISCONNECTED) {
        chatBox_->desactivate();
    }
}

void GameView::disposeSocialViews() {
    chatBox_->dispose();
    masterBoard_->dispose();
}

void GameView::dispose() {
    if (disposed_) {
        return;
    }
    // Set before anything is taken apart, so that a call coming back in during the teardown, or
    // later from the destructor, returns at once.
    disposed_ = true;
    // Ends the signals, timers and tweens first, as their handlers would otherwise reach views
    // that are already disposed.
    time_.end();
    AvatarRenderer::get().reset(true);
    if (jingleView_) {
        jingleView_->dispose();
        jingleView_.reset();
    }
    if (fightBar_) {
        fightBar_->dispose();
    }
    if (endGamePanel_) {
        endGamePanel_->dispose();
    }
    if (trackScroller_) {
        trackScroller_->dispose();
    }
    questionBox_->dispose();
    chronoView_->dispose();
    for (const char* name : {"container_chrono", "container_fightbars", "container_messager_top",
                             "container_messager_bottom", "container_questionbox"}) {
        // Removes the resting positions that onTextInput() stored on the layers.
        DynProps::clear(bind<rt::DisplayObject>(name), REST_KEY);
    }
    cancelTrackPictures();
    // The header's quit button no longer leads to this screen.
    quitClick_ = rt::ScopedConnection();
    HUDDisconnect::setTooltip();
    messager_->dispose();
    visualiser_->dispose();
    disposeSocialViews();
    for (const auto& v : pupitres_) {
        v->dispose();
    }
    pupitres_.clear();
    game_ = nullptr;
    StreamPlayer::reset();
}

}  // namespace velto
