/*
 * Keeps sounds by name and starts, stops and fades their voices in one mixer. play() looks up the
 * data, starts a voice and wraps it in a SoundInstance; calls by name go through all voices that
 * carry it. update() must run regularly: it advances the clock, applies fades, mixes into the sink
 * when no device is open, and last reports ended voices. With a device open, SDL's thread pulls
 * the mixing instead.
 */
#include "platform/sound/SoundManager.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/core/Diagnostics.h"
#include "platform/sound/Mp3Decoder.h"

namespace rt {

namespace {

std::unique_ptr<SoundManager>& sharedManager() {
    static std::unique_ptr<SoundManager> m = std::make_unique<SoundManager>();
    return m;
}

// Sound files are small effects and loops; anything bigger is not one.
constexpr std::streamoff MAX_FILE_BYTES = 16 * 1024 * 1024;

}  // namespace

SoundManager::SoundManager() : mixer_(std::make_shared<Mixer>()) {}

SoundManager::~SoundManager() {
    closeDevice();
}

SoundManager& SoundManager::shared() {
    return *sharedManager();
}

void SoundManager::resetShared() {
    // The old manager is destroyed here, so references taken from shared() before this must not be
    // used again.
    sharedManager() = std::make_unique<SoundManager>();
}

bool SoundManager::openDevice(std::string* error) {
    // Opening again keeps the running device and counts as success.
    if (output_) {
        return true;
    }
    output_ = SdlAudioOutput::open(mixer_, error);
    return output_ != nullptr;
}

void SoundManager::closeDevice() {
    output_.reset();
}

bool SoundManager::loadMp3File(const std::string& name, const std::string& path,
                               std::string* error) {
    // Opened at its end, so that tellg() gives the size and an oversized file is refused before
    // memory is taken for it.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        if (error) {
            *error = "cannot open " + path;
        }
        return false;
    }
    std::streamoff size = in.tellg();
    if (size < 0 || size > MAX_FILE_BYTES) {
        if (error) {
            *error = size < 0
                         ? "not a sound file: " + path
                         : path + " is larger than " + std::to_string(MAX_FILE_BYTES) + " bytes";
        }
        return false;
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    in.read(bytes.data(), size);
    return addMp3(name, bytes, error);
}

bool SoundManager::addMp3(const std::string& name, std::string_view bytes, std::string* error) {
    std::string why;
    auto data = Mp3Decoder::decode(bytes, &why);
    if (!data) {
        Diagnostics::warning("[SoundManager] " + name + ": " + why);
        if (error) {
            *error = why;
        }
        // A sound already registered under this name stays when the new bytes do not decode.
        return false;
    }
    addSound(name, std::move(data));
    return true;
}

void SoundManager::addSound(const std::string& name, std::shared_ptr<const SoundData> data) {
    if (data) {
        sounds_[name] = std::move(data);
    }
}

bool SoundManager::has(std::string_view name) const {
    return sounds_.find(name) != sounds_.end();
}

std::shared_ptr<const SoundData> SoundManager::sound(std::string_view name) const {
    auto it = sounds_.find(name);
    return it == sounds_.end() ? nullptr : it->second;
}

std::size_t SoundManager::bytes() const {
    std::size_t n = 0;
    for (const auto& [name, data] : sounds_) {
        n += data->bytes();
    }
    return n;
}

void SoundManager::remove(std::string_view name) {
    // Stopping goes by the name the voices carry, so it also reaches those started before the
    // name's sound was replaced.
    stop(name);
    auto it = sounds_.find(name);
    if (it != sounds_.end()) {
        sounds_.erase(it);
    }
}

SoundInstance SoundManager::play(const std::string& name, double volume, double startMs,
                                 int loops) {
    // Counted before the lookup, so that requests for unknown names show up too.
    ++counts_[name];
    auto data = sound(name);
    if (!data) {
        return {};
    }
    // A start of 250 ms becomes frame 11025; negative starts count as 0.
    auto startFrame = static_cast<std::size_t>(std::max(0.0, startMs) * SoundData::RATE / 1000);
    auto voice = mixer_->start(name, std::move(data), static_cast<float>(volume), startFrame,
                               loops < -1 ? -1 : loops);
    return SoundInstance(mixer_, std::move(voice));
}

