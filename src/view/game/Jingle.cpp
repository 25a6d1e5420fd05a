#include "view/game/Jingle.h"

#include <algorithm>

#include "platform/sound/SoundManager.h"
#include "platform/tween/Tweener.h"
#include "utils/Dock.h"
#include "utils/LocalStorage.h"
#include "utils/Updater.h"

namespace velto {

Jingle::Jingle(std::string symbol, std::string soundName, bool titled)
    : SymbolClip(std::move(symbol)), soundName_(std::move(soundName)) {
    gotoAndStop(1);
    setVisible(false);
    // An animation over the screen: the buzzer and the answers under it stay within reach.
    setMouseEnabled(false);
    setMouseChildren(false);
    if (titled) {
        auto title = bind<rt::MovieClip>("txtM1");
        if (!title->gotoAndStop(LocalStorage::getGlobalOption("lang").toString())) {
            title->gotoAndStop(1);
        }
    }
    double scale = Dock::globalScale();
    // Never below its design size on a screen scaled down.
    if (scale < 1) {
        setScaleX(1 / scale);
        setScaleY(1 / scale);
    }
}

Jingle::~Jingle() {
    dispose();
}

rt::Point Jingle::centredPosition(double globalScale) {
    // The jingle grows by 1 / globalScale on a screen scaled down, so its centring grows too.
    double s = globalScale > 0 && globalScale < 1 ? globalScale : 1;
    return {-WIDTH / 2 / s, -HEIGHT / 2 / s};
}

void Jingle::start() {
    play();
}

void Jingle::play() {
    if (disposed_) {
        return;
    }
    double seconds = totalFrames() / std::max(1.0, Updater::applicationFPS());
    rt::Tweener::toFrame(time_, std::static_pointer_cast<Jingle>(shared_from_this()), totalFrames(),
                         seconds)
        .ease(&rt::Easing::linear)
        .onComplete([this] {
            onComplete.dispatch();
            dispose();
        });
    setVisible(true);
    sound_ = rt::SoundManager::shared().play(soundName_);
}

void Jingle::dispose() {
    if (disposed_) {
        return;
    }
    disposed_ = true;
    time_.end();
    stop();
    if (sound_.isPlaying()) {
        sound_.fadeTo(0, 500, true);
    }
    sound_ = rt::SoundInstance();
    onComplete.removeAll();
    setVisible(false);
    if (auto* p = parent()) {
        p->removeChild(shared_from_this());
    }
}

}  // namespace velto
