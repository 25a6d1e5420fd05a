/*
 * Builds a complete game screen that tests can drive without a window or a server. Server messages
 * go in through the inherited game world, keys and clicks through the headless stage, and run()
 * moves the manual clock so that timers, updates and tweens follow. Language and configuration are
 * in place before the view is created, because the view reads them then; a test that changes the
 * configuration later calls rebuildScreen. The view is attached to the host's stage, so it is
 * taken down first and the host after it.
 */
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "classes/GameWorld.h"
#include "platform/display/MouseEvent.h"
#include "platform/net/WallTimers.h"
#include "platform/render/HeadlessHost.h"
#include "platform/symbols/SymbolLibrary.h"
#include "platform/text/TextField.h"
#include "platform/tween/Tweener.h"
#include "support/AppStatics.h"
#include "support/RealAvatars.h"
#include "view/game/GameView.h"

namespace velto::test {

// A live game over the scripted connection with its screen on a headless 800 x 480 stage,
// centred as the game page places it, on the manual clock.
class GameScreenWorld : public GameWorld {
  protected:
    // The records differ on purpose-relevant points: one name holds markup, one player has no
    // country, one is marked mobile with a string, and levels run from 2 to 25.
    static constexpr const char* SIX_PLAYERS = R"({"gameId":5,"players":[
        {"AMFUserId":1234,"pseudo":"1234Bob","level":7,"country":"FR"},
        {"AMFUserId":2001,"pseudo":"2001Ann","level":4,"country":"GB","mobile":"true"},
        {"AMFUserId":2002,"pseudo":"2002<b>Cid</b>","level":12,"country":"US"},
        {"AMFUserId":2003,"pseudo":"2003Dee","level":2},
        {"AMFUserId":2004,"pseudo":"2004Eve","level":25,"country":"FR"},
        {"AMFUserId":2005,"pseudo":"2005Fay","level":9}]})";
    static constexpr const char* QUESTION = R"({"questOrder":2,"questTotal":10,"questType":1,
        "points":3,"id":501,"theme":"Pop","extracts":[]})";
    // A type 2 question that leaves out points and theme, unlike the one above.
    static constexpr const char* SQUARE_QUESTION = R"({"questOrder":3,"questTotal":10,
        "questType":2,"id":502,"extracts":[]})";
    static constexpr const char* CHOICES = R"(["Bohemian Rhapsody","Dancing Queen",
        "Smells Like Teen Spirit","A title far too long to show whole on a button"])";

    void SetUp() override {
        GameWorld::SetUp();
        // Symbols stay loaded for the whole process, so the first test pays for them and later
        // ones skip the step.
        static bool loaded = false;
        if (!loaded) {
            rt::TextField::installSymbolFactory();
            rt::SymbolLibrary::shared().loadDirectory(VELTO_DATA_DIR "/symbols");
            loaded = true;
        }
        useLanguage(lang);
        fixGameLook();
        // Key codes that press() can send: 32 or 66 to buzz, 13 to answer.
        Config::setValue("BUZZ_KEYCODES", "32,66");
        Config::setValue("ANSWER_KEYCODES", "13");
        Config::setValue("CHECK_ANSWER_INTERVAL", 500);
        Config::setValue("MAX_CHECK_ANSWER", 10);
        Config::setValue("CHECK_ANSWER_AMF", false);
        Config::setValue("CHAT_MESSAGE_DISPLAY_TIME", 4000);
        host = std::make_unique<rt::HeadlessHost>(800, 480);
        // The desks and the jingle show the players' real avatars.
        avatars = std::make_unique<RealAvatars>();
        // Last, once texts, configuration, stage and avatars are there for the screen to use.
        showScreen();
    }

    // A new screen over the game, centred on the stage as the game page places it.
    void showScreen() {
        view = GameView::create(game.get());
        view->setX(400);
        view->setY(240);
        host->stage().addChild(view);
    }
    // The screen made again, so that it reads the configuration as it is now.
    void rebuildScreen() {
        view->dispose();
        host->stage().removeChild(view);
        showScreen();
    }

    void TearDown() override {
        // The view is detached while the stage still exists, and tweens are dropped before the
        // game world goes.
        if (view) {
            view->dispose();
            host->stage().removeChild(view);
        }
        view.reset();
        host.reset();
        avatars.reset();
        rt::Tweener::reset();
        GameWorld::TearDown();
    }

    void useLanguage(const std::string& language) {
        // This local name hides the fixture's lang, so calling with another language leaves the
        // member as it was.
        const std::string& lang = language;
        std::ifstream in(std::string(VELTO_DATA_DIR) + "/texts/" + lang + "/texts.xml");
        std::stringstream text;
        text << in.rdbuf();
        Texts::setLang(lang);
        Texts::processFile("texts.xml", text.str());
    }

    // Display frames of 50 ms: timers, countdown and tweens.
    void run(double ms) {
        while (ms > 0) {
            // The last step takes what is left: run(120) makes steps of 50, 50 and 20 ms, and
            // run(0) does nothing.
            double step = std::min(50.0, ms);
            // Time moves first, so that timers, updates and tweens in this frame see the same new
            // moment.
            clock.advance(step);
            // The avatars' art files arrive between frames.
            rt::WallTimers::run();
            Updater::update();
            rt::Tweener::update(clock.now());
            ms -= step;
        }
    }

    void seatSix() {
        server("initGame", J(SIX_PLAYERS));
        run(200);
    }
    // Six players through the start of round 1, then one question in buzz time.
    void toBuzzTime(const char* question = QUESTION) {
        seatSix();
        server("startGame");
        server("startRound", rt::Value(1));
        run(1000);
        server("initQuestion", J(question));
        server("startQuestion", J(R"({"totalTime":20000,"maxBuzzTime":2000})"));
        // 100 ms into a buzz time of 2 s, which leaves most of it to the test.
        run(100);
    }

    void press(std::uint32_t key) {
        host->stage().keyDown(key);
        host->stage().keyUp(key);
    }
    // Sends the event straight to the target without a hit test, so it arrives even if something
    // lies over it.
    static void click(const rt::DisplayObjectPtr& target) {
        rt::MouseEvent e(rt::MouseEvent::CLICK);
        target->dispatchEvent(e);
    }
    std::vector<std::string> sentCommands() {
        std::vector<std::string> names;
        for (const std::string& s : takeSent()) {
            // Keeps the text up to the first space; a command without arguments has none and is
            // kept whole.
            names.push_back(s.substr(0, s.find(' ')));
        }
        return names;
    }
    bool shows(const std::string& path) const {
        auto o = view->findPath(path);
        // Looks at visibility up to, but not including, the view itself, and ignores alpha. An
        // unknown path gives false.
        for (const rt::DisplayObject* p = o.get(); p && p != view.get(); p = p->parent()) {
            if (!p->visible()) {
                return false;
            }
        }
        return o != nullptr;
    }
    std::string shot(const std::string& name) {
        // Renders a frame first, so the picture shows the present state.
        host->step();
        std::string path = "/tmp/velto-game-" + name + ".png";
        host->writePng(path);
        return path;
    }

    // Read by SetUp, so a new value takes effect when the fixture is set up again.
    std::string lang = "en";
    std::unique_ptr<rt::HeadlessHost> host;
    std::unique_ptr<RealAvatars> avatars;
    std::shared_ptr<GameView> view;
};

}  // namespace velto::test
