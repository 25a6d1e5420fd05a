/*
 * Drives the whole interface object on a test stage: the waiting spinner, the notice for slow
 * calls, the layout of the header, the closable web bar and the password lock. makeUi() builds it
 * for a given device and debug mode, and after that the tests call its static entry points or
 * dispatch the service signals directly. Time-dependent behaviour is checked just before and just
 * after its limit by means of advance(). A test that needs a second interface disposes of the
 * first and takes it off the stage.
 */
#include "view/Interface.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "classes/Player.h"
#include "platform/display/KeyboardEvent.h"
#include "platform/input/Keyboard.h"
#include "remoting/ServiceManager.h"
#include "remoting/events/RemoteEvent.h"
#include "view/DialogWorld.h"
#include "view/Tooltip.h"
#include "view/popup/PopupError.h"
#include "view/popup/PopupMessage.h"

namespace velto {
namespace {

class InterfaceTest : public test::DialogWorld {
  protected:
    // The base world has to stand first. The statics reset here are the ones it does not know:
    // tooltip, services and player.
    void SetUp() override {
        DialogWorld::SetUp();
        Tooltip::reset();
        ServiceManager::reset();
        Player::setMe(nullptr);
    }
    void TearDown() override {
        // Some tests have already let go of their interface, hence the check. Where one is left,
        // it is disposed of while the services and the stage it is tied to still exist.
        if (ui) {
            ui->dispose();
            ui.reset();
        }
        Tooltip::reset();
        ServiceManager::reset();
        Player::setMe(nullptr);
        DialogWorld::TearDown();
    }
    void makeUi(bool mobile = false, bool debug = false) {
        // Device and debug mode come before create(), since the choice of header widgets depends
        // on them. init() comes after the interface has been placed on the stage.
        Device::type = mobile ? Device::TYPE_MOBILE : Device::TYPE_DESKTOP;
        Config::setDEBUG(debug);
        ui = Interface::create();
        // With its origin at the centre, the interface spans -400 to 400 across and -240 to 240
        // down. The positions expected in the tests are in these coordinates.
        ui->setPosition(400, 240);
        stage->addChild(ui);
        ui->init();
    }
    // The keys of the header's widgets, in the order they were placed.
    std::vector<std::string> header() const {
        std::vector<std::string> keys;
        // Walks the children, not the map, because the order of the children is the order of
        // placement. Each child is matched to its key by identity, and one that is no widget is
        // passed over.
        for (auto& child : ui->container_header()->children()) {
            for (auto& [key, item] : ui->hudItems()) {
                if (item == child) {
                    keys.push_back(key);
                }
            }
        }
        return keys;
    }
    // The start and end of a call are played by signals alone, so no request reaches the fake
    // service.
    static void callStarts() { ServiceManager::onExecute().dispatch(nullptr); }
    static void callEnds(const char* type = RemoteEvent::RESULT) {
        RemoteEvent e(type, nullptr, rt::Value());
        ServiceManager::onResult().dispatch(e);
    }

