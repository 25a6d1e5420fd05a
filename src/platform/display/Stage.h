#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/display/DisplayObjectContainer.h"

namespace rt {

class PointerInput;

// How the host fits the stage into its window.
enum class StageScaleMode {
    SHOW_ALL,  // the stage keeps its size and is scaled to fit, letterboxed
    NO_SCALE,  // the stage takes the window's size, one unit a pixel
};

// Whether the window fills the screen; input works in both.
enum class StageDisplayState {
    NORMAL,
    FULL_SCREEN_INTERACTIVE,
};

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// The root of the display tree and the entry of all input: hosts (and tests) feed pointer,
// wheel, key and text input here in stage coordinates, and the stage finds targets and
// dispatches the events with capture and bubbling.
class Stage : public DisplayObjectContainer {
  public:
    static std::shared_ptr<Stage> create(int width = 800, int height = 480);
    ~Stage() override;

    int stageWidth() const { return width_; }
    int stageHeight() const { return height_; }
    // Changes the size and dispatches RESIZE.
    void setSize(int width, int height);
    StageScaleMode scaleMode() const { return scaleMode_; }
    void setScaleMode(StageScaleMode m) { scaleMode_ = m; }
    // Asks the host for a display state. False, with the state unchanged, when no host that
    // can switch is installed or the host refuses; a change dispatches FULL_SCREEN.
    bool setDisplayState(StageDisplayState state);
    StageDisplayState displayState() const { return displayState_; }
    // What a host does to switch its window; it answers whether it did.
    using DisplayStateSwitch = std::function<bool(StageDisplayState)>;
    void setDisplayStateSwitch(DisplayStateSwitch fn) { displayStateSwitch_ = std::move(fn); }
    // A host reports a switch it made on its own (a window-manager key): FULL_SCREEN follows.
    void displayStateChanged(StageDisplayState state);
    double frameRate() const { return frameRate_; }
    void setFrameRate(double fps);
    std::uint32_t color() const { return color_; }
    void setColor(std::uint32_t rgb);

    // The focused object (keyboard and text input go to it), or null for the stage itself.
    DisplayObjectPtr focus() const { return focus_.lock(); }
    void setFocus(const DisplayObjectPtr& o);
    // Whether the tab key moves the focus to the next visible object that takes it (on at
    // first); a key-down listener that prevents the default keeps the focus where it is.
    bool tabNavigation() const { return tabNavigation_; }
    void setTabNavigation(bool on) { tabNavigation_ = on; }

    // Pointer input in stage coordinates.
    void pointerMove(double x, double y);
    void pointerDown(double x, double y);
    void pointerUp(double x, double y);
    void wheel(double x, double y, int delta);
    // Pointer left the window: the object under it gets its out events.
    void pointerLeave();
    void setModifiers(Modifiers m) { modifiers_ = m; }
    const Modifiers& modifiers() const { return modifiers_; }
    // Key input with the runtime's key codes (input/Keyboard.h).
    void keyDown(std::uint32_t keyCode, std::uint32_t charCode = 0);
    void keyUp(std::uint32_t keyCode, std::uint32_t charCode = 0);
    void textInput(const std::string& utf8);

    double mouseX() const;
    double mouseY() const;
    bool mouseIsDown() const;
    // The cursor the host should show for the object under the pointer.
    Cursor currentCursor() const;
    // The topmost object that would take a press at a stage point, or null for the stage.
    DisplayObjectPtr objectUnderPoint(double x, double y) const;

    // One tick of every playing clip on the stage, then ENTER_FRAME to its listeners.
    void advanceFrame();

    bool isInteractive() const override { return true; }
    Rect localBounds() const override;

  protected:
    Stage(int width, int height);
    std::string describe() const override { return "stage"; }

  private:
    void moveFocusByTab(bool backwards);

    int width_, height_;
    StageScaleMode scaleMode_ = StageScaleMode::SHOW_ALL;
    StageDisplayState displayState_ = StageDisplayState::NORMAL;
    DisplayStateSwitch displayStateSwitch_;
    double frameRate_ = 30;
    std::uint32_t color_ = 0xFFFFFF;
    std::weak_ptr<DisplayObject> focus_;
    Modifiers modifiers_;
    bool tabNavigation_ = true;
    std::unique_ptr<PointerInput> pointer_;
};

}  // namespace rt
