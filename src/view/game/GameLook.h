#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "view/game/IEqualizer.h"

namespace velto {

// The look of one game, chosen once when its screen is made: the visualiser, the background
// clip of both lighting layers and, for masters games, the overlay above the visualiser.
class GameLook {
  public:
    enum Kind { MASTERS, ROCK, NIGHTCLUB, PSYCHE };
    // Where the random looks come from: given n, a whole number in [0, n).
    using RandomSource = std::function<int(int n)>;

    // Masters for a masters game, else one of the three others with equal chances.
    static GameLook choose(const std::string& gameMode);
    // Replaces the random source (a fixed one makes every game's look the same); an empty
    // source restores the default.
    static void setRandomSource(RandomSource source);

    explicit GameLook(Kind kind) : kind_(kind) {}
    Kind kind() const { return kind_; }
    std::string name() const;
    std::string backgroundSymbol() const;
    // "" when the look has none.
    std::string overlaySymbol() const;
    std::shared_ptr<IEqualizer> makeEqualizer() const;

  private:
    Kind kind_;
};

}  // namespace velto
