/*
 * Shows a picture item. `load` writes the title and requests the picture, whose arrival dispatches
 * `onLoaded`. `start` then animates only the picture's container, so the title stays still, and
 * `pause` and `resume` act on whatever tweens that container has.
 */
#include "view/home/NewsImage.h"

#include "platform/display/Bitmap.h"
#include "platform/display/TweenProps.h"
#include "platform/tween/Tweener.h"
#include "utils/Device.h"
#include "utils/Tools.h"
#include "view/home/HomeScreen.h"

namespace velto {

std::shared_ptr<NewsImage> NewsImage::create() {
    return std::shared_ptr<NewsImage>(new NewsImage());
}

NewsImage::NewsImage() : NewsClip("mcNewsImage") {
    txtTitle_ = bind<rt::TextField>("txtTitle");
    containerImage_ = bind<rt::MovieClip>("container_image");
}

void NewsImage::load() {
    if (!hasData_) {
        return;
    }
    showServerText(txtTitle_, data_.title);
    NewsClip::load();
    // A repeated `load` takes the earlier picture out first, so the container never holds two.
    if (picture_) {
        containerImage_->removeChild(picture_);
    }
    picture_ =
        Tools::loadBitmap(data_.imageUrl, HomeScreen::SCREEN_WIDTH, HomeScreen::SCREEN_HEIGHT,
                          [this](const std::shared_ptr<rt::Bitmap>&) { onLoaded.dispatch(this); });
    containerImage_->addChild(picture_);
}

void NewsImage::start() {
    // Tweens left from an earlier showing would pull the same properties against the new ones.
    rt::Tweener::killTweensOf(containerImage_.get());
    if (Device::isMobile()) {
        containerImage_->setAlpha(0);
        rt::Tweener::to(time_, containerImage_, 0.5, rt::prop::ALPHA, 1.0);
        fadeOutAtEnd(containerImage_);
        return;
    }
    containerImage_->setScaleX(0.5);
    containerImage_->setScaleY(0.5);
    // The closing tween of an earlier showing leaves alpha at 0, and the opening tween here
    // changes only the scale.
    containerImage_->setAlpha(1);
    rt::Tweener::to(time_, containerImage_, 0.5, {{rt::prop::SCALE_X, 1}, {rt::prop::SCALE_Y, 1}});
    fadeOutAtEnd(containerImage_,
                 {{rt::prop::SCALE_X, 0.5}, {rt::prop::SCALE_Y, 0.5}, {rt::prop::ALPHA, 0}});
}

void NewsImage::pause() {
    rt::Tweener::pauseTweensOf(containerImage_.get());
}

void NewsImage::resume() {
    rt::Tweener::resumeTweensOf(containerImage_.get());
}

void NewsImage::dispose() {
    NewsClip::dispose();
}

}  // namespace velto
