/*
 * Renders a 3D animation position by position into bitmaps and then shows those bitmaps by index.
 * loadContent waits for the animation's file if needed, beginCapture stores the first frame, and
 * onFrame stores one more per display frame until progress_ reaches 1. position_ carries the 3D
 * frame position from one capture to the next. The animation and the layer are released when
 * capture ends, by completion, failure or dispose, and an instance captures only once.
 */
#include "avatar3D/A3DAnimation2D.h"

#include <algorithm>
#include <cmath>

#include "avatar3D/A3DAnimationController.h"
#include "avatar3D/Avatar3D.h"
#include "avatar3D/AvatarRandom.h"
#include "platform/three/RenderLayer.h"
#include "platform/three/SceneView.h"
#include "utils/Updater.h"

namespace velto {

std::shared_ptr<A3DAnimation2D> A3DAnimation2D::create(A3DAnimationPtr animation,
                                                       Settings settings) {
    return std::shared_ptr<A3DAnimation2D>(
        new A3DAnimation2D(std::move(animation), std::move(settings)));
}

A3DAnimation2D::A3DAnimation2D(A3DAnimationPtr animation, Settings settings)
    : animation_(std::move(animation)), settings_(std::move(settings)) {
    settings_.sizeX = std::clamp(settings_.sizeX, 1, MAX_FRAME_SIZE);
    settings_.sizeY = std::clamp(settings_.sizeY, 1, MAX_FRAME_SIZE);
    // Written as a negated range so that NaN, which fails every comparison, also falls back to the
    // default. The cut and precision tests work the same way.
    if (!(settings_.scale > 0 && settings_.scale <= 4)) {
        settings_.scale = 1;
    }
    if (!(settings_.cut > 0 && settings_.cut <= 1)) {
        settings_.cut = 1;
    }
    if (!(settings_.precision >= 0 && settings_.precision <= 16)) {
        settings_.precision = PRECISION_NORMAL;
    }
    if (settings_.name2d.empty() && animation_) {
        settings_.name2d = animation_->name();
    }
    if (auto* controller = animation_ ? animation_->controller() : nullptr) {
        if (auto* model = controller->avatar()) {
            view_ = model->sceneView();
            if (auto view = view_.lock()) {
                layer_ = view->layerOf(model->node(), false);
            }
        }
    }
    auto empty =
        rt::BitmapData::create(settings_.sizeX, int(settings_.sizeY * settings_.cut), true, 0);
    display_ = rt::Bitmap::create(empty, true);
    // Centres the uncut frame on the sprite's origin: 800 x 600 at scale 0.5 puts the bitmap at
    // -200, -150. The cut doesn't enter here, so it shortens the picture from the bottom without
    // moving it.
    display_->setX(-settings_.sizeX * settings_.scale / 2);
    display_->setY(-settings_.sizeY * settings_.scale / 2);
    addChild(display_);
}

A3DAnimation2D::~A3DAnimation2D() {
    // The frame and wait listeners and the timeout capture a raw this, so they must be gone before
    // the object is.
    stopCapture();
}

int A3DAnimation2D::storedWidth() const {
    return std::max(1, int(settings_.sizeX * settings_.scale));
}

int A3DAnimation2D::storedHeight() const {
    // 600 at scale 0.5 and cut 0.5 gives 150; the floor of 1 keeps tiny settings from asking for
    // an empty bitmap.
    return std::max(1, int(settings_.sizeY * settings_.scale * settings_.cut));
}

void A3DAnimation2D::sendLoading(const char* type, const std::string& error) {
    loadingEvent_.dispatch(LoadingEvent(type, nullptr, error));
}

void A3DAnimation2D::loadContent() {
    if (started_ || disposed_ || !animation_) {
        return;
    }
    started_ = true;
    if (auto* controller = animation_->controller()) {
        controller->stopAll();
    }
    if (animation_->loadingProgress() >= 1) {
        beginCapture();
        return;
    }
    if (!animation_->isLoading()) {
        animation_->loadContent();
    }
    // Tested again because the load may have finished inside the call above; its LOADING_COMPLETE
    // would then be past and the listener below would wait in vain.
    if (animation_->loadingProgress() >= 1) {
        beginCapture();
        return;
    }
    waitListener_ = animation_->loadingEvent().add([this](const LoadingEvent& e) {
        if (e.type() == LoadingEvent::LOADING_COMPLETE) {
            waitListener_.disconnect();
            Updater::timer().clearEvent(timeout_);
            beginCapture();
        } else if (e.type() == LoadingEvent::LOADING_ERROR) {
            fail(animation_->path() + ": " + e.error());
        }
    });
    // A file that never arrives would leave the avatar, and every request behind it, waiting.
    timeout_ = Updater::timer().addEventFromNow(
        LOAD_TIMEOUT_MS, [this] { fail(animation_->path() + ": not loaded in time"); }, this);
}

void A3DAnimation2D::beginCapture() {
    if (disposed_) {
        return;
    }
    if (settings_.beforeFct) {
        settings_.beforeFct();
    }
    if (auto* controller = animation_->controller()) {
        // Speed 0 keeps the instance where it is put, so renders don't advance it.
        controller->play(animation_->name(), true, 0);
    }
    if (auto view = view_.lock()) {
        view->singleRender();
    }
    captureNext();
    frameListener_ = Updater::addListener([this] { onFrame(); }, this);
}

void A3DAnimation2D::onFrame() {
    // False on the first call when beginCapture already stored everything, as with a single frame.
    // LOADING_COMPLETE is thus sent from a display frame, not from inside loadContent.
    if (progress_ < 1) {
        captureNext();
        if (progress_ < 1) {
            sendLoading(LoadingEvent::LOADING_PROGRESS);
            return;
        }
    }
    stopCapture();
    animation_.reset();
    layer_.reset();
    // Sent last, when capture has stopped and the 3D animation is released, so listeners see the
    // final state.
    sendLoading(LoadingEvent::LOADING_COMPLETE);
}

void A3DAnimation2D::captureNext() {
    const int frames = animation_->totalFrames();
    const double p = settings_.precision;
    if (p > 0) {
        // The step is taken before the capture, so positions start at 1 / p. With 5 frames,
        // precision 1 stores 1 to 5, while 0.5 stores 2, 4 and 6 with progress 0.4, 0.8 and 1. An
        // animation without frames ends after one capture.
        position_ += 1 / p;
        captureAt(position_);
        progress_ = frames > 0 ? std::min(1.0, position_ / frames) : 1;
    } else {
        captureAt(AvatarRandom::next() * frames);
        progress_ = 1;
    }
}

void A3DAnimation2D::captureAt(double position) {
    if (auto* controller = animation_->controller()) {
        // Stopping everything first leaves this animation alone in the blend. It is played as
        // looping so that setFrame applies the blendLoopTime seam to the stored frames too.
        controller->stopAll();
        if (auto play = controller->play(animation_->name(), true, 0)) {
            // setFrame ignores a position below 1 or past the last frame, and the new instance
            // then stays on frame 1.
            play->setFrame(position);
        }
    }
    auto stored = rt::BitmapData::create(storedWidth(), storedHeight(), true, 0);
    // Without a view or layer the blank bitmap is still stored, so the number of frames follows
    // the positions alone.
    if (auto view = view_.lock(); view && layer_) {
        view->singleRender();
        if (settings_.precision == PRECISION_SINGLEFRAME) {
            view->singleRender();
        }
        // Drawn at its scale straight into the stored frame: the same pixels as a frame of
        // full size drawn again scaled, with one copy less.
        auto into = rt::Matrix::translation(settings_.sizeX / 2.0, settings_.sizeY / 2.0)
                        .then(rt::Matrix::scaling(settings_.scale, settings_.scale));
        layer_->drawInto(*stored, into, true);
    }
    bitmaps_.push_back(std::move(stored));
}

// Called only while waiting for the file, so no frame has been stored. Progress still goes to 1,
// so a caller that polls it must look at totalFrames() or the event to tell failure from success.
void A3DAnimation2D::fail(const std::string& why) {
    stopCapture();
    animation_.reset();
    layer_.reset();
    progress_ = 1;
    sendLoading(LoadingEvent::LOADING_ERROR, "LOADING_ERROR: " + why);
}

void A3DAnimation2D::stopCapture() {
    frameListener_.disconnect();
    waitListener_.disconnect();
    // 0 stands for no timer set.
    if (timeout_) {
        Updater::timer().clearEvent(timeout_);
        timeout_ = 0;
    }
}

void A3DAnimation2D::showFrame(int index) {
    // An index out of range leaves the current picture up.
    if (index >= 0 && index < int(bitmaps_.size())) {
        display_->setBitmapData(bitmaps_[std::size_t(index)]);
    }
}

void A3DAnimation2D::dispose() {
    // Blocks a later loadContent or beginCapture, which would use the pointers reset below.
    disposed_ = true;
    stopCapture();
    Updater::timer().clearEvents(this);
    bitmaps_.clear();
    display_->setBitmapData(nullptr);
    animation_.reset();
    layer_.reset();
    view_.reset();
    avatar_ = nullptr;
    // Done last, because the parent may hold the last reference to this object.
    if (auto* p = parent()) {
        p->removeChild(this);
    }
}

}  // namespace velto
