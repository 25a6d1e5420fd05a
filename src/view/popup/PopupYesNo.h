#pragma once

#include <memory>
#include <optional>
#include <string>

#include "view/popup/BasePopup.h"

namespace velto {

// A yes/no question; returns "yes" or "no" (the back key answers "no"). With a don't-ask-again
// id it shows a box; once the box was ticked on an answer, later showings under that id cancel
// themselves for this user.
class PopupYesNo : public BasePopup {
  public:
    static constexpr const char* YES = "yes";
    static constexpr const char* NO = "no";
    static constexpr int FRAME_TICKED = 1;
    static constexpr int FRAME_UNTICKED = 2;

    // `message` and `title` are finished texts, shown as HTML.
    static std::shared_ptr<PopupYesNo> create(const std::string& message,
                                              const std::string& title = "",
                                              const std::string& yesLabel = "YES",
                                              const std::string& noLabel = "NO",
                                              std::optional<std::string> dontAskAgainId = {});

    // The per-user option that remembers the ticked box.
    static std::string optionKey(const std::string& dontAskAgainId) {
        return "daa_" + dontAskAgainId;
    }

    void onOpening() override;
    bool dontAskAgainTicked() const;

    const std::shared_ptr<rt::TextField>& txtTitle() const { return txtTitle_; }
    const std::shared_ptr<rt::TextField>& txtMessage() const { return txtMessage_; }
    const std::shared_ptr<rt::MovieClip>& btnYes() const { return btnYes_; }
    const std::shared_ptr<rt::MovieClip>& btnNo() const { return btnNo_; }
    // Null until the box is shown.
    const std::shared_ptr<rt::MovieClip>& checkDAA() const { return checkDAA_; }

  protected:
    PopupYesNo(std::string message, std::string title, std::string yesLabel, std::string noLabel,
               std::optional<std::string> dontAskAgainId);
    void answer(const char* value);

  private:
    std::string message_, title_, yesLabel_, noLabel_;
    std::optional<std::string> daaId_;
    std::shared_ptr<rt::TextField> txtTitle_;
    std::shared_ptr<rt::TextField> txtMessage_;
    std::shared_ptr<rt::MovieClip> btnYes_;
    std::shared_ptr<rt::MovieClip> btnNo_;
    std::shared_ptr<rt::MovieClip> checkDAA_;
};

}  // namespace velto
