#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Lifetime.h"
#include "platform/core/Signal.h"
#include "platform/display/MovieClip.h"
#include "platform/display/Sprite.h"
#include "platform/sound/SoundInstance.h"
#include "platform/text/TextField.h"

namespace velto {

// The typed answer: a field opened after the local player's own strong buzz, sent by the
// player (send button, Enter, an answer key) or by itself when the player stalls.
class CashAnswerBox : public rt::Sprite {
  public:
    static constexpr int MAX_CHARS = 45;

    static std::shared_ptr<CashAnswerBox> create();
    ~CashAnswerBox() override;

    void reset();
    void startAnswer();
    void onSendAnswerKeyPressed(std::uint32_t keyCode);
    void sendAnswer(const std::string& requestType);
    void waitResult();
    void reveal(const std::string& correctAnswer, bool isCorrect);
    void dispose();

    // The field's text cleaned of the placeholder, markup characters and outer blanks.
    std::string getCurrentAnswer() const;

    const std::shared_ptr<rt::MovieClip>& clip() const { return clip_; }
    const std::shared_ptr<rt::TextField>& txtInput() const { return txtInput_; }
    const std::shared_ptr<rt::MovieClip>& btnSend() const { return btnSend_; }
    const std::string& defaultText() const { return defaultText_; }
    int checkCount() const { return checkCount_; }
    // The time left before the automatic send, shown as a shrinking bar and a line saying what
    // happens then; hidden while the input is closed.
    const std::shared_ptr<rt::DisplayObject>& timeGauge() const { return timeGauge_; }
    const std::shared_ptr<rt::TextField>& txtTime() const { return txtTime_; }
    // The automatic send's latest moment on the Updater's clock, 0 while none runs.
    double deadline() const { return deadline_; }

  private:
    CashAnswerBox();
    // True when the keyboard manager took the input over (the field's own input is then off).
    bool inputAnswer();
    bool onFieldClicked();
    void checkTempAnswer();
    void scheduleCheck();
    void enableInput();
    void disableInput();
    void showTimeLeft();
    void stopTimeLeft();

    std::shared_ptr<rt::MovieClip> clip_;
    std::shared_ptr<rt::TextField> txtInput_;
    std::shared_ptr<rt::DisplayObject> focusShape_;
    std::shared_ptr<rt::MovieClip> btnSend_;
    std::shared_ptr<rt::MovieClip> btnShare_;
    std::shared_ptr<rt::DisplayObject> timeGauge_;
    std::shared_ptr<rt::TextField> txtTime_;
    rt::ScopedConnection timeFrame_;
    double deadline_ = 0;
    double answerTime_ = 0;
    std::string shownTime_;
    std::vector<rt::ScopedConnection> listeners_;
    // The suspense loop that plays while the field takes input.
    rt::SoundInstance suspense_;
    std::string defaultText_;
    int checkCount_ = 0;
    std::uint32_t checkTempAnswerTOID_ = 0;
    std::uint32_t inputTOID_ = 0;
    // Bumped by every reset, send and disposal: a check reply from an older input is dropped.
    std::uint32_t generation_ = 0;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
    bool disposed_ = false;
    // What the view runs in time: its dispose ends it.
    rt::Lifetime time_;
};

}  // namespace velto
