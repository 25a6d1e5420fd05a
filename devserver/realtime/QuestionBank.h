#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/core/Value.h"

namespace devserver {

// The development server's playlist: the tracks whose extracts tools/make-sounds.py writes to
// data/extracts/ (an MP3 or M4A file and its spectrum for each extract id). An extract's
// address names only its id, never its title or artist.
class QuestionBank {
  public:
    struct Track {
        int trackId = 0;
        int extractId = 0;
        std::string artist;
        std::string title;
        int topicId = 14;
        const char* format = "mp3";  // the extract file's extension
    };
    struct Question {
        Track track;
        int questType = 1;  // 1 find the artist, 2 find the title
        bool choices = false;
        std::vector<std::string> altAnswers;  // four labels when `choices`
        int correctAnswerId = 0;
        std::string correctAnswer() const { return questType == 1 ? track.artist : track.title; }
    };

    static constexpr const char* PLAYLIST_ID = "dev-hits";
    static constexpr const char* PLAYLIST_LABEL = "Dev Hits";

    static const std::vector<Track>& tracks();
    // The addresses of the track's artist and album pictures among the static files.
    static rt::Value pictures(const Track& track, const std::string& base);
    // The address of a track's extract, streamed by the server; `base` ends in "/".
    static std::string extractUrl(const Track& track, const std::string& base);
    // The ExtractSource record of a track (previewData, extractId, encrypted).
    static rt::Value extractSource(const Track& track, const std::string& base);
    // The tracks (indexes into `tracks()`) a playlist's questions are drawn from: every track
    // for the development playlist, twelve for a catalogue playlist, starting with the three
    // its previews play.
    static std::vector<int> playlistTracks(const std::string& playlistId);
    // A question on a track of `pool` not asked yet in this game (the pool starts over once
    // used up); the wrong choices come from the whole bank.
    static Question draw(std::mt19937& rng, std::vector<int>& used, bool choices,
                         const std::vector<int>& pool);
    // The "initQuestion" record; `base` is the server's address ("http://127.0.0.1:PORT/").
    static rt::Value record(const Question& q, int questOrder, int questTotal, int questionId,
                            const std::string& base);
    // Typed answers are judged loosely: case, spaces, punctuation and a leading "the" do not
    // count.
    static bool matches(const std::string& answer, const std::string& expected);
    static std::string normalize(const std::string& text);
};

}  // namespace devserver
