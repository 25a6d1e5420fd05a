/*
 * Tests the two private game popups by what their opener receives. Both are shown through open(),
 * which stores each result as text, and are then closed by a button or the back key. The
 * confirmation must answer yes or no, while the link popup closes with an empty result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/Clipboard.h"
#include "utils/BackKeyStack.h"
#include "view/DialogWorld.h"
#include "view/popup/PopupShareLink.h"
#include "view/popup/PopupStartPrivateGame.h"

namespace velto {
namespace {

class PrivateGamePopupsTest : public test::DialogWorld {
  protected:
    void open(const std::shared_ptr<IPopup>& popup, const std::string& id) {
        PopupManager::show(popup, id,
                           [this](const PopupResult& r) { results.push_back(r.toString()); });
        // Results are appended, not overwritten, so a second answer from one popup would show up
        // as an extra entry.
        advance(400);
    }
    std::vector<std::string> results;
};

TEST_F(PrivateGamePopupsTest, TheConfirmationAnswersYesOnlyFromItsPlayButton) {
    struct Case {
        const char* kind;
        const char* title;
        const char* how;  // "play", "close" or "back"
        const char* result;
    };
    const Case cases[] = {
        {"START", "Start the game", "play", R"(["yes"])"},
        {"START", "Start the game", "close", R"(["no"])"},
        {"GOPUBLIC", "Open to all", "back", R"(["no"])"},
        {"GOPUBLIC", "Open to all", "play", R"(["yes"])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.how);
        // All the cases run in one fixture, so the previous answer has to go before the next popup
        // opens.
        results.clear();
        auto popup = PopupStartPrivateGame::create(c.kind);
        open(popup, "confirm");
        EXPECT_EQ(popup->txtTitle()->text(), c.title);
        EXPECT_FALSE(popup->txtMessage()->text().empty());
        std::string how = c.how;
        if (how == "play") {
            click(popup->btnPlay());
        } else if (how == "close") {
            click(popup->btnClose());
        } else {
            BackKeyStack::call();
        }
        // Only the play button gives yes; the close button and the back key both give no. The
        // delay covers the closing, so isOpened must be false by then.
        advance(600);
        EXPECT_EQ(results, std::vector<std::string>{c.result}) << "exactly once";
        EXPECT_FALSE(PopupManager::isOpened("confirm"));
    }
}

TEST_F(PrivateGamePopupsTest, TheLinkShowsAsPlainTextAndTheBackKeyClosesWithoutAResult) {
    // The tags and the ampersand must reach both the text field and the clipboard unchanged, since
    // an altered link would no longer be the same link.
    const std::string link = "https://play.example/join?code=<b>X</b>&n=1";
    auto popup = PopupShareLink::create("MASTER_BOARD_SHARE_LINK_MESSAGE", link);
    open(popup, "popup_share_link");
    EXPECT_EQ(popup->txtLink()->text(), link);
    click(popup->btnCopy());
    EXPECT_EQ(rt::Clipboard::getText(), link);
    BackKeyStack::call();
    advance(600);
    EXPECT_EQ(results, std::vector<std::string>{"[]"});
}

}  // namespace
}  // namespace velto
