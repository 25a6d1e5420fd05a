#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "classes/ExtractSource.h"
#include "classes/StreamSettings.h"
#include "music/Spectrum.h"
#include "platform/core/Signal.h"
#include "platform/sound/SoundInstance.h"

namespace velto {

// Plays one audio extract for the extract player: loads at once and waits paused, fades in
// and out, follows the global mute, skips on after the list's time and feeds the current
// spectrum frame while it plays.
class StreamTrack {
  public:
    static constexpr const char* EVENT_PLAYED = "played";
    static constexpr const char* EVENT_STOPPED = "stopped";
    static constexpr const char* EVENT_COMPLETED = "completed";
    static constexpr const char* EVENT_ERROR = "error";
    static constexpr const char* SOUND_NAME = "mp3Stream";
    static constexpr const char* ERROR_TIMEOUT = "LOADING_TIMEOUT";
    // The library name of the stream and AAC modes' sound.
    static constexpr const char* M4A_SOUND_NAME = "m4aStream";
    // A file of a kind this client cannot decode: skipped, and not reported against the
    // extract, since the limitation is ours.
    static constexpr const char* ERROR_UNSUPPORTED = "UNSUPPORTED_FORMAT";

    explicit StreamTrack(ExtractSource source);
    ~StreamTrack();
    StreamTrack(const StreamTrack&) = delete;
    StreamTrack& operator=(const StreamTrack&) = delete;

    void play(double fadeTime = 300);
    void stop(double fadeTime = 0);
    // The volume applied to the sound; 1 without one.
    double volume() const;
    void setVolume(double v);
    // Releases everything; no event follows.
    void dispose();

    const ExtractSource& data() const { return data_; }
    int mode() const { return mode_; }
    const std::optional<std::string>& error() const { return error_; }
    double positionMs() const;
    // The name of its sound in the sound library.
    const std::string& soundName() const { return soundName_; }
    const Spectrum& spectrum() const { return spectrum_; }

    // (track, event name, error text)
    rt::Signal<StreamTrack*, const std::string&, const std::string&> onEvent;

    // Whether the address names a file of a kind this client decodes (MP3, or AAC in M4A/MP4),
    // or names no kind at all.
    static bool playable(const std::string& url);
    // The playback mode of an address on this device.
    static int modeFor(const std::string& url, bool mobile, bool simulator);
    // Whether the device poses as mobile for testing; a mobile pose keeps desktop streaming.
    static inline bool mobileSimulator = false;

  private:
    void emit(const std::string& event, const std::string& error = "");
    void fail(const std::string& text);
    void loadingStarted();
    void startTimeout();
    void cancelTimeout();
    void fadeIn(double fadeTime);
    void startFade(double from, double to, double ms, bool stopAtEnd);
    void cancelFade();
    void onFadeFrame();
    void finishStop();
    void frame();
    void startSound();

    ExtractSource data_;
    int mode_ = 3;
    std::string url_;
    std::string soundName_;
    std::optional<std::string> error_;
    std::optional<StreamSettings> settings_;
    Spectrum spectrum_;
    double loadTimeout_ = 0;
    double wanted_ = 1;
    bool lastMute_ = false;
    bool started_ = false;     // loading has started
    bool wantsSound_ = false;  // played before the sound was loaded
    bool disposed_ = false;
    std::uint32_t timeoutId_ = 0;
    rt::SoundInstance sound_;
    rt::ScopedConnection frameConn_;
    rt::ScopedConnection fadeConn_;
    rt::ScopedConnection completeConn_;
    rt::ScopedConnection loadStartedConn_;
    rt::ScopedConnection loadCompletedConn_;
    rt::ScopedConnection loadFailedConn_;
    struct Fade {
        double from = 0;
        double to = 0;
        double start = 0;
        double ms = 0;
        bool stopAtEnd = false;
    } fade_;
    std::shared_ptr<StreamTrack*> self_;
};

}  // namespace velto
