/*
 * Runs the typed-answer box of a question, from opening the field to showing the correct answer.
 * startAnswer resets the box, starts the periodic checks and the countdown, then opens the field
 * through inputAnswer. The player's own send and the automatic checks all end in sendAnswer, which
 * freezes the box in waitResult and hands the text to the live game; reveal later shows the
 * result. generation_ changes on each reset, send and dispose, so that a service reply from an
 * earlier turn is dropped, while life_ covers a box that has been destroyed.
 */
#include "view/game/CashAnswerBox.h"

#include <algorithm>
#include <cmath>

#include "classes/LiveGame.h"
#include "classes/Player.h"
#include "platform/display/KeyboardEvent.h"
#include "platform/display/MouseEvent.h"
#include "platform/display/Stage.h"
#include "platform/sound/SoundManager.h"
#include "platform/symbols/SymbolLibrary.h"
#include "platform/text/Utf8.h"
#include "remoting/ServiceManager.h"
#include "remoting/events/RemoteEvent.h"
#include "utils/Config.h"
#include "utils/Device.h"
#include "utils/Log.h"
#include "utils/Texts.h"
#include "utils/Tools.h"
#include "utils/Updater.h"
#include "utils/keyboard/KeyboardManager.h"

namespace velto {

namespace {
constexpr std::uint32_t KEY_ENTER = 13;
// How far a keyboard may cover the field before the game screen's panels move up for it.
constexpr double LIFTABLE_OVERLAP = 50;
// Counted in code points, not bytes, so that the cut never splits a UTF-8 character.
constexpr std::size_t MOBILE_REVEAL_CHARS = 24;

// `what` must not be empty: an empty string is found at every position and erases nothing, so the
// loop would not end.
void eraseAll(std::string& text, std::string_view what) {
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at)) {
        text.erase(at, what.size());
    }
}
}  // namespace

std::shared_ptr<CashAnswerBox> CashAnswerBox::create() {
    return std::shared_ptr<CashAnswerBox>(new CashAnswerBox());
}

CashAnswerBox::CashAnswerBox() {
    clip_ = rt::SymbolLibrary::shared().createClip(Device::isMobile() ? "mcCashAnswerBoxMobile"
                                                                      : "mcCashAnswerBox");
    addChild(clip_);
    // A missing child throws at creation, with its path in the message, rather than showing up
    // later as a null pointer. Both symbols therefore need the same child names.
    auto find = [this](const char* path) {
        auto o = clip_->findPath(path);
        if (!o) {
            throw std::runtime_error(std::string("mcCashAnswerBox: no child '") + path + "'");
        }
        return o;
    };
    txtInput_ = std::dynamic_pointer_cast<rt::TextField>(find("txtInput"));
    focusShape_ = find("focusShape");
    btnSend_ = std::dynamic_pointer_cast<rt::MovieClip>(find("btnSend"));
    btnShare_ = std::dynamic_pointer_cast<rt::MovieClip>(find("btnShare"));
    timeGauge_ = find("timeGauge");
    txtTime_ = std::dynamic_pointer_cast<rt::TextField>(find("txtTime"));
    Tools::setAsButton(btnSend_, "SEND_ANSWER", false);
    btnSend_->setButtonMode(true);
    listeners_.emplace_back(btnSend_->on<rt::MouseEvent>(
        rt::MouseEvent::CLICK, [this](rt::MouseEvent&) { sendAnswer("click"); }, false, 0, this));
    listeners_.emplace_back(txtInput_->on<rt::MouseEvent>(
        rt::MouseEvent::CLICK,
        [this](rt::MouseEvent& e) {
            if (onFieldClicked()) {
                e.preventDefault();
            }
        },
        false, 0, this));
    // A click on the shape counts as a click on the field. The focus is moved by hand because the
    // shape, not the field, was the target.
    listeners_.emplace_back(focusShape_->on<rt::MouseEvent>(
        rt::MouseEvent::CLICK,
        [this](rt::MouseEvent&) {
            if (auto* s = stage()) {
                s->setFocus(txtInput_);
            }
            onFieldClicked();
        },
        false, 0, this));
    // The keyboard manager's completion (Enter on any keyboard) is the same as the send button.
    listeners_.emplace_back(txtInput_->addEventListener(
        rt::Event::COMPLETE, [this](rt::Event&) { sendAnswer("click"); }, false, 0, this));
    listeners_.emplace_back(txtInput_->on<rt::KeyboardEvent>(
        rt::KeyboardEvent::KEY_DOWN,
        [this](rt::KeyboardEvent& e) {
            // Enter can arrive both here and as COMPLETE; the first send hides btnSend_, and
            // sendAnswer then turns the second away.
            if (e.keyCode == KEY_ENTER) {
                sendAnswer("click");
            }
        },
        false, 0, this));
    reset();
    setVisible(false);
}

