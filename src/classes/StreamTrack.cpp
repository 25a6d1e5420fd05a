/*
 * Loads one extract, plays it with fades and reports what happens through a single event signal.
 * The constructor starts the load, and a play call made before the load has started is remembered
 * until then. While playing, a frame listener follows the mute switch, the automatic skip and the
 * spectrum. Listeners may dispose the track from inside its events, so callbacks hold a weak
 * pointer to a shared cell, which dispose sets to null, and code that goes on after an event
 * checks that cell first.
 */
#include "classes/StreamTrack.h"

#include <algorithm>
#include <cctype>

#include "classes/StreamPlayer.h"
#include "music/SoundLoader.h"
#include "platform/sound/SoundManager.h"
#include "utils/Config.h"
#include "utils/Device.h"
#include "utils/Log.h"
#include "utils/Updater.h"

namespace velto {

// The ending decides, in either letter case: "a.m4a" gives MODE_AAC on a real mobile device and
// MODE_STREAM elsewhere, and other endings give MODE_MP3. The cast to unsigned char is needed
// because toupper is undefined for negative values.
int StreamTrack::modeFor(const std::string& url, bool mobile, bool simulator) {
    std::size_t dot = url.rfind('.');
    std::string ext = dot == std::string::npos ? url : url.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (ext != "M4A") {
        return StreamPlayer::MODE_MP3;
    }
    return mobile && !simulator ? StreamPlayer::MODE_AAC : StreamPlayer::MODE_STREAM;
}

bool StreamTrack::playable(const std::string& url) {
    // Query and fragment are cut first, so "a.mp3?v=1.2" is judged by "mp3" and not by "2".
    std::string path = url.substr(0, url.find_first_of("?#"));
    std::size_t slash = path.rfind('/');
    std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a host or folder, as in "cdn.host/track", and is not
    // an extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return true;  // no extension: the decoder finds out
    }
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == "mp3" || ext == "m4a" || ext == "mp4";
}

StreamTrack::StreamTrack(ExtractSource source)
    : data_(std::move(source)), self_(std::make_shared<StreamTrack*>(this)) {
    // A copy of its own, so the skip time can be used up for this track without touching the
    // player's settings.
    settings_ = StreamPlayer::settings();
    loadTimeout_ = Config::getNum("STREAM_LOAD_TIMEOUT");
    url_ = data_.audioUrl();
    mode_ = modeFor(url_, Device::isMobile(), mobileSimulator);
    std::weak_ptr<StreamTrack*> weak = self_;
    if (url_.empty() || !playable(url_)) {
        std::string why = url_.empty() ? "NO_ADDRESS" : ERROR_UNSUPPORTED;
        // An empty address tells play that there is no load to wait for.
        url_.clear();
        // Put off by a frame because the player adds its listener after this constructor returns.
        // The event is registered under this track, so dispose can clear it.
        Updater::timer().addEventNextFrame(
            [weak, why] {
                if (auto s = weak.lock(); s && *s) {
                    (*s)->fail(why);
                }
            },
            this);
        return;
    }
    // The name depends on the mode alone, so tracks of one kind share it. That is why one sound of
    // a kind can be loaded at a time, and why the loader handlers compare names.
    soundName_ = mode_ == StreamPlayer::MODE_MP3 ? SOUND_NAME : M4A_SOUND_NAME;
    std::string preloaded = "extract-" + data_.extractId.toString();
    // An extract loaded earlier is taken over by renaming it, for example from "extract-57", with
    // no new load and no time-out.
    if (mode_ == StreamPlayer::MODE_MP3 && data_.hasExtractId() &&
        SoundLoader::hasAudio(preloaded) && SoundLoader::rename(preloaded, SOUND_NAME)) {
        loadingStarted();
        return;
    }
    // The listeners and the time-out are set up before the load call, so a start reported during
    // that call is not missed. The failure listener stays on after the start and so also covers a
    // load that breaks off later.
    loadStartedConn_ = SoundLoader::onLoadStarted().add([weak](const std::string& name) {
        if (auto s = weak.lock(); s && *s && name == (*s)->soundName_) {
            (*s)->loadStartedConn_ = rt::ScopedConnection();
            (*s)->loadingStarted();
        }
    });
    loadCompletedConn_ = SoundLoader::onLoadCompleted().add([weak](const std::string& name) {
        if (auto s = weak.lock(); s && *s && name == (*s)->soundName_) {
            StreamTrack* t = *s;
            t->loadCompletedConn_ = rt::ScopedConnection();
            Log::info("[StreamTrack]", "load complete", t->url_);
        }
    });
    loadFailedConn_ =
        SoundLoader::onLoadFailed().add([weak](const std::string& name, const std::string& reason) {
            if (auto s = weak.lock(); s && *s && name == (*s)->soundName_) {
                (*s)->fail(reason);
            }
        });
    startTimeout();
    // A sound left under the name by a track that never played must not pass for this one.
    rt::SoundManager::shared().remove(soundName_);
    SoundLoader::load(url_, soundName_, Config::getInt("MUSIC_BUFFER_TIME"));
}

