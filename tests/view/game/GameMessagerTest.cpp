#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "view/game/GameScreenWorld.h"

namespace velto {
namespace {

using test::J;

class GameMessagerTest : public test::GameScreenWorld {
  protected:
    GameMessager& banner() { return *view->messager(); }
    std::string shown() {
        return banner().visible() ? banner().txtMessages()->text() : std::string("-");
    }
};

TEST_F(GameMessagerTest, AnErrorHoldsTheBannerAndWhatWaitedComesInItsOrder) {
    banner().setMessage("Connection lost", 0, "ERROR");
    EXPECT_EQ(banner().currentLabel(), "ERROR");
    EXPECT_EQ(banner().parent()->name(), "container_messager_bottom");
    run(200);
    banner().setMessage("first", 10000);
    run(700);
    banner().setMessage("second", 10000);
    run(3000);
    EXPECT_EQ(shown(), "Connection lost") << "nothing cuts an error short";
    // The error's 5 s, its fade, then each waiting message in turn.
    run(2300);
    EXPECT_EQ(shown(), "first");
    EXPECT_EQ(banner().parent()->name(), "container_messager_top");
    run(1000);
    EXPECT_EQ(shown(), "second");
    run(3000);
    EXPECT_EQ(shown(), "second");
}

TEST_F(GameMessagerTest, ANewMessageCancelsThePreviousHide) {
    banner().setMessage("one", 1000);
    run(800);
    banner().setMessage("two", 1000);
    run(800);
    EXPECT_EQ(shown(), "two");
    run(800);
    EXPECT_EQ(shown(), "-");
}

}  // namespace
}  // namespace velto
