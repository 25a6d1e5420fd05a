#pragma once

#include <memory>
#include <string>

#include "view/popup/BasePopup.h"

namespace velto {

// Asks the host of a private game to confirm starting it now ("START") or opening it to the
// public ("GOPUBLIC"); returns "yes" or "no" once (the back key answers "no").
class PopupStartPrivateGame : public BasePopup {
  public:
    static constexpr const char* KIND_START = "START";
    static constexpr const char* KIND_GOPUBLIC = "GOPUBLIC";
    static constexpr const char* YES = "yes";
    static constexpr const char* NO = "no";

    static std::shared_ptr<PopupStartPrivateGame> create(const std::string& kind);

    void onOpening() override;

    const std::string& kind() const { return kind_; }
    const std::shared_ptr<rt::TextField>& txtTitle() const { return txtTitle_; }
    const std::shared_ptr<rt::TextField>& txtMessage() const { return txtMessage_; }
    const std::shared_ptr<rt::MovieClip>& btnPlay() const { return btnPlay_; }
    const std::shared_ptr<rt::MovieClip>& btnClose() const { return btnClose_; }

  private:
    explicit PopupStartPrivateGame(std::string kind);
    void cancel();

    std::string kind_;
    std::shared_ptr<rt::TextField> txtTitle_;
    std::shared_ptr<rt::TextField> txtMessage_;
    std::shared_ptr<rt::MovieClip> btnPlay_;
    std::shared_ptr<rt::MovieClip> btnClose_;
};

}  // namespace velto
