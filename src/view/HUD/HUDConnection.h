#pragma once

#include <memory>
#include <string>

#include "view/HUD/HUDWidget.h"

namespace velto {

// Header widget: the warning that the network is poor.
class HUDConnection : public HUDWidget {
  public:
    static std::shared_ptr<HUDConnection> create();

    // Show or hide the one warning and lay the header out again; nothing before it exists.
    static void show();
    static void hide();
    const std::shared_ptr<rt::TextField>& tf() const { return tf_; }

  protected:
    HUDConnection();

  private:
    std::shared_ptr<rt::TextField> tf_;
};

}  // namespace velto