CashAnswerBox::~CashAnswerBox() {
    dispose();
}

void CashAnswerBox::reset() {
    Log::info("[CashAnswerBox::reset]");
    // Replies still on their way carry the old number and are ignored from here on.
    ++generation_;
    clip_->gotoAndStop("NORMAL");
    LiveGame* game = LiveGame::instance();
    defaultText_.clear();
    // Off mobile, the prompt is written into the field itself, and defaultText_ remembers it so
    // that getCurrentAnswer can take it out again.
    if (!Device::isMobile() && game && game->currentExtract()) {
        defaultText_ =
            Texts::get("QUESTION_TYPE_INPUT_" + std::to_string(game->currentExtract()->questType));
    }
    btnShare_->gotoAndStop("OUT");
    btnShare_->setVisible(false);
    txtInput_->setMaxChars(MAX_CHARS);
    txtInput_->setText(defaultText_);
    disableInput();
    KeyboardManager::setup(txtInput_, rt::Value::object({{"delay", 0}}));
    setVisible(false);
    btnSend_->setVisible(false);
    // A check left over from the last turn would otherwise send an answer in the next one. An id
    // of 0 stands for no pending event.
    Updater::timer().clearEvent(checkTempAnswerTOID_);
    checkTempAnswerTOID_ = 0;
    Updater::timer().clearEvent(inputTOID_);
    inputTOID_ = 0;
    stopTimeLeft();
}

void CashAnswerBox::startAnswer() {
    // Comes first because reset hides the box and cancels the timers that are set up below.
    reset();
    setVisible(true);
    checkCount_ = 0;
    scheduleCheck();
    // The automatic sending goes at the latest at the last check: the player sees that moment
    // coming, and what it will send, rather than lose the turn without warning.
    answerTime_ =
        std::max(1.0, Config::getNum("MAX_CHECK_ANSWER")) * Config::getNum("CHECK_ANSWER_INTERVAL");
    // With MAX_CHECK_ANSWER at 5 and an interval of 2000 ms, answerTime_ is 10000. A maximum of 0
    // counts as 1, since even the first check comes after one interval. The test also keeps
    // showTimeLeft from dividing by zero.
    if (answerTime_ > 0) {
        deadline_ = Updater::totalTime() + answerTime_;
        timeFrame_ = Updater::addListener([this] { showTimeLeft(); }, this);
        showTimeLeft();
    }
    if (Device::plateform == Device::PLATEFORM_IOS) {
        // The id is kept so that a reset within the 100 ms cancels the opening.
        inputTOID_ = Updater::timer().addEventFromNow(
            100,
            [this] {
                inputTOID_ = 0;
                inputAnswer();
            },
            time_);
    } else {
        inputAnswer();
    }
}

// Returns true when the click needs nothing more, either because the box has left NORMAL or
// because the keyboard manager took the field, and false when the field was opened for direct
// typing.
bool CashAnswerBox::inputAnswer() {
    if (clip_->currentLabel() != "NORMAL") {
        return true;
    }
    btnSend_->setVisible(true);
    double overlap = KeyboardManager::test(txtInput_);
    if (Device::isMobile()) {
        // An overlap of 0 starts the keyboard as it is, 30 starts it and also dispatches
        // onTextInput, and 80 goes on to direct typing below, as does a start that fails.
        if (overlap <= 0 && KeyboardManager::start(txtInput_)) {
            return true;
        }
        if (overlap > 0 && overlap <= LIFTABLE_OVERLAP && KeyboardManager::start(txtInput_)) {
            if (LiveGame* game = LiveGame::instance()) {
                game->onTextInput.dispatch(true);
            }
            return true;
        }
    }
    enableInput();
    txtInput_->setSelection(0, static_cast<int>(txtInput_->text().size()));
    if (auto* s = stage()) {
        s->setFocus(txtInput_);
    }
    return false;
}

