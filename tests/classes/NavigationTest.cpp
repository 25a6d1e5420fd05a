/*
 * Tests page switching and action strings driven through the static Navigation calls. The fixture
 * registers factories that build fake pages, and each fake logs its init, enter and exit calls so
 * a test can compare the exact sequence. Page-change announcements are collected in a list, and
 * the container shows which view is attached. Navigation state is static, so the fixture resets it
 * before and after each test.
 */
#include "classes/Navigation.h"

#include <gtest/gtest.h>

#include "platform/display/Sprite.h"
#include "support/RecordingHomePopups.h"

namespace velto {
namespace {

struct FakePage : IPage {
    explicit FakePage(std::string n) : name(std::move(n)), view(rt::Sprite::create()) {}
    void init(const PageData& d) override { log.push_back("init:" + d.value.toString()); }
    void enter(const PageData& d) override {
        log.push_back("enter:" + d.value.toString());
        // One-shot hook: it is copied out and cleared before the call, so navigation started
        // inside it can come back to this page without running it again, and the running callable
        // is not the member being cleared.
        if (onEnter) {
            auto f = onEnter;
            onEnter = nullptr;
            f();
        }
    }
    bool exit(const std::string& next) override {
        log.push_back("exit:" + next);
        return allowExit;
    }
    std::string pageName() const override { return name; }
    rt::DisplayObjectPtr display() override { return view; }
    std::string name;
    std::shared_ptr<rt::Sprite> view;
    std::vector<std::string> log;
    bool allowExit = true;
    std::function<void()> onEnter;
};

class NavigationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Navigation::reset();
        for (auto name : {"loading", "login", "home"}) {
            // The name is captured as an owned string; pages keeps the latest instance built under
            // it, and made counts the builds, which shows whether a page was reused.
            Navigation::registerPage(name, [this, n = std::string(name)] {
                auto p = std::make_shared<FakePage>(n);
                pages[n] = p;
                ++made[n];
                return p;
            });
        }
        Navigation::setContainer(container);
        changed =
            Navigation::pageChanged().add([this](const std::string& n) { announced.push_back(n); });
    }
    void TearDown() override {
        Navigation::reset();
        HomePopups::reset();
    }
    std::shared_ptr<rt::Sprite> container = rt::Sprite::create();
    std::map<std::string, std::shared_ptr<FakePage>> pages;
    std::map<std::string, int> made;
    std::vector<std::string> announced;
    // Declared last and so destroyed first, while the list its callback appends to still exists.
    rt::ScopedConnection changed;
};

TEST_F(NavigationTest, InitOnceThenEnterOnEveryArrival) {
    ASSERT_TRUE(Navigation::go("home", {rt::Value(1), nullptr}));
    ASSERT_TRUE(Navigation::go("login"));
    ASSERT_TRUE(Navigation::go("home", {rt::Value(2), nullptr}));
    EXPECT_EQ(made["home"], 1);
    // The value 2 arrives through enter alone, since init ran with 1 on the first visit. Exit is
    // given the name of the destination, hence exit:login.
    EXPECT_EQ(pages["home"]->log,
              (std::vector<std::string>{"init:1", "enter:1", "exit:login", "enter:2"}));
    EXPECT_EQ(container->numChildren(), 1);
    EXPECT_EQ(container->getChildAt(0), pages["home"]->view);
    EXPECT_EQ(Navigation::previousPage()->pageName(), "login");
}

TEST_F(NavigationTest, SamePageAgainReentersAndIsItsOwnPrevious) {
    Navigation::go("home");
    ASSERT_TRUE(Navigation::go("home"));
    EXPECT_EQ(Navigation::previousPage(), Navigation::currentPage());
    EXPECT_EQ(announced, (std::vector<std::string>{"home", "home"}));
}

TEST_F(NavigationTest, ExitRefusalAndUnknownNamesChangeNothing) {
    Navigation::go("login");
    pages["login"]->allowExit = false;
    EXPECT_FALSE(Navigation::go("home"));
    EXPECT_FALSE(Navigation::go("nowhere"));
    EXPECT_EQ(Navigation::currentPageName(), "login");
    EXPECT_EQ(announced, (std::vector<std::string>{"login"}));
    EXPECT_EQ(container->numChildren(), 1);
}

TEST_F(NavigationTest, AChangeInsideEnterIsAnnouncedTwice) {
    Navigation::go("loading");
    // Registering the name again swaps in a factory whose page navigates to home from within its
    // own enter.
    Navigation::registerPage("login", [this] {
        auto p = std::make_shared<FakePage>("login");
        p->onEnter = [] { Navigation::go("home"); };
        pages["login"] = p;
        return p;
    });
    ASSERT_TRUE(Navigation::go("login"));
    // The inner change to home completes and announces first; the outer call then announces too,
    // by which time the current page is home, so login never appears.
    EXPECT_EQ(announced, (std::vector<std::string>{"loading", "home", "home"}));
    EXPECT_EQ(Navigation::currentPageName(), "home");
}

TEST_F(NavigationTest, ActionsWithoutTheirSubsystemOrBridge) {
    std::vector<std::string> opened;
    HomePopups::install(std::make_shared<test::RecordingHomePopups>(opened));
    // With no argument the ranking opens on WEEK; text after the colon, such as GLOBAL, replaces
    // it.
    EXPECT_TRUE(Navigation::goAction("TOPRANK"));
    EXPECT_EQ(opened, std::vector<std::string>{"ranking WEEK"});
    EXPECT_TRUE(Navigation::goAction("TOPRANK:GLOBAL"));
    EXPECT_EQ(opened, (std::vector<std::string>{"ranking WEEK", "ranking GLOBAL"}));
    EXPECT_FALSE(Navigation::goAction("JS:fn:a:b"));
    EXPECT_FALSE(Navigation::goAction(""));
    EXPECT_FALSE(Navigation::goAction("UNKNOWN"));
    // Still two entries, so none of the three rejected actions opened a popup.
    EXPECT_EQ(opened.size(), 2u);
}

}  // namespace
}  // namespace velto
