/*
 * Plays a list of extracts in turn, with one static record shared by all callers. A source leaves
 * the list by becoming the next track, which starts to load when it is built; play promotes it to
 * current, and the events of the current track drive the rest. When a track completes, or fails
 * with sources left, it is moved aside to fade out, and its next event frees it and starts the
 * following one. Tracks are dropped through retire, since this often happens inside their own
 * events.
 */
#include "classes/StreamPlayer.h"

#include <deque>

#include "classes/Player.h"
#include "platform/core/StaticResets.h"
#include "remoting/CallManager.h"
#include "utils/AppInfo.h"
#include "utils/Device.h"
#include "utils/Log.h"
#include "utils/Updater.h"

namespace velto {

namespace {
[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "StreamPlayer", [] { StreamPlayer::resetForTests(); });
}  // namespace

namespace {

// A source exists either in the list or as a track, except with loop, where a copy also goes back
// into the list. An unset list and an empty one both count as no sources left.
struct State {
    std::optional<std::deque<ExtractSource>> list;
    std::unique_ptr<StreamTrack> current;
    std::unique_ptr<StreamTrack> next;
    // Tracks left by `next`, fading out until their next event.
    std::vector<std::unique_ptr<StreamTrack>> leaving;
    std::optional<StreamSettings> settings;
    bool isPlaying = false;
    std::optional<std::vector<double>> spectrum;
    rt::Signal<> played;
    rt::Signal<> stopped;
    // The fade of the last play, stop or next call, used again when the player moves on by itself.
    double lastFade = 0;
    rt::Value errors = rt::Value::object();
};

State& state() {
    static State s;
    return s;
}

// Disposes a track now and frees it on the next frame, so that a track may be dropped from
// inside one of its own events.
void retire(std::unique_ptr<StreamTrack> track) {
    if (!track) {
        return;
    }
    track->dispose();
    // A shared pointer lets the closure be copied, which a captured unique_ptr would prevent. The
    // callback body is empty: the capture alone keeps the track alive until the timer lets go of
    // it.
    std::shared_ptr<StreamTrack> doomed(std::move(track));
    Updater::timer().addEventNextFrame([doomed] {});
}

}  // namespace

void StreamPlayer::setPlayList(const std::vector<ExtractSource>& sources,
                               std::optional<StreamSettings> settings) {
    // Must come before the new settings are stored, as it clears them. The settings in turn must
    // be in place before takeSource, because a track copies them while it is built.
    reset();
    state().list.emplace(sources.begin(), sources.end());
    state().settings = settings;
    takeSource();
}

// Anything but an array becomes an empty list, which still drops what was playing.
void StreamPlayer::setPlayList(const rt::Value& sources, std::optional<StreamSettings> settings) {
    std::vector<ExtractSource> list;
    if (sources.isArray()) {
        for (const rt::Value& v : sources.asArray()) {
            list.push_back(ExtractSource::fromValue(v));
        }
    }
    setPlayList(list, settings);
}

// Turns the front source into the next track. With loop, a list of A and B becomes B and A once A
// is taken, so its size stays 2.
void StreamPlayer::takeSource() {
    auto& s = state();
    if (!s.list || s.list->empty()) {
        Log::info("[StreamPlayer]", "playlist is empty");
        return;
    }
    ExtractSource source = s.list->front();
    s.list->pop_front();
    if (s.settings && s.settings->loop) {
        s.list->push_back(source);
    }
    s.next = std::make_unique<StreamTrack>(source);
    // The listener is added after construction, so the track puts off an address failure to the
    // next frame; sent at once, it would be missed.
    s.next->onEvent.add(&StreamPlayer::onTrackEvent);
}

void StreamPlayer::play(double fadeTime) {
    auto& s = state();
    s.lastFade = fadeTime;
    if (!s.current) {
        if (!s.next) {
            takeSource();
        }
        s.current = std::move(s.next);
    }
    if (!s.current) {
        return;
    }
    // A track can fail while it is still waiting as next. Its error event does not move the player
    // on then, so the check is made here.
    if (s.current->error() && remainingSources() > 0) {
        next(fadeTime);
        return;
    }
    s.isPlaying = true;
    s.current->play(fadeTime);
}

void StreamPlayer::stop(double fadeTime) {
    auto& s = state();
    s.lastFade = fadeTime;
    s.isPlaying = false;
    if (s.current) {
        s.current->stop(fadeTime);
    }
}

// Moves on once the current track has gone quiet. Current is empty during the fade, and play fills
// it again when the old track sends its next event.
void StreamPlayer::next(double fadeTime) {
    auto& s = state();
    s.lastFade = fadeTime;
    if (!s.current) {
        play(fadeTime);
        return;
    }
    StreamTrack* old = s.current.get();
    s.leaving.push_back(std::move(s.current));
    // Takes off onTrackEvent, so the end of this fade is not announced through onStopped. It has
    // to happen before the handler below is added, or that would go as well.
    old->onEvent.removeAll();
    // Whichever event comes first will do: the stop at the end of the fade, or a completion if the
    // extract runs out before that. With a fade of 0 this runs inside the stop call below.
    old->onEvent.addOnce([fadeTime](StreamTrack* t, const std::string&, const std::string&) {
        auto& leaving = state().leaving;
        for (auto it = leaving.begin(); it != leaving.end(); ++it) {
            if (it->get() == t) {
                // Ownership is taken out before the erase, which would otherwise destroy the track
                // while it is still sending this event.
                std::unique_ptr<StreamTrack> done = std::move(*it);
                leaving.erase(it);
                retire(std::move(done));
                break;
            }
        }
        play(fadeTime);
    });
    old->stop(fadeTime);
}

void StreamPlayer::reset() {
    auto& s = state();
    s.list.reset();
    s.settings.reset();
    retire(std::move(s.current));
    retire(std::move(s.next));
    for (auto& t : s.leaving) {
        retire(std::move(t));
    }
    s.leaving.clear();
}

// Called by a track that has started to load under clearOnSuccess. The current and next tracks
// stay; with no sources left, a later error no longer moves the player on.
void StreamPlayer::clearPlayList() {
    state().list.reset();
}

void StreamPlayer::onTrackEvent(StreamTrack* track, const std::string& event,
                                const std::string& error) {
    auto& s = state();
    // Only a download or decoding failure is the extract's fault; a kind of file this client
    // cannot play is not reported against it.
    if (event == StreamTrack::EVENT_ERROR && error != StreamTrack::ERROR_UNSUPPORTED) {
        report(track, error);
    }
    // Events of a track that is still waiting as next stop here, after any report, so they cannot
    // disturb the one playing.
    if (!s.current || s.current.get() != track) {
        return;
    }
    if (event == StreamTrack::EVENT_PLAYED) {
        s.played.dispatch();
    } else if (event == StreamTrack::EVENT_STOPPED) {
        s.stopped.dispatch();
    } else if (event == StreamTrack::EVENT_COMPLETED) {
        next(s.lastFade);
    } else if (event == StreamTrack::EVENT_ERROR && remainingSources() > 0) {
        next(s.lastFade);
    }
}

// Sends one report per extract and run: a failure of extract 57 is stored under "e57", and later
// ones find that key and return. The key is set before the post, and a failed post is ignored, so
// it is not tried again.
void StreamPlayer::report(StreamTrack* track, const std::string& error) {
    const ExtractSource& source = track->data();
    if (!source.hasExtractId()) {
        return;
    }
    std::string key = "e" + source.extractId.toString();
    if (!state().errors[key].isUndefined()) {
        return;
    }
    state().errors.set(key, error);
    const auto& me = Player::me();
    CallManager::httpPost(
        std::string("getmusic/setExtractError"),
        rt::Value::object(
            {{"userId", me ? me->AMFUserId : 0},
             {"extractId", source.extractId},
             {"error", error},
             {"url", source.previewData},
             {"platform", Device::isDesktop() ? std::string("FACEBOOK") : Device::plateform},
             {"mode", track->mode()},
             {"version", AppInfo::VERSION}}),
        {}, [](const CallError&) {});
}

StreamTrack* StreamPlayer::currentTrack() {
    return state().current.get();
}
bool StreamPlayer::isPlaying() {
    return state().isPlaying;
}
const std::optional<StreamSettings>& StreamPlayer::settings() {
    return state().settings;
}
std::optional<std::vector<double>>& StreamPlayer::spectrum() {
    return state().spectrum;
}
rt::Signal<>& StreamPlayer::onPlayed() {
    return state().played;
}
rt::Signal<>& StreamPlayer::onStopped() {
    return state().stopped;
}
const rt::Value& StreamPlayer::errorsByExtract() {
    return state().errors;
}

// Counts sources not yet taken, leaving out the current and next tracks. With loop the count does
// not shrink, so a failing track still leads to another.
std::size_t StreamPlayer::remainingSources() {
    return state().list ? state().list->size() : 0;
}

void StreamPlayer::resetForTests() {
    reset();
    auto& s = state();
    s.isPlaying = false;
    s.spectrum.reset();
    s.played.removeAll();
    s.stopped.removeAll();
    s.lastFade = 0;
    s.errors = rt::Value::object();
}

}  // namespace velto
