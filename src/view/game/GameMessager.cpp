/*
 * Shows one banner message at a time and queues those that arrive while an error is up.
 * setMessage() either queues or calls showNow(), which shows the text and arms the hide timer;
 * retryDeferred() empties the queue one message per tick. hideEvent_ and retryEvent_ hold the
 * pending timers, with 0 for none. The queue is kept by setMessage() alone, so a direct call to
 * show() replaces even an error.
 */
#include "view/game/GameMessager.h"

#include "classes/LiveGame.h"
#include "classes/achievements/AchievementManager.h"
#include "platform/display/TweenProps.h"
#include "platform/tween/Tweener.h"
#include "utils/Device.h"
#include "utils/Tools.h"
#include "utils/Updater.h"
#include "view/achievements/AchievementBadge.h"

namespace velto {

namespace {
constexpr double ERROR_DURATION = 5000;
constexpr double RETRY_DELAY = 1000;
constexpr double FLIP_FIELD_OF_VIEW = 55;
}  // namespace

std::shared_ptr<GameMessager> GameMessager::create() {
    return std::shared_ptr<GameMessager>(new GameMessager());
}

GameMessager::GameMessager() : SymbolClip("mcGameMessager") {
    txtMessages_ = bind<rt::TextField>("txtMessages");
    setVisible(false);
    setMouseEnabled(false);
    setMouseChildren(false);
    txtMessages_->setMouseEnabled(false);
    // The flip turns about the banner's own origin, wherever the banner sits on the screen.
    setPerspectiveProjection(rt::PerspectiveProjection{FLIP_FIELD_OF_VIEW, {0, 0}});
}

GameMessager::~GameMessager() {
    dispose();
}

void GameMessager::setPlaces(const std::shared_ptr<rt::DisplayObjectContainer>& top,
                             const std::shared_ptr<rt::DisplayObjectContainer>& bottom) {
    top_ = top;
    bottom_ = bottom;
}

bool GameMessager::holdsError() const {
    // Reads the clip's frame label, not the type asked for: an error whose frame is missing falls
    // back to frame 1 and holds nothing.
    return visible() && currentLabel() == "ERROR";
}

void GameMessager::setMessage(const std::string& message, double duration,
                              const std::string& type) {
    if (disposed_) {
        return;
    }
    // Messages that arrive while an error holds the banner wait in a queue, so that they are
    // shown in the order they came rather than in the order their retries happen to fall.
    if (holdsError() || !deferred_.empty()) {
        deferred_.push_back({message, duration, type});
        // One timer serves the whole queue; a second one would release messages too fast.
        if (!retryEvent_) {
            retryEvent_ = Updater::timer().addEventFromNow(
                RETRY_DELAY, [this] { retryDeferred(); }, time_);
        }
        return;
    }
    showNow(message, duration, type);
}

void GameMessager::retryDeferred() {
    // The event that called this is spent, so the id must go before a new one is set.
    retryEvent_ = 0;
    if (deferred_.empty()) {
        return;
    }
    // At most one message leaves per tick, so three queued ones appear a second apart. If one of
    // them is an error, the rest wait for it in turn.
    if (!holdsError()) {
        Deferred next = std::move(deferred_.front());
        deferred_.pop_front();
        showNow(next.message, next.duration, next.type);
    }
    if (!deferred_.empty()) {
        retryEvent_ = Updater::timer().addEventFromNow(
            RETRY_DELAY, [this] { retryDeferred(); }, time_);
    }
}

void GameMessager::showNow(const std::string& message, double duration, const std::string& type) {
    show(message, true, type);
    // Durations are in milliseconds. An error without one still leaves after 5000, while other
    // types given 0 stay until they are replaced or hidden.
    if (type == "ERROR" && duration == 0) {
        duration = ERROR_DURATION;
    }
    if (duration > 0) {
        // Has to follow show(), which cancels whatever hide timer is set.
        hideEvent_ = Updater::timer().addEventFromNow(
            duration,
            [this] {
                hideEvent_ = 0;
                hide(Device::quality == Device::QUALITY_HIGH);
            },
            time_);
    }
}

void GameMessager::show(const std::string& message, bool animated, const std::string& type) {
    // The previous message's timer would otherwise cut this one short.
    Updater::timer().clearEvent(hideEvent_);
    hideEvent_ = 0;
    rt::Tweener::killTweensOf(static_cast<const rt::Tweenable*>(txtMessages_.get()));
    LiveGame* game = LiveGame::instance();
    if (!game) {
        return;
    }
    if (!gotoAndStop(type)) {
        gotoAndStop(1);
    }
    // The frame jump can bring in a different text field, so it is looked up again before the text
    // is set.
    txtMessages_ = bind<rt::TextField>("txtMessages");
    // A fade begun by hide() would finish by hiding the new message.
    rt::Tweener::killTweensOf(static_cast<const rt::Tweenable*>(this));
    bool bottom = game->isEnded() || type == "ERROR" || type == "BOTTOM";
    auto place = (bottom ? bottom_ : top_).lock();
    auto self = shared_from_this();
    if (place && parent() != place.get()) {
        place->addChild(self);
    }
    setAlpha(1);
    setScale(1);
    // Banner texts are our own or the server's, never a player's: they may carry markup.
    if (type == "GOAL") {
        // For this type the message is an achievement's id, not a text to show.
        Achievement achievement = AchievementManager::getAchievementById(message);
        Tools::setHtmlText(txtMessages_, achievement.goalId, false, true,
                           rt::Array{rt::Value(achievement.currentValue())});
        if (auto badge = findChild<rt::DisplayObjectContainer>("container_badge")) {
            badge->removeChildren();
            badge->addChild(AchievementBadge::create(achievement, false, true, false));
        }
    } else {
        Tools::setHtmlText(txtMessages_, message, false, type != "DEBUG");
    }
    // Must be read before setVisible(true): a banner already up turns over from 180 degrees, a new
    // one swings in edge-on from 90.
    bool wasVisible = visible();
    if (animated && Device::quality >= Device::QUALITY_MEDIUM) {
        setRotationX(wasVisible ? 180 : 90);
        rt::Tweener::to(time_, std::static_pointer_cast<GameMessager>(self), 0.7,
                        rt::prop::ROTATION_X, 0)
            .onComplete([this] { setRotationX(0); });
    } else {
        setRotationX(0);
    }
    setVisible(true);
}

void GameMessager::hide(bool animated) {
    if (disposed_) {
        return;
    }
    if (animated && Device::quality >= Device::QUALITY_MEDIUM && visible()) {
        // The banner counts as visible until the fade ends, so a fading error still holds back the
        // queue.
        rt::Tweener::to(time_, std::static_pointer_cast<GameMessager>(shared_from_this()), 0.5,
                        rt::prop::ALPHA, 0)
            .onComplete([this] { setVisible(false); });
    } else {
        rt::Tweener::killTweensOf(static_cast<const rt::Tweenable*>(this));
        setVisible(false);
    }
}

void GameMessager::dispose() {
    if (disposed_) {
        return;
    }
    // From here on setMessage() and hide() return at once, and a second dispose() does nothing.
    disposed_ = true;
    time_.end();
    hideEvent_ = retryEvent_ = 0;
    deferred_.clear();
}

}  // namespace velto
