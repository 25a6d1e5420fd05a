#include "view/achievements/AchievementNotifier.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "classes/achievements/AchievementManager.h"
#include "platform/display/Sprite.h"
#include "platform/render/HeadlessHost.h"
#include "view/Tooltip.h"
#include "view/popup/WayInWorld.h"

namespace velto {
namespace {

class AchievementNotifierTest : public test::WayInWorld {
  protected:
    void SetUp() override {
        test::WayInWorld::SetUp();
        banner = AchievementNotifier::create();
        stage->addChild(banner);
    }
    void TearDown() override {
        if (auto* parent = banner->parent()) {
            parent->removeChild(banner.get());
        }
        banner.reset();
        AchievementManager::reset();
        test::WayInWorld::TearDown();
    }
    static Achievement make(const std::string& id, const std::string& category = "BUZZER") {
        Achievement a(id, 1);
        a.category = category;
        return a;
    }
    std::string shownId() const { return banner->shown() ? banner->shown()->id : ""; }

    std::shared_ptr<AchievementNotifier> banner;
};

TEST_F(AchievementNotifierTest, AchievementsReachedTogetherShowOneAfterTheOtherInOrder) {
    EXPECT_FALSE(banner->visible());
    for (const char* id : {"A", "B", "C"}) {
        banner->add(make(id));
    }
    EXPECT_TRUE(banner->visible());
    EXPECT_EQ(shownId(), "A");
    EXPECT_EQ(banner->queued(), 2u);
    settle(5900);
    EXPECT_EQ(shownId(), "A");
    settle(200);
    EXPECT_EQ(shownId(), "B");
    settle(6000);
    EXPECT_EQ(shownId(), "C");
    settle(6000);
    EXPECT_FALSE(banner->visible());
    EXPECT_EQ(shownId(), "");
}

TEST_F(AchievementNotifierTest, AClickEndsTheNoticeWithinAFifthOfASecond) {
    banner->add(make("A"));
    banner->add(make("B"));
    settle(1000);
    click(banner);
    settle(250);
    EXPECT_EQ(shownId(), "B");
    EXPECT_EQ(banner->queued(), 0u);
}

TEST_F(AchievementNotifierTest, ANewAchievementOfTheManagerReachesTheBanner) {
    AchievementManager::achievements().emplace();
    AchievementManager::achievements()->emplace("WIN", Achievement("WIN", 1));
    AchievementManager::unlock("WIN", 1, true);
    EXPECT_EQ(shownId(), "WIN");
}

TEST_F(AchievementNotifierTest, TheBadgePicksTheCategoryFrameAndLocksWhatIsNotReached) {
    auto locked = AchievementBadge::create(make("X", "CUP"), true, false, true);
    EXPECT_EQ(locked->currentLabel(), "CUP");
    EXPECT_TRUE(locked->findChild<rt::DisplayObject>("lock")->visible());
    Achievement reached = make("X", "CUP");
    reached.unlockedLevel = 1;
    locked->setAchievement(reached);
    EXPECT_FALSE(locked->findChild<rt::DisplayObject>("lock")->visible());
    auto unknown = AchievementBadge::create(make("Y", "NOPE"));
    EXPECT_EQ(unknown->currentFrame(), 1);
    unknown->setAchievement(std::nullopt);
    EXPECT_FALSE(unknown->visible());
}

// The banner sits at the screen's right edge; the badge's ribbon, leaning back in depth, is
// projected from the badge's own centre, so it hangs straight below the disc. With the
// VELTO_SCREENSHOTS folder set, the banner is written there to be looked at.
TEST_F(AchievementNotifierTest, TheBannersBadgeIsSeenInItsOwnPerspective) {
    rt::HeadlessHost host(stage);
    // Docked at the top-right corner, as the root layer has it; the banner slides in to x 0.
    auto corner = rt::Sprite::create();
    corner->setPosition(800, 250);
    stage->addChild(corner);
    corner->addChild(banner);
    Achievement a = make("A");
    a.unlockedLevel = 1;
    banner->add(a);
    settle(1500);
    auto badge = banner->badge();
    ASSERT_TRUE(badge->perspectiveProjection());
    EXPECT_EQ(badge->perspectiveProjection()->projectionCenter.x, 0);
    EXPECT_EQ(badge->perspectiveProjection()->projectionCenter.y, 0);
    auto ribbon = badge->findChild<rt::DisplayObject>("ribbon");
    ASSERT_TRUE(ribbon);
    ASSERT_NE(ribbon->rotationX(), 0);
    rt::Rect r = ribbon->getBounds(badge.get());
    // Straight below the disc: as far left of the badge's centre as right of it.
    EXPECT_NEAR(-r.x, r.x + r.width, 0.01);
    // Leaning back: shorter than drawn.
    EXPECT_LT(r.height, 36 * 0.8);
    host.step(1);
    if (const char* out = std::getenv("VELTO_SCREENSHOTS")) {
        host.writePng(std::string(out) + "/achievement-banner.png");
    }
}

}  // namespace
}  // namespace velto
