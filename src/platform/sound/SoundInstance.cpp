/*
 * Lets a caller control one voice of the mixer through a small handle. Calls go to the mixer with
 * the voice, and an empty handle answers with a neutral value. A fade is only recorded in the
 * voice here; SoundManager::update() carries it out.
 */
#include "platform/sound/SoundInstance.h"

namespace rt {

bool SoundInstance::isPlaying() const {
    return voice_ && !mixer_->finished(voice_) && !mixer_->voicePaused(voice_);
}

bool SoundInstance::isPaused() const {
    return voice_ && mixer_->voicePaused(voice_);
}

void SoundInstance::stop() {
    if (voice_) {
        voice_->fade.active = false;
        mixer_->stop(voice_);
    }
}

void SoundInstance::pause() {
    if (voice_) {
        mixer_->setVoicePaused(voice_, true);
    }
}

void SoundInstance::resume() {
    if (voice_) {
        mixer_->setVoicePaused(voice_, false);
    }
}

double SoundInstance::volume() const {
    return voice_ ? mixer_->volume(voice_) : 0;
}

void SoundInstance::setVolume(double v) {
    if (voice_) {
        // Left active, the fade would overwrite this volume at the next update.
        voice_->fade.active = false;
        mixer_->setVolume(voice_, static_cast<float>(v));
    }
}

void SoundInstance::fadeTo(double to, double ms, bool stopAtEnd) {
    if (!voice_) {
        return;
    }
    auto& f = voice_->fade;
    f.active = true;
    f.from = mixer_->volume(voice_);
    f.to = to < 0 ? 0 : to;
    // Taken from the mixer's clock, which SoundManager::update() sets, so the fade's progress is
    // measured on the same time.
    f.startMs = mixer_->time();
    f.durationMs = ms < 0 ? 0 : ms;
    f.stopAtEnd = stopAtEnd;
}

double SoundInstance::positionMs() const {
    return voice_ ? mixer_->position(voice_) * 1000.0 / SoundData::RATE : 0;
}

std::string SoundInstance::name() const {
    return voice_ ? voice_->name : std::string();
}

Signal<>* SoundInstance::completed() {
    return voice_ ? &voice_->completed : nullptr;
}

}  // namespace rt
