#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Main.h"
#include "classes/PlayerWorld.h"
#include "classes/popup/PopupManager.h"
#include "platform/display/MouseEvent.h"
#include "platform/display/Stage.h"
#include "platform/symbols/SymbolLibrary.h"
#include "platform/text/TextField.h"
#include "platform/tween/Tweener.h"
#include "utils/Tools.h"
#include "view/Interface.h"
#include "view/Tooltip.h"

namespace velto::test {

// The player's world over the fake transport with the root UI layer on a stage, the shipped
// symbols and English texts: the popups of the way into a game open here as they do in the
// application, and what their opener receives is kept.
class WayInWorld : public PlayerWorld {
  protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        static const bool loaded = [] {
            rt::TextField::installSymbolFactory();
            rt::SymbolLibrary::shared().loadDirectory(VELTO_DATA_DIR "/symbols");
            return true;
        }();
        (void)loaded;
        std::ifstream in(VELTO_DATA_DIR "/texts/en/texts.xml", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        Texts::processFile("texts.xml", text.str());
        rt::Tweener::reset();
        Tools::reset();
        PopupManager::reset();
        stage = rt::Stage::create(800, 480);
        ui = Interface::create();
        stage->addChild(ui);
        ui->init();
        PopupManager::setLayer(ui->container_popups());
        Config::setValue("PSEUDO_MIN_SIZE", 3);
        Config::setValue("PSEUDO_MAX_SIZE", 16);
        loggedIn();
    }
    void TearDown() override {
        PopupManager::reset();
        for (const std::string& id : Main::backHandlerIds()) {
            Main::removeButtonBackHandlerById(id);
        }
        ui->dispose();
        ui.reset();
        Tooltip::reset();
        Tools::reset();
        rt::Tweener::reset();
        PlayerWorld::TearDown();
    }

    // Shows the popup and keeps its result as JSON, as the opener gets it.
    void open(const std::shared_ptr<IPopup>& popup, const std::string& id) {
        PopupManager::show(popup, id,
                           [this](const PopupResult& r) { results.push_back(r.toString()); });
        settle(500);
    }
    // Time for the channels, the frame loop and the tweens.
    void settle(double ms) {
        for (double t = 0; t < ms; t += 10) {
            advance(10);
            rt::Tweener::update(clock.now());
        }
    }
    static void click(const std::shared_ptr<rt::MovieClip>& button) {
        ASSERT_TRUE(button);
        rt::MouseEvent e(rt::MouseEvent::CLICK);
        button->dispatchEvent(e);
    }

    std::shared_ptr<rt::Stage> stage;
    std::shared_ptr<Interface> ui;
    std::vector<std::string> results;
};

}  // namespace velto::test
