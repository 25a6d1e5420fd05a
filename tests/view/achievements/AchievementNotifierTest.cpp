#include "view/achievements/AchievementNotifier.h"

#include <gtest/gtest.h>

#include <string>

#include "classes/achievements/AchievementManager.h"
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
        stage->removeChild(banner.get());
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

}  // namespace
}  // namespace velto
