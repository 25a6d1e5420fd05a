/*
 * Drives a loading queue through hand-finished items and compares one shared log that holds both
 * the items' load calls and the events the queue sends on. An item only notes that it was asked to
 * load, so the queue stays on it until the test calls complete or fail. The order of lines in the
 * log therefore shows what the queue started before or after it announced progress.
 */
#include "utils/LoadingQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace velto {
namespace {

// A loadable the test finishes by hand.
class Item : public LoadableContent {
  public:
    Item(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}
    // Starts nothing real: the entry stays current until the test ends it.
    void loadContent(const rt::Value&, bool) override { log.push_back("load " + name); }
    void progress(double p) {
        loadingProgress_ = p;
        dispatchEvent(makeEvent(LoadingEvent::LOADING_PROGRESS));
    }
    void complete() {
        // The progress has to read 1 before the event goes out, since listeners may read it while
        // handling the event.
        loadingProgress_ = 1;
        dispatchEvent(makeEvent(LoadingEvent::LOADING_COMPLETE));
    }
    // The progress stays where it was, so a failed item never counts as complete.
    void fail() { dispatchEvent(makeEvent(LoadingEvent::LOADING_ERROR, "ioError : gone")); }

    std::string name;
    // Refers to the fixture's log, so load lines and queue events fall into a single sequence.
    std::vector<std::string>& log;
};

class LoadingQueueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        queue = LoadingQueue::create();
        queue->loadingEvent().add([this](const LoadingEvent& e) {
            std::string what = e.type();
            if (e.type() == LoadingEvent::LOADING_ERROR) {
                // An error is logged with the name of the failed item, other events with the
                // overall percentage.
                auto item = e.contentAs<Item>();
                what += " " + (item ? item->name : std::string("null"));
            } else {
                what += " " + e.toProgressString();
            }
            log.push_back(what);
        });
    }
    std::shared_ptr<Item> item(const std::string& name) {
        return std::make_shared<Item>(name, log);
    }

    std::vector<std::string> log;
    std::shared_ptr<LoadingQueue> queue;
};

TEST_F(LoadingQueueTest, FunctionsRunBetweenItemsAndCompletionFollowsTheLast) {
    auto a = item("a");
    auto b = item("b");
    queue->add(a);
    queue->add([this] { log.push_back("function"); });
    queue->add(b);
    EXPECT_EQ(log, (std::vector<std::string>{"load a"}));
    // Functions have no share in the progress: half of one item out of two is 0.5 / 2, so 25%.
    a->progress(0.5);
    a->complete();
    b->complete();
    // Completing a runs the function and starts b before the 50% is announced. The last item
    // brings only the completion event, with no progress event at 100%.
    EXPECT_EQ(log, (std::vector<std::string>{"load a", "LOADING_PROGRESS 25%", "function", "load b",
                                             "LOADING_PROGRESS 50%", "LOADING_COMPLETE 100%"}));
    // The queue resets itself after completing.
    EXPECT_EQ(queue->loadingProgress(), 0);
    EXPECT_EQ(queue->numStarted(), 0u);
}

TEST_F(LoadingQueueTest, HighPriorityEntriesGoFirstNewestFirst) {
    auto current = item("current");
    auto low = item("low");
    auto high1 = item("high1");
    auto high2 = item("high2");
    queue->add(current);
    queue->add(low);
    // The last flag asks for high priority. Such an entry goes ahead of those waiting but does not
    // interrupt the current one, so high2 overtakes high1.
    queue->add(high1, {}, true, true, true, true);
    queue->add(high2, {}, true, true, true, true);
    current->complete();
    high2->complete();
    high1->complete();
    low->complete();
    std::vector<std::string> loads;
    for (const auto& l : log) {
        if (l.rfind("load ", 0) == 0) {
            loads.push_back(l);
        }
    }
    EXPECT_EQ(loads,
              (std::vector<std::string>{"load current", "load high2", "load high1", "load low"}));
    EXPECT_EQ(log.back(), "LOADING_COMPLETE 100%");

    // A list at high priority keeps its own order.
    log.clear();
    auto busy = item("busy");
    queue->add(busy);
    queue->add(std::vector<LoadingQueue::Item>{item("x"), item("y")}, {}, true, true, true, true);
    busy->complete();
    // Entry 0 is "load busy"; x starts next although y was added after it.
    EXPECT_EQ(log.at(1), "load x");
}

TEST_F(LoadingQueueTest, AFailedItemIsReportedAndTheQueueNeverCompletes) {
    auto bad = item("bad");
    auto good = item("good");
    queue->add(bad);
    queue->add(good);
    bad->fail();
    good->complete();
    // The failed item stays in the total with nothing done: 1 of 2 gives 50%, and no completion
    // follows.
    EXPECT_EQ(log, (std::vector<std::string>{"load bad", "LOADING_ERROR bad", "load good",
                                             "LOADING_PROGRESS 50%"}));
}

TEST_F(LoadingQueueTest, CompleteItemsAreIgnoredAndItemsBesideTheQueueStartAtOnce) {
    auto done = item("done");
    done->setLoadingProgress(1);
    queue->add(done);
    EXPECT_TRUE(log.empty());

    auto first = item("first");
    auto beside = item("beside");
    queue->add(first);
    // The fourth argument, false, starts the item while first is still loading; it still counts in
    // the total, hence 50% when it ends.
    queue->add(beside, {}, true, false);
    EXPECT_EQ(log, (std::vector<std::string>{"load first", "load beside"}));
    beside->complete();
    EXPECT_EQ(log.back(), "LOADING_PROGRESS 50%");
    first->complete();
    EXPECT_EQ(log.back(), "LOADING_COMPLETE 100%");

    // Items added without autoLoad wait for loadContent.
    log.clear();
    queue->add(item("later"), {}, true, true, false);
    EXPECT_TRUE(log.empty());
    queue->loadContent();
    EXPECT_EQ(log, (std::vector<std::string>{"load later"}));
}

TEST(LoadingEventTest, ProgressText) {
    auto l = std::make_shared<LoadableContent>();
    l->setLoadingProgress(0.999);
    // The percentage is cut, not rounded: 99.9 gives 99%. An event without content reads as 0%.
    EXPECT_EQ(LoadingEvent(LoadingEvent::LOADING_PROGRESS, l).toProgressString(), "99%");
    EXPECT_EQ(LoadingEvent(LoadingEvent::LOADING_ERROR).toProgressString(), "0%");
}

}  // namespace
}  // namespace velto