bool CashAnswerBox::onFieldClicked() {
    if (!txtInput_->mouseEnabled()) {
        return false;
    }
    // Only an untouched prompt is cleared; what the player has typed stays.
    if (!defaultText_.empty() && txtInput_->text() == defaultText_) {
        txtInput_->setText("");
    }
    return inputAnswer();
}

void CashAnswerBox::scheduleCheck() {
    // Cancelling first keeps at most one check pending.
    Updater::timer().clearEvent(checkTempAnswerTOID_);
    checkTempAnswerTOID_ = Updater::timer().addEventFromNow(
        Config::getNum("CHECK_ANSWER_INTERVAL"), [this] { checkTempAnswer(); }, time_);
}

void CashAnswerBox::checkTempAnswer() {
    checkTempAnswerTOID_ = 0;
    ++checkCount_;
    Log::info("[CashAnswerBox::checkTempAnswer]", "count=" + std::to_string(checkCount_));
    // Tested before the text is looked at, so the last check sends whatever is there, even
    // nothing. With a maximum of 5, four checks can put the sending off and the fifth can't.
    if (checkCount_ >= Config::getNum("MAX_CHECK_ANSWER")) {
        sendAnswer("auto");
        return;
    }
    std::string text = getCurrentAnswer();
    if (!Config::getBoolean("CHECK_ANSWER_AMF")) {
        // Without the service, an empty field is sent at the first check, while any text earns
        // another interval.
        if (text.empty()) {
            sendAnswer("auto");
        } else {
            scheduleCheck();
        }
        return;
    }
    LiveGame* game = LiveGame::instance();
    auto me = Player::me();
    rt::Array args{rt::Value(me ? me->AMFUserId : 0),
                   rt::Value(game && game->currentExtract() ? game->currentExtract()->id : 0),
                   rt::Value(text), rt::Value(checkCount_)};
    std::weak_ptr<int> life = life_;
    const std::uint32_t generation = generation_;
    // Only a result carries the check on: a failed or timed-out call ends the automatic
    // sending, so that a broken service is not asked again and again; the player still sends.
    ServiceManager::call("QBELL_SVC.checkTempAnswer", std::move(args),
                         [this, life, generation](const RemoteEvent& e) {
                             // life comes first, since generation_ can't be read once the box is
                             // gone. If the player sends while the call is under way, the numbers
                             // differ and the reply neither sends again nor schedules a check.
                             if (life.expired() || generation != generation_) {
                                 return;
                             }
                             Log::info("[CashAnswerBox::checkTempAnswer]",
                                       "result=" + e.data().toJson());
                             // Only a boolean false sends; true, null or data of another type
                             // gives one more interval.
                             if (e.data().isBoolean() && !e.data().toBoolean()) {
                                 sendAnswer("auto");
                             } else {
                                 scheduleCheck();
                             }
                         });
}

void CashAnswerBox::onSendAnswerKeyPressed(std::uint32_t keyCode) {
    sendAnswer("keyboard:" + std::to_string(keyCode));
}

void CashAnswerBox::sendAnswer(const std::string& requestType) {
    if (disposed_) {
        return;
    }
    std::string text = getCurrentAnswer();
    bool automatic = requestType == "auto";
    // A player's send needs text and a visible button. An automatic one skips both tests, so a
    // turn can end with an empty answer.
    if (!automatic && (text.empty() || !btnSend_->visible())) {
        return;
    }
    Log::info("[CashAnswerBox::sendAnswer] requestType=" + requestType, "answer=" + text);
    // Follows the reading of the text, because waitResult changes the frame and rewrites the
    // field.
    waitResult();
    rt::SoundManager::shared().play("send_answer");
    if (LiveGame* game = LiveGame::instance()) {
        game->answer(text);
    }
}

void CashAnswerBox::showTimeLeft() {
    double left = std::max(0.0, deadline_ - Updater::totalTime());
    timeGauge_->setVisible(true);
    // With 2500 ms left of 10000 the gauge stands at a quarter, and the text below rounds up to 3
    // seconds.
    timeGauge_->setScaleX(left / answerTime_);
    txtTime_->setVisible(true);
    std::string text =
        Texts::get(getCurrentAnswer().empty() ? "CASH_ANSWER_EMPTY_IN" : "CASH_ANSWER_SENT_IN",
                   static_cast<int>(std::ceil(left / 1000)));
    // This runs on every frame while the text changes far less often, so the field is only written
    // when the words differ.
    if (text != shownTime_) {
        shownTime_ = text;
        txtTime_->setText(text);
    }
}

