#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "classes/ExtractSource.h"
#include "classes/StreamSettings.h"
#include "classes/StreamTrack.h"
#include "platform/core/Signal.h"
#include "platform/core/Value.h"

namespace velto {

// Plays a list of audio extracts one at a time with fades, loading at most one ahead, and
// publishes the current spectrum frame for the visualisers.
class StreamPlayer {
  public:
    static constexpr int MODE_STREAM = 1;
    static constexpr int MODE_AAC = 2;
    static constexpr int MODE_MP3 = 3;

    static void setPlayList(const std::vector<ExtractSource>& sources,
                            std::optional<StreamSettings> settings = std::nullopt);
    // A list as the server or a caller hands it: an array of source records.
    static void setPlayList(const rt::Value& sources,
                            std::optional<StreamSettings> settings = std::nullopt);
    static void play(double fadeTime = 300);
    static void stop(double fadeTime = 0);
    static void next(double fadeTime = 300);
    // Drops the list and both tracks without any event; isPlaying keeps its value.
    static void reset();
    static void clearPlayList();

    static StreamTrack* currentTrack();
    static bool isPlaying();
    static const std::optional<StreamSettings>& settings();
    // The current spectrum frame; null when none.
    static std::optional<std::vector<double>>& spectrum();
    static rt::Signal<>& onPlayed();
    static rt::Signal<>& onStopped();
    // "e" + extract id -> error text, for the whole run.
    static const rt::Value& errorsByExtract();
    static std::size_t remainingSources();

    // Tests: back to the start of a run, error reports forgotten.
    static void resetForTests();

  private:
    static void takeSource();
    static void onTrackEvent(StreamTrack* track, const std::string& event,
                             const std::string& error);
    static void report(StreamTrack* track, const std::string& error);
};

}  // namespace velto
