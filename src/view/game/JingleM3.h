#pragma once

#include <memory>

#include "classes/Player.h"
#include "view/game/Jingle.h"

namespace velto {

// The jingle of the duel: it presents the two finalists with their pseudos, level names and
// two statistics each.
class JingleM3 : public Jingle {
  public:
    // `second` may be missing: its bar stays empty and its statistics show 0.
    static std::shared_ptr<JingleM3> create(PlayerPtr first, PlayerPtr second);

    void start() override;
    void dispose() override;

    const PlayerPtr& player1() const { return player1_; }
    const PlayerPtr& player2() const { return player2_; }

  private:
    JingleM3(PlayerPtr first, PlayerPtr second);
    void fill(int index, const PlayerPtr& player);

    PlayerPtr player1_;
    PlayerPtr player2_;
};

}  // namespace velto
