#pragma once

#include <memory>
#include <string>

#include "view/popup/BasePopup.h"

namespace velto {

// A message with one button; returns nothing. The label "NO_BUTTON" hides the button: such a
// message has no dismiss action and leaves only through PopupManager::close or closeAll.
class PopupMessage : public BasePopup {
  public:
    static constexpr const char* NO_BUTTON = "NO_BUTTON";

    // `message` and `title` are finished texts, shown as HTML.
    static std::shared_ptr<PopupMessage> create(const std::string& message,
                                                const std::string& title = "",
                                                const std::string& buttonLabel = "CLOSE");

    void onOpening() override;

    const std::shared_ptr<rt::TextField>& txtTitle() const { return txtTitle_; }
    const std::shared_ptr<rt::TextField>& txtMessage() const { return txtMessage_; }
    const std::shared_ptr<rt::MovieClip>& btnClose() const { return btnClose_; }

  protected:
    PopupMessage(const std::string& symbol, const std::string& message, const std::string& title,
                 const std::string& buttonLabel, bool allowNoButton);

  private:
    std::shared_ptr<rt::TextField> txtTitle_;
    std::shared_ptr<rt::TextField> txtMessage_;
    std::shared_ptr<rt::MovieClip> btnClose_;
};

}  // namespace velto
