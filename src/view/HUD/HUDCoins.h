/*
 * Declares a widget around one text field, which update() refills from the current player or
 * blanks without a loaded profile.
 */
#pragma once

#include <memory>
#include <string>

#include "view/HUD/HUDWidget.h"

namespace velto {

// Header widget: the player's coins.
class HUDCoins : public HUDWidget {
  public:
    static std::shared_ptr<HUDCoins> create();

    void update();
    const std::shared_ptr<rt::TextField>& tf() const { return tf_; }

  protected:
    HUDCoins();

  private:
    std::shared_ptr<rt::TextField> tf_;
};

}  // namespace velto
