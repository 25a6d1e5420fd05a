/*
 * Launches the application up to the login page and checks its wiring there: which service slots
 * still hold a default, and where a tapped link goes. The defaults allowed are parsed out of
 * docs/architecture.md, so an edit to that table changes what the first test accepts. The second
 * test puts a recording browser in place and taps a fixed point on the stage.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "classes/Navigation.h"
#include "platform/text/TextField.h"
#include "support/ApplicationTest.h"
#include "utils/IBrowser.h"
#include "utils/ServiceSlots.h"
#include "view/page/LoginPage.h"

namespace velto {
namespace {

// The class names in the first column of docs/architecture.md's table of the stand-ins that
// remain: the only defaults a slot may still hold once the application runs.
std::set<std::string> listedStandIns() {
    // A file that cannot be opened yields no lines and so an empty set, which the first test
    // asserts against.
    std::ifstream in(std::string(VELTO_SOURCE_DIR_PATH) + "/docs/architecture.md");
    std::set<std::string> names;
    bool inSection = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("## ", 0) == 0) {
            inSection = line.find("Stand-ins that remain") != std::string::npos;
            continue;
        }
        if (!inSection || line.rfind("| `", 0) != 0) {
            continue;
        }
        // The search starts after the leading bar: for "| `Foo` | x |" it finds the next bar at 8
        // and takes the seven characters between. Without a second bar the rest of the line is
        // taken.
        std::string first = line.substr(1, line.find('|', 1) - 1);
        static const std::regex code("`([A-Za-z0-9_]+)`");
        for (std::sregex_iterator it(first.begin(), first.end(), code), end; it != end; ++it) {
            names.insert((*it)[1]);
        }
    }
    return names;
}

using ServiceSlotsE2ETest = test::ApplicationTest;

TEST_F(ServiceSlotsE2ETest, TheApplicationFillsEverySlotButTheListedStandIns) {
    launch();
    ASSERT_TRUE(runUntil([] { return Navigation::currentPageName() == LoginPage::NAME; }))
        << logTail();
    std::set<std::string> standIns = listedStandIns();
    ASSERT_FALSE(standIns.empty()) << "docs/architecture.md lists no stand-in";
    // With no slots the loop below would pass without checking anything.
    ASSERT_FALSE(ServiceSlots::all().empty());
    for (const auto& slot : ServiceSlots::all()) {
        if (slot.holdsDefault()) {
            EXPECT_TRUE(standIns.count(slot.defaultName) != 0)
                << slot.interfaceName << " still holds its default " << slot.defaultName;
        }
    }
}

// In the application a link in a text field opens through the shell's browser action.
TEST_F(ServiceSlotsE2ETest, ALinkInATextFieldOpensThroughTheBrowser) {
    launch();
    ASSERT_TRUE(runUntil([] { return Navigation::currentPageName() == LoginPage::NAME; }))
        << logTail();
    struct Opened : IBrowser {
        std::vector<std::string> urls;
        void openURL(const std::string& url, const rt::Value&, bool external) override {
            // The flag goes into the text, so one comparison covers the address, the flag and the
            // number of openings.
            urls.push_back(url + (external ? " outside" : ""));
        }
    };
    auto browser = std::make_shared<Opened>();
    Browser::install(browser);
    auto field = rt::TextField::create();
    field->setWidth(300);
    field->setHeight(40);
    host.stage().addChild(field);
    field->setHtmlText("<a href='https://example.org/help'>help</a>");
    // Down and up at one point inside the 300 by 40 field make the tap.
    host.stage().pointerDown(6, 8);
    host.stage().pointerUp(6, 8);
    EXPECT_EQ(browser->urls, std::vector<std::string>{"https://example.org/help outside"});
    host.stage().removeChild(field.get());
}

}  // namespace
}  // namespace velto
