#pragma once

#include <memory>

#include "avatar3D/Avatar2D.h"
#include "classes/Player.h"
#include "view/game/Jingle.h"

namespace velto {

// The jingle of the duel: it presents the two finalists with their avatars, pseudos, level
// names and two statistics each.
class JingleM3 : public Jingle {
  public:
    // `second` may be missing: its bar stays empty and its statistics show 0.
    static std::shared_ptr<JingleM3> create(PlayerPtr first, PlayerPtr second);

    void start() override;
    void dispose() override;

    const PlayerPtr& player1() const { return player1_; }
    const PlayerPtr& player2() const { return player2_; }
    // The finalists' rendered avatars (1 or 2), null until asked for.
    const std::shared_ptr<Avatar2D>& avatar(int index) const {
        return index == 1 ? avatar1_ : avatar2_;
    }

  private:
    JingleM3(PlayerPtr first, PlayerPtr second);
    void fill(int index, const PlayerPtr& player);
    // Renders finalist `index`'s avatar; the second is asked for once the first is complete.
    void renderAvatar(int index);

    PlayerPtr player1_;
    PlayerPtr player2_;
    std::shared_ptr<Avatar2D> avatar1_;
    std::shared_ptr<Avatar2D> avatar2_;
};

}  // namespace velto
