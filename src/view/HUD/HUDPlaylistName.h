/*
 * Declares a widget with two text fields, reachable through a static call as well as by its owner.
 */
#pragma once

#include <memory>
#include <string>

#include "view/HUD/HUDWidget.h"

namespace velto {

// Header widget: the game's playlist name and mode, upper case.
class HUDPlaylistName : public HUDWidget {
  public:
    static std::shared_ptr<HUDPlaylistName> create();
    // Null before the first create() and once the widget's last owner has let go.
    static std::shared_ptr<HUDPlaylistName> instance();

    void setMode(const std::string& text);
    // Sets the text on show, unlike the setName() other widgets call to name the display object.
    void setName(const std::string& name);
    const std::shared_ptr<rt::TextField>& tf() const { return tf_; }
    const std::shared_ptr<rt::TextField>& txtMode() const { return txtMode_; }

  protected:
    HUDPlaylistName();

  private:
    std::shared_ptr<rt::TextField> tf_, txtMode_;
};

}  // namespace velto
