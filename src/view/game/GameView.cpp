#include "view/game/GameView.h"

#include <random>

#include "classes/LiveGame.h"
#include "classes/SFSBuddy.h"
#include "classes/StreamPlayer.h"
#include "classes/achievements/AchievementManager.h"
#include "platform/display/Stage.h"
#include "platform/sound/SoundManager.h"
#include "platform/symbols/SymbolLibrary.h"
#include "platform/tween/Tweener.h"
#include "utils/Config.h"
#include "utils/Dock.h"
#include "utils/Updater.h"
#include "view/Interface.h"
#include "view/game/EqualizerMasters.h"
#include "view/game/EqualizerNC.h"
#include "view/game/EqualizerPsyche.h"
#include "view/game/EqualizerRandom.h"
#include "view/game/EqualizerRock.h"
#include "view/game/JingleM1.h"
#include "view/game/JingleM2.h"
#include "view/game/JingleM3.h"
#include "view/game/PictureAvatarRenderer.h"

namespace velto {

namespace {
constexpr double BANNER_DURATION = 6000;
constexpr double FIGHT_SETUP_DELAY = 2000;
}  // namespace

std::shared_ptr<GameView> GameView::create(LiveGame* game) {
    return std::shared_ptr<GameView>(new GameView(game));
}

GameView::GameView(LiveGame* game) : SymbolClip("mcGameView"), game_(game) {
    containerPupitres_ = bind<rt::DisplayObjectContainer>("container_pupitres");
    containerJingles_ = bind<rt::DisplayObjectContainer>("container_jingles");
    questionBox_ = QuestionBox::create();
    bind<rt::DisplayObjectContainer>("container_questionbox")->addChild(questionBox_);
    chronoView_ = ChronoView::create(game_ ? game_->chrono() : nullptr);
    bind<rt::DisplayObjectContainer>("container_chrono")->addChild(chronoView_);
    messager_ = GameMessager::create();
    auto top = bind<rt::DisplayObjectContainer>("container_messager_top");
    top->addChild(messager_);
    messager_->setPlaces(top, bind<rt::DisplayObjectContainer>("container_messager_bottom"));
    buildSocialViews();
    // The phase buttons of the debug tools are not offered on this screen yet.
    bind<rt::DisplayObject>("clipDebug")->setVisible(false);

    bg1_ = rt::SymbolLibrary::shared().createClip("mcBGGame");
    bind<rt::DisplayObjectContainer>("container_bg")->addChild(bg1_);
    addVisualiser(*bind<rt::DisplayObjectContainer>("container_bg"));
    setAmbiance("DARK", 0, true);
    // Avatar renderings still queued by the previous page are dropped.
    AvatarRenderer::get().reset();

    if (game_) {
        listeners_.emplace_back(
            game_->onStateChanged.add([this](const std::string& s) { onStateChanged(s); }));
        listeners_.emplace_back(game_->onMessageReceived.add(
            [this](const std::string& m, const PlayerPtr& p, std::optional<double> d,
                   const std::string& t) { onMessageReceived(m, p, d, t); }));
        listeners_.emplace_back(game_->onQuestionStart.add([this] {
            if (!disposed_) {
                questionBox_->startQuestion();
            }
        }));
        listeners_.emplace_back(game_->onQuestionInit.add([this] { onQuestionInit(); }));
    }
    onMessageReceived("", nullptr, std::nullopt, "");
}

GameView::~GameView() {
    dispose();
}

void GameView::onStageChanged(rt::Stage* stage) {
    if (!stage || desksMade_ || disposed_ || !game_) {
        return;
    }
    desksMade_ = true;
    for (const PupitrePtr& p : game_->pupitres()) {
        addPupitre(p);
    }
    stage->setFocus(nullptr);
}

std::string GameView::ambiance() const {
    return bg1_ ? bg1_->currentLabel() : std::string();
}

void GameView::setAmbiance(const std::string& ambiance, double, bool force) {
    // One lighting layer, switched at once: the look of every quality below the highest.
    if (!force && bg1_->currentLabel() == ambiance) {
        return;
    }
    if (!bg1_->gotoAndStop(ambiance)) {
        bg1_->gotoAndStop(1);
    }
    bg1_->setVisible(true);
    bg1_->setAlpha(1);
}

void GameView::addVisualiser(rt::DisplayObjectContainer& layer) {
    std::shared_ptr<IEqualizer> equalizer;
    if (game_ && game_->gameData().mode() == "MASTER") {
        equalizer = EqualizerMasters::create();
    } else {
        switch (std::uniform_int_distribution<int>(0, 2)(EqualizerRandom::engine())) {
            case 0:
                equalizer = EqualizerRock::create();
                break;
            case 1:
                equalizer = EqualizerNC::create();
                break;
            default:
                equalizer = EqualizerPsyche::create();
                break;
        }
    }
    visualiser_ = StreamPlayerView::create(std::move(equalizer));
    layer.addChild(visualiser_);
}

void GameView::addPupitre(const PupitrePtr& pupitre) {
    auto view = PupitreView::create(pupitre);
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
        if (p && p->AMFUserId == userId) {
            return v;
        }
    }
    return nullptr;
}

