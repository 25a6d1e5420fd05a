/*
 * Shows reached achievements one at a time in a sliding banner. The manager's signal feeds add(),
 * which queues a copy and calls next(); next() hands the front entry to notify() only while the
 * banner is hidden. notify() fills the clips and starts the tweens, and either the timed exit or a
 * click leads to end(), which hides the banner and calls next() again. Visibility therefore
 * doubles as the busy flag, and the queue keeps the order of arrival.
 */
#include "view/achievements/AchievementNotifier.h"

#include "classes/achievements/AchievementManager.h"
#include "platform/display/MouseEvent.h"
#include "platform/display/TweenProps.h"
#include "platform/sound/SoundManager.h"
#include "platform/tween/Tweener.h"
#include "utils/Device.h"
#include "utils/Log.h"
#include "utils/Tools.h"
#include "utils/Updater.h"

namespace velto {

std::shared_ptr<AchievementNotifier> AchievementNotifier::create() {
    auto banner = std::shared_ptr<AchievementNotifier>(new AchievementNotifier());
    banner->badge_ = AchievementBadge::create();
    // Whatever leans in depth in the badge is seen from straight in front of the badge, not
    // from the middle of the screen the banner sits at the edge of.
    banner->badge_->setPerspectiveProjection(rt::PerspectiveProjection{BADGE_FIELD_OF_VIEW, {}});
    banner->container_->addChild(banner->badge_);
    // The handler holds the banner weakly, so the subscription does not keep it alive; a call that
    // comes after its end finds nothing to lock and does nothing.
    std::weak_ptr<AchievementNotifier> weak = banner;
    banner->newAchievement_ = AchievementManager::onNewAchievement().add(
        [weak](const Achievement& a) {
            if (auto self = weak.lock()) {
                self->add(a);
            }
        },
        banner.get());
    return banner;
}

AchievementNotifier::AchievementNotifier() : rt::SymbolClip("mcAchievementNotifier") {
    container_ = bind<rt::MovieClip>("container_badge");
    txtTitle_ = bind<rt::TextField>("txtTitle");
    txtBadgeTitle_ = bind<rt::TextField>("txtBadgeTitle");
    clipDesc_ = bind<rt::MovieClip>("clipDesc");
    txtDesc_ = bind<rt::TextField>("clipDesc.tf");
    anim_ = bind<rt::MovieClip>("anim");
    clipDesc_->setMouseEnabled(false);
    clipDesc_->setMouseChildren(false);
    setMouseChildren(false);
    setButtonMode(true);
    setVisible(false);
    click_ = addEventListener(
        rt::MouseEvent::CLICK, [this](rt::Event&) { onClicked(); }, false, 0, this);
}

AchievementNotifier::~AchievementNotifier() {
    // The click handler captures a raw this, so it is cut here. The delayed sound is filed under
    // the address of sound_, which is why it is cleared while that member still exists.
    click_.disconnect();
    Updater::timer().clearEvents(&sound_);
}

void AchievementNotifier::add(const Achievement& achievement) {
    queue_.push_back(achievement);
    next();
}

void AchievementNotifier::next() {
    if (visible() || queue_.empty()) {
        return;
    }
    // The entry is copied before pop_front(), which would leave a reference to it dangling.
    Achievement a = queue_.front();
    queue_.pop_front();
    notify(a);
}

void AchievementNotifier::notify(const Achievement& a) {
    Log::info("[AchievementNotifier::notify]", a.id);
    setVisible(true);
    // The banner starts at x 150 and reaches 0 after 0.6 s. The exit is set up at the same moment
    // with a delay of 5.5 s and takes 0.5 s to reach x 300, so an undisturbed notice ends after
    // about 6 s.
    double width = 300;
    setX(width / 2);
    badge_->setAchievement(a);
    Tools::setHtmlText(txtTitle_, std::string("ACHIEVEMENT_UNLOCKED_TITLE"));
    txtBadgeTitle_->setText(a.title());
    Tools::autoSizeText(txtBadgeTitle_, false, true);
    std::weak_ptr<rt::DisplayObject> weak = weak_from_this();
    auto self = std::static_pointer_cast<rt::MovieClip>(shared_from_this());
    rt::Tweener::to(time_, self, ENTER_S, rt::prop::X, 0).ease(&rt::Easing::easeOutExpo);
    rt::Tweener::to(time_, self, EXIT_S, rt::prop::X, width)
        .ease(&rt::Easing::easeInBack)
        .delay(SHOW_S)
        .onComplete([weak, this] {
            if (weak.lock()) {
                end();
            }
        });
    // One full turn takes 6 s, the same as the 5.5 s wait plus the 0.5 s exit. Mobile devices skip
    // it.
    if (!Device::isMobile()) {
        anim_->setRotation(0);
        rt::Tweener::to(time_, anim_, 6, rt::prop::ROTATION, 360).ease(&rt::Easing::linear);
    }
    auto desc = a.shortDesc();
    if (desc) {
        clipDesc_->setVisible(true);
        txtDesc_->setText(*desc);
        Tools::autoSizeText(txtDesc_, false, true);
        // The description waits 70 above its resting place and drops during the half second after
        // a 1 s delay, when the 0.6 s entrance is already over.
        clipDesc_->setY(-70);
        rt::Tweener::to(time_, clipDesc_, 0.5, rt::prop::Y, 0).delay(1);
    } else {
        clipDesc_->setVisible(false);
    }
    Updater::timer().addEventFromNow(
        SOUND_DELAY_MS, [] { rt::SoundManager::shared().play("new_achievement"); }, &sound_);
}

void AchievementNotifier::onClicked() {
    // The badge holds an achievement from notify() until end(), so an empty one means there is no
    // notice to close.
    const auto& a = badge_->achievement();
    if (!a) {
        return;
    }
    // The achievements popup opens on the achievement's category.
    Log::info("[AchievementNotifier::onClicked]", a->category, a->id);
    closeNotice();
}

void AchievementNotifier::killTweens() {
    rt::Tweener::killTweensOf(static_cast<const rt::Tweenable*>(this));
    rt::Tweener::killTweensOf(static_cast<const rt::Tweenable*>(clipDesc_.get()));
    rt::Tweener::killTweensOf(static_cast<const rt::Tweenable*>(anim_.get()));
}

void AchievementNotifier::closeNotice() {
    // The pending exit must go before the closing tween starts. Otherwise both would move x, and
    // the second call of end() could cut short the next notice.
    rt::Tweener::killTweensOf(static_cast<const rt::Tweenable*>(this));
    rt::Tweener::killTweensOf(static_cast<const rt::Tweenable*>(clipDesc_.get()));
    std::weak_ptr<rt::DisplayObject> weak = weak_from_this();
    auto self = std::static_pointer_cast<rt::MovieClip>(shared_from_this());
    // The target is relative to the current x: a click during the entrance at x 40 sends the
    // banner to 340.
    rt::Tweener::to(time_, self, CLOSE_S, rt::prop::X, x() + 300)
        .ease(&rt::Easing::easeInBack)
        .onComplete([weak, this] {
            if (weak.lock()) {
                end();
            }
        });
}

void AchievementNotifier::end() {
    // The order matters. The old tweens are killed before next() may start new ones on the same
    // clips, including the rotation that closeNotice() leaves running, and the banner is hidden
    // first because next() returns at once while it is visible.
    badge_->setAchievement(std::nullopt);
    killTweens();
    setVisible(false);
    next();
}

}  // namespace velto
