#include "VeltoWorker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "platform/codec/ZipReader.h"
#include "platform/net/CurlTransport.h"
#include "support/DevServerProcess.h"
#include "support/FakeHttpService.h"
#include "utils/Log.h"

namespace velto {
namespace {

class VeltoWorkerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::reset();
        Log::info("[Test] session", "SESSIONKEY42");
        logs = Log::buffer();
        VeltoWorkerSetup s;
        s.btm = btm;
        s.mtb = mtb;
        s.logs = logs;
        s.config = R"({"SITE_URL":"http://svc.test/api/"})";
        s.global = R"({"VERSION":"1.3.300","isMobile":true,"appProvider":"android",)"
                   R"("screenWidth":800,"deviceVersion":"PIXEL_2"})";
        s.secrets = {"SESSIONKEY42"};
        s.transport = &http;
        s.now = [this] { return now; };
        s.wallNow = [] { return 0.0; };
        s.trace = [this](const std::string& line) { traces.push_back(line); };
        worker = std::make_unique<VeltoWorker>(std::move(s));
        worker->start();
    }
    // Time goes on in steps of at most a second, as the thread's loop would see it.
    void advance(double ms) {
        do {
            double d = std::min(ms, 1000.0);
            now += d;
            ms -= d;
            worker->step();
        } while (ms > 0);
    }
    // Answers every check waiting on the channel, as the application thread does.
    void answer() {
        while (auto m = btm->receive()) {
            if (*m == "ARE_YOU_ALIVE") {
                mtb->send("ALIVE");
            }
        }
        worker->step();
    }
    std::size_t reports() const { return http.pending.size(); }

    std::shared_ptr<rt::MessageChannel> btm = std::make_shared<rt::MessageChannel>();
    std::shared_ptr<rt::MessageChannel> mtb = std::make_shared<rt::MessageChannel>();
    std::shared_ptr<LogBuffer> logs;
    test::FakeHttpService http;
    double now = 1000;
    std::vector<std::string> traces;
    std::unique_ptr<VeltoWorker> worker;
};

TEST_F(VeltoWorkerTest, AnAnswerInTimeMeansNoReportAndTheCycleRepeats) {
    advance(29999);
    EXPECT_FALSE(btm->messageAvailable());
    advance(1);
    EXPECT_EQ(btm->size(), 1u);
    EXPECT_TRUE(worker->waitingForAnswer());
    advance(24000);
    answer();
    EXPECT_FALSE(worker->waitingForAnswer());
    advance(6000);  // the second check, 30000 ms after the first
    EXPECT_EQ(btm->size(), 1u);
    advance(24999);
    answer();
    advance(10000);
    EXPECT_EQ(reports(), 0u);
}

TEST_F(VeltoWorkerTest, ASilentApplicationGetsExactlyOneReportUntilItAnswers) {
    advance(30000);
    advance(24999);
    EXPECT_EQ(reports(), 0u);
    advance(1);
    ASSERT_EQ(reports(), 1u);
    for (int i = 0; i < 5; ++i) {
        advance(30000);
    }
    EXPECT_EQ(reports(), 1u);
    answer();  // late answers re-allow reports
    EXPECT_TRUE(worker->reportAllowed());
    btm->receive();
    advance(30000);
    while (btm->receive()) {
    }
    advance(25000);
    EXPECT_EQ(reports(), 2u);
}

TEST_F(VeltoWorkerTest, TheReportCarriesTheValuesTheLogsAndNoSecret) {
    mtb->sendAll({"VALUE", "userId", "77"});
    mtb->sendAll({"VALUE", "gameState", "\"buzz_time\""});
    mtb->sendAll({"VALUE", "gameRound", "2"});
    mtb->sendAll({"VALUE", "wifi", "true"});
    mtb->sendAll({"VALUE", "mobileData", "false"});
    worker->step();
    EXPECT_EQ(worker->globalValues()["userId"].toNumber(), 77);
    advance(55000);
    ASSERT_EQ(reports(), 1u);
    const auto& req = http.pending[0].request;
    EXPECT_EQ(req.method, rt::HttpRequest::Method::POST);
    EXPECT_EQ(req.url.rfind("http://svc.test/api/sendFlashLogs?ext=ANR_0_1.3.300_null_", 0), 0u)
        << req.url;
    EXPECT_NE(req.url.find("_Y_android_PIXEL-2_800_null_null_N_Y_buzz-time_2_null_N.zip"),
              std::string::npos)
        << req.url;
    EXPECT_NE(req.url.find("&userId=77"), std::string::npos);
    EXPECT_EQ(req.contentType, "application/octet-stream");
    auto zip = rt::ZipReader::open(rt::ByteArray(req.body.begin(), req.body.end()));
    ASSERT_TRUE(zip.ok());
    auto text = zip.value().read(0);
    ASSERT_TRUE(text.ok());
    std::string body(text.value().begin(), text.value().end());
    EXPECT_NE(body.find("[VeltoWorker::sendFlashLogs] APPLICATION NOT RESPONDING\n"),
              std::string::npos);
    EXPECT_NE(body.find("[Test] session, ***"), std::string::npos) << body;
    EXPECT_EQ(body.find("SESSIONKEY42"), std::string::npos);
    http.replyHttp("sendFlashLogs", "{}", 500);
    EXPECT_EQ(reports(), 0u);
}