void GameView::onStateChanged(const std::string& state) {
    if (disposed_) {
        return;
    }
    onSocialState(state);
    if (state == LiveGame::STATE_INITIALIZED) {
        setAmbiance("DARK");
        for (const auto& v : pupitres_) {
            const PlayerPtr& p = v->pupitre()->player();
            if (p && !p->isMe()) {
                v->setVisible(true);
            }
        }
    } else if (state == LiveGame::STATE_WAITING_QUESTION) {
        setAmbiance("DARK");
    } else if (state == LiveGame::STATE_BUZZ_TIME) {
        setAmbiance("NORMALE", 300);
        messager_->hide();
        questionBox_->resumeQuestion();
    } else if (state == LiveGame::STATE_SQUARE_TIME) {
        questionBox_->startSquareTime();
    } else if (state == LiveGame::STATE_ANSWER_TIME) {
        setAmbiance("NORMALE");
        questionBox_->startAnswer();
    } else if (state == LiveGame::STATE_WAITING_RESULT) {
        setAmbiance("DARK");
        questionBox_->waitResult();
    } else if (state == LiveGame::STATE_INACTIVE) {
        setAmbiance("DARK");
        questionBox_->setInactive();
    } else if (state == LiveGame::STATE_REVEAL) {
        setAmbiance("LIGHT");
        questionBox_->reveal();
    } else if (state == LiveGame::STATE_NEXT_ROUND) {
        initRound();
    } else if (state == LiveGame::STATE_LOSE || state == LiveGame::STATE_WIN) {
        onGameEnded();
        setAmbiance("LIGHT");
    } else if (state == LiveGame::STATE_QUALIF) {
        setAmbiance("LIGHT");
    } else if (state == LiveGame::STATE_DISCONNECTED) {
        setAmbiance("DARK");
    } else if (state == LiveGame::STATE_CLOSED) {
        dispose();
    }
}

void GameView::onMessageReceived(const std::string& message, const PlayerPtr& player,
                                 std::optional<double> duration, const std::string& type) {
    if (disposed_) {
        return;
    }
    std::string kind = type.empty() ? "NORMAL" : type;
    if (!player) {
        if (message.empty()) {
            messager_->hide();
        } else {
            messager_->setMessage(message, duration.value_or(BANNER_DURATION), kind);
        }
        return;
    }
    if (auto desk = getPupitreView(player->AMFUserId)) {
        desk->say(message, kind, duration.value_or(Config::getNum("CHAT_MESSAGE_DISPLAY_TIME")));
    }
}

void GameView::onQuestionInit() {
    if (disposed_) {
        return;
    }
    questionBox_->initQuestion();
    chatBox_->hideHistory();
    for (const auto& v : pupitres_) {
        v->updateScore();
    }
    if (auto* s = stage()) {
        s->setFocus(nullptr);
    }
}

void GameView::initRound() {
    const int round = game_->round();
    setAmbiance("DARK", 1000);
    SFSBuddy::setStatus("playing_" + std::to_string(round));
    // A disqualified desk's view stays in its layer, hidden by its own state; its desk lets go
    // of the player so that the view drops the avatar.
    std::vector<std::shared_ptr<PupitreView>> kept;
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
        Updater::timer().addEventFromNow(
            FIGHT_SETUP_DELAY, [this] { initFight(); }, this);
    }
}

