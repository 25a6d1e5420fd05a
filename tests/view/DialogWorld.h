/*
 * Builds the surroundings a popup or interface test runs in and takes them down again. SetUp
 * points the shared services at test doubles: a store in a folder of its own, a fake HTTP
 * transport, a clock moved by hand and a centred popup layer. Those services are static, so state
 * would leak from one test to the next; that is why both SetUp and TearDown reset them. During a
 * test, advance() is what makes time pass and click() stands in for the mouse. A derived fixture
 * calls this SetUp first and this TearDown last.
 */
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Main.h"
#include "classes/popup/PopupManager.h"
#include "platform/core/Clock.h"
#include "platform/display/MouseEvent.h"
#include "platform/display/Sprite.h"
#include "platform/display/Stage.h"
#include "platform/net/HttpTransport.h"
#include "platform/net/WallTimers.h"
#include "platform/store/PersistentStore.h"
#include "platform/symbols/SymbolLibrary.h"
#include "platform/text/TextField.h"
#include "platform/tween/Tweener.h"
#include "remoting/CallManager.h"
#include "support/FakeHttpService.h"
#include "utils/Config.h"
#include "utils/Device.h"
#include "utils/LocalStorage.h"
#include "utils/Texts.h"
#include "utils/Tools.h"
#include "utils/Updater.h"

namespace velto::test {

// A stage with a popup layer at its centre, the shipped symbols and English texts, a manual
// clock driving tweens and the scheduler, a fake HTTP service and a fresh local store.
class DialogWorld : public ::testing::Test {
  protected:
    void SetUp() override {
        // A static local is initialised once per process, so the symbols are loaded for the first
        // test and shared by the later ones.
        static const bool loaded = [] {
            rt::TextField::installSymbolFactory();
            rt::SymbolLibrary::shared().loadDirectory(VELTO_DATA_DIR "/symbols");
            return true;
        }();
        (void)loaded;
        // One folder per process: runs of the same test from other builds must not share it.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = std::filesystem::temp_directory_path() /
                 ("velto-popups-" + std::string(info->test_suite_name()) + "-" + info->name() +
                  "-" + std::to_string(::getpid()));
        // An earlier process with the same id may have left this folder behind. It goes before the
        // store is pointed at it, so the test starts without old data.
        std::filesystem::remove_all(folder);
        rt::PersistentStore::setDataFolder(folder.string());
        LocalStorage::close();
        LocalStorage::setup("VELTO_TEST");
        LocalStorage::reset();
        rt::HttpTransport::install(&http);
        rt::WallTimers::reset();
        CallManager::reset();
        CallManager::setup(std::string("http://127.0.0.1:9/"), 2, 10000);
        rt::Tweener::reset();
        // Hands the reset tweener the clock's present time, so that later updates from advance()
        // continue from there.
        rt::Tweener::update(clock.now());
        Updater::reset();
        Config::reset();
        Tools::reset();
        Device::quality = Device::QUALITY_HIGH;
        Device::type = Device::TYPE_DESKTOP;
        Texts::resetForTests();
        Texts::setLang("en");
        Texts::processFile("texts.xml", readFile(VELTO_DATA_DIR "/texts/en/texts.xml"));
        PopupManager::reset();
        stage = rt::Stage::create(800, 480);
        layer = rt::Sprite::create();
        // Half of the 800 by 480 stage: the layer's origin is the screen centre, and popups use
        // coordinates relative to it.
        layer->setPosition(400, 240);
        stage->addChild(layer);
        PopupManager::setLayer(layer);
    }

    void TearDown() override {
        PopupManager::reset();
        for (const std::string& id : Main::backHandlerIds()) {
            Main::removeButtonBackHandlerById(id);
        }
        Tools::reset();
        rt::Tweener::reset();
        Updater::reset();
        CallManager::reset();
        rt::WallTimers::reset();
        // The fake is a member and dies with the fixture, so the static transport must let go of
        // it first.
        rt::HttpTransport::install(nullptr);
        Config::reset();
        Texts::resetForTests();
        LocalStorage::close();
        std::filesystem::remove_all(folder);
    }

    // Moves time on frame by frame: tweens and the scheduler follow.
    void advance(double ms) {
        // Time moves in steps of at most a thirtieth of a second, with a shorter last step: 50 ms
        // becomes 33.3 and then 16.7. The clock goes first, because the tweens and the scheduler
        // both work from the new time.
        const double frame = 1000.0 / 30;
        while (ms > 0) {
            double step = ms < frame ? ms : frame;
            clock.advance(step);
            rt::Tweener::update(clock.now());
            Updater::timer().update();
            ms -= step;
        }
    }
    static void click(const std::shared_ptr<rt::MovieClip>& button) {
        // A fatal assertion leaves click() alone, not the calling test, which carries on after a
        // null button.
        ASSERT_TRUE(button);
        rt::MouseEvent e(rt::MouseEvent::CLICK);
        button->dispatchEvent(e);
    }
    static std::string readFile(const std::string& path) {
        // A path that can't be opened gives an empty string and no error, so a missing text file
        // shows up later, as missing texts.
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    rt::ScopedManualClock clock;
    FakeHttpService http;
    std::filesystem::path folder;
    std::shared_ptr<rt::Stage> stage;
    std::shared_ptr<rt::Sprite> layer;
};

}  // namespace velto::test
