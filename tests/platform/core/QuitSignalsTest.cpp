#include "platform/core/QuitSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace rt {
namespace {

// The first SIGINT or SIGTERM is only noted, for the frame loop to quit by its normal way; a
// second one ends a program that no longer runs its loop, as the default would.
TEST(QuitSignalsDeathTest, TheFirstSignalIsNotedAndTheSecondEndsTheProgram) {
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        EXPECT_EXIT(
            {
                QuitSignals::install();
                if (QuitSignals::requested()) {
                    std::_Exit(1);
                }
                std::raise(sig);
                std::_Exit(QuitSignals::requested() ? 0 : 2);
            },
            ::testing::ExitedWithCode(0), "");
        EXPECT_EXIT(
            {
                QuitSignals::install();
                std::raise(sig);
                std::raise(sig);
                std::_Exit(3);
            },
            ::testing::KilledBySignal(sig), "");
    }
    EXPECT_FALSE(QuitSignals::requested());
}

}  // namespace
}  // namespace rt
