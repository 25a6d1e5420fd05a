/*
 * Follows the network popup from measured pings to what the player sees: signal frame, message,
 * one of three buttons and blinking. Readings go into Device through rate, and an open popup picks
 * them up at its next refresh, so a test feeds first and then waits REFRESH_MS. The button
 * clicked, or the way of closing, decides the result.
 */
#include "view/popup/PopupNetwork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "utils/Device.h"
#include "view/popup/WayInWorld.h"

namespace velto {
namespace {

class PopupNetworkTest : public test::WayInWorld {
  protected:
    void SetUp() override {
        WayInWorld::SetUp();
        // With these limits the pings used below fall in separate bands: 50 is good, 200 lies
        // between the two limits and 600 is past the second.
        Config::setValue("NETWORK_OK", 100);
        Config::setValue("NETWORK_WARNING", 300);
    }
    // Every probe of the rating's window answers in `ms`.
    static void rate(double ms) {
        for (int i = 0; i < 6; ++i) {
            // The value fed is twice the ping it stands for: rate(50) adds 100 six times.
            Device::addBoostTrafficValue(2 * ms);
        }
    }
    // Joins the names of all visible buttons, so two shown at once give "okwarning" and fail the
    // comparison, as does none.
    static std::string shownButton(const PopupNetwork& p) {
        std::string shown;
        if (p.btnOk()->visible())
            shown += "ok";
        if (p.btnWarning()->visible())
            shown += "warning";
        if (p.btnKo()->visible())
            shown += "ko";
        return shown;
    }
};

TEST_F(PopupNetworkTest, TheLevelFollowsTheHealthOnSevenFrames) {
    // The pairs sit on either side of each step, such as 0.6 for level 5 and 0.59 for level 4. The
    // top level needs a health of exactly 1, and level 1 goes with 0.
    const struct {
        double health;
        const char* status;
        int level;
    } cases[] = {
        {1, "ok", 7},        {0.99, "ok", 6},         {0.6, "ok", 5},   {0.59, "warning", 4},
        {0.4, "warning", 4}, {0.39, "weak", 3},       {0.2, "weak", 3}, {0.19, "weak", 2},
        {0.01, "weak", 2},   {0, "not connected", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.health);
        EXPECT_EQ(PopupNetwork::levelOf(c.health, c.status, 7), c.level);
    }
    // A meter of fewer frames tops out at its last one.
    EXPECT_EQ(PopupNetwork::levelOf(1, "ok", 5), 5);
}

TEST_F(PopupNetworkTest, EachRefreshShowsOneButtonAndBlinksOnlyWhenBad) {
    rate(50);
    auto popup = PopupNetwork::create();
    open(popup, "popup_network");
    EXPECT_EQ(popup->signal()->currentFrame(), 6);
    EXPECT_EQ(shownButton(*popup), "ok");
    EXPECT_EQ(popup->txtMessage()->text(), Texts::get("POPUP_NETWORK_MESSAGE_OK"));

    rate(200);
    settle(PopupNetwork::REFRESH_MS);
    EXPECT_EQ(popup->signal()->currentFrame(), 4);
    EXPECT_EQ(shownButton(*popup), "warning");
    EXPECT_FALSE(popup->isBlinking());

    rate(600);
    settle(PopupNetwork::REFRESH_MS);
    EXPECT_EQ(popup->signal()->currentFrame(), 2);
    EXPECT_EQ(shownButton(*popup), "ko");
    // The bad-network button is there to be seen but takes no pointer.
    EXPECT_FALSE(popup->btnKo()->mouseEnabled());
    EXPECT_TRUE(popup->isBlinking());
    // It fades to 0.2 and back, over and over.
    double lowest = 1;
    // Samples one second in steps of 10 ms and keeps the minimum, because a single reading could
    // land anywhere in the fade. The 0.3 limit leaves room for missing the exact low point of 0.2.
    for (int step = 0; step < 100; ++step) {
        settle(10);
        lowest = std::min(lowest, popup->signal()->alpha());
    }
    EXPECT_LT(lowest, 0.3);

    // Good again: the blinking stops at full opacity.
    rate(50);
    settle(PopupNetwork::REFRESH_MS);
    EXPECT_FALSE(popup->isBlinking());
    EXPECT_DOUBLE_EQ(popup->signal()->alpha(), 1);
    EXPECT_TRUE(results.empty());
}

TEST_F(PopupNetworkTest, ItsButtonsAndTheBackKeyGiveItsResults) {
    const struct {
        const char* name;
        double ping;
        const char* result;
    } cases[] = {{"good", 50, R"(["ok"])"},
                 {"fair", 200, R"(["warning"])"},
                 {"close", 50, "[]"},
                 {"back", 50, "[]"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        results.clear();
        // The ping must suit the button to be clicked: the warning one is visible at 200, the ok
        // one at 50.
        rate(c.ping);
        auto popup = PopupNetwork::create();
        open(popup, "popup_network");
        std::string name = c.name;
        if (name == "good") {
            click(popup->btnOk());
        } else if (name == "fair") {
            click(popup->btnWarning());
        } else if (name == "close") {
            click(popup->btnClose());
        } else {
            Main::callButtonBackHandler();
        }
        EXPECT_EQ(results, std::vector<std::string>{c.result});
        // Closed, it refreshes no more.
        int frame = popup->signal()->currentFrame();
        rate(600);
        settle(3 * PopupNetwork::REFRESH_MS);
        EXPECT_EQ(popup->signal()->currentFrame(), frame);
    }
}

}  // namespace
}  // namespace velto
