#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Signal.h"
#include "platform/display/Shape.h"
#include "platform/display/Sprite.h"
#include "platform/display/Stage.h"
#include "platform/text/TextField.h"
#include "utils/keyboard/VBoard.h"

namespace velto {

// The client's own on-screen keyboard: one panel on the stage for the whole run that slides its
// board in from the bottom and types into one target field.
class VKeyboard : public rt::Sprite {
  public:
    static constexpr const char* BACK_ID = "virtual_keyboard";
    static constexpr double SLIDE_SECONDS = 0.2;

    // Makes the field the target and opens the keyboard when closed.
    static void open(const std::shared_ptr<rt::TextField>& field);
    static void close();
    static void onKeyPressed(const std::string& keyText);
    // The panel, made and put on the stage on first use.
    static std::shared_ptr<VKeyboard> instance();
    static bool isActive();
    // The board's height on screen: 167 * stage width / 473.
    static double height();
    static std::shared_ptr<rt::TextField> target();

    // The letters layout shown on opening and after "#ABC".
    static std::string keyzone;

    static rt::Signal<>& opened();
    static rt::Signal<>& closed();

    // The stage the panel lives on.
    static void setStage(const std::shared_ptr<rt::Stage>& stage);
    // Tests: removes the panel and forgets the stage and target.
    static void reset();

    const std::shared_ptr<VBoard>& board() const { return board_; }
    const std::shared_ptr<rt::Sprite>& bg() const { return bg_; }

  private:
    VKeyboard() = default;
    void onAddedToStage();
    void doOpen();
    void doClose();
    void onHostText(rt::Event& e);
    void onHostKeyDown(rt::Event& e);
    void onStagePress(rt::Event& e);

    std::shared_ptr<rt::Sprite> bg_;
    std::shared_ptr<VBoard> board_;
    double stageWidth_ = 0;
    double stageHeight_ = 0;
    bool isActive_ = false;
    rt::Connection added_;
    rt::ScopedConnection hostText_;
    rt::ScopedConnection hostKeyDown_;
    std::vector<rt::ScopedConnection> pressOutside_;
    bool closeOnRelease_ = false;
};

}  // namespace velto
