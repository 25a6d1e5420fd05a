#pragma once

#include <memory>

#include "view/game/Jingle.h"

namespace velto {

// The jingle that opens round 1, with the round's title in the player's language.
class JingleM1 : public Jingle {
  public:
    static std::shared_ptr<JingleM1> create();

  private:
    JingleM1();
};

}  // namespace velto