    std::shared_ptr<Interface> ui;
};

TEST_F(InterfaceTest, SpinnerStopsItself22sAfterTheLastWait) {
    makeUi();
    EXPECT_FALSE(ui->isWaiting());
    Interface::wait();
    EXPECT_EQ(ui->connecting()->findChild<rt::TextField>("txtLabel")->text(),
              Texts::get("CONNECTING"));
    // The second wait, 20 seconds in, starts the 22 seconds afresh. 21.9 seconds later the spinner
    // still turns, long after the first limit, and 0.2 seconds more end it.
    advance(20000);
    Interface::wait("LOADING");
    EXPECT_EQ(ui->connecting()->findChild<rt::TextField>("txtLabel")->text(),
              Texts::get("LOADING"));
    advance(21900);
    EXPECT_TRUE(ui->isWaiting());
    advance(200);
    EXPECT_FALSE(ui->isWaiting());
}

TEST_F(InterfaceTest, OneStopEndsTheSpinnerWhoeverStartedIt) {
    makeUi();
    Interface::wait();
    Interface::wait("PLEASE_WAIT");
    // Waits are not counted: one stop is enough for the two started above.
    Interface::stopWait();
    EXPECT_FALSE(ui->isWaiting());
    EXPECT_FALSE(ui->connecting()->findChild<rt::MovieClip>("anim")->isPlaying());
    // No stale automatic stop cuts a later wait short.
    advance(10000);
    Interface::wait();
    // This moment is 25 seconds after the first waits, whose limit was 22. If their timer had
    // survived the stop, the new spinner would be gone by now.
    advance(15000);
    EXPECT_TRUE(ui->isWaiting());
}

TEST_F(InterfaceTest, SpinnerLiesAboveThePopupsOpenNowAndBelowLaterOnes) {
    makeUi();
    auto popups = ui->container_popups();
    PopupManager::show(PopupMessage::create("first"), "first");
    // Each wait puts the spinner on top of what is open at that moment, the dimmer included. It is
    // not held there, so a popup opened later covers it.
    Interface::wait("LOADING");
    auto first = PopupManager::openContainers().front();
    EXPECT_GT(popups->getChildIndex(ui->connecting().get()), popups->getChildIndex(first.get()));
    EXPECT_GT(popups->getChildIndex(ui->connecting().get()),
              popups->getChildIndex(PopupManager::dimmer().get()));
    PopupManager::show(PopupMessage::create("later"), "later");
    auto later = PopupManager::openContainers().back();
    EXPECT_LT(popups->getChildIndex(ui->connecting().get()), popups->getChildIndex(later.get()));
}

TEST_F(InterfaceTest, SlowCallIndicatorShowsAfter3sAndGoesWithAnyEnd) {
    makeUi();
    callStarts();
    // The call ends 0.1 seconds before the limit, and the further second shows that its watch was
    // ended with it.
    advance(2900);
    callEnds();
    advance(1000);
    EXPECT_FALSE(ui->isLongCallShown());

    callStarts();
    advance(2000);
    callStarts();  // a second call restarts the watch
    // Four seconds after the first call but two after the second, which is the one that counts. At
    // 3.1 seconds the notice appears.
    advance(2000);
    EXPECT_FALSE(ui->isLongCallShown());
    advance(1100);
    EXPECT_TRUE(ui->isLongCallShown());
    // The first end hides it although the other call still runs.
    callEnds();
    EXPECT_FALSE(ui->isLongCallShown());
    advance(5000);
    EXPECT_FALSE(ui->isLongCallShown());
}

TEST_F(InterfaceTest, FailedCallShowsItsCodeInDebugModeOnly) {
    for (bool debug : {false, true}) {
        makeUi(false, debug);
        callStarts();
        RemoteEvent timeout(RemoteEvent::TIMEOUT, nullptr, RemoteError::timeout().value(),
                            RemoteError::timeout());
        ServiceManager::onTimeout().dispatch(timeout);
        EXPECT_FALSE(ui->isLongCallShown());
        // A fatal check, because front() on an empty list below would be undefined.
        ASSERT_EQ(PopupManager::openContainers().size(), debug ? 1u : 0u);
        if (debug) {
            auto c = PopupManager::openContainers().front();
            auto error = std::dynamic_pointer_cast<PopupError>(c->view());
            ASSERT_TRUE(error);
            EXPECT_EQ(c->popup()->name, "");
            EXPECT_EQ(error->txtDebug()->text(), "DEBUG ID : timeout");
        }
        PopupManager::closeAll();
        // The closing popup gets time to finish before the interface is disposed of and the next
        // pass builds its own.
        advance(300);
        ui->dispose();
        stage->removeChild(ui);
        ui.reset();
    }
}

TEST_F(InterfaceTest, HeaderFollowsThePageAndTheDevice) {
    makeUi();
    // The expected lists give the order of placement, so a widget that moves to another corner
    // changes them even if the set stays the same.
    ui->onPageChanged("home");
    // "friends" waits for FB_LOGIN_ENABLED, "system" is for mobile or debug mode.
    EXPECT_EQ(header(), (std::vector<std::string>{"credits", "coins", "xp", "tuto", "sound",
                                                  "fullScreen", "buddies"}));
    ui->onPageChanged("game");
    EXPECT_EQ(header(), (std::vector<std::string>{"disconnect", "sound", "fullScreen",
                                                  "playlist_name", "buddies"}));
    // In a game the buddies join the top row, clear of the desks along the bottom edge.
    EXPECT_EQ(ui->hudItems()["buddies"]->y(), -240);
    ui->onPageChanged("login");
    EXPECT_EQ(header(), std::vector<std::string>{"sound"});
    ui->dispose();
    stage->removeChild(ui);

    makeUi(true);
    ui->onPageChanged("home");
    auto keys = header();
    // Guards the access to the fourth key, which is the first place after the three counters.
    ASSERT_GE(keys.size(), 4u);
    EXPECT_EQ(keys[3], "system");
    for (const char* absent : {"tuto", "sound", "fullScreen", "control_panel"}) {
        EXPECT_EQ(std::count(keys.begin(), keys.end(), absent), 0) << absent;
    }
}

TEST_F(InterfaceTest, HiddenWidgetLeavesNoGapAndShowsOnTheNextRebuild) {
    makeUi();
    ui->onPageChanged("home");
    auto& items = ui->hudItems();
    // The header measures each widget by its zone: the counters are wider than the buttons.
    const double credits = 110, coins = 88, button = 40;
    // Top left: credits, coins, xp side by side (friends and tournament hidden).
    double left = -400;
    EXPECT_DOUBLE_EQ(items["credits"]->x(), left);
    EXPECT_DOUBLE_EQ(items["coins"]->x(), left + credits);
    EXPECT_DOUBLE_EQ(items["xp"]->x(), left + credits + coins);
    // Making a widget visible from outside does not place it. It has no parent until
    // updateHeader() lays out the row.
    items["tournament"]->setVisible(true);
    EXPECT_EQ(items["tournament"]->parent(), nullptr);
    ui->updateHeader();
    // The tournament button takes the place of xp at -400 + 110 + 88 = -202 and pushes it on by
    // its own 40, to -162. Hidden again, it leaves the row and xp returns to -202.
    EXPECT_DOUBLE_EQ(items["tournament"]->x(), left + credits + coins);
    EXPECT_DOUBLE_EQ(items["xp"]->x(), left + credits + coins + button);
    items["tournament"]->setVisible(false);
    ui->updateHeader();
    EXPECT_EQ(items["tournament"]->parent(), nullptr);
    EXPECT_DOUBLE_EQ(items["xp"]->x(), left + credits + coins);
    // Top right grows leftwards from the corner.
    EXPECT_DOUBLE_EQ(items["tuto"]->x(), 400 - button);
    // The first button ends at the right edge, so it starts at 360; the next one stands to its
    // left at 320.
    EXPECT_DOUBLE_EQ(items["sound"]->x(), 400 - 2 * button);
    // Bottom left holds the buddies alone.
    EXPECT_DOUBLE_EQ(items["buddies"]->x(), left);
    EXPECT_DOUBLE_EQ(items["buddies"]->y(), 240 - button);
}

TEST_F(InterfaceTest, WebHeaderClosedByTheBackKeyCallsItsFunctionOnce) {
    makeUi();
    int below = 0, closes = 0;
    Main::addButtonBackHandler([&](const rt::Value&) { ++below; }, true, "below");
    // Opened after the other handler, the bar is the last in the list and so the first to get the
    // back key. The second press reaches the one beneath, as the bar took its own handler away
    // when it closed.
    Interface::showWebHeader([&] { ++closes; });
    ASSERT_TRUE(ui->webHeader());
    EXPECT_EQ(ui->webHeader()->parent(), ui.get());
    EXPECT_EQ(Main::backHandlerIds(), (std::vector<std::string>{"below", "webHeader"}));
    Main::callButtonBackHandler();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(ui->webHeader()->parent(), nullptr);
    Main::callButtonBackHandler();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(below, 1);

    // Its button does the same, and the bar is reused.
    Interface::showWebHeader([&] { ++closes; });
    click(ui->webHeader()->findChild<rt::MovieClip>("btnClose"));
    EXPECT_EQ(closes, 2);
    // The handler named "below" is gone as well, having left the list after its one run.
    EXPECT_TRUE(Main::backHandlerIds().empty());
}

class AdminLockTest : public InterfaceTest {
  protected:
    void enterPassword(const std::string& text) {
        // Text and key go to the stage, not to a field, so they arrive at the password field
        // through the focus that lock() has given it.
        stage->textInput(text);
        stage->keyDown(rt::Keyboard::ENTER);
    }
};

TEST_F(AdminLockTest, OneRefusedPasswordLeavesTheLockUpForGood) {
    makeUi();
    Interface::lock();
    EXPECT_TRUE(ui->isLocked());
    EXPECT_TRUE(ui->txtPass()->displayAsPassword());
    EXPECT_EQ(stage->focus(), ui->txtPass());
    stage->keyDown(rt::Keyboard::ENTER);  // empty: nothing sent
    EXPECT_EQ(http.findRequest("checkAdminPwd"), -1);

    enterPassword("guess");
    // findRequest() gives -1 when nothing is waiting, so the result is checked before it is used
    // as an index.
    int i = http.findRequest("checkAdminPwd");
    ASSERT_GE(i, 0);
    EXPECT_EQ(test::FakeHttpService::formFields(http.pending[i].request.body)["pwd"].toString(),
              "guess");
    // As soon as the password is sent, the field is hidden and emptied, ahead of the answer.
    EXPECT_FALSE(ui->txtPass()->visible());
    EXPECT_EQ(ui->txtPass()->text(), "");
    http.replyHttp("checkAdminPwd", "false");
    EXPECT_TRUE(ui->isLocked());
    EXPECT_FALSE(Config::DEBUG());

    // The lock takes no second attempt: typing and Enter send nothing, and the earlier request is
    // no longer pending since its reply.
    enterPassword("another");
    EXPECT_EQ(http.findRequest("checkAdminPwd"), -1);
    EXPECT_TRUE(ui->isLocked());
}

TEST_F(AdminLockTest, AcceptedPasswordUnlocksAndSwitchesDebugModeOn) {
    makeUi();
    Interface::lock();
    enterPassword("right");
    http.replyHttp("checkAdminPwd", "true");
    EXPECT_FALSE(ui->isLocked());
    EXPECT_TRUE(Config::DEBUG());
    EXPECT_TRUE(Player::me()->isAdmin);
}

TEST_F(AdminLockTest, OnlyAPlainTrueUnlocks) {
    // A string, a number and an object that a loose test might take for a yes. The lock opens for
    // the JSON value true and stays shut for these.
    for (const char* reply : {"\"true\"", "1", "{\"ok\":true}"}) {
        makeUi();
        Interface::lock();
        enterPassword("right");
        http.replyHttp("checkAdminPwd", reply);
        EXPECT_TRUE(ui->isLocked()) << reply;
        // A refused lock stays shut, so each reply needs an interface of its own.
        ui->dispose();
        stage->removeChild(ui);
        ui.reset();
    }
}

}  // namespace
}  // namespace velto
