#include "view/HUD/HUDSound.h"
#include "platform/sound/SoundManager.h"
#include "utils/LocalStorage.h"

namespace velto {

std::shared_ptr<HUDSound> HUDSound::create() {
    return std::shared_ptr<HUDSound>(new HUDSound());
}

HUDSound::HUDSound() : HUDWidget(0x1abc9c) {
    setName("sound");
    rt::SoundManager::shared().setMuted(LocalStorage::getGlobalOption("mute", false).toBoolean());
}

}  // namespace velto
