#pragma once

#include <memory>
#include <string>

#include "view/popup/BasePopup.h"

namespace velto {

// The network-quality meter shown before a game when the network is not rated good: refreshed
// every second from the traffic rating, it lets the player go on while the signal is good
// ("ok") or fair ("warning"); the close button and the back key return nothing.
class PopupNetwork : public BasePopup {
  public:
    static constexpr double REFRESH_MS = 1000;
    static constexpr int LEVEL_GOOD = 5;
    static constexpr int LEVEL_FAIR = 4;
    static constexpr double BLINK_S = 0.5;
    static constexpr double BLINK_ALPHA = 0.2;

    static std::shared_ptr<PopupNetwork> create();

    void onOpening() override;
    void onClosing() override;

    // Level = 2 + the integer part of 5 x health, at most `frames`; 1 when not connected.
    static int levelOf(double health, const std::string& status, int frames);
    void refresh();
    bool isBlinking() const { return blinking_; }

    const std::shared_ptr<rt::MovieClip>& signal() const { return signal_; }
    const std::shared_ptr<rt::TextField>& txtMessage() const { return txtMessage_; }
    const std::shared_ptr<rt::MovieClip>& btnOk() const { return btnOk_; }
    const std::shared_ptr<rt::MovieClip>& btnWarning() const { return btnWarning_; }
    const std::shared_ptr<rt::MovieClip>& btnKo() const { return btnKo_; }
    const std::shared_ptr<rt::MovieClip>& btnClose() const { return btnClose_; }

  private:
    PopupNetwork();
    void show(const std::shared_ptr<rt::MovieClip>& button, const char* messageId);
    void blink(bool on);
    void fade(double alpha);

    std::shared_ptr<rt::MovieClip> signal_;
    std::shared_ptr<rt::TextField> txtMessage_;
    std::shared_ptr<rt::MovieClip> btnOk_;
    std::shared_ptr<rt::MovieClip> btnWarning_;
    std::shared_ptr<rt::MovieClip> btnKo_;
    std::shared_ptr<rt::MovieClip> btnClose_;
    bool blinking_ = false;
};

}  // namespace velto