void CashAnswerBox::stopTimeLeft() {
    timeFrame_ = rt::ScopedConnection();
    deadline_ = 0;
    // Forgotten together with the field's text, or a next turn that starts with the same words
    // would take them as already shown and leave the field blank.
    shownTime_.clear();
    timeGauge_->setVisible(false);
    txtTime_->setVisible(false);
    txtTime_->setText("");
}

void CashAnswerBox::waitResult() {
    stopTimeLeft();
    ++generation_;
    Updater::timer().clearEvent(checkTempAnswerTOID_);
    checkTempAnswerTOID_ = 0;
    // Read before the frame change and written back after it, so the box keeps showing the answer
    // in its cleaned form, without the prompt.
    std::string text = getCurrentAnswer();
    clip_->gotoAndStop("ANSWERED");
    disableInput();
    if (LiveGame* game = LiveGame::instance()) {
        game->onTextInput.dispatch(false);
    }
    txtInput_->setText(text);
    if (auto* s = stage()) {
        s->setFocus(nullptr);
    }
    btnSend_->setVisible(false);
}

void CashAnswerBox::reveal(const std::string& correctAnswer, bool isCorrect) {
    KeyboardManager::stop(txtInput_);
    clip_->gotoAndStop(isCorrect ? "CORRECT" : "WRONG");
    // The correct answer is shown as it is, never as markup.
    txtInput_->setText(correctAnswer);
    // Only text too wide for the field is cut: 30 characters become the first 24 and "...", while
    // a wide text of 20 stays whole.
    if (Device::isMobile() && txtInput_->textWidth() > txtInput_->width()) {
        std::u32string text = rt::Utf8::decode(correctAnswer);
        if (text.size() > MOBILE_REVEAL_CHARS) {
            text.resize(MOBILE_REVEAL_CHARS);
            txtInput_->setText(rt::Utf8::encode(text) + "...");
        }
    }
    disableInput();
}

std::string CashAnswerBox::getCurrentAnswer() const {
    std::string text = txtInput_->text();
    if (!defaultText_.empty()) {
        if (auto at = text.find(defaultText_); at != std::string::npos) {
            text.erase(at, defaultText_.size());
        }
    }
    // The first entry is a backslash followed by the letter r, and has to go before the lone
    // backslash: a\rb becomes "ab", where the reverse order would leave "arb".
    for (const char* c : {"\\r", "<", ">", "\\", "/"}) {
        eraseAll(text, c);
    }
    return Tools::trim(text);
}

void CashAnswerBox::enableInput() {
    Log::info("[CashAnswerBox::enableInput]");
    txtInput_->setType(rt::TextFieldType::INPUT);
    txtInput_->setMouseEnabled(true);
    focusShape_->setMouseEnabled(true);
    // A paused loop picks up where it was, a playing one is left alone, and otherwise a new one
    // starts, so two never overlap.
    if (suspense_ && suspense_.isPaused()) {
        suspense_.resume();
    } else if (!suspense_.isPlaying()) {
        suspense_ = rt::SoundManager::shared().playLoop("music_suspense");
    }
}

void CashAnswerBox::disableInput() {
    KeyboardManager::stop(txtInput_);
    txtInput_->setType(rt::TextFieldType::DYNAMIC);
    txtInput_->setMouseEnabled(false);
    focusShape_->setMouseEnabled(false);
    // Paused rather than stopped, so that enableInput can resume it; dispose is what stops it.
    suspense_.pause();
}

void CashAnswerBox::dispose() {
    if (disposed_) {
        return;
    }
    time_.end();
    Log::info("[CashAnswerBox::dispose]");
    disposed_ = true;
    ++generation_;
    listeners_.clear();
    // Zeroing the ids is enough here, as the events were scheduled with time_, which has ended
    // above.
    checkTempAnswerTOID_ = 0;
    inputTOID_ = 0;
    KeyboardManager::stop(txtInput_);
    KeyboardManager::remove(txtInput_);
    suspense_.stop();
    timeFrame_ = rt::ScopedConnection();
    life_.reset();
}

}  // namespace velto