bool SoundManager::isPlaying(std::string_view name) const {
    for (auto& v : mixer_->voices()) {
        if (v->name == name && !mixer_->finished(v) && !mixer_->voicePaused(v)) {
            return true;
        }
    }
    return false;
}

void SoundManager::stop(std::string_view name) {
    for (auto& v : mixer_->voices()) {
        if (v->name == name) {
            // Going through a SoundInstance also cancels a running fade.
            SoundInstance(mixer_, v).stop();
        }
    }
}

void SoundManager::stopAll() {
    for (auto& v : mixer_->voices()) {
        SoundInstance(mixer_, v).stop();
    }
}

void SoundManager::pauseAll() {
    mixer_->setPaused(true);
}

void SoundManager::resumeAll() {
    mixer_->setPaused(false);
}

void SoundManager::fadeTo(std::string_view name, double volume, double ms, bool stopAtEnd) {
    for (auto& v : mixer_->voices()) {
        if (v->name == name) {
            SoundInstance(mixer_, v).fadeTo(volume, ms, stopAtEnd);
        }
    }
}

void SoundManager::update(double nowMs) {
    // The first call only sets the reference point, and a clock that steps back counts as no time
    // passed.
    double elapsed = hasNow_ ? std::max(0.0, nowMs - lastNow_) : 0;
    hasNow_ = true;
    // Moved on even while paused or with a device open, so that resuming or closing the device
    // does not make up for all that time at once.
    lastNow_ = nowMs;
    bool held = mixer_->paused();
    // time_ stands still during a pause, which freezes the fades along with the sounds.
    if (!held) {
        time_ += elapsed;
    }
    mixer_->setTime(time_);

    for (auto& v : mixer_->voices()) {
        auto& f = v->fade;
        if (!f.active || mixer_->finished(v)) {
            continue;
        }
        // A fade without duration is complete at once. One from 1 to 0 over 400 ms, begun at 1000,
        // has t = 0.25 at 1100 and volume 0.75.
        double t = f.durationMs <= 0 ? 1 : std::clamp((time_ - f.startMs) / f.durationMs, 0.0, 1.0);
        mixer_->setVolume(v, static_cast<float>(f.from + (f.to - f.from) * t));
        if (t >= 1) {
            f.active = false;
            // Stopped before the reaping below, after the final volume has been set.
            if (f.stopAtEnd) {
                mixer_->stop(v);
            }
        }
    }

    if (!output_ && !held) {
        // Without a device the sounds still take their time, so they end when they would.
        double frames = elapsed * SoundData::RATE / 1000 + leftoverFrames_;
        // Only whole frames can be mixed, and the rest is carried over: 16 ms are 705.6 frames, so
        // 705 are mixed and 0.6 kept; the next 16 ms make 706.2 and mix 706. Dropping the fraction
        // would let the sounds fall behind the clock.
        double whole = std::floor(frames);
        leftoverFrames_ = frames - whole;
        // Mixed for real, so that what would have been heard can be checked.
        auto left = static_cast<std::size_t>(whole);
        // The buffer holds one second, so a longer step is mixed in parts: 2.5 s run as 44100,
        // 44100 and 22050 frames.
        mixBuffer_.resize(std::size_t{SoundData::RATE} * SoundData::CHANNELS);
        while (left > 0) {
            std::size_t n = std::min<std::size_t>(left, SoundData::RATE);
            mixer_->mix(mixBuffer_.data(), n);
            sink_.write(mixBuffer_.data(), n);
            left -= n;
        }
    }

    for (auto& v : mixer_->reap()) {
        if (!v->reported) {
            // Set before the dispatch, so a handler that calls update() again cannot make this
            // voice report twice.
            v->reported = true;
            v->completed.dispatch();
        }
    }
}

int SoundManager::playCount(std::string_view name) const {
    auto it = counts_.find(name);
    return it == counts_.end() ? 0 : it->second;
}

int SoundManager::totalPlayCount() const {
    int n = 0;
    for (auto& [name, c] : counts_) {
        n += c;
    }
    return n;
}

}  // namespace rt
