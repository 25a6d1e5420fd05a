#pragma once

#include <memory>
#include <string>

#include "platform/core/Signal.h"
#include "view/popup/BasePopup.h"

namespace velto {

// The nickname entry: tests the typed pseudo locally and saves it on the player's profile.
// Returns true once saved, false when the player closes it.
class PopupSavePseudo : public BasePopup {
  public:
    static constexpr std::uint32_t ERROR_COLOR = 0xFF0000;
    static constexpr std::uint32_t CHECKING_COLOR = 0x000000;

    static std::shared_ptr<PopupSavePseudo> create();

    void onOpening() override;
    void onClosing() override;
    void onClosed() override;

    // The local test: the id of the refusal's text with its argument, or "" when it passes.
    static std::string check(const std::string& pseudo, int& argument);
    // OK and Enter: tests, then sends a pseudo that passes.
    void validate();
    bool isChecking() const { return checking_; }

    const std::shared_ptr<rt::TextField>& txtTitle() const { return txtTitle_; }
    const std::shared_ptr<rt::TextField>& txtPseudo() const { return txtPseudo_; }
    const std::shared_ptr<rt::TextField>& txtError() const { return txtError_; }
    const std::shared_ptr<rt::MovieClip>& btnOK() const { return btnOK_; }
    const std::shared_ptr<rt::MovieClip>& btnClose() const { return btnClose_; }

  private:
    PopupSavePseudo();
    void showError(const std::string& text);
    void onReply(const rt::Value& reply);
    void enableOk(bool enabled);
    // With the on-screen keyboard up, the popup moves (and shrinks if it must) into the screen
    // above it, so that the field and OK stay in sight and reachable; back in place after.
    void fitAboveKeyboard();

    std::shared_ptr<rt::TextField> txtTitle_;
    std::shared_ptr<rt::TextField> txtPseudo_;
    std::shared_ptr<rt::TextField> txtError_;
    std::shared_ptr<rt::MovieClip> btnOK_;
    std::shared_ptr<rt::MovieClip> btnClose_;
    rt::Connection enter_;
    rt::Connection complete_;
    rt::Connection changed_;
    rt::ScopedConnection keyboardOpened_;
    rt::ScopedConnection keyboardClosed_;
    bool checking_ = false;
};

}  // namespace velto
