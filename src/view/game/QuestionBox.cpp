/*
 * Drives the question panel: the announcement, the buzzer, the typed answer or the choices, then
 * the reveal. initQuestion resets the panel and loads the playlist, startQuestion plays it, and
 * resumeQuestion brings up the buzzer. startAnswer or startSquareTime then swaps the buzzer for an
 * input, waitResult freezes that input into its waiting state, and reveal shows the solution and
 * schedules the fade-out. Mouse and keyboard buzzes meet in onBtnBuzzClicked, which asks the live
 * game to accept them. Delayed steps keep an event id so that a later step can cancel them, and
 * they are tied to time_, which dispose ends.
 */
#include "view/game/QuestionBox.h"

#include <sstream>

#include "classes/LiveGame.h"
#include "classes/Player.h"
#include "classes/StreamPlayer.h"
#include "platform/display/KeyboardEvent.h"
#include "platform/display/MouseEvent.h"
#include "platform/display/Stage.h"
#include "platform/display/TweenProps.h"
#include "platform/sound/SoundManager.h"
#include "platform/tween/Tweener.h"
#include "utils/Config.h"
#include "utils/Device.h"
#include "utils/Log.h"
#include "utils/Tools.h"
#include "utils/Updater.h"

namespace velto {

namespace {
constexpr double DIM_ALPHA = 0.3;
constexpr double SMALL_ANNOUNCE_DELAY = 3000;
// Both delays count from reveal: the choices go at 4500 ms, the whole box starts its half-second
// fade at 5500 ms and is hidden at about 6000 ms.
constexpr double SQUARE_FADE_DELAY = 4500;
constexpr double BOX_FADE_DELAY = 5500;

// Splits a comma-separated setting into key codes kept as text: "32,,13" gives "32" and "13".
// Spaces are not trimmed, so "32, 13" yields " 13", which matches() can't equal. A missing setting
// gives an empty list, and then no key triggers the action.
std::vector<std::string> keyList(const char* key) {
    std::vector<std::string> codes;
    std::stringstream in(Config::getStr(key).value_or(""));
    for (std::string code; std::getline(in, code, ',');) {
        if (!code.empty()) {
            codes.push_back(code);
        }
    }
    return codes;
}
}  // namespace

// hide() calls shared_from_this, which needs the object to be owned by a shared_ptr already, so
// the instance is wrapped as soon as it is built.
std::shared_ptr<QuestionBox> QuestionBox::create() {
    return std::shared_ptr<QuestionBox>(new QuestionBox());
}

QuestionBox::QuestionBox() : SymbolClip("mcQuestionBox") {
    gotoAndStop(Device::isMobile() ? "MOBILE" : "PC");
    btnBuzz_ = bind<rt::MovieClip>("btnBuzz");
    containerAnswer_ = bind<rt::DisplayObjectContainer>("container_answer");
    clipAnnounce_ = bind<rt::MovieClip>("clipAnnounce");
    tuto_ = bind<rt::DisplayObjectContainer>("tuto");
    // The tutorial lies over the buzzer it points at: the buzzer must still take the click.
    tuto_->setMouseEnabled(false);
    tuto_->setMouseChildren(false);
    buzzKeyCodes_ = keyList("BUZZ_KEYCODES");
    answerKeyCodes_ = keyList("ANSWER_KEYCODES");

    Tools::setAsButton(btnBuzz_, "BUZZER", false);
    answerBox_ = CashAnswerBox::create();
    containerAnswer_->addChild(answerBox_);
    squareAnswerBox_ = SquareAnswerBox::create();
    // The typed answer and the four choices never show together: they share one place.
    squareAnswerBox_->setY(answerBox_->y());
    containerAnswer_->addChild(squareAnswerBox_);

    listeners_.emplace_back(
        squareAnswerBox_->onAnswered.add([](int index, const std::string& label) {
            if (LiveGame* game = LiveGame::instance()) {
                game->answer(label, index);
            }
        }));
    listeners_.emplace_back(btnBuzz_->on<rt::MouseEvent>(
        rt::MouseEvent::CLICK, [this](rt::MouseEvent& e) { onBtnBuzzClicked(e.type()); }, false, 0,
        this));
    // Results and penalties are connected only here, so the live game must exist before the box is
    // created.
    if (LiveGame* game = LiveGame::instance()) {
        listeners_.emplace_back(
            game->onAnswerResult.add([this](const AnswerResult& r) { onAnswerResult(r); }, this));
        listeners_.emplace_back(game->onPenalty.add([this](double ms) { onPenalty(ms); }, this));
    }
    setVisible(false);
}

QuestionBox::~QuestionBox() {
    dispose();
}

void QuestionBox::onStageChanged(rt::Stage* stage) {
    // Both handles are emptied before the stage is tested, so a box that has left the stage or
    // been disposed keeps no key listener.
    keyDown_ = {};
    keyUp_ = {};
    if (!stage || disposed_) {
        return;
    }
    // The buzz keys work wherever the keyboard focus is: the stage hears every key.
    keyDown_ = stage->on<rt::KeyboardEvent>(
        rt::KeyboardEvent::KEY_DOWN, [this](rt::KeyboardEvent& e) { onKeyDown(e.keyCode); }, false,
        0, this);
    keyUp_ = stage->on<rt::KeyboardEvent>(
        rt::KeyboardEvent::KEY_UP, [this](rt::KeyboardEvent& e) { onKeyUp(e.keyCode); }, false, 0,
        this);
}

bool QuestionBox::matches(const std::vector<std::string>& codes, std::uint32_t keyCode) {
    // Compares decimal text: key code 32 becomes "32" and must equal an entry exactly.
    return std::find(codes.begin(), codes.end(), std::to_string(keyCode)) != codes.end();
}

void QuestionBox::initQuestion() {
    LiveGame* game = LiveGame::instance();
    if (!game || !game->currentExtract()) {
        return;
    }
    const Extract& q = *game->currentExtract();
    Log::info(std::string(90, '-'));
    Log::info("[QuestionBox::initQuestion] round " + std::to_string(game->round()) + " question " +
              std::to_string(q.questOrder) + "/" + std::to_string(q.questTotal) + " : category " +
              q.theme + ", points=" + std::to_string(q.points) + "/" + std::to_string(q.negPoints));
    setVisible(true);
    btnBuzz_->setVisible(false);
    answerBox_->setVisible(false);
    answerBox_->reset();
    squareAnswerBox_->hide();
    hideTuto();
    cancelTuto();
    // Undoes what the previous question may have left pending, above all the hide timers of
    // reveal. Without it, a question opened 2 seconds after a reveal would fade out 3.5 seconds
    // later.
    show();
    showAnnounce("BIG");
    Updater::timer().clearEvent(announceEvent_);
    announceEvent_ = Updater::timer().addEventFromNow(
        SMALL_ANNOUNCE_DELAY, [this] { showAnnounce("SMALL"); }, time_);
    rt::SoundManager::shared().play("question_points");
    StreamSettings settings;
    settings.clearOnSuccess = true;
    // Only loads the list, empty when the question has no extracts; playback waits for
    // startQuestion.
    StreamPlayer::setPlayList(q.extracts.value_or(std::vector<ExtractSource>{}), settings);
}

void QuestionBox::showAnnounce(const std::string& size) {
    LiveGame* game = LiveGame::instance();
    if (!game || !game->currentExtract()) {
        return;
    }
    const Extract& q = *game->currentExtract();
    clipAnnounce_->setAlpha(0);
    rt::Tweener::to(time_, clipAnnounce_, 0.5, rt::prop::ALPHA, 1);
    // The frame is chosen before the fields are looked up, so the texts go to the fields of that
    // size. The size is also part of the text keys: "BIG" with type 2 reads QUESTION_TYPE_BIG_2.
    clipAnnounce_->gotoAndStop(size);
    Tools::setHtmlText(bind<rt::TextField>("clipAnnounce.txtQuestType"),
                       "QUESTION_TYPE_" + size + "_" + std::to_string(q.questType));
    Tools::setHtmlText(bind<rt::TextField>("clipAnnounce.txtCounter"), "QUESTION_COUNTER_" + size,
                       false, false, rt::Array{rt::Value(q.questOrder), rt::Value(q.questTotal)});
    bind<rt::MovieClip>("clipAnnounce.icon")->gotoAndStop(q.questType);
}

void QuestionBox::startQuestion() {
    cancelTuto();
    LiveGame* game = LiveGame::instance();
    auto me = Player::me();
    // The hint is for a player's very first game: round 1, no accepted buzz yet in this box, and
    // an nbGames that is present, numeric and exactly 0. Missing statistics mean no hint.
    if (!hasBuzzedOnce_ && game && game->round() == 1 && me && me->stats.isObject() &&
        me->stats["nbGames"].isNumber() && me->stats["nbGames"].toNumber() == 0) {
        tutoEvent_ = Updater::timer().addEventFromNow(
            LiveGame::QUESTION_DISP_TIME, [this] { showTuto(); }, time_);
    }
    StreamPlayer::play();
}

void QuestionBox::resumeQuestion() {
    answerBox_->setVisible(false);
    btnBuzz_->setVisible(true);
    btnBuzz_->gotoAndStop("OUT");
    hideTuto();
    // Has no effect during a penalty: the buzzer then appears dimmed and stays so until
    // stopPenalty.
    light();
    StreamPlayer::play();
}

void QuestionBox::setInactive() {
    dim();
    StreamPlayer::stop();
}

void QuestionBox::announceSmallNow() {
    // Once the small size is showing, nothing happens, so the fade isn't replayed. When the large
    // one is cut short, its timer is cancelled so that it can't replay the change later.
    if (clipAnnounce_->currentLabel() == "BIG") {
        Updater::timer().clearEvent(announceEvent_);
        announceEvent_ = 0;
        showAnnounce("SMALL");
    }
}

void QuestionBox::startSquareTime() {
    // The choices take the place of the large announcement.
    announceSmallNow();
    btnBuzz_->setVisible(false);
    answerBox_->setVisible(false);
    hideTuto();
    cancelTuto();
    LiveGame* game = LiveGame::instance();
    if (game && game->currentExtract()) {
        squareAnswerBox_->setup(game->currentExtract()->altAnswers);
    }
    // Unlike startAnswer, this leaves the music running while the player chooses.
    squareAnswerBox_->show();
}

void QuestionBox::startAnswer() {
    // The typed input takes the place of the large announcement.
    announceSmallNow();
    btnBuzz_->setVisible(false);
    hideTuto();
    // A tween still running on the choices is ended first, so it can't alter them after they are
    // hidden.
    rt::Tweener::killTweensOf(static_cast<const rt::Tweenable*>(squareAnswerBox_.get()));
    squareAnswerBox_->setVisible(false);
    cancelTuto();
    answerBox_->startAnswer();
    StreamPlayer::stop();
}

void QuestionBox::waitResult() {
    // If the choices aren't showing, the typed box is forced visible, so at least one input
    // displays the waiting state.
    if (squareAnswerBox_->visible()) {
        squareAnswerBox_->waitResult();
    } else {
        answerBox_->setVisible(true);
    }
    if (answerBox_->visible()) {
        answerBox_->waitResult();
    }
    btnBuzz_->setVisible(false);
    hideTuto();
    cancelTuto();
    StreamPlayer::play();
}

void QuestionBox::onAnswerResult(const AnswerResult& result) {
    // The typed box gets no verdict here; it learns whether the answer was right in reveal.
    if (squareAnswerBox_->visible()) {
        squareAnswerBox_->setAnswerResult(result.success);
    }
    rt::SoundManager::shared().play(result.success ? "correct" : "wrong");
}

void QuestionBox::onPenalty(double ms) {
    // The flag does the blocking, in onBtnBuzzClicked; the dimming only shows it. With 3000 ms
    // penalties at 0 and at 1000 ms, the buzzer returns at 4000 ms.
    penaltyActive_ = true;
    dim();
    // A new penalty replaces the one running: one end, one relight.
    Updater::timer().clearEvent(penaltyEvent_);
    penaltyEvent_ = Updater::timer().addEventFromNow(
        ms, [this] { stopPenalty(); }, time_);
}

void QuestionBox::stopPenalty() {
    penaltyEvent_ = 0;
    // Must be cleared before light(), which refuses to relight while the flag is set.
    penaltyActive_ = false;
    light();
}

void QuestionBox::onKeyDown(std::uint32_t keyCode) {
    if (disposed_ || !visible()) {
        return;
    }
    if (canPressBuzzKey_ && matches(buzzKeyCodes_, keyCode)) {
        // A held key repeats its key-down event, so the first press locks the key until onKeyUp.
        // The lock is taken even while the buzzer is hidden: a key held in advance doesn't buzz
        // when the buzzer appears.
        canPressBuzzKey_ = false;
        if (btnBuzz_->visible()) {
            onBtnBuzzClicked(rt::KeyboardEvent::KEY_DOWN);
        }
    }
    if (matches(answerKeyCodes_, keyCode) && answerBox_->visible() &&
        answerBox_->btnSend()->visible()) {
        answerBox_->onSendAnswerKeyPressed(keyCode);
    }
}

void QuestionBox::onKeyUp(std::uint32_t keyCode) {
    if (disposed_ || !matches(buzzKeyCodes_, keyCode)) {
        return;
    }
    // Done without testing visibility, so a key released while the box is hidden is still ready
    // for the next question.
    canPressBuzzKey_ = true;
    // Gives the button the release a mouse would have sent, so its mouse-up listeners also run for
    // the keyboard.
    rt::MouseEvent up(rt::MouseEvent::MOUSE_UP);
    btnBuzz_->dispatchEvent(up);
}

void QuestionBox::onBtnBuzzClicked(const std::string& eventType) {
    if (!visible() || !btnBuzz_->visible() || penaltyActive_) {
        return;
    }
    Log::info("[QuestionBox::onBtnBuzzClicked]", eventType);
    LiveGame* game = LiveGame::instance();
    // The game has the last word: if it refuses the buzz, the hint and its timer stay as they
    // were.
    if (game && game->buzz()) {
        hasBuzzedOnce_ = true;
        hideTuto();
        cancelTuto();
    }
}

void QuestionBox::reveal() {
    LiveGame* game = LiveGame::instance();
    if (!game) {
        return;
    }
    const auto& q = game->currentExtract();
    // Taken from the local player's own desk; without one, the answer counts as not correct.
    bool isCorrect = game->myPupitre() && game->myPupitre()->isCorrect;
    Log::info("[QuestionBox::reveal]", q && q->correctAnswer ? *q->correctAnswer : "", isCorrect);
    setVisible(true);
    btnBuzz_->setVisible(false);
    hideTuto();
    cancelTuto();
    // Only an input already on screen shows the solution; reveal opens neither of them.
    if (answerBox_->visible()) {
        answerBox_->reveal(q && q->correctAnswer ? *q->correctAnswer : "", isCorrect);
    }
    if (squareAnswerBox_->visible() && q) {
        squareAnswerBox_->setCorrectAnswer(q->correctAnswerId);
    }
    rt::SoundManager::shared().play("reveal");
    Updater::timer().clearEvent(squareHideEvent_);
    Updater::timer().clearEvent(hideEvent_);
    squareHideEvent_ = Updater::timer().addEventFromNow(
        SQUARE_FADE_DELAY, [this] { squareAnswerBox_->hide(); }, time_);
    hideEvent_ = Updater::timer().addEventFromNow(
        BOX_FADE_DELAY, [this] { hide(); }, time_);
    StreamPlayer::stop(2000);
}

void QuestionBox::show() {
    // A fade begun by hide() would otherwise carry on to alpha 0 and then make the reopened box
    // invisible.
    rt::Tweener::killTweensOf(static_cast<const rt::Tweenable*>(this));
    Updater::timer().clearEvent(hideEvent_);
    Updater::timer().clearEvent(squareHideEvent_);
    hideEvent_ = squareHideEvent_ = 0;
    setAlpha(1);
    penaltyActive_ = false;
    Updater::timer().clearEvent(penaltyEvent_);
    penaltyEvent_ = 0;
    setVisible(true);
    hideTuto();
    cancelTuto();
}

void QuestionBox::hide(bool animated) {
    hideEvent_ = 0;
    if (!animated) {
        setVisible(false);
        return;
    }
    rt::Tweener::killTweensOf(static_cast<const rt::Tweenable*>(this));
    rt::Tweener::to(time_, std::static_pointer_cast<QuestionBox>(shared_from_this()), 0.5,
                    rt::prop::ALPHA, 0)
        .onComplete([this] { setVisible(false); });
}

void QuestionBox::dim() {
    btnBuzz_->setAlpha(DIM_ALPHA);
}

void QuestionBox::light() {
    if (!penaltyActive_) {
        btnBuzz_->setAlpha(1);
    }
}

void QuestionBox::hideTuto() {
    tuto_->setVisible(false);
}

// Stops a hint that is still to come, while hideTuto only removes one on screen; steps that must
// rule out both call the two.
void QuestionBox::cancelTuto() {
    Updater::timer().clearEvent(tutoEvent_);
    tutoEvent_ = 0;
}

void QuestionBox::showTuto() {
    tutoEvent_ = 0;
    tuto_->setVisible(true);
    Tools::setHtmlText(bind<rt::TextField>("tuto.tf"), std::string("TUTO_BUZZER"), false, true);
    // The resting scale is read before any tween starts, and both axes use it. With k = 0.5 the
    // buzzer swells to 0.6 at 0 s, returns at 0.1 s, swells again at 0.2 s, holds briefly, and is
    // back to 0.5 at 0.5 s.
    double k = btnBuzz_->scaleX();
    auto pulse = [this](double to, double delay) {
        rt::Tweener::to(time_, btnBuzz_, 0.1, {{rt::prop::SCALE_X, to}, {rt::prop::SCALE_Y, to}})
            .delay(delay)
            .ease(&rt::Easing::linear);
    };
    pulse(1.2 * k, 0);
    pulse(k, 0.1);
    pulse(1.2 * k, 0.2);
    pulse(k, 0.4);
}

void QuestionBox::dispose() {
    // The destructor calls this too, so a second call must do nothing.
    if (disposed_) {
        return;
    }
    disposed_ = true;
    // The timer and tween callbacks hold a bare this, so their lifetime is ended before the rest
    // is taken down.
    time_.end();
    listeners_.clear();
    keyDown_ = {};
    keyUp_ = {};
    announceEvent_ = tutoEvent_ = penaltyEvent_ = squareHideEvent_ = hideEvent_ = 0;
    answerBox_->dispose();
    squareAnswerBox_->dispose();
}

}  // namespace velto
