/*
 * Checks that errors thrown inside a frame are logged and reported without stopping the host, and
 * that display-state switches follow the host's answer. The fixture gathers error lines from the
 * diagnostics sink and messages from the error handler, so a test can run step() and compare both
 * lists with its own call counters.
 */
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
    // The pumps and the sink are static and outlive the fixture. The sink captures this, so it
    // must be replaced before the object goes away.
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
            // An int carries no message, unlike a std::exception, so the report reads \"unknown
            // error\".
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
    // One call after two frames: in the first, the throw from \"failing\" kept \"later\" from
    // running, though the frame callback still ran. The pumps thus count as one part of the frame.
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
    // Two errors in each of two frames: the one from the callback and the one from the handler
    // told about it.
    EXPECT_EQ(logged_.size(), 4u);
}

// The headless host grants display-state switches unless told to refuse them, as a runtime
// that forbids full screen does; a stage without a host refuses them all. Each change is
// announced once.
TEST_F(FrameHostTest, TheHeadlessHostGrantsOrRefusesDisplayStateSwitches) {
    using State = StageDisplayState;
    int announced = 0;
    host_.stage().addEventListener(Event::FULL_SCREEN, [&announced](Event&) { ++announced; });
    EXPECT_TRUE(host_.stage().setDisplayState(State::FULL_SCREEN_INTERACTIVE));
    // Asking for the state already held succeeds but is not announced, so the count stays at 1.
    EXPECT_TRUE(host_.stage().setDisplayState(State::FULL_SCREEN_INTERACTIVE));
    EXPECT_EQ(host_.stage().displayState(), State::FULL_SCREEN_INTERACTIVE);
    EXPECT_EQ(announced, 1);
    host_.setDisplayStateRefused(true);
    EXPECT_FALSE(host_.stage().setDisplayState(State::NORMAL));
    EXPECT_EQ(host_.stage().displayState(), State::FULL_SCREEN_INTERACTIVE);
    host_.setDisplayStateRefused(false);
    EXPECT_TRUE(host_.stage().setDisplayState(State::NORMAL));
    EXPECT_EQ(announced, 2);

    auto bare = Stage::create(10, 10);
    EXPECT_FALSE(bare->setDisplayState(State::FULL_SCREEN_INTERACTIVE));
    EXPECT_EQ(bare->displayState(), State::NORMAL);
}

}  // namespace
}  // namespace rt
