/*
 * Declares one clip that holds the parts a question needs and offers a public call for each phase,
 * so the caller sets the order and the clip keeps the state in between. Input arrives through
 * private handlers for keys, the buzz button, an answer's result and a penalty. Delayed steps are
 * kept as numeric event ids beside a lifetime, and listeners as scoped connections, so both can
 * end with the view.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Lifetime.h"
#include "platform/core/Signal.h"
#include "platform/symbols/SymbolClip.h"
#include "platform/text/TextField.h"
#include "view/game/CashAnswerBox.h"
#include "view/game/SquareAnswerBox.h"

namespace velto {

struct AnswerResult;

// The panel through which the local player takes part in each question: the announcement,
// the music's cues, the buzzer (button and keys) and the two answer inputs.
class QuestionBox : public rt::SymbolClip {
  public:
    // The constructor is private, so a box is built here and owned through a shared pointer from
    // the start.
    static std::shared_ptr<QuestionBox> create();
    ~QuestionBox() override;

    void initQuestion();
    void startQuestion();
    void resumeQuestion();
    void setInactive();
    void startSquareTime();
    void startAnswer();
    void waitResult();
    void reveal();
    // Has an empty body: a call leaves the box as it was.
    void initFight() {}
    void show();
    void hide(bool animated = true);
    void stopPenalty();
    void dispose();

    // These accessors return references to the box's own pointers; copy the pointer if it must
    // outlive the box.
    const std::shared_ptr<rt::MovieClip>& btnBuzz() const { return btnBuzz_; }
    const std::shared_ptr<CashAnswerBox>& answerBox() const { return answerBox_; }
    const std::shared_ptr<SquareAnswerBox>& squareAnswerBox() const { return squareAnswerBox_; }
    const std::shared_ptr<rt::MovieClip>& clipAnnounce() const { return clipAnnounce_; }
    const std::shared_ptr<rt::DisplayObjectContainer>& tuto() const { return tuto_; }
    bool hasBuzzedOnce() const { return hasBuzzedOnce_; }
    bool penaltyActive() const { return penaltyActive_; }

  protected:
    void onStageChanged(rt::Stage* stage) override;

  private:
    QuestionBox();
    void showAnnounce(const std::string& size);
    // An input that opens while the announcement is large makes it small at once.
    void announceSmallNow();
    void onKeyDown(std::uint32_t keyCode);
    void onKeyUp(std::uint32_t keyCode);
    void onBtnBuzzClicked(const std::string& eventType);
    void onAnswerResult(const AnswerResult& result);
    void onPenalty(double ms);
    void dim();
    void light();
    void hideTuto();
    void cancelTuto();
    void showTuto();
    // Static, so the outcome rests on its two arguments alone. It takes codes held as strings,
    // while key events bring a number.
    static bool matches(const std::vector<std::string>& codes, std::uint32_t keyCode);

    std::shared_ptr<rt::MovieClip> btnBuzz_;
    std::shared_ptr<rt::DisplayObjectContainer> containerAnswer_;
    std::shared_ptr<rt::MovieClip> clipAnnounce_;
    std::shared_ptr<rt::DisplayObjectContainer> tuto_;
    std::shared_ptr<CashAnswerBox> answerBox_;
    std::shared_ptr<SquareAnswerBox> squareAnswerBox_;
    bool hasBuzzedOnce_ = false;
    bool canPressBuzzKey_ = true;
    bool penaltyActive_ = false;
    std::vector<std::string> buzzKeyCodes_;
    std::vector<std::string> answerKeyCodes_;
    std::uint32_t announceEvent_ = 0, tutoEvent_ = 0, penaltyEvent_ = 0;
    std::uint32_t squareHideEvent_ = 0, hideEvent_ = 0;
    std::vector<rt::ScopedConnection> listeners_;
    // Held apart from `listeners_`, so the key connections can be replaced or dropped without
    // touching the others.
    rt::ScopedConnection keyDown_, keyUp_;
    bool disposed_ = false;
    // What the view runs in time: its dispose ends it.
    rt::Lifetime time_;
};

}  // namespace velto
