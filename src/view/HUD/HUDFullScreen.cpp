/*
 * Switches the stage between normal and full screen and keeps the tooltip in step. A toggle just
 * requests the change; the tooltip is updated from the stage's own event, so changes made by other
 * means count too. The stage can be reached only while the widget is on it, so that listener is
 * added when the widget arrives there.
 */
#include "view/HUD/HUDFullScreen.h"

#include "classes/popup/PopupManager.h"
#include "platform/display/Stage.h"
#include "utils/Log.h"
#include "view/Tooltip.h"
#include "view/popup/PopupError.h"

namespace velto {

std::shared_ptr<HUDFullScreen> HUDFullScreen::create() {
    auto widget = std::shared_ptr<HUDFullScreen>(new HUDFullScreen());
    std::weak_ptr<HUDFullScreen> weak = widget;
    widget->makeButton([weak] {
        if (auto self = weak.lock()) {
            self->toggle();
        }
    });
    widget->whenTexts([weak] {
        if (auto self = weak.lock()) {
            Tooltip::addTooltip(self);
            auto* stage = self->stage();
            // The stage may already be in full screen by now, so the first tooltip is taken from
            // its real state. Without a stage it counts as normal.
            self->onDisplayStateChanged(stage &&
                                        stage->displayState() != rt::StageDisplayState::NORMAL);
        }
    });
    widget->addEventListener(
        rt::Event::ADDED_TO_STAGE,
        [weak](rt::Event&) {
            if (auto self = weak.lock()) {
                self->listenToStage();
            }
        },
        false, 0, widget.get());
    return widget;
}

HUDFullScreen::HUDFullScreen() : HUDWidget("mcHUDFullScreen") {
    setName("hud_fullscreen");
}

void HUDFullScreen::toggle() {
    auto* stage = this->stage();
    if (!stage) {
        return;
    }
    // Every state other than NORMAL counts as full screen here, not just the interactive one
    // requested below.
    if (stage->displayState() != rt::StageDisplayState::NORMAL) {
        stage->setDisplayState(rt::StageDisplayState::NORMAL);
        return;
    }
    if (!stage->setDisplayState(rt::StageDisplayState::FULL_SCREEN_INTERACTIVE)) {
        Log::warning("[HUDFullScreen::onClicked] full screen refused");
        PopupManager::show(PopupError::create("POPUP_FULLSCREEN_NOT_WORKING_MESSAGE",
                                              std::string("POPUP_FULLSCREEN_NOT_WORKING_TITLE")),
                           POPUP_NOT_WORKING);
    }
}

void HUDFullScreen::listenToStage() {
    auto* stage = this->stage();
    // The widget can be added to the stage more than once; a connection that is still valid means
    // the listener is there, and a second one would handle each change twice.
    if (!stage || stageChanges_.valid()) {
        return;
    }
    std::weak_ptr<rt::DisplayObject> weak = weak_from_this();
    stageChanges_ = stage->addEventListener(
        rt::Event::FULL_SCREEN,
        [weak](rt::Event& e) {
            // If the widget is gone, lock() gives null and the cast keeps it null, which the check
            // below catches.
            auto self = std::static_pointer_cast<HUDFullScreen>(weak.lock());
            auto* stage = e.targetAs<rt::Stage>();
            if (!self || !stage) {
                return;
            }
            bool full = stage->displayState() != rt::StageDisplayState::NORMAL;
            if (full) {
                // SHOW_ALL fits the whole picture on the screen without distorting it. It is set
                // on each entry and left in place on the way back.
                stage->setScaleMode(rt::StageScaleMode::SHOW_ALL);
            }
            self->onDisplayStateChanged(full);
        },
        false, 0, this);
}

void HUDFullScreen::onDisplayStateChanged(bool fullScreen) {
    auto self = std::static_pointer_cast<rt::DisplayObject>(shared_from_this());
    Tooltip::changeTooltipText(self,
                               fullScreen ? "TOOLTIP_FULLSCREEN_ON" : "TOOLTIP_FULLSCREEN_OFF");
}

}  // namespace velto
