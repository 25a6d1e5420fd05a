/*
 * Scrolls a container sideways, by drags with inertia and elastic ends or by arrow clicks that
 * tween it up to one window width. Drags need start(); startDesktop() wires the arrows and leaves
 * started_ as it was. The ends, the position share and the arrows' visibility rest on
 * contentWidth_, a stored measurement, so content that changes size is seen only at the next
 * start, startDesktop or accepted press. hasMoved_ joins the paths: drags, glides and paging set
 * it, and while it is set each frame refreshes the arrows and notifies onMoved_.
 */
#include "view/scroll/IPhoneScrollH.h"

#include <algorithm>
#include <cmath>

#include "platform/display/MouseEvent.h"
#include "platform/display/Stage.h"
#include "platform/display/TweenProps.h"
#include "platform/tween/Tweener.h"
#include "utils/Dock.h"
#include "utils/Tools.h"
#include "utils/Updater.h"

namespace velto {

namespace {

// A frame shorter than the nominal one must not make the velocity or the pull grow: dividing
// by a ratio below 1 would fling the content away and make the ends oscillate without end.
double frameRatio() {
    return std::max(1.0, Updater::ratio());
}

}  // namespace

IPhoneScrollH::IPhoneScrollH(const rt::DisplayObjectPtr& container,
                             const std::shared_ptr<rt::MovieClip>& leftArrow,
                             const std::shared_ptr<rt::MovieClip>& rightArrow)
    : container_(container), leftArrow_(leftArrow), rightArrow_(rightArrow) {
    // The window is as wide as the container is now. contentWidth_ stays 0 until measure() runs.
    canvasWidth_ = container_->width();
    for (const auto& arrow : {leftArrow_, rightArrow_}) {
        if (arrow) {
            arrow->gotoAndStop(1);
            arrow->setVisible(false);
        }
    }
    press_ = container_->addEventListener(
        rt::MouseEvent::MOUSE_DOWN,
        [this](rt::Event& e) { onPress(static_cast<rt::MouseEvent&>(e).stageX); }, false, 0, this);
    frame_ = Updater::addListener([this] { step(); }, this);
}

IPhoneScrollH::~IPhoneScrollH() {
    dispose();
}

void IPhoneScrollH::measure() {
    if (container_) {
        contentWidth_ = container_->width();
    }
}

void IPhoneScrollH::start() {
    started_ = true;
    measure();
    if (leftArrow_) {
        leftArrow_->setX(0);
    }
    if (rightArrow_) {
        rightArrow_->setX(canvasWidth_);
    }
    updateArrows();
}

void IPhoneScrollH::startDesktop() {
    measure();
    // Pairs each arrow with its place, its direction and the member that holds its click
    // connection, so that one loop serves both sides.
    const struct {
        std::shared_ptr<rt::MovieClip> arrow;
        double x;
        bool right;
        rt::Connection* click;
    } arrows[] = {{leftArrow_, -30, false, &leftClick_}, {rightArrow_, 830, true, &rightClick_}};
    for (const auto& a : arrows) {
        if (!a.arrow) {
            continue;
        }
        a.arrow->setX(a.x);
        // Made a button first, which returns it to frame 1, the touch hint; then its page look.
        Tools::setAsButton(a.arrow);
        a.arrow->gotoAndStop("OUT");
        // Drops the click of an earlier call, so a repeated startDesktop leaves one page listener
        // on the arrow.
        a.click->disconnect();
        bool right = a.right;
        *a.click = a.arrow->addEventListener(
            rt::MouseEvent::CLICK, [this, right](rt::Event&) { page(right); }, false, 0, this);
    }
    updateArrows();
}

void IPhoneScrollH::stop() {
    started_ = false;
    velocity_ = 0;
    hasMoved_ = false;
}

void IPhoneScrollH::setStarted(bool on) {
    on ? start() : stop();
}

double IPhoneScrollH::percPosition() const {
    // With a window of 800 and content of 2000 the range is -1200, so x = -300 gives 0.25.
    double range = canvasWidth_ - contentWidth_;
    // Content exactly as wide as its window has no range: it is at its start.
    return range != 0 && container_ ? container_->x() / range : 0;
}

void IPhoneScrollH::setPercPosition(double p) {
    if (container_) {
        container_->setX(p * (canvasWidth_ - contentWidth_));
    }
    velocity_ = 0;
}

void IPhoneScrollH::updateArrows() {
    // Position alone is not enough: content that fits its window shows neither arrow, wherever it
    // stands.
    bool wider = canvasWidth_ < contentWidth_;
    double p = percPosition();
    if (leftArrow_) {
        leftArrow_->setVisible(p > 0 && wider);
    }
    if (rightArrow_) {
        rightArrow_->setVisible(p < 1 && wider);
    }
}

void IPhoneScrollH::onPress(double stageX) {
    if (pressed_ || !started_ || !container_) {
        return;
    }
    pressX_ = lastX_ = stageX;
    pressed_ = true;
    startX_ = container_->x();
    // Measured again at the press, so the ends used after this drag match content added since the
    // last start.
    measure();
    hasMoved_ = false;
    unlistenStage();
    stage_ = container_->stage();
    if (!stage_) {
        return;
    }
    move_ = stage_->addEventListener(
        rt::MouseEvent::MOUSE_MOVE,
        [this](rt::Event& e) { onMove(static_cast<rt::MouseEvent&>(e).stageX); }, false, 0, this);
    up_ = stage_->addEventListener(
        rt::MouseEvent::MOUSE_UP, [this](rt::Event&) { onRelease(); }, false, 0, this);
}

void IPhoneScrollH::onMove(double stageX) {
    if (!pressed_ || !started_ || !container_) {
        return;
    }
    // Placed from the press anchors rather than by adding steps, so the content stays under the
    // pointer however many moves arrive.
    container_->setX(startX_ + stageX - pressX_);
    velocity_ += (stageX - lastX_) * SPEED_SPRINGNESS / Dock::globalScale();
    lastX_ = stageX;
    hasMoved_ = true;
}

void IPhoneScrollH::onRelease() {
    if (pressed_) {
        pressed_ = false;
        unlistenStage();
    }
}

void IPhoneScrollH::unlistenStage() {
    move_.disconnect();
    up_.disconnect();
}

void IPhoneScrollH::step() {
    if (!container_) {
        return;
    }
    if (started_) {
        velocity_ *= pressed_ ? MOUSE_DOWN_DECAY : DECAY;
        // A long frame loses more speed: with no press and a ratio of 2, a velocity of 10 becomes
        // 8 and then 4.
        velocity_ /= frameRatio();
        if (std::fabs(velocity_) < REST_THRESHOLD) {
            velocity_ = 0;
        }
        if (!pressed_) {
            double x = container_->x();
            double w = contentWidth_;
            double pull = 0;
            // Past the far end, with a window of 800, content of 2000 and x = -1250, the gap is 50
            // and the pull 40 at a ratio of 1, which brings x to -1210 if there is no velocity.
            if (x > 0 || w <= canvasWidth_) {
                pull = -x * BOUNCING_SPRINGESS;
            } else if (x + w < canvasWidth_) {
                pull = (canvasWidth_ - w - x) * BOUNCING_SPRINGESS / frameRatio();
            }
            double next = x + velocity_ + pull;
            if (next != x) {
                container_->setX(next);
                hasMoved_ = true;
            }
        }
    }
    // Kept outside the started_ branch, because paging moves the content through a tween while
    // started_ may be false, and the arrows and listeners must still follow it.
    if (hasMoved_) {
        updateArrows();
        onMoved_.dispatch();
    }
}

void IPhoneScrollH::page(bool right) {
    // hasMoved_ also serves as a lock here: it stays set until the tween completes, so a second
    // click during the slide is dropped.
    if (hasMoved_ || !container_) {
        return;
    }
    hasMoved_ = true;
    double x = container_->x();
    double limit = canvasWidth_ - contentWidth_;
    // Clamped to the two ends. With a window of 800 and content of 2000 the limit is -1200: from x
    // = -800, paging right stops at -1200 instead of -1600, and paging left reaches 0.
    double target = right ? std::max(limit, x - canvasWidth_) : std::min(0.0, x + canvasWidth_);
    // Once the completion clears hasMoved_, step() no longer refreshes the arrows, so the
    // completion itself hides the one whose end was reached.
    pageTween_ = rt::Tweener::to(container_, PAGE_SECONDS, rt::prop::X, target)
                     .ease(&rt::Easing::easeOutExpo)
                     .onComplete([this, right, target, limit] {
                         hasMoved_ = false;
                         if (right && rightArrow_ && target <= limit) {
                             rightArrow_->setVisible(false);
                         }
                         if (!right && leftArrow_ && target >= 0) {
                             leftArrow_->setVisible(false);
                         }
                     });
}

void IPhoneScrollH::release() {
    press_.disconnect();
    frame_.disconnect();
    // The tween's completion uses this object, so it must not fire after release or destruction.
    pageTween_.kill();
    container_.reset();
}

// Run by the destructor too: the stage, frame and arrow listeners capture this and have to be cut
// before the object goes.
void IPhoneScrollH::dispose() {
    release();
    unlistenStage();
    pressed_ = false;
    stage_ = nullptr;
    onMoved_.removeAll();
    leftClick_.disconnect();
    rightClick_.disconnect();
}

}  // namespace velto