TEST_F(VeltoWorkerTest, OutsideAGameAndBeforeLoginTheFieldsReadEmptyAndZero) {
    std::string s = worker->reportSummary();
    EXPECT_NE(s.find("_N_N__0_0_N"), std::string::npos) << s;
    advance(55000);
    ASSERT_EQ(reports(), 1u);
    EXPECT_NE(http.pending[0].request.url.find("&userId=0"), std::string::npos);
}

TEST_F(VeltoWorkerTest, BackgroundCancelsTheWaitAndForegroundRestartsFromZero) {
    advance(30000);
    EXPECT_TRUE(worker->waitingForAnswer());
    mtb->send("DEACTIVATE");
    advance(100000);
    EXPECT_FALSE(worker->active());
    EXPECT_EQ(reports(), 0u);
    while (btm->receive()) {
    }
    mtb->send("ACTIVATE");
    advance(0);
    advance(29999);
    EXPECT_FALSE(btm->messageAvailable());
    advance(1);
    EXPECT_TRUE(btm->messageAvailable());
    advance(25000);
    EXPECT_EQ(reports(), 1u);
}

TEST_F(VeltoWorkerTest, TracesCarryTheWorkerPrefix) {
    advance(30000);
    ASSERT_FALSE(traces.empty());
    EXPECT_EQ(traces.back().rfind("[WORKER] [", 0), 0u);
    EXPECT_NE(traces.back().find("[VeltoWorker::checkMainStatus]"), std::string::npos);
}

// A report larger than a form (a few kilobytes), and a long run's log that compresses badly,
// far larger than the body the development server takes: the report still arrives.
TEST(VeltoWorkerReportTest, AHugeLogStillReachesTheDevelopmentServer) {
    test::DevServerProcess server;
    ASSERT_TRUE(server.start());
    Log::reset();
    std::mt19937 gen(7);
    std::string line(64 * 1024, ' ');
    for (int i = 0; i < 800; ++i) {
        for (auto& c : line) {
            c = static_cast<char>('!' + gen() % 90);
        }
        Log::info("[Test] noise " + std::to_string(i), line);
    }
    Log::info("[Test] the last line");
    ASSERT_GT(Log::buffer()->size(), std::size_t{40} << 20);
    auto btm = std::make_shared<rt::MessageChannel>();
    auto mtb = std::make_shared<rt::MessageChannel>();
    rt::CurlTransport curl;
    double now = 0;
    std::vector<std::string> traces;
    VeltoWorkerSetup s;
    s.btm = btm;
    s.mtb = mtb;
    s.logs = Log::buffer();
    s.config = R"({"SITE_URL":")" + server.baseUrl() + R"("})";
    s.global = R"({"VERSION":"1.3.300","isMobile":true})";
    s.transport = &curl;
    s.now = [&] { return now; };
    s.trace = [&](const std::string& t) { traces.push_back(t); };
    VeltoWorker worker(std::move(s));
    worker.start();
    for (; now < 56000; now += 1000) {
        worker.step();
    }
    auto done = [&] {
        return std::any_of(traces.begin(), traces.end(), [](const std::string& t) {
            return t.find("[VeltoWorker::on") != std::string::npos;
        });
    };
    // The deadline only guards against a hang.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        curl.pump(50);
    }
    ASSERT_TRUE(done());
    EXPECT_NE(traces.back().find("[VeltoWorker::onComplete] 200"), std::string::npos)
        << traces.back();
    Log::reset();
}

// The report keeps the last whole lines of a log that is too long, and says what went.
TEST(VeltoWorkerReportTest, ALongLogKeepsItsLastWholeLines) {
    std::string log = "first line\nsecond line\nthird\n";
    EXPECT_EQ(ErrorReport::tail(log, 100), log);
    EXPECT_EQ(ErrorReport::tail(log, 12), "[... 23 bytes of earlier log left out]\nthird\n");
    EXPECT_EQ(ErrorReport::tail(log, 3), "[... 29 bytes of earlier log left out]\n");
}

}  // namespace
}  // namespace velto
