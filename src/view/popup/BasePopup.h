#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classes/popup/IPopup.h"
#include "platform/core/Lifetime.h"
#include "platform/display/MovieClip.h"
#include "platform/symbols/SymbolClip.h"
#include "platform/text/TextField.h"

namespace velto {

// What the dialogs share: an editor symbol, the closed signal, buttons hooked while open and
// the dismiss action on the back-key stack, labelled with the popup id.
class BasePopup : public rt::SymbolClip, public IPopup {
  public:
    ~BasePopup() override;

    ClosedSignal* closed() override { return &closed_; }
    void onOpening() override {}
    void onOpened() override {}
    // Unhooks the buttons and removes the back-key action.
    void onClosing() override;
    void onClosed() override {}
    std::string damage() const override { return buildProblem(); }

    // The popup id, learnt from the display name the container gives.
    const std::string& popupId() const { return name(); }
    bool hasBackAction() const { return backRegistered_; }
    // Drops the buttons' listeners, the back-key entry and the scheduled callbacks.
    virtual void dispose();

  protected:
    explicit BasePopup(std::string symbol);

    void close(const PopupResult& result = {}) { closed_.dispatch(result); }
    void hookButton(const std::shared_ptr<rt::MovieClip>& button, std::function<void()> onClick);
    void unhookButtons();
    // Replaces any earlier entry of this popup.
    void registerBackAction(std::function<void()> action);
    void removeBackAction();
    // A finished text as HTML, the font shrunk to fit, centred vertically.
    static void showHtml(const std::shared_ptr<rt::TextField>& field, const std::string& html);

    // What the popup schedules (tweens, delayed calls, timers) registers here: dispose ends it.
    rt::Lifetime time_;

  private:
    ClosedSignal closed_;
    std::vector<rt::Connection> buttons_;
    bool backRegistered_ = false;
    bool disposed_ = false;
};

}  // namespace velto
