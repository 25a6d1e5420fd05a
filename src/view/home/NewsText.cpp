/*
 * Shows a title and a message. `load` fills both fields and reports ready within the same call, as
 * it has no picture to wait for, and `start` fades only the message clip, leaving the title in
 * place.
 */
#include "view/home/NewsText.h"

#include "platform/display/TweenProps.h"
#include "platform/tween/Tweener.h"
#include "utils/Tools.h"

namespace velto {

std::shared_ptr<NewsText> NewsText::create() {
    return std::shared_ptr<NewsText>(new NewsText());
}

NewsText::NewsText() : NewsClip("mcNewsText") {
    txtTitle_ = bind<rt::TextField>("txtTitle");
    clipText_ = bind<rt::MovieClip>("clipText");
    tf_ = bind<rt::TextField>("clipText.tf");
}

void NewsText::load() {
    if (!hasData_ || data_.message.empty()) {
        return;
    }
    showServerText(txtTitle_, data_.title);
    showServerText(tf_, data_.message);
    Tools::autoSizeText(tf_, false, true);
    NewsClip::load();
    onLoaded.dispatch(this);
}

void NewsText::start() {
    rt::Tweener::killTweensOf(clipText_.get());
    // Alpha drops to 0 before the delayed tween is made, so the message stays hidden for half a
    // second and is full after one.
    clipText_->setAlpha(0);
    rt::Tweener::to(time_, clipText_, 0.5, rt::prop::ALPHA, 1.0).delay(0.5);
    fadeOutAtEnd(clipText_);
}

void NewsText::pause() {
    rt::Tweener::pauseTweensOf(clipText_.get());
}

void NewsText::resume() {
    rt::Tweener::resumeTweensOf(clipText_.get());
}

void NewsText::dispose() {
    NewsClip::dispose();
}

}  // namespace velto