void GameView::initFight() {
    if (disposed_ || fightBar_) {
        return;
    }
    auto deskAt = [this](std::size_t i) {
        return i < pupitres_.size() ? pupitres_[i] : std::shared_ptr<PupitreView>();
    };
    for (const auto& desk : {deskAt(0), deskAt(1)}) {
        if (desk) {
            listeners_.emplace_back(desk->playerKO.add([this](PupitreView* v) { playKO(v); }));
        }
    }
    fightBar_ = FightBar::create();
    fightBar_->assignPupitres(deskAt(0), deskAt(1));
    bind<rt::DisplayObjectContainer>("container_fightbars")->addChild(fightBar_);
    fightBar_->show();
    questionBox_->initFight();
}

void GameView::playKO(PupitreView* view) {
    if (disposed_ || !view) {
        return;
    }
    auto ko = rt::SymbolLibrary::shared().createClip("mcKO");
    ko->setMouseEnabled(false);
    ko->setMouseChildren(false);
    addChild(ko);
    ko->gotoAndStop(1);
    std::weak_ptr<rt::MovieClip> weak = ko;
    rt::Tweener::toFrame(ko, ko->totalFrames(), KO_SECONDS).ease("linear").onComplete([weak] {
        if (auto clip = weak.lock(); clip && clip->parent()) {
            clip->parent()->removeChild(clip);
        }
    });
    Updater::timer().addEventFromNow(
        KO_SOUND_DELAY, [] { rt::SoundManager::shared().play("ko"); }, this);

    const PlayerPtr& me = Player::me();
    if (!me) {
        return;
    }
    if (view->isMine()) {
        me->addStat("nbKoReceived");
        return;
    }
    me->addStat("nbKoGiven");
    if (auto mine = myPupitreView(); mine && mine->pupitre()) {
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
        if (question->questOrder == question->questTotal) {
            me->addStat("nbKoGivenLastQuestion");
        }
    }
    Updater::timer().addEventFromNow(
        KO_ACHIEVEMENTS_DELAY, [this] { checkAchievementsAfterKO(); }, this);
}

void GameView::checkAchievementsAfterKO() {
    const PlayerPtr& me = Player::me();
    if (disposed_ || !me) {
        return;
    }
    auto count = [&me](const char* counter) { return me->stats[counter].toNumber(); };
    // The highest level whose threshold the counter reaches; none below the first.
    auto unlock = [](const char* id, double n, std::initializer_list<double> thresholds) {
        int level = 0;
        for (double t : thresholds) {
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
    if (given >= 50) {
        unlock("GLOVE_11", given, {50, 100, 500});
    } else {
        unlock("GLOVE_10", given, {5, 15, 30});
    }
}

void GameView::onGameEnded() {
    if (disposed_ || !game_ || endGamePanel_) {
        return;
    }
    if (game_->round() < 3) {
        chatBox_->desactivate();
    }
    endGamePanel_ = EndGamePanel::create(game_->round(), game_->rewards().value_or(GameRewards{}));
    LiveGame* game = game_;
    listeners_.emplace_back(endGamePanel_->onReplay.add(
        [game](const std::string& reason, bool retry) { game->closeGame(reason, retry); }));
    if (fightBar_) {
        fightBar_->hide();
    }
    bind<rt::DisplayObjectContainer>("container_panel")->addChild(endGamePanel_);
    trackScroller_ = TrackPreviewScroller::create();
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
    LiveGame* game = game_;
    listeners_.emplace_back(chatBox_->onMessageSent.add(
        [game](const std::string& text) { game->sendChatMessage(text); }));
    listeners_.emplace_back(game_->onCountdown.add([this](double) {
        if (!disposed_) {
            chatBox_->desactivate();
        }
    }));
}

void GameView::onSocialState(const std::string& state) {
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
    disposed_ = true;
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
    messager_->dispose();
    visualiser_->dispose();
    disposeSocialViews();
    for (const auto& v : pupitres_) {
        v->dispose();
    }
    listeners_.clear();
    pupitres_.clear();
    rt::Tweener::killTweensOf(static_cast<const rt::Tweenable*>(this));
    Updater::timer().clearEvents(this);
    game_ = nullptr;
    StreamPlayer::reset();
}

}  // namespace velto
