/*
 * Shows a countdown by reacting to the events of a GameChrono it doesn't own. The start event
 * fades the view in, ticks move the sweep, second ticks rewrite the number and completion hides
 * it. Disposal cuts the subscription and clears the pointer, which the update methods test before
 * use.
 */
#include "view/game/ChronoView.h"

#include <cmath>
#include <string>

#include "classes/GameChrono.h"
#include "platform/display/TweenProps.h"
#include "platform/tween/Tweener.h"

namespace velto {

std::shared_ptr<ChronoView> ChronoView::create(GameChrono* chrono) {
    return std::shared_ptr<ChronoView>(new ChronoView(chrono));
}

ChronoView::ChronoView(GameChrono* chrono) : SymbolClip("mcChronoView"), chrono_(chrono) {
    txtTimer_ = bind<rt::TextField>("txtTimer");
    clipMask_ = bind<rt::MovieClip>("clipMask");
    clipMask_->gotoAndStop(1);
    setVisible(false);
    if (chrono_) {
        events_ = chrono_->onEvent.add([this](const std::string& e) { onEvent(e); });
    }
}

ChronoView::~ChronoView() {
    dispose();
}

void ChronoView::onEvent(const std::string& event) {
    if (event == GameChrono::EVENT_START) {
        show();
    } else if (event == GameChrono::EVENT_COMPLETE) {
        hide();
    } else if (event == GameChrono::EVENT_TICK) {
        updateTime();
    } else if (event == GameChrono::EVENT_SECOND_TICK) {
        updateSecond();
    }
}

void ChronoView::show() {
    // A start that arrives while the view is showing leaves the running entrance alone instead of
    // jumping back to alpha 0.
    if (visible()) {
        return;
    }
    setVisible(true);
    setAlpha(0);
    setScale(0.8);
    rt::Tweener::to(time_, std::static_pointer_cast<ChronoView>(shared_from_this()), 0.5,
                    {{rt::prop::ALPHA, 1}, {rt::prop::SCALE_X, 1}, {rt::prop::SCALE_Y, 1}})
        .ease(&rt::Easing::easeOutBack);
}

void ChronoView::hide() {
    setVisible(false);
}

void ChronoView::updateTime() {
    if (!chrono_) {
        return;
    }
    double elapsed = chrono_->msTotalTime() / 1000;
    double f = elapsed - std::floor(elapsed);
    int frames = clipMask_->totalFrames();
    // At 2250 ms with 40 frames, f is 0.25 and the sweep stands on frame 10; on a whole second f
    // is 0 and it returns to frame 1.
    int frame = f <= 0 ? 1 : static_cast<int>(std::ceil(f * frames));
    clipMask_->gotoAndStop(frame < 1 ? 1 : (frame > frames ? frames : frame));
}

void ChronoView::updateSecond() {
    if (chrono_) {
        txtTimer_->setText(std::to_string(chrono_->secondLeft()));
    }
}

// The destructor calls this again after an explicit dispose, so each step has to bear repeating.
void ChronoView::dispose() {
    time_.end();
    events_ = {};
    chrono_ = nullptr;
}

}  // namespace velto
