/*
 * Picks how a game looks and derives its clips and visualiser from that one choice. choose() fixes
 * the kind, by mode or by the random source, and the other methods only map the kind to names or
 * objects. The source is shared by the whole program, so replacing it affects later choices and
 * not looks already made.
 */
#include "view/game/GameLook.h"

#include <random>

#include "view/game/EqualizerMasters.h"
#include "view/game/EqualizerNC.h"
#include "view/game/EqualizerPsyche.h"
#include "view/game/EqualizerRock.h"

namespace velto {

namespace {

int systemRandom(int n) {
    static std::mt19937 engine{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, n - 1)(engine);
}

// A static inside a function is built on first use, so the source is ready however early it is
// asked for.
GameLook::RandomSource& source() {
    static GameLook::RandomSource s = systemRandom;
    return s;
}

}  // namespace

GameLook GameLook::choose(const std::string& gameMode) {
    if (gameMode == "MASTER") {
        return GameLook(MASTERS);
    }
    static constexpr Kind OTHERS[] = {ROCK, NIGHTCLUB, PSYCHE};
    // A source answering outside its range still yields one of the three looks.
    int pick = source()(3) % 3;
    // The remainder keeps its sign in C++: an answer of -1 stays -1, becomes 2 and picks PSYCHE.
    return GameLook(OTHERS[pick < 0 ? pick + 3 : pick]);
}

void GameLook::setRandomSource(RandomSource s) {
    source() = s ? std::move(s) : RandomSource(systemRandom);
}

std::string GameLook::name() const {
    switch (kind_) {
        case MASTERS:
            return "Masters";
        case ROCK:
            return "Rock";
        case NIGHTCLUB:
            return "NightClub";
        case PSYCHE:
            return "Psyche";
    }
    // Reached only by a kind outside the enum's named values.
    return "";
}

std::string GameLook::backgroundSymbol() const {
    return "mcBG" + name();
}

std::string GameLook::overlaySymbol() const {
    return kind_ == MASTERS ? "mcBGOverMasters" : "";
}

std::shared_ptr<IEqualizer> GameLook::makeEqualizer() const {
    switch (kind_) {
        case MASTERS:
            return EqualizerMasters::create();
        case ROCK:
            return EqualizerRock::create();
        case NIGHTCLUB:
            return EqualizerNC::create();
        case PSYCHE:
            return EqualizerPsyche::create();
    }
    return nullptr;
}

}  // namespace velto
