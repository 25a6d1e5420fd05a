#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "classes/IDialogs.h"
#include "classes/Navigation.h"
#include "classes/Player.h"
#include "support/ApplicationTest.h"
#include "view/FallbackNotice.h"
#include "view/page/HomePage.h"
#include "view/page/LoginPage.h"

namespace velto {
namespace {

namespace fs = std::filesystem;

void replaceIn(const fs::path& p, const std::string& from, const std::string& to) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// A popup that the player opens from the home page, with its symbol damaged in the client's
// copy of the data.
struct DamagedPopup {
    const char* name;
    const char* file;
    const char* from;
    const char* to;
    // Opens the popup as the player's way to it does; what its opener heard goes to `answer`.
    std::function<void(test::ApplicationTest&, std::string& answer)> open;
    const char* popupId;
    // What the opener must hear; empty for an opener that waits for no answer.
    const char* answer;
    // What the logged reason names: the symbol, and its file where it has one.
    const char* reason;
};

std::ostream& operator<<(std::ostream& os, const DamagedPopup& c) {
    return os << c.name;
}

class DamagedPopupE2ETest : public test::ApplicationTest,
                            public ::testing::WithParamInterface<DamagedPopup> {
  protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        copy = fs::temp_directory_path() /
               ("velto-e2e-popup-data-" + std::to_string(getpid()) + "-" + GetParam().name);
        fs::remove_all(copy);
        fs::copy(VELTO_DATA_DIR, copy, fs::copy_options::recursive);
        replaceIn(copy / "symbols" / GetParam().file, GetParam().from, GetParam().to);
        dataDir = copy.string();
    }
    void TearDown() override {
        ApplicationTest::TearDown();
        fs::remove_all(copy);
    }

  public:
    using ApplicationTest::frame;
    using ApplicationTest::host;
    using ApplicationTest::tap;
    using ApplicationTest::tapPlay;

  protected:
    fs::path copy;
};

const DamagedPopup CASES[] = {
    // The play chooser's whole symbol is gone: the play button opens nothing.
    {"chooser_symbol_missing", "lists.json", "\"mcPopupPlaylists\": {", "\"mcGone\": {",
     [](test::ApplicationTest& t, std::string&) {
         auto& self = static_cast<DamagedPopupE2ETest&>(t);
         self.tapPlay();
     },
     "popup_gamemodes", "", "no symbol mcPopupPlaylists"},
    // The question lacks its "yes" button: asked through the dialogs service, it answers no.
    {"question_child_missing", "popups.json", "\"name\": \"btnYes\"", "\"name\": \"btnGone\"",
     [](test::ApplicationTest&, std::string& answer) {
         Dialogs::get().askYesNo("ERROR", "ERROR", "YES", "NO", "popup_question",
                                 [&answer](const std::string& a) { answer = a; });
     },
     "popup_question", "no", "popups.json: no child 'btnYes'"},
};

TEST_P(DamagedPopupE2ETest, APopupThatCannotBeBuiltIsACancelAndANotice) {
    const DamagedPopup& c = GetParam();
    launch();
    ASSERT_TRUE(runUntil([] { return Navigation::currentPageName() == LoginPage::NAME; }))
        << logTail();
    auto login = std::dynamic_pointer_cast<LoginPage>(Navigation::page(LoginPage::NAME));
    ASSERT_TRUE(login);
    tap(login->findChild<rt::DisplayObject>("btnGuest"));
    ASSERT_TRUE(runUntil([] {
        auto* home = HomePage::instance();
        return Navigation::currentPageName() == HomePage::NAME && home && home->rankingLoaded();
    })) << logTail();
    passIntro();
    ASSERT_FALSE(app->dataNotice()) << app->dataNotice()->message();

    std::string answer;
    c.open(*this, answer);
    for (int i = 0; i < 30; ++i) {
        frame();
    }
    EXPECT_EQ(answer, c.answer);
    EXPECT_FALSE(hasPopup(c.popupId));
    EXPECT_FALSE(PopupManager::isInQueue(c.popupId));
    std::string log = Log::bufferToString();
    auto at = log.find(std::string("cannot show, ") + c.popupId);
    ASSERT_NE(at, std::string::npos) << logTail();
    std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(line.find(c.reason), std::string::npos) << line;
    ASSERT_TRUE(app->dataNotice());
    EXPECT_EQ(app->dataNotice()->title(), "Screen unavailable");
    if (const char* dir = std::getenv("VELTO_SCREENSHOT_DIR"); dir && *dir) {
        host.writePng(std::string(dir) + "/popup-" + c.name + ".png");
    }
    // The player closes the notice and stays where they were, the client alive.
    app->dataNotice()->press(0);
    EXPECT_FALSE(app->dataNotice());
    for (int i = 0; i < 30; ++i) {
        frame();
    }
    EXPECT_EQ(Navigation::currentPageName(), HomePage::NAME);
    EXPECT_EQ(quits, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedPopupE2ETest, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velto
