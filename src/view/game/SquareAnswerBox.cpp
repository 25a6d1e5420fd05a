/*
 * Shows a fixed set of choices as buttons and reports the one clicked. `setup` fills in the texts
 * and leaves the buttons locked, `show` unlocks them, and a click locks them again before
 * listeners hear of it. `selectedId_` carries the choice from the click to `waitResult` and
 * `setAnswerResult`, which mark that button. Each button's state is a frame label plus its mouse
 * flag.
 */
#include "view/game/SquareAnswerBox.h"

#include "platform/display/MouseEvent.h"
#include "platform/display/TweenProps.h"
#include "platform/sound/SoundManager.h"
#include "platform/text/TextField.h"
#include "platform/text/Utf8.h"
#include "platform/tween/Tweener.h"
#include "utils/Device.h"
#include "utils/Log.h"
#include "utils/Tools.h"

namespace velto {

std::shared_ptr<SquareAnswerBox> SquareAnswerBox::create() {
    return std::shared_ptr<SquareAnswerBox>(new SquareAnswerBox());
}

SquareAnswerBox::SquareAnswerBox() : SymbolClip("mcSquareAnswerBox") {
    for (int i = 0; i < CHOICES; ++i) {
        auto b = bind<rt::MovieClip>("btnAnswer" + std::to_string(i));
        buttons_[i] = b;
        labels_[i] = bind<rt::TextField>("btnAnswer" + std::to_string(i) + ".__label");
        Tools::setAsButton(b, "", false);
        clicks_.emplace_back(b->on<rt::MouseEvent>(
            rt::MouseEvent::CLICK, [this, i](rt::MouseEvent&) { onAnswerClicked(i); }, false, 0,
            this));
    }
    if (Device::isMobile()) {
        setScale(1.1);
    }
    deactivate();
    setVisible(false);
    setAlpha(0);
}

SquareAnswerBox::~SquareAnswerBox() {
    dispose();
}

void SquareAnswerBox::setup(const std::vector<std::string>& answers) {
    // Forgets the previous question's choice, so a later result cannot mark it.
    selectedId_ = -1;
    // A list of any other length changes no text or label, but the buttons are still locked.
    if (answers.size() == CHOICES) {
        for (int i = 0; i < CHOICES; ++i) {
            texts_[i] = answers[i];
            // Counted in characters, not bytes, so that a cut never splits an accented letter.
            std::u32string chars = rt::Utf8::decode(answers[i]);
            // Three characters are given up for the dots, so a shortened label is exactly
            // `MAX_LABEL` long. `texts_` keeps the full answer, and that is what listeners
            // receive.
            std::string shown = chars.size() <= MAX_LABEL
                                    ? answers[i]
                                    : rt::Utf8::encode(chars.substr(0, MAX_LABEL - 3)) + "...";
            // A choice is shown as it is: never looked up as a text id nor read as markup.
            labels_[i]->setText(shown);
            buttons_[i]->gotoAndStop("OUT");
        }
    }
    deactivate();
}

void SquareAnswerBox::show() {
    // Stops a fade left by `hide`, whose end would make the box invisible again.
    rt::Tweener::killTweensOf(static_cast<const rt::Tweenable*>(this));
    setVisible(true);
    setAlpha(1);
    rt::SoundManager::shared().play("square");
    activate();
    for (int i = 0; i < CHOICES; ++i) {
        buttons_[i]->setScale(0);
        // Buttons pop up one after another: button 0 at once, button 1 after 0.05 seconds. They
        // can be clicked from the start, as `activate` has already run.
        rt::Tweener::to(time_, buttons_[i], 0.3, {{rt::prop::SCALE_X, 1}, {rt::prop::SCALE_Y, 1}})
            .delay(0.05 * i);
    }
}

void SquareAnswerBox::hide() {
    if (!visible()) {
        return;
    }
    rt::Tweener::to(time_, std::static_pointer_cast<SquareAnswerBox>(shared_from_this()), 0.5,
                    rt::prop::ALPHA, 0)
        .onComplete([this] { setVisible(false); });
}

void SquareAnswerBox::onAnswerClicked(int index) {
    // The mouse flag is the lock: once an answer is taken, further clicks stop here.
    if (disposed_ || !buttons_[index]->mouseEnabled()) {
        return;
    }
    selectedId_ = index;
    Log::info("[SquareAnswerBox::onAnswerClicked]", index, texts_[index]);
    deactivate();
    rt::SoundManager::shared().play("send_answer");
    // Must follow `deactivate`, which puts every button on the "INACTIVE" frame, the chosen one
    // included.
    setStatus(index, "ANSWERED");
    onAnswered.dispatch(index, texts_[index]);
    for (int i = 0; i < CHOICES; ++i) {
        if (i != index) {
            setStatus(i, "INACTIVE");
        }
    }
}

void SquareAnswerBox::waitResult() {
    deactivate();
    // If nothing was clicked the index is -1, which `setStatus` ignores.
    setStatus(selectedId_, "ANSWERED");
}

void SquareAnswerBox::setAnswerResult(bool success) {
    setStatus(selectedId_, success ? "CORRECT" : "WRONG");
}

void SquareAnswerBox::setCorrectAnswer(int index) {
    setStatus(index, "CORRECT");
}

void SquareAnswerBox::activate() {
    for (auto& b : buttons_) {
        b->gotoAndStop("OUT");
        b->setMouseEnabled(true);
    }
}

void SquareAnswerBox::deactivate() {
    for (auto& b : buttons_) {
        b->gotoAndStop("INACTIVE");
        b->setMouseEnabled(false);
    }
}

void SquareAnswerBox::setStatus(int index, const std::string& label) {
    // Lets callers pass -1 or an index out of range without a check of their own.
    if (index < 0 || index >= CHOICES) {
        return;
    }
    buttons_[index]->gotoAndStop(label);
}

void SquareAnswerBox::dispose() {
    if (disposed_) {
        return;
    }
    disposed_ = true;
    // Ends the tweens, whose callbacks use this object, before it can be destroyed.
    time_.end();
    onAnswered.removeAll();
    clicks_.clear();
    for (auto& b : buttons_) {
        Tools::notAButton(b);
    }
    texts_ = {};
}

}  // namespace velto
