#pragma once

#include <memory>

#include "view/game/Jingle.h"

namespace velto {

// The jingle that opens round 2, with the round's title in the player's language.
class JingleM2 : public Jingle {
  public:
    static std::shared_ptr<JingleM2> create();

  private:
    JingleM2();
};

}  // namespace velto