StreamTrack::~StreamTrack() {
    dispose();
}

void StreamTrack::emit(const std::string& event, const std::string& error) {
    onEvent.dispatch(this, event, error);
}

// The text is stored before the event goes out, so that the player can still see the failure
// later, when it comes to play a track that was waiting.
void StreamTrack::fail(const std::string& text) {
    error_ = text;
    emit(EVENT_ERROR, text);
}

void StreamTrack::startTimeout() {
    // A time-out of 0 or less lets the load take as long as it needs.
    if (loadTimeout_ <= 0) {
        return;
    }
    std::weak_ptr<StreamTrack*> weak = self_;
    timeoutId_ = Updater::timer().addEventFromNow(
        loadTimeout_,
        [weak] {
            if (auto s = weak.lock(); s && *s) {
                (*s)->timeoutId_ = 0;
                if (!(*s)->started_) {
                    (*s)->fail(ERROR_TIMEOUT);
                }
            }
        },
        this);
}

void StreamTrack::cancelTimeout() {
    if (timeoutId_ != 0) {
        Updater::timer().clearEvent(timeoutId_);
        timeoutId_ = 0;
    }
}

// Started is set and the time-out cancelled before anything else, so a slow extract is not failed
// once data is coming. Starting the sound comes last, because it can fail and send an event.
void StreamTrack::loadingStarted() {
    started_ = true;
    cancelTimeout();
    if (settings_ && settings_->clearOnSuccess) {
        StreamPlayer::clearPlayList();
    }
    if (data_.hasExtractId()) {
        spectrum_.load(data_.extractId);
    }
    if (wantsSound_) {
        startSound();
    }
}

void StreamTrack::startSound() {
    wantsSound_ = false;
    auto& sounds = rt::SoundManager::shared();
    if (!sounds.has(soundName_)) {
        wantsSound_ = true;  // starts with the first decoded audio
        return;
    }
    // Starts silent when muted. The wanted volume is kept apart, so that unmuting can bring it
    // back.
    sound_ = sounds.play(soundName_, sounds.muted() ? 0 : wanted_);
    if (!sound_) {
        fail("the sound could not be played");
        return;
    }
    std::weak_ptr<StreamTrack*> weak = self_;
    if (auto* done = sound_.completed()) {
        completeConn_ = done->add([weak] {
            if (auto s = weak.lock(); s && *s) {
                StreamTrack* t = *s;
                // A pause or our own stop is not the end of the extract, and the AAC player
                // reports no end.
                if (!t->disposed_ && !t->sound_.isPaused() && t->mode_ != StreamPlayer::MODE_AAC) {
                    t->emit(EVENT_COMPLETED);
                }
            }
        });
    }
    // A fade advances even while there is no sound, so a late start joins it part way: 150 ms into
    // a 300 ms fade-in the wanted volume is 0.5.
    setVolume(wanted_);
}

// Cancelling the fade also calls off a stop whose fade is still running, so its stopped event is
// not sent. A paused sound resumes where it was.
void StreamTrack::play(double fadeTime) {
    cancelFade();
    if (started_) {
        if (sound_ && sound_.isPaused()) {
            sound_.resume();
        } else if (!sound_) {
            startSound();
        }
        fadeIn(fadeTime);
    } else if (!url_.empty()) {
        wantsSound_ = true;
        fadeIn(fadeTime);
    }
    std::weak_ptr<StreamTrack*> weak = self_;
    emit(EVENT_PLAYED);
    // The cell is tested first, so the member is not read if a listener has already had this track
    // freed.
    if (auto s = weak.lock(); !s || !*s || disposed_) {
        return;
    }
    // Repeated play calls keep the one frame listener; finishStop removes it.
    if (!frameConn_.valid()) {
        frameConn_ = Updater::addListener([weak] {
            if (auto s = weak.lock(); s && *s) {
                (*s)->frame();
            }
        });
    }
}

void StreamTrack::fadeIn(double fadeTime) {
    if (fadeTime <= 0) {
        setVolume(1);
    } else {
        // Goes silent at once, so full volume is not heard before the first frame of the fade.
        setVolume(0);
        startFade(0, 1, fadeTime, false);
    }
}

