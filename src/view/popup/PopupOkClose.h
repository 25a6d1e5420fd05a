#pragma once

#include <memory>
#include <string>

#include "view/popup/BasePopup.h"

namespace velto {

// A message with an OK button and a close button; returns true for OK, false for the close
// button and the back key.
class PopupOkClose : public BasePopup {
  public:
    // `message` and `title` are finished texts, shown as HTML.
    static std::shared_ptr<PopupOkClose> create(const std::string& message,
                                                const std::string& title = "",
                                                const std::string& okLabel = "OK");

    void onOpening() override;

    const std::shared_ptr<rt::TextField>& txtTitle() const { return txtTitle_; }
    const std::shared_ptr<rt::TextField>& txtMessage() const { return txtMessage_; }
    const std::shared_ptr<rt::MovieClip>& btnOK() const { return btnOK_; }
    const std::shared_ptr<rt::MovieClip>& btnClose() const { return btnClose_; }

  protected:
    PopupOkClose(const std::string& message, const std::string& title, const std::string& okLabel);

  private:
    std::shared_ptr<rt::TextField> txtTitle_;
    std::shared_ptr<rt::TextField> txtMessage_;
    std::shared_ptr<rt::MovieClip> btnOK_;
    std::shared_ptr<rt::MovieClip> btnClose_;
};

}  // namespace velto
