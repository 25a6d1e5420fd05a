/*
 * Checks that TrackerAPI holds analytics calls back until it is set up with a tracker id, then
 * passes them to the installed back end and also collects them as records for the game's own
 * server. Those records go out in one post, either after a wait or as soon as five have gathered.
 * The back end has to be installed before setup(), because setup() starts it and replays the queue
 * into it.
 */
#include "classes/tracker/TrackerAPI.h"

#include <gtest/gtest.h>

#include "classes/PlayerWorld.h"
#include "classes/tracker/ITrackerBackEnd.h"

namespace velto::test {
namespace {

// Notes the calls as short strings in order of arrival and leaves out values and numbers. What it
// does not override stays with NullTrackerBackEnd.
class RecordingTracker : public NullTrackerBackEnd {
  public:
    std::vector<std::string> calls;

  protected:
    void init() override { calls.push_back("init"); }
    void trackPageview(const std::string& category, const std::string& page, double) override {
        calls.push_back("page " + category + "/" + page);
    }
    void trackEvent(const std::string& category, const std::string& action, const rt::Value&,
                    double, double) override {
        calls.push_back("event " + category + "/" + action);
    }
};

class TrackerAPITest : public PlayerWorld {};

TEST_F(TrackerAPITest, CallsBeforeSetUpAreReplayedWithTheirOwnTime) {
    TrackerAPI::trackPageview("loader", "mainStart");
    advance(20000);
    TrackerAPI::trackEvent("play", "checkNetwork", "no_wifi");
    EXPECT_EQ(TrackerAPI::queuedCalls(), 2u);
    auto backEnd = std::make_shared<RecordingTracker>();
    // Without a tracker id nothing reaches the back end.
    TrackerBackEnd::install(backEnd);
    TrackerAPI::setup();
    EXPECT_TRUE(backEnd->calls.empty());
    Config::setValue("TRACKER_ID", "UA-1");
    // The setup that failed for want of an id can be repeated and has lost nothing. "init" must
    // come first, then the queued calls in their old order.
    TrackerAPI::setup();
    EXPECT_EQ(backEnd->calls, (std::vector<std::string>{"init", "page loader/mainStart",
                                                        "event play/checkNetwork"}));
    EXPECT_TRUE(TrackerAPI::isInitialized());
    EXPECT_TRUE(TrackerAPI::customParams().has("refid"));
    EXPECT_EQ(TrackerAPI::queuedCalls(), 0u);
    // The replayed calls also become records for the server, so the queue is empty while two
    // records wait for their post.
    EXPECT_EQ(TrackerAPI::pendingRecords(), 2u);
    advance(3000);
    int i = http.findRequest("stats/statEvt");
    ASSERT_GE(i, 0);
    auto events = rt::Value::parseJson(
        FakeHttpService::formFields(http.pending[i].request.body)["events"].toString());
    ASSERT_TRUE(events && events->isArray());
    // The time is the record's age in seconds when it is posted: 20 s in the queue plus 3 s of
    // waiting make 23. Had it been counted from the replay, it would be about 3. The tolerance
    // allows for the length of a frame.
    EXPECT_NEAR((*events)[0]["time"].toNumber(), 23, 0.05);
    EXPECT_EQ((*events)[0]["name"].toString(), "mainStart");
    EXPECT_TRUE((*events)[0].has("refid"));
    // Analytics never carry the session key.
    for (const auto& [name, value] : http.pending[i].request.headers) {
        EXPECT_NE(name, "authKey");
    }
}

// An empty id counts as no id. The call stays in the queue, and even after the 3 seconds that
// would post a batch nothing is sent.
TEST_F(TrackerAPITest, AnEmptyTrackerIdLeavesAnalyticsOff) {
    Config::setValue("TRACKER_ID", "");
    auto backEnd = std::make_shared<RecordingTracker>();
    TrackerBackEnd::install(backEnd);
    TrackerAPI::setup();
    TrackerAPI::trackEvent("play", "e0");
    advance(3000);
    EXPECT_TRUE(backEnd->calls.empty());
    EXPECT_FALSE(TrackerAPI::isInitialized());
    EXPECT_EQ(TrackerAPI::queuedCalls(), 1u);
    EXPECT_LT(http.findRequest("stats/statEvt"), 0);
}

TEST_F(TrackerAPITest, FifthRecordPostsTheBatchAtOnce) {
    Config::setValue("TRACKER_ID", "UA-1");
    TrackerBackEnd::install(std::make_shared<RecordingTracker>());
    TrackerAPI::setup();
    for (int i = 0; i < 4; ++i) {
        TrackerAPI::trackEvent("play", "e" + std::to_string(i));
    }
    frame();
    // Four records are still waiting after a frame, and a negative index means that no request was
    // found. The fifth fills the batch, which goes out in the next frame without the 3 second
    // wait.
    EXPECT_LT(http.findRequest("stats/statEvt"), 0);
    TrackerAPI::trackEvent("play", "e4");
    frame();
    EXPECT_GE(http.findRequest("stats/statEvt"), 0);
    EXPECT_EQ(TrackerAPI::pendingRecords(), 0u);
}

}  // namespace
}  // namespace velto::test
