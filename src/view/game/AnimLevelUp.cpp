/*
 * Plays a level-up clip once and then takes it off the display. create builds it stopped with the
 * two level numbers filled in; start runs the timeline and the fade on time_, plays the applause
 * and sets the texts. A click and the end of the fade both lead to dispose, which acts once and
 * leaves the clip unable to start again.
 */
#include "view/game/AnimLevelUp.h"

#include <string>

#include "classes/Player.h"
#include "classes/ads/AdsAPI.h"
#include "platform/display/MouseEvent.h"
#include "platform/display/TweenProps.h"
#include "platform/sound/SoundManager.h"
#include "platform/text/TextField.h"
#include "platform/tween/Tweener.h"
#include "utils/AppInfo.h"
#include "utils/BitmapObject.h"
#include "utils/Dock.h"
#include "utils/Texts.h"
#include "utils/Tools.h"

namespace velto {

std::shared_ptr<AnimLevelUp> AnimLevelUp::create(int level) {
    auto anim = std::shared_ptr<AnimLevelUp>(new AnimLevelUp(level));
    // build calls shared_from_this, which needs an owning shared_ptr, so it can't run inside the
    // constructor.
    anim->build();
    return anim;
}

AnimLevelUp::AnimLevelUp(int level) : SymbolClip("mcAnimLevelup"), nextLevel_(level) {}

AnimLevelUp::~AnimLevelUp() {
    dispose();
}

void AnimLevelUp::build() {
    AdsAPI::engagementAction("reachLevel" + std::to_string(nextLevel_));
    const double s = AppInfo::appWidth() / 1024 / Dock::globalScale();
    setScale(s);
    // With an appWidth of 2048 and a globalScale of 1, s is 2 and the clip sits at (-1024, -600),
    // which puts its point (512, 300) on the parent's origin.
    setPosition(-512 * s, -300 * s);
    bind<rt::TextField>("clipLevel.clipOldLevel.__label")->setText(std::to_string(nextLevel_ - 1));
    bind<rt::TextField>("clipLevel.clipNewLevel.__label")->setText(std::to_string(nextLevel_));
    setMouseChildren(false);
    // Weak, because the clip stores this handler and a strong pointer would make it keep itself
    // alive.
    std::weak_ptr<AnimLevelUp> self = std::static_pointer_cast<AnimLevelUp>(shared_from_this());
    click_ = on<rt::MouseEvent>(rt::MouseEvent::CLICK, [self](rt::MouseEvent&) {
        if (auto a = self.lock()) {
            a->dispose();
        }
    });
    gotoAndStop(1);
}

void AnimLevelUp::start() {
    if (disposed_) {
        return;
    }
    auto self = std::static_pointer_cast<AnimLevelUp>(shared_from_this());
    rt::Tweener::toFrame(time_, self, totalFrames(), DURATION).ease(&rt::Easing::linear);
    std::weak_ptr<AnimLevelUp> weak = self;
    // The fade waits 9 seconds and lasts 1, so it ends together with the 10-second timeline.
    rt::Tweener::to(time_, self, 1, rt::prop::ALPHA, 0).delay(FADE_DELAY).onComplete([weak] {
        if (auto a = weak.lock()) {
            a->dispose();
        }
    });
    rt::SoundManager::shared().play("applause_huge", 0.4);
    setTexts();
}

void AnimLevelUp::setTexts() {
    bind<rt::TextField>("clipTxt.txtLabel")->setHtmlText(Texts::get("POPUP_LEVEL_UP_MESSAGE"));
    const auto& me = Player::me();
    auto name = bind<rt::TextField>("clipTxt.txtName");
    // The level's name is the player's data: shown as plain text, never as markup.
    name->setText(me ? me->getFullLevelName(nextLevel_) : std::to_string(nextLevel_));
    Tools::autoSizeText(name);
    // Pictures of the two texts stand in for them, so the timeline lays out no text.
    BitmapObject::toBitmap(bind<rt::TextField>("clipTxt.txtLabel"));
    // Taken after the sizing, so that the picture shows the fitted text.
    BitmapObject::toBitmap(name);
}

void AnimLevelUp::dispose() {
    if (disposed_) {
        return;
    }
    disposed_ = true;
    time_.end();
    stop();
    setVisible(false);
    click_.disconnect();
    if (parent()) {
        parent()->removeChild(this);
    }
}

}  // namespace velto