void StreamTrack::stop(double fadeTime) {
    cancelFade();
    cancelTimeout();
    if (fadeTime <= 0) {
        finishStop();
        return;
    }
    setVolume(1);
    startFade(1, 0, fadeTime, true);
}

// Pauses and keeps the sound, so that a later play can resume from the same position.
void StreamTrack::finishStop() {
    wantsSound_ = false;
    if (sound_) {
        sound_.pause();
    }
    frameConn_ = rt::ScopedConnection();
    // The player may dispose us from inside this event: nothing after it.
    emit(EVENT_STOPPED);
}

// The duration must be above 0, since onFadeFrame divides by it; both callers handle 0 and less on
// their own.
void StreamTrack::startFade(double from, double to, double ms, bool stopAtEnd) {
    fade_ = Fade{from, to, Updater::totalTime(), ms, stopAtEnd};
    std::weak_ptr<StreamTrack*> weak = self_;
    fadeConn_ = Updater::addListener([weak] {
        if (auto s = weak.lock(); s && *s) {
            (*s)->onFadeFrame();
        }
    });
}

void StreamTrack::cancelFade() {
    fadeConn_ = rt::ScopedConnection();
}

void StreamTrack::onFadeFrame() {
    // Taken from elapsed time, so slow frames do not stretch the fade: 75 ms into a 300 ms fade
    // from 1 to 0, k is 0.25 and the volume 0.75. The clamp makes the last frame land exactly on
    // the target.
    double k = std::clamp((Updater::totalTime() - fade_.start) / fade_.ms, 0.0, 1.0);
    setVolume(fade_.from + (fade_.to - fade_.from) * k);
    if (k >= 1) {
        // Ends this fade before finishStop, whose event may lead to a new play and a new fade;
        // cancelling afterwards would remove that one.
        cancelFade();
        if (fade_.stopAtEnd) {
            finishStop();
        }
    }
}

double StreamTrack::volume() const {
    // The AAC player has no sound transform to read.
    return sound_ && mode_ != StreamPlayer::MODE_AAC ? sound_.volume() : 1;
}

void StreamTrack::setVolume(double v) {
    wanted_ = v;
    if (sound_) {
        sound_.setVolume(rt::SoundManager::shared().muted() ? 0 : v);
    }
}

double StreamTrack::positionMs() const {
    return sound_ ? sound_.positionMs() : 0;
}

void StreamTrack::frame() {
    bool mute = rt::SoundManager::shared().muted();
    // The mute switch is checked on each frame, and a change sets the wanted volume again, which
    // setVolume turns into 0 while muted.
    if (mute != lastMute_) {
        lastMute_ = mute;
        setVolume(wanted_);
    }
    double pos = positionMs();
    if (pos <= 0) {
        return;
    }
    if (settings_ && settings_->autoSkipTime != 0 && pos >= settings_->autoSkipTime) {
        // Used up before the call, because this track keeps playing through its fade and would ask
        // for a skip again on the next frame. With a skip time of 15000, a frame at 15010 triggers
        // it once.
        settings_->autoSkipTime = 0;
        std::weak_ptr<StreamTrack*> weak = self_;
        StreamPlayer::next(settings_->fadeOut != 0 ? settings_->fadeOut : 300);
        // With no fade the track can be disposed inside that call, which also clears the spectrum;
        // going on would publish a frame of a finished track.
        if (auto s = weak.lock(); !s || !*s || disposed_) {
            return;
        }
    }
    StreamPlayer::spectrum() = spectrum_.getData(pos / 1000, true, volume());
}

// Runs when the player retires the track and again from the destructor, where the flag makes it do
// nothing.
void StreamTrack::dispose() {
    if (disposed_) {
        return;
    }
    disposed_ = true;
    cancelFade();
    cancelTimeout();
    Updater::timer().clearEvents(this);
    frameConn_ = rt::ScopedConnection();
    // Dropped before the sound is stopped, so our own stop cannot come back as a completion.
    completeConn_ = rt::ScopedConnection();
    loadStartedConn_ = rt::ScopedConnection();
    loadCompletedConn_ = rt::ScopedConnection();
    loadFailedConn_ = rt::ScopedConnection();
    spectrum_.dispose();
    // A track that has no sound leaves the shared name and the spectrum alone, as they may belong
    // to another track.
    if (sound_) {
        sound_.stop();
        sound_ = rt::SoundInstance();
        rt::SoundManager::shared().remove(soundName_);
        StreamPlayer::spectrum().reset();
    }
    // Calls off a load that has not started. The name is empty if the address was refused, and
    // there is then nothing to cancel.
    if (!started_ && !soundName_.empty()) {
        SoundLoader::cancel(soundName_);
    }
    onEvent.removeAll();
    *self_ = nullptr;
}

}  // namespace velto
