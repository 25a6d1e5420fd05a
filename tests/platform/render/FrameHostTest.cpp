#include "platform/render/FrameHost.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Diagnostics.h"
#include "platform/core/FramePumps.h"
#include "platform/render/HeadlessHost.h"

namespace rt {
namespace {

class FrameHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FramePumps::clear();
        Diagnostics::setSink([this](Diagnostics::Level level, const std::string& line) {
            if (level == Diagnostics::ERROR) {
                logged_.push_back(line);
            }
        });
        host_.setErrorHandler([this](const std::string& what) { reported_.push_back(what); });
    }
    void TearDown() override {
        FramePumps::clear();
        Diagnostics::setSink({});
    }

    HeadlessHost host_{80, 48};
    std::vector<std::string> logged_;
    std::vector<std::string> reported_;
};

// Whatever part of a frame throws, the error is logged and reported, the rest of the frame
// runs, and the next frame runs every part again.
TEST_F(FrameHostTest, AThrowingPartIsReportedAndTheFrameGoesOn) {
    int pumps = 0, updates = 0, laterPumps = 0;
    FramePumps::add("failing", [&] {
        if (++pumps == 1) {
            throw std::runtime_error("pump broke");
        }
    });
    FramePumps::add("later", [&] { ++laterPumps; });
    host_.setFrameCallback([&] {
        if (++updates == 2) {
            throw 42;
        }
    });

    host_.step();
    EXPECT_EQ(reported_, std::vector<std::string>{"pump broke"});
    ASSERT_EQ(logged_.size(), 1u);
    EXPECT_NE(logged_[0].find("pump broke"), std::string::npos);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(host_.frameCount(), 1u);
    EXPECT_NE(host_.surface(), nullptr);

    host_.step();
    EXPECT_EQ(reported_, (std::vector<std::string>{"pump broke", "unknown error"}));
    EXPECT_EQ(laterPumps, 1);
    EXPECT_EQ(host_.frameCount(), 2u);

    host_.step();
    EXPECT_EQ(reported_.size(), 2u);
    EXPECT_EQ(pumps, 3);
    EXPECT_EQ(laterPumps, 2);
    EXPECT_EQ(updates, 3);
}

TEST_F(FrameHostTest, AThrowingErrorHandlerIsOnlyLogged) {
    host_.setErrorHandler([](const std::string&) { throw std::runtime_error("handler"); });
    host_.setFrameCallback([] { throw std::runtime_error("update"); });
    host_.step(2);
    EXPECT_EQ(host_.frameCount(), 2u);
    EXPECT_EQ(logged_.size(), 4u);
}

}  // namespace
}  // namespace rt
