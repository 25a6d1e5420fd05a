#pragma once

#include <memory>
#include <optional>
#include <string>

#include "view/popup/BasePopup.h"

namespace velto {

// An error shown from an error code, its texts bound by id so a language switch re-applies
// them; returns nothing.
class PopupError : public BasePopup {
  public:
    // `titleId`: none gives "ERROR", "" leaves the title empty.
    static std::shared_ptr<PopupError> create(const std::string& errorCode,
                                              std::optional<std::string> titleId = "ERROR",
                                              const std::string& buttonLabel = "CLOSE",
                                              double buttonDelayMs = 0);

    // "MSG_ERROR_" + code when that text exists, else the code when it is a text id, else
    // "MSG_ERROR_DEFAULT".
    static std::string messageId(const std::string& errorCode);

    void onOpening() override;

    const std::shared_ptr<rt::TextField>& txtTitle() const { return txtTitle_; }
    const std::shared_ptr<rt::TextField>& txtMessage() const { return txtMessage_; }
    const std::shared_ptr<rt::TextField>& txtDebug() const { return txtDebug_; }
    const std::shared_ptr<rt::MovieClip>& btnClose() const { return btnClose_; }

  protected:
    PopupError(const std::string& errorCode, std::optional<std::string> titleId,
               const std::string& buttonLabel, double buttonDelayMs);

  private:
    std::shared_ptr<rt::TextField> txtTitle_;
    std::shared_ptr<rt::TextField> txtMessage_;
    std::shared_ptr<rt::TextField> txtDebug_;
    std::shared_ptr<rt::MovieClip> btnClose_;
};

}  // namespace velto
