/*
 * Declares a clip whose three arrays share one index, so the button, label field and text at a
 * position belong to the same choice. The private constructor makes create() the way to get a box,
 * which its holder then drives through the public calls. Picks come back through onAnswered, and
 * selectedId() can be read at any time.
 */
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Lifetime.h"
#include "platform/core/Signal.h"
#include "platform/symbols/SymbolClip.h"
#include "platform/text/TextField.h"

namespace velto {

// The four-choice input: four buttons, one per alternative answer, reporting the one picked.
class SquareAnswerBox : public rt::SymbolClip {
  public:
    static constexpr int CHOICES = 4;
    static constexpr std::size_t MAX_LABEL = 30;

    static std::shared_ptr<SquareAnswerBox> create();
    ~SquareAnswerBox() override;

    void setup(const std::vector<std::string>& answers);
    void show();
    void hide();
    void waitResult();
    void setAnswerResult(bool success);
    void setCorrectAnswer(int index);
    void activate();
    void deactivate();
    void dispose();

    int selectedId() const { return selectedId_; }
    // The index is used unchecked, so the caller must keep it within 0 to CHOICES - 1, that is 0
    // to 3.
    const std::shared_ptr<rt::MovieClip>& button(int index) const { return buttons_[index]; }

    rt::Signal<int, const std::string&> onAnswered;

  private:
    SquareAnswerBox();
    void onAnswerClicked(int index);
    void setStatus(int index, const std::string& label);

    std::array<std::shared_ptr<rt::MovieClip>, CHOICES> buttons_;
    std::array<std::shared_ptr<rt::TextField>, CHOICES> labels_;
    std::array<std::string, CHOICES> texts_;
    std::vector<rt::ScopedConnection> clicks_;
    // -1 is no valid position, so it cannot be mistaken for a choice.
    int selectedId_ = -1;
    bool disposed_ = false;
    // What the view runs in time: its dispose ends it.
    rt::Lifetime time_;
};

}  // namespace velto
