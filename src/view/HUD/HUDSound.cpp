/*
 * Keeps one mute state for the whole program and passes each change to the icon, the tooltip, the
 * stored option and the sound manager. The state lives outside the widget, so it can be read and
 * flipped while none exists.
 */
#include "view/HUD/HUDSound.h"

#include "platform/sound/SoundManager.h"
#include "utils/LocalStorage.h"
#include "view/Tooltip.h"

namespace velto {

namespace {

std::weak_ptr<HUDSound>& current() {
    static std::weak_ptr<HUDSound> widget;
    return widget;
}

bool& muted() {
    static bool state = false;
    return state;
}

}  // namespace

std::shared_ptr<HUDSound> HUDSound::create() {
    auto widget = std::shared_ptr<HUDSound>(new HUDSound());
    current() = widget;
    widget->makeButton([] { toogleSound(); });
    Tooltip::addTooltip(widget);
    // Uses the state of that moment, so a toggle made before this callback runs is kept.
    widget->whenTexts([] { apply(muted()); });
    apply(LocalStorage::getGlobalOption("mute", false).toBoolean());
    return widget;
}

HUDSound::HUDSound() : HUDWidget("mcHUDSound") {
    setName("hud_sound");
}

void HUDSound::toogleSound() {
    apply(!muted());
}

bool HUDSound::isMuted() {
    return muted();
}

void HUDSound::apply(bool mute) {
    muted() = mute;
    const char* state = mute ? "OFF" : "ON";
    // Only the look needs a widget; storing the option and muting go ahead without one.
    if (auto widget = current().lock()) {
        widget->bind<rt::MovieClip>("icon")->gotoAndStop(state);
        Tooltip::changeTooltipText(widget, mute ? "TOOLTIP_SOUND_OFF" : "TOOLTIP_SOUND_ON");
    }
    LocalStorage::setGlobalOption("mute", mute);
    rt::SoundManager::shared().setMuted(mute);
}

}  // namespace velto
