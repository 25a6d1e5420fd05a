/*
 * Turns pointer drags on a container into vertical scrolling. A press records where the pointer
 * and the container stood, moves heard on the stage place the container from those anchors and
 * feed the velocity, and the per-frame step decays that velocity and, once the pointer is up,
 * applies it with a pull toward the end that was overrun. Positions run from 0 at the top to
 * canvasHeight_ minus the container's height at the bottom, so scrolled content has a negative y.
 */
#include "view/scroll/IPhoneScroll.h"

#include <cmath>

#include "platform/display/MouseEvent.h"
#include "platform/display/Stage.h"
#include "utils/Updater.h"

namespace velto {

IPhoneScroll::IPhoneScroll(const rt::DisplayObjectPtr& container) : container_(container) {
    canvasHeight_ = container_->height();
    press_ = container_->addEventListener(
        rt::MouseEvent::MOUSE_DOWN,
        [this](rt::Event& e) { onPress(static_cast<rt::MouseEvent&>(e).stageY); }, false, 0, this);
    frame_ = Updater::addListener([this] { step(); }, this);
}

IPhoneScroll::~IPhoneScroll() {
    dispose();
}

void IPhoneScroll::stop() {
    started_ = false;
    velocity_ = 0;
    hasMoved_ = false;
}

double IPhoneScroll::percPosition() const {
    if (!container_) {
        return 0;
    }
    // With a window of 400 and content of 1000 the range is -600, so y = -150 gives 0.25.
    double range = canvasHeight_ - container_->height();
    // A list exactly as tall as its window has no range: it is at its top.
    return range != 0 ? container_->y() / range : 0;
}

void IPhoneScroll::setPercPosition(double p) {
    if (container_) {
        container_->setY(p * (canvasHeight_ - container_->height()));
    }
    velocity_ = 0;
}

void IPhoneScroll::onPress(double stageY) {
    if (pressed_ || !started_ || !container_) {
        return;
    }
    pressY_ = lastY_ = stageY;
    pressed_ = true;
    startY_ = container_->y();
    hasMoved_ = false;
    unlistenStage();
    rt::DisplayObject* stage = container_->stage();
    if (!stage) {
        return;
    }
    // Heard on the stage rather than the container, so the drag goes on when the pointer leaves
    // the content.
    move_ = stage->addEventListener(
        rt::MouseEvent::MOUSE_MOVE,
        [this](rt::Event& e) { onMove(static_cast<rt::MouseEvent&>(e).stageY); }, false, 0, this);
    up_ = stage->addEventListener(
        rt::MouseEvent::MOUSE_UP, [this](rt::Event&) { onRelease(); }, false, 0, this);
}

void IPhoneScroll::onMove(double stageY) {
    if (!pressed_ || !container_) {
        return;
    }
    container_->setY(startY_ + stageY - pressY_);
    velocity_ += (stageY - lastY_) * SPEED_SPRINGNESS;
    lastY_ = stageY;
    hasMoved_ = true;
    onMoved_.dispatch();
}

void IPhoneScroll::onRelease() {
    if (pressed_) {
        pressed_ = false;
        unlistenStage();
    }
}

void IPhoneScroll::unlistenStage() {
    move_.disconnect();
    up_.disconnect();
}

void IPhoneScroll::step() {
    if (!started_ || !container_) {
        return;
    }
    // The stronger decay under a press lets a held pointer shed its speed: 20 falls to 0.625 in
    // five frames, so a pause before release leaves hardly any glide.
    velocity_ *= pressed_ ? MOUSE_DOWN_DECAY : DECAY;
    if (std::fabs(velocity_) < REST_THRESHOLD) {
        velocity_ = 0;
    }
    if (pressed_) {
        return;
    }
    double h = container_->height();
    double y = container_->y();
    double pull = 0;
    // Content that fits its window has its top as the only resting place. At y = 50 with no
    // velocity the pull is -30, so the next y is 20.
    if (y > 0 || h <= canvasHeight_) {
        pull = -y * BOUNCING_SPRINGESS;
    } else if (y + h < canvasHeight_) {
        pull = (canvasHeight_ - h - y) * BOUNCING_SPRINGESS;
    }
    double next = y + velocity_ + pull;
    if (next != y) {
        container_->setY(next);
        onMoved_.dispatch();
    }
}

void IPhoneScroll::release() {
    press_.disconnect();
    frame_.disconnect();
    container_.reset();
}

void IPhoneScroll::dispose() {
    release();
    unlistenStage();
    pressed_ = false;
    onMoved_.removeAll();
}

}  // namespace velto
