#pragma once

#include <memory>
#include <optional>
#include <string>

#include "classes/GameData.h"
#include "platform/core/Signal.h"
#include "view/popup/BasePopup.h"

namespace velto {

// The way into a private game by its code: the code, typed or handed over, is checked by the
// service ("getPrivateGame") and the private game's request is returned; a handed-over code
// waits for Play unless the opener skips the confirmation. Close and the back key give null.
class PopupJoinPrivateGame : public BasePopup {
  public:
    static constexpr const char* ID = "popup_join_private_game";
    static constexpr double SLIDE_S = 0.6;
    static constexpr double CODE_X = -148;
    static constexpr double CHECKING_X = -80;
    static constexpr double UNKNOWN_DELAY_MS = 2000;
    static constexpr std::uint32_t VALID_COLOR = 0x008000;

    static std::shared_ptr<PopupJoinPrivateGame> create(
        const std::optional<std::string>& code = std::nullopt, bool skipConfirm = false);

    void onOpening() override;
    void onClosing() override;
    void onClosed() override;

    // The check of OK, of the keyboard's Enter and of an opening with a code.
    void check();
    // The field's text, upper-cased, passes when its letters without accents are A to Z,
    // digits, "_", "#" or white space.
    static std::string upperCase(const std::string& text);
    static bool validChars(const std::string& text);
    bool isChecking() const { return checking_; }
    const std::optional<GameData>& gameData() const { return gameData_; }

    const std::shared_ptr<rt::TextField>& txtCode() const { return txtCode_; }
    const std::shared_ptr<rt::TextField>& txtTip() const { return txtTip_; }
    const std::shared_ptr<rt::MovieClip>& btnOk() const { return btnOk_; }
    const std::shared_ptr<rt::MovieClip>& btnPlay() const { return btnPlay_; }
    const std::shared_ptr<rt::MovieClip>& btnClose() const { return btnClose_; }
    const std::shared_ptr<rt::MovieClip>& clipCreate() const { return clipCreate_; }

  private:
    PopupJoinPrivateGame(std::optional<std::string> code, bool skipConfirm);
    void onReply(const rt::Value& reply);
    void fail(const std::string& message, int code);
    void showFailure(const std::string& message);
    void slideCode(double x);
    void finish(const PopupResult& result);

    std::optional<std::string> code_;
    bool skipConfirm_ = false;
    std::optional<GameData> gameData_;
    bool checking_ = false;
    bool open_ = false;
    std::shared_ptr<rt::TextField> txtTitle_, txtCodeLabel_, txtTip_, txtCode_;
    std::shared_ptr<rt::DisplayObject> bgCode_;
    std::shared_ptr<rt::MovieClip> btnOk_, btnPlay_, btnClose_, clipCreate_;
    rt::Connection enter_, complete_;
};

}  // namespace velto
