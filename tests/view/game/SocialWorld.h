#pragma once

#include <memory>
#include <string>

#include "classes/popup/PopupManager.h"
#include "platform/display/MouseEvent.h"
#include "utils/BackKeyStack.h"
#include "view/game/GameScreenWorld.h"

namespace velto::test {

// The game screen with the chat and the private-game settings on, and a way to reach the
// popups its views open.
class SocialWorld : public GameScreenWorld {
  protected:
    static constexpr const char* PRIVATE_GAME = R"({"gameId":9,"privateId":"K7Q2",
        "players":[{"AMFUserId":1234,"pseudo":"1234Bob","level":7},
                   {"AMFUserId":2001,"pseudo":"2001Ann","level":4},
                   {"AMFUserId":2002,"pseudo":"2002<b>Cid</b>","level":12}]})";

    void SetUp() override {
        Config::setValue("SMALL_CHAT_MAX_CHARS", 40);
        Config::setValue("CHAT_COOLDOWN_TIME", 2000);
        Config::setValue("DISP_WRITING", true);
        Config::setValue("CHAT_SEND_MESSAGE_KEYCODE", 13);
        Config::setValue("CHAT_FOCUS_KEYCODE", 9);
        Config::setValue("REPORT_ABUSE_ACTIVE", true);
        Config::setValue("REPORT_ABUSE_LIMIT", 2);
        Config::setValue("PRIVATEGAME_NOTIFY_ENABLED", true);
        Config::setValue("SITE_URL", "https://site.example");
        GameScreenWorld::SetUp();
    }
    void TearDown() override {
        PopupManager::reset();
        BackKeyStack::clear();
        GameScreenWorld::TearDown();
    }

    // The open popup under that id, or null.
    template <class T>
    std::shared_ptr<T> popup(const std::string& id) const {
        for (const auto& c : PopupManager::openContainers()) {
            if (c->popup() && c->popup()->name == id) {
                return std::dynamic_pointer_cast<T>(c->popup()->iPopup);
            }
        }
        return nullptr;
    }
    void privateGameWaiting() {
        server("initGame", J(PRIVATE_GAME));
        run(600);
    }
    // The commands sent since the last call, "name params".
    std::vector<std::string> commands() { return takeSent(); }
    // Types into the field as a player does: focus, then each character as text input.
    void type(const std::string& text) {
        host->stage().setFocus(view->chatBox()->txtInput());
        for (char c : text) {
            host->stage().textInput(std::string(1, c));
        }
    }
};

}  // namespace velto::test
