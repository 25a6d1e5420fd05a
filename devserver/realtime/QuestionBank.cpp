/*
 * Supplies a game's questions from a fixed table of tracks and judges typed answers. A playlist id
 * becomes a pool of indexes into that table, a draw picks one of them that the caller's used list
 * does not hold, and the resulting question is turned into the record sent to players. The
 * functions are static and keep no game state, so the caller owns the random generator, the pool
 * and the used list and must pass the same list for the whole game.
 */
#include "realtime/QuestionBank.h"

#include <algorithm>
#include <cctype>

namespace devserver {

const std::vector<QuestionBank::Track>& QuestionBank::tracks() {
    static const std::vector<Track> all = {
        {7001, 9001, "The Velvet Owls", "Midnight Harbour", 3, "m4a"},
        {7002, 9002, "Nora Quill", "Paper Satellites", 1},
        {7003, 9003, "Brass Lanterns", "Run to the Coast", 3},
        {7004, 9004, "Juno Park", "Electric Orchard", 2},
        {7005, 9005, "Static Meadow", "Glass Avenue", 14, "m4a"},
        {7006, 9006, "Ollie Vance", "Seven Summers", 1},
        {7007, 9007, "The Lowtide Choir", "Northern Lights Again", 5},
        {7008, 9008, "Mira Solen", "Copper Heart", 2},
        {7009, 9009, "Kites Over Kyoto", "Slow Parade", 14, "m4a"},
        {7010, 9010, "Dax Rivers", "Golden Hour Radio", 3},
        {7011, 9011, "Polar Arcade", "Neon Tides", 5},
        {7012, 9012, "Sable & Stone", "Weather the Night", 1},
        {7013, 9013, "Harbor Moths", "Lanterns in the Rain", 2, "m4a"},
        {7014, 9014, "Ivy Castell", "Marching Clocks", 3},
        {7015, 9015, "Tomo Varga", "Desert Telegraph", 14},
        {7016, 9016, "The Quiet Engines", "Orbit of Small Things", 5},
        {7017, 9017, "Lumen Drive", "Hyperfocus", 3, "m4a"},
        {7018, 9018, "Pia Holloway", "Lullaby for a Lighthouse", 1},
    };
    return all;
}

// A catalogue id picks twelve neighbouring tracks starting at three times its number, wrapping at
// the end of the table. With 18 tracks, id "5" starts at 15 and gives 15, 16, 17, then 0 to 8.
std::vector<int> QuestionBank::playlistTracks(const std::string& playlistId) {
    const int n = static_cast<int>(tracks().size());
    std::vector<int> pool;
    if (playlistId.empty() || playlistId == PLAYLIST_ID) {
        for (int i = 0; i < n; ++i) {
            pool.push_back(i);
        }
        return pool;
    }
    // The same arithmetic as the catalogue's previews.
    int first = static_cast<int>(rt::Value::stringToNumber(playlistId)) * 3;
    for (int i = 0; i < 12; ++i) {
        // Adding n before the second remainder keeps the index in range for a negative id: -3 % 18
        // is -3 in C++, and (-3 + 18) % 18 is 15.
        pool.push_back(((first + i) % n + n) % n);
    }
    return pool;
}

// The pool must not be empty, since the pick is drawn from 0 to size - 1. The chosen index is
// appended to the used list, which is how the next draw knows to avoid it.
QuestionBank::Question QuestionBank::draw(std::mt19937& rng, std::vector<int>& used, bool choices,
                                          const std::vector<int>& pool) {
    const auto& all = tracks();
    std::vector<int> free;
    for (int i : pool) {
        if (std::find(used.begin(), used.end(), i) == used.end()) {
            free.push_back(i);
        }
    }
    if (free.empty()) {
        // Clearing the list starts a new round, in which even the track asked last can come up
        // again.
        used.clear();
        free = pool;
    }
    int pick = free[std::uniform_int_distribution<std::size_t>(0, free.size() - 1)(rng)];
    used.push_back(pick);
    Question q;
    q.track = all[pick];
    q.questType = std::uniform_int_distribution<int>(0, 1)(rng) == 0 ? 1 : 2;
    q.choices = choices;
    if (choices) {
        std::vector<int> others;
        for (int i = 0; i < static_cast<int>(all.size()); ++i) {
            if (i != pick) {
                others.push_back(i);
            }
        }
        std::shuffle(others.begin(), others.end(), rng);
        q.correctAnswerId = std::uniform_int_distribution<int>(0, 3)(rng);
        // The right answer takes its slot and the shuffled others fill the rest in order: with
        // correctAnswerId 2, slots 0, 1 and 3 get others 0, 1 and 2. The pick is not among the
        // others, so no track appears twice.
        for (int slot = 0, o = 0; slot < 4; ++slot) {
            const Track& t = slot == q.correctAnswerId ? q.track : all[others[o++]];
            q.altAnswers.push_back(q.questType == 1 ? t.artist : t.title);
        }
    }
    return q;
}

rt::Value QuestionBank::record(const Question& q, int questOrder, int questTotal, int questionId,
                               const std::string& base) {
    return rt::Value::object({{"questOrder", questOrder},
                              {"questTotal", questTotal},
                              {"questType", q.questType},
                              {"points", 3},
                              {"negPoints", 0},
                              {"id", questionId},
                              {"trackId", q.track.trackId},
                              {"theme", "Pop"},
                              {"topicId", q.track.topicId},
                              {"extracts", rt::Value::array({extractSource(q.track, base)})},
                              {"pictures", pictures(q.track, base)}});
}

rt::Value QuestionBank::pictures(const Track& track, const std::string& base) {
    // Named by the track id, which the question carries anyway: no address spells the answer.
    std::string id = std::to_string(track.trackId);
    return rt::Value::object({{"artist", base + "data/covers/artist-" + id + ".png"},
                              {"album", base + "data/covers/album-" + id + ".png"}});
}

std::string QuestionBank::extractUrl(const Track& track, const std::string& base) {
    return base + "extracts/" + std::to_string(track.extractId) + "." + track.format;
}

rt::Value QuestionBank::extractSource(const Track& track, const std::string& base) {
    return rt::Value::object({{"previewData", extractUrl(track, base)},
                              {"extractId", track.extractId},
                              {"encrypted", 0}});
}

// "The Velvet Owls" becomes "the velvet owls", then "velvet owls", then "velvetowls". The loop
// takes unsigned chars because isalnum is undefined for negative values.
std::string QuestionBank::normalize(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c)) {
            out += static_cast<char>(std::tolower(c));
        } else if (c == ' ' && !out.empty() && out.back() != ' ') {
            out += ' ';
        }
    }
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    // Spaces are still in place here so that only a whole word "the" is cut: "Theme" keeps its
    // first letters, and a lone "The", its trailing space trimmed, stays "the".
    if (out.rfind("the ", 0) == 0) {
        out.erase(0, 4);
    }
    out.erase(std::remove(out.begin(), out.end(), ' '), out.end());
    return out;
}

// An answer with nothing left after normalizing, such as "?!", never matches.
bool QuestionBank::matches(const std::string& answer, const std::string& expected) {
    std::string a = normalize(answer);
    return !a.empty() && a == normalize(expected);
}

}  // namespace devserver
