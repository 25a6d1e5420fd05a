/*
 * Checks the host's control board of a private game: when it shows, which buttons work, and what
 * its popups send, copy or ask over HTTP. Master statuses enter as server commands, the board
 * answers with slides, button alphas and popups, and the tests read the commands and requests that
 * go out. A fake friend picker is installed through the picker factory, so a test can see the
 * offered ids and choose among them. The last test draws the whole waiting room in two languages
 * and compares the English board and chat with a stored picture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/Sprite.h"
#include "platform/input/Clipboard.h"
#include "platform/net/WallTimers.h"
#include "support/FakeHttpService.h"
#include "support/GoldenImage.h"
#include "utils/Config.h"
#include "view/game/IFriendsPicker.h"
#include "view/game/MasterBoard.h"
#include "view/game/SocialWorld.h"
#include "view/popup/BasePopup.h"
#include "view/popup/PopupMessage.h"
#include "view/popup/PopupShareLink.h"
#include "view/popup/PopupStartPrivateGame.h"

namespace velto {
namespace {

using test::J;
// Id of the local player. A status carrying this id can show the board; one for 2001 hides it.
constexpr std::int32_t ME = 1234;

// Stands in for the friend picker: shows what it was offered and returns what the test picks.
class FakePicker : public BasePopup {
  public:
    explicit FakePicker(std::vector<std::string> offered)
        : BasePopup("mcPopupMessage"), offered(std::move(offered)) {}
    // Closes the popup with the ids as its single result, which is how a choice gets back to the
    // code that opened it. An empty array therefore means that nobody was chosen.
    void pick(const rt::Value& ids) { close({ids}); }
    std::vector<std::string> offered;
};

// Makes the fake picker over what it is offered, and keeps it for the test.
struct Picking : IFriendsPicker {
    // Refers to the fixture's own pointer, so each popup made here is at once visible to the test.
    // The fixture has to outlive this factory.
    std::shared_ptr<FakePicker>& made;
    explicit Picking(std::shared_ptr<FakePicker>& made) : made(made) {}
    std::shared_ptr<IPopup> create(const std::vector<std::string>& offered) override {
        made = std::make_shared<FakePicker>(offered);
        return made;
    }
};

class MasterBoardTest : public test::SocialWorld {
  protected:
    void SetUp() override {
        SocialWorld::SetUp();
        FriendsPicker::install(std::make_shared<Picking>(picker));
    }
    // The factory goes first because it holds a reference to picker; the base world is taken down
    // last.
    void TearDown() override {
        FriendsPicker::reset();
        picker.reset();
        SocialWorld::TearDown();
    }
    MasterBoard& board() { return *view->masterBoard(); }
    // Sends a status and waits 1100 ms, long enough for the board's slide to end. A test that
    // needs a moment within the slide calls server() itself.
    void status(std::int32_t userId, std::int32_t level) {
        server("setMasterStatus", rt::Value::object({{"AMFUserId", userId}, {"level", level}}));
        run(1100);
    }
    // Takes what was sent and keeps the two commands of the host's buttons. rfind(prefix, 0) == 0
    // matches at the start of the text alone, so other traffic doesn't disturb the comparison.
    std::vector<std::string> hostCommands() {
        std::vector<std::string> out;
        for (const std::string& s : takeSent()) {
            if (s.rfind("forceStartGame", 0) == 0 || s.rfind("switchToPublicGame", 0) == 0) {
                out.push_back(s);
            }
        }
        return out;
    }
    std::shared_ptr<FakePicker> picker;
};

TEST_F(MasterBoardTest, TheBoardFollowsTheMasterLevelsAndTheGamesState) {
    privateGameWaiting();
    EXPECT_FALSE(board().visible()) << "hidden until a status for the local player";
    struct Case {
        std::int32_t userId, level;
        bool shown;
        double publicAlpha, startAlpha;
    };
    // The rows build on each other: the fourth expects alphas 1 and 1 because the third left them
    // so, and the fifth shows that a drop from level 3 to 2 makes the start button transparent
    // again.
    const Case cases[] = {
        {ME, 1, true, 0, 0},    {ME, 2, true, 1, 0}, {ME, 3, true, 1, 1},
        {2001, 3, false, 1, 1},  // another player's status: hidden, buttons unchanged
        {ME, 2, true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.userId) + " at " + std::to_string(c.level));
        status(c.userId, c.level);
        EXPECT_EQ(board().visible(), c.shown);
        EXPECT_EQ(board().control("btnPublic")->alpha(), c.publicAlpha);
        EXPECT_EQ(board().control("btnStart")->alpha(), c.startAlpha);
        // Position and code are compared for a shown board; a hidden one may rest elsewhere.
        if (c.shown) {
            EXPECT_EQ(board().y(), 0);
            EXPECT_EQ(board().txtCode()->text(), "K7Q2");
        }
    }
    // Level 1: the transparent buttons do nothing.
    status(ME, 1);
    takeSent();
    click(board().control("btnStart"));
    click(board().control("btnPublic"));
    run(400);
    EXPECT_FALSE(popup<PopupStartPrivateGame>("popup_confirm_start_private"));
    EXPECT_FALSE(popup<PopupStartPrivateGame>("popup_confirm_private2public"));

    // Once the game has left the waiting room, even the master's level 3 hides it.
    server("startGame");
    status(ME, 3);
    EXPECT_FALSE(board().visible());
}

TEST_F(MasterBoardTest, AStatusDuringTheSlideOutBringsTheBoardBackUp) {
    privateGameWaiting();
    status(ME, 2);
    // Another player's status starts the slide-out. It's sent without status(), whose 1100 ms
    // would let the slide finish; after 500 ms the board is still under way.
    server("setMasterStatus", J(R"({"AMFUserId":2001,"level":2})"));
    run(500);
    server("setMasterStatus", J(R"({"AMFUserId":1234,"level":3})"));
    EXPECT_EQ(board().y(), MasterBoard::SLIDE_Y) << "jumps back down to slide up again";
    run(1100);
    EXPECT_TRUE(board().visible()) << "the interrupted slide's hiding never happens";
    EXPECT_EQ(board().y(), 0);
}

TEST_F(MasterBoardTest, OnlyTheHostsYesStartsOrOpensTheGame) {
    privateGameWaiting();
    status(ME, 3);
    // Drops what was sent while the room was set up, so that the first hostCommands() sees the
    // clicks' commands alone.
    takeSent();
    struct Case {
        const char* button;
        const char* popupId;
        const char* command;
    };
    const Case cases[] = {
        {"btnStart", "popup_confirm_start_private", "forceStartGame {}"},
        {"btnPublic", "popup_confirm_private2public", "switchToPublicGame {}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Closed from outside without a result, the way every popup goes on reaching a new
        // screen: a "no".
        click(board().control(c.button));
        ASSERT_TRUE(popup<PopupStartPrivateGame>(c.popupId));
        // First of three ways to refuse: all popups closed, then this one closed by its id, then
        // its own close button. One check after the three covers them together.
        PopupManager::closeAll();
        run(400);
        click(board().control(c.button));
        PopupManager::close(c.popupId);
        run(400);
        // The popup's own close button.
        click(board().control(c.button));
        click(popup<PopupStartPrivateGame>(c.popupId)->btnClose());
        run(400);
        EXPECT_TRUE(hostCommands().empty());

        click(board().control(c.button));
        auto confirm = popup<PopupStartPrivateGame>(c.popupId);
        ASSERT_TRUE(confirm);
        click(confirm->btnPlay());
        run(400);
        // Comparing the whole list also shows that one yes sends one command, not several.
        EXPECT_EQ(hostCommands(), std::vector<std::string>{c.command});
    }
}

TEST_F(MasterBoardTest, TheMasterRolePassingToTheLocalPlayerIsAnnouncedOnce) {
    privateGameWaiting();
    status(ME, 3);
    EXPECT_FALSE(popup<PopupMessage>("popup_promo_admin")) << "the first status of a game";
    // The role has to leave the local player first; the next status for ME is then a change of
    // master and not a repetition.
    status(2001, 3);
    status(ME, 3);
    EXPECT_TRUE(popup<PopupMessage>("popup_promo_admin"));
    // Clears the announcement, as otherwise the last check would find the old popup and not a new
    // one.
    PopupManager::closeAll();
    status(ME, 3);
    EXPECT_FALSE(popup<PopupMessage>("popup_promo_admin"));
}

TEST_F(MasterBoardTest, TheLinkPopupCopiesExactlyTheLinkAsPlainText) {
    privateGameWaiting();
    status(ME, 2);
    // A known text beforehand proves that the link comes from the copy button.
    rt::Clipboard::setText("before");
    click(board().txtCode());
    auto share = popup<PopupShareLink>("popup_share_link");
    ASSERT_TRUE(share);
    // The expected link keeps a literal $CODE behind the filled-in K7Q2, so the code is put in at
    // one place and the rest stays as it is.
    const std::string link = "https://play.example/join?code=K7Q2&again=$CODE";
    EXPECT_EQ(share->txtLink()->text(), link);
    click(share->btnCopy());
    EXPECT_EQ(rt::Clipboard::getText(), link);
    EXPECT_EQ(share->txtMessage()->text(), "The link is copied: paste it anywhere!");
    click(share->btnCopy());
    EXPECT_EQ(rt::Clipboard::getText(), link) << "the button can be used again";
    EXPECT_TRUE(popup<PopupShareLink>("popup_share_link")) << "it stays open";
}

TEST_F(MasterBoardTest, FriendsAreNotifiedOnceAndTheButtonLocksWhenAllArePicked) {
    Player::me()->fuid = "fb-1234";
    // The view is built anew after fuid is set, so that its board is created for a player who has
    // that id.
    view->dispose();
    host->stage().removeChild(view);
    view = GameView::create(game.get());
    host->stage().addChild(view);
    privateGameWaiting();
    status(ME, 2);
    // Opens the share panel, presses the notify button and answers the request for the list of
    // friends. An ASSERT in here leaves the lambda but not the test, so the first caller checks
    // picker before using it.
    auto notify = [this](const std::string& reply) {
        // The tracker's posts hold the HTTP channel's connections.
        while (http.findRequest("stats/statEvt") >= 0) {
            // Replies until no such request is left, since a held connection could keep the
            // friends request from being found as pending.
            http.replyHttp("stats/statEvt", "{}");
        }
        rt::WallTimers::run();
        click(board().control("btnShare"));
        click(board().control("clipShare.btnNotif"));
        int i = http.findRequest("getNotifyUserList");
        ASSERT_GE(i, 0);
        auto fields = test::FakeHttpService::formFields(http.pending[i].request.body);
        EXPECT_EQ(fields["exceptList"].toString(), "2001,2002");
        EXPECT_EQ(fields["userId"].toString(), "1234");
        http.replyHttp("getNotifyUserList", reply);
        run(400);
    };
    // The reply holds numbers, while the picker is offered the same ids as strings.
    notify("[12, 15]");
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->offered, (std::vector<std::string>{"12", "15"}));
    picker->pick(J(R"([])"));
    run(400);
    EXPECT_FALSE((http.findRequest("notifyPrivateGame") >= 0)) << "nothing picked, nothing sent";

    notify("[12, 15]");
    picker->pick(J(R"(["12"])"));
    run(400);
    ASSERT_TRUE((http.findRequest("notifyPrivateGame") >= 0));
    auto sent = test::FakeHttpService::formFields(
        http.pending[http.findRequest("notifyPrivateGame")].request.body);
    EXPECT_EQ(sent["nsid"].toString(), "K7Q2");
    EXPECT_EQ(sent["userList"].toString(), "12");
    http.replyHttp("notifyPrivateGame", "{}");
    EXPECT_TRUE(popup<PopupMessage>("popup_notif_sent"));
    // Friend 15 hasn't been notified yet, so the button has to stay usable.
    EXPECT_NE(board().control("clipShare.btnNotif")->currentLabel(), "LOCKED");
    PopupManager::closeAll();

    // The server's reply is the same as before; the board itself takes out 12 and offers 15 alone.
    notify("[12, 15]");
    EXPECT_EQ(picker->offered, std::vector<std::string>{"15"}) << "12 was notified before";
    picker->pick(J(R"(["15"])"));
    run(400);
    // With 12 and then 15 picked nobody is left. The lock is there although this test hasn't
    // replied to the second notification.
    EXPECT_EQ(board().control("clipShare.btnNotif")->currentLabel(), "LOCKED");
    PopupManager::closeAll();
    // Emptied so that the later EXPECT_FALSE(picker) proves that the locked button made no new
    // picker.
    picker.reset();
    click(board().control("clipShare.btnNotif"));
    run(400);
    EXPECT_TRUE(popup<PopupMessage>("popup_notif_already_sent"));
    EXPECT_FALSE(picker);
    EXPECT_EQ(board().notifiedFriends(), (std::vector<std::string>{"12", "15"}));
}

}  // namespace
}  // namespace velto

namespace velto {
namespace {

// The waiting room of a private game as its host sees it, with the chat's emotions on the
// desks and the share panel open, then the two popups; in English and in French. The English
// waiting room is kept as golden.
TEST_F(MasterBoardTest, TheHostsWaitingRoomInEnglishAndFrench) {
    for (const char* language : {"en", "fr"}) {
        SCOPED_TRACE(language);
        if (std::string(language) == "fr") {
            // The second language needs a world built from the start: lang is set between TearDown
            // and SetUp so that the new view is made with it.
            TearDown();
            lang = language;
            SetUp();
        }
        auto layer = rt::Sprite::create();
        layer->setPosition(400, 240);
        host->stage().addChild(layer);
        PopupManager::setLayer(layer);
        Player::me()->stats = rt::Value::object();
        privateGameWaiting();
        status(ME, 3);
        // A duration of 60 s keeps both messages on the desks through the pictures that follow.
        server("messageReceived", J(R"({"message":"[happy] Hi all!","sender":2001,
                                        "type":"NORMAL","duration":60000})"));
        server("messageReceived", J(R"({"message":"[clap]","sender":2002,"type":"NORMAL",
                                        "duration":60000})"));
        type("Ready?");
        run(800);
        if (std::string(language) == "en") {
            // The golden holds the chat box and the board alone: the rest of the screen is
            // other views' to change.
            std::vector<rt::DisplayObjectPtr> hidden;
            for (const auto& child : view->children()) {
                // Children that are already hidden aren't put on the list, so the restoring loop
                // can't show something that was hidden before.
                if (child->visible() && child->name() != "container_chatbox" &&
                    child->name() != "container_masterboard") {
                    child->setVisible(false);
                    hidden.push_back(child);
                }
            }
            // Draws a frame without the hidden views; the surface would otherwise still hold the
            // previous picture.
            host->step();
            EXPECT_TRUE(test::matchesGolden(host->surface(), "gamePrivateHost"));
            for (const auto& child : hidden) {
                child->setVisible(true);
            }
        }
        shot(std::string("private-host-") + language);
        click(board().control("btnShare"));
        click(view->chatBox()->btnAbuse());
        run(300);
        shot(std::string("private-share-") + language);
        click(view->chatBox()->btnAbuse());
        click(board().control("btnStart"));
        run(600);
        shot(std::string("private-start-") + language);
        // The start popup gets 600 ms to leave before the link popup opens, so the two don't share
        // a picture.
        PopupManager::closeAll();
        run(600);
        click(board().control("btnShareLink"));
        run(600);
        click(popup<PopupShareLink>("popup_share_link")->btnCopy());
        run(100);
        shot(std::string("private-link-") + language);
        PopupManager::closeAll();
        run(600);
        // Each pass adds its own popup layer, so it takes it off the stage again.
        host->stage().removeChild(layer);
    }
}

}  // namespace
}  // namespace velto
