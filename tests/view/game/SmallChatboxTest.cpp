/*
 * Drives the chat box of a running game screen through typed text, clicks, keys and server
 * messages, and checks the chat commands that leave and what the box then shows. The tests begin
 * by putting the screen in a private game's waiting room, where the chat is open. Time is advanced
 * by hand with run(), since the 2000 ms cool-down and the three-second pause between typing
 * notices decide what may be sent. Reading the sent commands also empties them, so an extra read
 * before an action discards what earlier steps left behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classes/SFSGame.h"
#include "platform/input/Keyboard.h"
#include "utils/Config.h"
#include "view/game/AbuseList.h"
#include "view/game/SmallChatbox.h"
#include "view/game/SocialWorld.h"

namespace velto {
namespace {

using test::J;

class SmallChatboxTest : public test::SocialWorld {
  protected:
    // The chat commands sent since the last call, as their texts.
    std::vector<std::string> chats() {
        // Emptying the log through takeSent() also drops the commands that are not chats.
        // Searching backwards from position 0 is a prefix test, so a command such as chat
        // {"text":"hi"} passes and yields hi, its JSON starting at character 5.
        std::vector<std::string> out;
        for (const std::string& s : takeSent()) {
            if (s.rfind("chat ", 0) == 0) {
                out.push_back(J(s.substr(5).c_str())["text"].toString());
            }
        }
        return out;
    }
    // Looked up through view at each call, so it still reaches the right box after the debug test
    // has replaced the screen.
    SmallChatbox& box() { return *view->chatBox(); }
};

TEST_F(SmallChatboxTest, ChatGoesBothWaysWithTheEmotionsAndTheCoolDown) {
    privateGameWaiting();
    ASSERT_TRUE(box().canSendMessage()) << "open in the waiting room";
    takeSent();
    takeEvents();

    type("hello all");
    click(box().btnSend());
    // The notice comes from the typing, at the second character, and so stands before the message
    // itself.
    EXPECT_EQ(chats(), (std::vector<std::string>{"[WRITING]", "hello all"}));
    EXPECT_EQ(box().txtInput()->alpha(), 1) << "the fade has only begun";
    run(600);
    EXPECT_EQ(box().txtInput()->alpha(), 0);
    EXPECT_EQ(box().btnSend()->alpha(), 0);

    // Refused during the cool-down, the emotion as well; the typed text stays.
    type("again");
    click(box().btnSend());
    click(box().emotionButton("happy"));
    EXPECT_TRUE(chats().empty());
    // With the 600 ms already run this makes 2000 ms, the CHAT_COOLDOWN_TIME set by the fixture.
    run(1400);
    EXPECT_FALSE(box().isCoolingDown());
    EXPECT_EQ(box().txtInput()->alpha(), 1);
    EXPECT_EQ(box().txtInput()->text(), "") << "a sent message empties the field";

    type("keep me");
    takeSent();
    for (const char* emotion : {"happy", "angry", "clap", "shame"}) {
        click(box().emotionButton(emotion));
        // Waits as long as the cool-down, so that the next emotion is not refused.
        run(2000);
    }
    EXPECT_EQ(chats(), (std::vector<std::string>{"[happy]", "[angry]", "[clap]", "[shame]"}));
    EXPECT_EQ(box().txtInput()->text(), "keep me") << "an emotion leaves the typed text";

    // The other way: the server's chat of another player reaches the game as that player's.
    takeEvents();
    // Sender 2001 joined as "2001Ann"; the event carries the pseudo without its leading id, and
    // the type, duration and text unchanged.
    server("messageReceived", J(R"({"message":"[clap] well done","sender":2001,
                                    "type":"NORMAL","duration":5000})"));
    auto events = takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], "message NORMAL Ann 5000 [clap] well done");
}

TEST_F(SmallChatboxTest, AMessageIsCleanedAndCutToTheLimitBeforeItLeaves) {
    privateGameWaiting();
    struct Case {
        const char* typed;
        const char* sent;  // null: nothing goes out
    };
    // In the first row the angle brackets and slashes go, and the backslash goes together with the
    // r after it, which leaves "bboldb ok". A text with nothing left but blanks is not sent. The
    // long ASCII row has 46 characters and loses its last six. The accented row shows that the cut
    // counts letters: é takes two bytes in UTF-8, so a cut by bytes would keep half as many.
    const Case cases[] = {
        {"<b>bold</b> \\r/ok", "bboldb ok"},
        {"   ", nullptr},
        {"</>\\", nullptr},
        {"\"quoted\";", "quoted"},
        // Past the limit of 40 characters (set by code: the field's own limit is not asked).
        {"abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ",
         "abcdefghijklmnopqrstuvwxyz0123456789ABCD"},
        {"ééééééééééééééééééééééééééééééééééééééééééé", "éééééééééééééééééééééééééééééééééééééééé"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Outlasts the cool-down of the case before; otherwise the click would be refused and the
        // case would fail for the wrong reason.
        run(3000);
        takeSent();
        // Set directly and not typed, so no typing notice mixes with the message that chats()
        // returns.
        box().txtInput()->setText(c.typed);
        click(box().btnSend());
        auto sent = chats();
        if (c.sent) {
            EXPECT_EQ(sent, std::vector<std::string>{c.sent});
        } else {
            EXPECT_TRUE(sent.empty());
        }
    }
}

TEST_F(SmallChatboxTest, TheTypingNoticeWaitsForTextAndGoesOutOnceEveryThreeSeconds) {
    privateGameWaiting();
    takeSent();
    type("h");
    EXPECT_TRUE(chats().empty()) << "the first character of an empty field";
    // The e finds text in the field and sends the notice; the y follows within the three seconds
    // and sends none.
    type("ey");
    EXPECT_EQ(chats(), std::vector<std::string>{"[WRITING]"});
    run(2000);
    type("!!");
    EXPECT_TRUE(chats().empty());
    click(box().btnSend());
    EXPECT_EQ(chats(), std::vector<std::string>{"hey!!"});
    // 2000 + 1050 ms puts the next character just past three seconds after the notice, yet only
    // 1050 ms into the cool-down of the sent message.
    run(1050);
    // During the cool-down too.
    host->stage().setFocus(box().txtInput());
    // Puts a character in the field first, because typing into an empty one gives no notice.
    box().txtInput()->setText("x");
    host->stage().textInput("y");
    EXPECT_EQ(chats(), std::vector<std::string>{"[WRITING]"});
}

TEST_F(SmallChatboxTest, TheChatClosesForQuestionsAndStaysClosedWhenTheServerDisablesIt) {
    privateGameWaiting();
    EXPECT_TRUE(box().visible());
    EXPECT_FALSE(box().shield()->visible());
    server("startGame");
    server("startRound", rt::Value(1));
    run(1000);
    server("initQuestion", J(QUESTION));
    server("startQuestion", J(R"({"totalTime":20000,"maxBuzzTime":2000})"));
    run(600);
    EXPECT_TRUE(box().shield()->visible());
    EXPECT_FALSE(box().visible()) << "slid up and hidden";
    takeSent();
    box().txtInput()->setText("closed");
    press(rt::Keyboard::ENTER);
    EXPECT_TRUE(chats().empty()) << "the send key does nothing while the chat is closed";

    server("disableChat", rt::Value(true));
    EXPECT_TRUE(box().chatDisabled());
    EXPECT_TRUE(box().shield()->visible());
    // The server's ban outranks activate(): the shield stays until the chat is enabled again and
    // activate() is called once more.
    box().activate();
    EXPECT_TRUE(box().shield()->visible());
    server("disableChat", rt::Value(false));
    box().activate();
    EXPECT_FALSE(box().shield()->visible());
}

TEST_F(SmallChatboxTest, TheFocusKeyTurnsTabNavigationOffUntilTheScreenGoes) {
    privateGameWaiting();
    run(3000);
    ASSERT_TRUE(host->stage().tabNavigation());
    press(rt::Keyboard::TAB);
    EXPECT_EQ(host->stage().focus(), box().txtInput());
    EXPECT_EQ(box().bg()->currentFrame(), 2);
    EXPECT_FALSE(host->stage().tabNavigation());
    press(rt::Keyboard::TAB);
    EXPECT_EQ(host->stage().focus(), box().txtInput()) << "the tab key no longer moves on";

    // Tab navigation belongs to the stage and not to the box, so it would stay off for other
    // screens if disposing the view did not restore it.
    view->dispose();
    host->stage().removeChild(view);
    EXPECT_TRUE(host->stage().tabNavigation()) << "the rest of the application gets it back";
}

TEST_F(SmallChatboxTest, TheDebugHistoryShowsPseudosAndWordsAsPlainText) {
    Config::setDEBUG(true);
    // A new screen, to make the box in debug mode.
    view->dispose();
    host->stage().removeChild(view);
    view = GameView::create(game.get());
    host->stage().addChild(view);
    privateGameWaiting();
    server("messageReceived", J(R"({"message":"<i>hi</i> & bye","sender":2002,
                                    "type":"NORMAL"})"));
    server("messageReceived", J(R"({"message":"[happy]","sender":2001,"type":"NORMAL"})"));
    EXPECT_TRUE(box().clipHistory()->visible());
    // The emotion leaves no line here. The id 2002 is cut from the pseudo, while the markup in
    // name and message stays as literal characters.
    EXPECT_EQ(box().txtHistory()->text(), "<b>Cid</b>: <i>hi</i> & bye");
    // Config is shared between tests. The checks above are EXPECTs, which do not leave the test on
    // failure, so this reset is still reached.
    Config::setDEBUG(false);
}

}  // namespace
}  // namespace velto
