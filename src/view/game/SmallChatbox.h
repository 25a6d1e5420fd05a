#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Lifetime.h"
#include "platform/core/Signal.h"
#include "platform/display/MovieClip.h"
#include "platform/symbols/SymbolClip.h"
#include "platform/text/TextField.h"

namespace rt {
class Stage;
}

namespace velto {

class AbuseList;

// The chat box of a live game: a field with its send button, four emotions, a cool-down after
// each message and the typing notice, open between questions. Messages leave through
// `onMessageSent`; the desks' bubbles show them.
class SmallChatbox : public rt::SymbolClip {
  public:
    static constexpr const char* WRITING = "[WRITING]";
    static constexpr double WRITE_COOLDOWN = 3000;
    static constexpr double HIDDEN_Y = -80;
    static constexpr std::uint32_t HISTORY_MINE_COLOUR = 0xFFB164;

    // Needs the running live game.
    static std::shared_ptr<SmallChatbox> create();
    ~SmallChatbox() override;

    void activate();
    void desactivate();
    void show() { setVisible(true); }
    void hide() { setVisible(false); }
    void showHistory();
    void hideHistory();
    void focusIn();
    void focusOut();
    // Ends the cool-down look; empties the field when asked.
    void clear(bool clearText = true);
    void dispose();

    // A message, an emotion tag or the typing notice.
    rt::Signal<const std::string&> onMessageSent;

    bool canSendMessage() const;
    bool isCoolingDown() const { return isCoolingDown_; }
    bool isWriteCoolingDown() const { return isWriteCoolingDown_; }
    bool chatDisabled() const { return chatDisabled_; }
    const std::string& defaultText() const { return defaultText_; }
    // Null unless abuse reports are on.
    const std::shared_ptr<AbuseList>& abuseList() const { return abuseList_; }
    const std::shared_ptr<rt::TextField>& txtInput() const { return txtInput_; }
    const std::shared_ptr<rt::TextField>& txtHistory() const { return txtHistory_; }
    const std::shared_ptr<rt::MovieClip>& btnSend() const { return btnSend_; }
    // "happy", "angry", "clap" or "shame".
    std::shared_ptr<rt::MovieClip> emotionButton(const std::string& emotion) const;
    const std::shared_ptr<rt::MovieClip>& btnAbuse() const { return btnAbuse_; }
    const std::shared_ptr<rt::DisplayObject>& shield() const { return shield_; }
    const std::shared_ptr<rt::MovieClip>& bg() const { return bg_; }
    const std::shared_ptr<rt::DisplayObject>& clipHistory() const { return clipHistory_; }

  protected:
    void onStageChanged(rt::Stage* stage) override;

  private:
    SmallChatbox();
    void init();
    void sendMessage();
    void sendText(const std::string& text, bool clearAfter);
    void onTxtInputChanged();
    void onKeyDown(std::uint32_t keyCode);
    void onFieldFocusIn();
    void onFieldFocusOut();
    void onFieldPressed(bool ctrl);
    void onMessageReceived(const std::string& message, bool hasSender, bool mine,
                           const std::string& pseudo, const std::string& type);
    void slideTo(double y, bool hideAtEnd);
    void removePlaceholder();
    void giveBackTabNavigation();
    std::string cleaned(std::string text) const;

    std::string defaultText_;
    std::shared_ptr<rt::TextField> txtInput_;
    std::shared_ptr<rt::TextField> txtHistory_;
    std::shared_ptr<rt::MovieClip> btnSend_;
    std::vector<std::pair<std::string, std::shared_ptr<rt::MovieClip>>> emotions_;
    std::shared_ptr<rt::MovieClip> btnAbuse_;
    std::shared_ptr<rt::DisplayObject> shield_;
    std::shared_ptr<rt::MovieClip> bg_;
    std::shared_ptr<rt::DisplayObject> clipHistory_;
    std::shared_ptr<AbuseList> abuseList_;
    std::vector<rt::ScopedConnection> listeners_;
    rt::ScopedConnection stageKeys_;
    // The stage whose tab navigation this box switched off, to switch it back on.
    std::weak_ptr<rt::DisplayObject> tabOffStage_;
    std::uint32_t cooldownEvent_ = 0;
    std::uint32_t writeEvent_ = 0;
    bool isCoolingDown_ = false;
    bool isWriteCoolingDown_ = false;
    bool chatDisabled_ = false;
    bool chatHistoryEnabled_ = false;
    bool disposed_ = false;
    // What the view runs in time: its dispose ends it.
    rt::Lifetime time_;
};

}  // namespace velto
