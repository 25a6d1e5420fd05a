/*
 * Tests the list with which a player reports others in a live game, from the rows shown to the
 * command sent to the server. A click on a row opens either a confirmation or a message explaining
 * why no report is possible, and only the answer yes sends reportAbuse, adds the player to the
 * black list and counts towards the limit. SFSGame's black list is static, so it is emptied before
 * and after each test. takeSent and takeEvents hand over what has piled up, so they are also
 * called to drop what the setup produced.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "classes/SFSGame.h"
#include "utils/BackKeyStack.h"
#include "view/game/AbuseList.h"
#include "view/game/SmallChatbox.h"
#include "view/game/SocialWorld.h"
#include "view/popup/PopupMessage.h"
#include "view/popup/PopupYesNo.h"

namespace velto {
namespace {

using test::J;

class AbuseListTest : public test::SocialWorld {
  protected:
    void SetUp() override {
        SocialWorld::SetUp();
        SFSGame::blackList() = rt::Value::object();
    }
    void TearDown() override {
        SFSGame::blackList() = rt::Value::object();
        SocialWorld::TearDown();
    }
    AbuseList& list() { return *view->chatBox()->abuseList(); }
    // "?" marks a row without a text field, so such a row fails the comparison instead of being
    // dereferenced as null.
    std::string rowText(int k) {
        auto tf = std::dynamic_pointer_cast<rt::TextField>(list().row(k)->getChildByName("tf"));
        return tf ? tf->text() : "?";
    }
    std::vector<std::string> reports() {
        std::vector<std::string> out;
        // Taking the commands empties the queue, so each call gives only the reports since the
        // last one; other commands are dropped.
        for (const std::string& s : takeSent()) {
            if (s.rfind("reportAbuse ", 0) == 0) {
                out.push_back(s);
            }
        }
        return out;
    }
    // Clicks row k and gives the text of the popup that opens, "" when none.
    std::string clickRow(int k) {
        click(list().row(k));
        run(400);
        for (const auto& c : PopupManager::openContainers()) {
            // The prefix records which kind of popup opened, so one string comparison checks both
            // the kind and the text.
            if (auto yn = std::dynamic_pointer_cast<PopupYesNo>(c->popup()->iPopup)) {
                return "confirm " + yn->txtMessage()->text();
            }
            if (auto m = std::dynamic_pointer_cast<PopupMessage>(c->popup()->iPopup)) {
                return "message " + m->txtMessage()->text();
            }
        }
        return "";
    }
    void answer(const char* which) {
        auto yn = popup<PopupYesNo>(AbuseList::POPUP_ID);
        ASSERT_TRUE(yn);
        click(std::string(which) == "yes" ? yn->btnYes() : yn->btnNo());
        run(400);
    }
    void closeMessage() {
        PopupManager::closeAll();
        run(400);
    }
};

TEST_F(AbuseListTest, RowsShowTheOtherPlayersAsPlainText) {
    privateGameWaiting();
    click(view->chatBox()->btnAbuse());
    EXPECT_TRUE(list().visible());
    EXPECT_EQ(list().row(1)->currentLabel(), "CONNECTED");
    EXPECT_EQ(rowText(1), "Report Ann");
    EXPECT_EQ(rowText(2), "Report <b>Cid</b>") << "a pseudo is never read as markup";
    for (int k = 3; k <= AbuseList::ROWS; ++k) {
        EXPECT_EQ(list().row(k)->currentLabel(), "INIT");
        EXPECT_FALSE(list().rowPlayer(k));
    }
    server("addPlayer", J(R"({"AMFUserId":2003,"pseudo":"2003Dee","level":2})"));
    // The new player takes the first free row, behind the two who were already there.
    EXPECT_EQ(list().rowPlayer(3)->AMFUserId, 2003);
    view->chatBox()->desactivate();
    EXPECT_FALSE(list().visible()) << "closing the chat hides the list";
}

TEST_F(AbuseListTest, AReportGoesOutOnYesAndTheLimitCountsReportsNotClicks) {
    privateGameWaiting();
    server("addPlayer", J(R"({"AMFUserId":2003,"pseudo":"2003Dee","level":2})"));
    takeSent();
    takeEvents();

    EXPECT_EQ(clickRow(1),
              "confirm Report Ann for abusive chat? You will no longer see their "
              "messages.");
    EXPECT_FALSE(list().visible()) << "the list hides after a click";
    answer("yes");
    EXPECT_EQ(reports(), std::vector<std::string>{R"(reportAbuse {"suspectId":2001})"});
    EXPECT_TRUE(SFSGame::blackList()["2001"].toBoolean());
    EXPECT_TRUE(list().isReported(2001));
    auto events = takeEvents();
    EXPECT_NE(std::find(events.begin(), events.end(),
                        "message ERROR banner 5000 Ann has been reported. Thank you!"),
              events.end());

    // Clicking a reported player again, twice, uses up no report.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(clickRow(1), "message You have already reported Ann in this game.");
        closeMessage();
    }
    EXPECT_EQ(list().nbReports(), 1);
    EXPECT_EQ(clickRow(2).rfind("confirm Report <b>Cid</b>", 0), 0u);
    answer("yes");
    EXPECT_EQ(reports(), std::vector<std::string>{R"(reportAbuse {"suspectId":2002})"});
    // Two reports are the limit, so the click on Dee opens a message where Ann and Cid got a
    // confirmation. Had the two repeated clicks on Ann counted, Cid would already have been
    // refused.
    EXPECT_EQ(list().nbReports(), 2);

    EXPECT_EQ(clickRow(3),
              "message You cannot report Dee: you have reached the limit of "
              "reports for this game.");
    closeMessage();
    EXPECT_TRUE(reports().empty());
}

TEST_F(AbuseListTest, OnlyAYesReportsAndItReportsThePlayerWhoWasClicked) {
    privateGameWaiting();
    takeSent();
    struct Case {
        const char* name;
        std::function<void()> close;
    };
    // A refusal must leave no trace: each round clicks row 1 again and needs a confirmation, which
    // an already reported Ann would no longer give.
    const Case refusals[] = {
        {"no", [this] { answer("no"); }},
        {"back key", [] { BackKeyStack::call(); }},
        {"closed from outside", [] { PopupManager::closeAll(); }},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(clickRow(1).rfind("confirm", 0), 0u);
        c.close();
        run(400);
        EXPECT_TRUE(reports().empty());
        EXPECT_FALSE(PopupManager::isOpened(AbuseList::POPUP_ID));
    }

    // The rows move while the confirmation is open: Ann leaves, Cid takes row 1.
    ASSERT_EQ(clickRow(1).rfind("confirm Report Ann", 0), 0u);
    server("removePlayer", J(R"({"AMFUserId":2001})"));
    run(100);
    // The refresh is forced so that row 1 really belongs to Cid when yes is clicked. A report that
    // looked the row up at that moment would name 2002 instead of 2001.
    list().refreshList();
    answer("yes");
    EXPECT_EQ(reports(), std::vector<std::string>{R"(reportAbuse {"suspectId":2001})"});
    EXPECT_FALSE(list().isReported(2002));
}

}  // namespace
}  // namespace velto
