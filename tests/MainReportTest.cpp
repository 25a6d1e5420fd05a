/*
 * Drives the sending of log reports through Main against a scripted HTTP service and a clock moved
 * by hand. A report passes the checks on switch, limit and cool-down, is posted as a zip, and its
 * answer comes back through the caller's callback. The tests read the posted request, feed in a
 * reply and then look at the callback, the counters and the held screenshot. Configuration and
 * local storage are shared static state, so each test loads the values it depends on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "Main.h"
#include "platform/codec/ZipReader.h"
#include "platform/core/Clock.h"
#include "platform/core/FramePumps.h"
#include "platform/display/BitmapData.h"
#include "platform/display/Stage.h"
#include "platform/net/WallTimers.h"
#include "platform/store/PersistentStore.h"
#include "remoting/CallManager.h"
#include "support/ScriptedHttpTest.h"
#include "utils/Config.h"
#include "utils/LocalStorage.h"
#include "utils/Log.h"
#include "utils/Updater.h"

namespace velto {
namespace {

// Main is built after the base fixture is set up and destroyed before the base is torn down, so it
// does not outlive the scripted service it talks to.
class MainReportTest : public test::ScriptedHttpTest {
  protected:
    void SetUp() override {
        ScriptedHttpTest::SetUp();
        main = std::make_unique<Main>(MainSettings{});
        CallManager::setBaseUrl("http://svc.test/api/");
    }
    void TearDown() override {
        main.reset();
        ScriptedHttpTest::TearDown();
    }
    // The cool-down is in milliseconds. The limit counts the player's own "manual" reports; other
    // types still pass once it is reached.
    void loadConfig(double limit = 2, double cooldown = 60000) {
        Config::setValues(rt::Value::object({{"SEND_FLASH_LOGS", true},
                                             {"SEND_FLASH_LOGS_LIMIT", limit},
                                             {"SEND_FLASH_LOGS_COOLDOWN", cooldown}}));
    }
    // The result points into http.pending, so it must not be used after that list has changed. Use
    // sentReports() to count across replies or long frames.
    std::vector<const test::FakeHttpService::Sent*> reports() const {
        std::vector<const test::FakeHttpService::Sent*> out;
        for (const auto& s : http.pending) {
            if (s.request.url.find("sendFlashLogs") != std::string::npos) {
                out.push_back(&s);
            }
        }
        return out;
    }
    // Every report posted, answered or timed out since.
    std::size_t sentReports() const {
        return static_cast<std::size_t>(std::count_if(
            http.sent.begin(), http.sent.end(),
            [](const std::string& u) { return u.find("sendFlashLogs") != std::string::npos; }));
    }
    // Gives the text of the archive's one entry, or an empty string when the body is no zip or
    // does not hold exactly one entry. A search for expected words then fails instead of reading a
    // missing entry.
    static std::string entryText(const rt::HttpRequest& req) {
        auto zip = rt::ZipReader::open(rt::ByteArray(req.body.begin(), req.body.end()));
        EXPECT_TRUE(zip.ok());
        if (!zip.ok() || zip.value().entries().size() != 1) {
            return "";
        }
        auto bytes = zip.value().read(0);
        return std::string(bytes.value().begin(), bytes.value().end());
    }

    std::unique_ptr<Main> main;
};

TEST_F(MainReportTest, ReportCarriesSummaryUserAndLogsButNoSessionKeyOrDeviceId) {
    loadConfig();
    LocalStorage::setCurrentUserId(55);
    LocalStorage::setGlobalOption("authKey", "SESSIONKEY42");
    LocalStorage::setGlobalOption("deviceID", "GUID-ABCDEF");
    // Both secrets are put in the log on purpose: the posted text has to show *** in their place,
    // while the words around them stay readable.
    Log::info("[Test] login", "SESSIONKEY42", "GUID-ABCDEF");
    rt::Value got;
    int calls = 0;
    main->sendFlashLogs(
        "AMF-get_info-timeout",
        [&](const rt::Value& v) {
            got = v;
            ++calls;
        },
        false, "it froze");
    ASSERT_EQ(reports().size(), 1u);
    // This refers to an element of the pending list, so everything is read from it before the
    // reply further down.
    const auto& req = reports()[0]->request;
    EXPECT_EQ(
        req.url.rfind("http://svc.test/api/sendFlashLogs?ext=AMF-get-info-timeout_0_1.3.300_", 0),
        0u)
        << req.url;
    EXPECT_NE(req.url.find("N.zip&userId=55"), std::string::npos) << req.url;
    EXPECT_EQ(req.contentType, "application/octet-stream");
    std::string text = entryText(req);
    EXPECT_EQ(text.rfind("DESCRIPTION : {{{ it froze }}}\n", 0), 0u) << text;
    EXPECT_NE(text.find("[Test] login, ***, ***"), std::string::npos) << text;
    EXPECT_EQ(text.find("SESSIONKEY42"), std::string::npos);
    EXPECT_EQ(text.find("GUID-ABCDEF"), std::string::npos);
    // Posting alone does not call back; the callback waits for the service's answer.
    EXPECT_EQ(calls, 0);

    http.replyHttp("sendFlashLogs", R"({"id":12,"refund":"Y"})");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got["id"].toNumber(), 12);
    EXPECT_EQ(got["refund"].toString(), "Y");
}

// What the frame loop caught goes out as a report of its own type, with the log that holds it.
TEST_F(MainReportTest, AnUncaughtErrorIsReported) {
    loadConfig();
    Log::error("[FrameHost::runFrame] uncaught error in update: boom");
    main->onUncaughtError("boom");
    ASSERT_EQ(reports().size(), 1u);
    const auto& req = reports()[0]->request;
    EXPECT_NE(req.url.find("sendFlashLogs?ext=UNCAUGHT-ERROR_"), std::string::npos) << req.url;
    // The words "in update" stand in the log line above and not in the argument of
    // onUncaughtError, so finding them proves that the log itself was packed.
    EXPECT_NE(entryText(req).find("uncaught error in update: boom"), std::string::npos);
}

TEST_F(MainReportTest, SecondReportWithinTheCooldownIsRefusedAtOnce) {
    loadConfig(2, 60000);
    main->sendFlashLogs("first");
    int refused = 0;
    main->sendFlashLogs("second", [&](const rt::Value& v) {
        EXPECT_TRUE(v.isUndefined());
        ++refused;
    });
    // The refusal comes inside the call, with an undefined value and without a frame in between.
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(sentReports(), 1u);
    // 59000 ms leaves the cool-down of 60000 running; the next 1000 complete it exactly, and the
    // end point already counts as over.
    frame(59000);
    EXPECT_TRUE(main->reportCooldown());
    frame(1000);
    EXPECT_FALSE(main->reportCooldown());
    main->sendFlashLogs("third");
    EXPECT_EQ(sentReports(), 2u);
}

// Starting the start-up again leaves the reports' cool-down to end on time.
TEST_F(MainReportTest, TheCooldownEndsEvenWhenTheStartupIsRunAgain) {
    loadConfig(2, 1000);
    main->sendFlashLogs("first");
    EXPECT_TRUE(main->reportCooldown());
    // The restart falls inside the running cool-down. If it dropped the timer as well,
    // reportCooldown() would stay true and every later report would be refused.
    main->restartStartup();
    frame(1000);
    EXPECT_FALSE(main->reportCooldown());
    main->sendFlashLogs("second");
    EXPECT_EQ(sentReports(), 2u);
}

TEST_F(MainReportTest, BeforeTheConfigurationAutomaticReportsGoAndTheCooldownEndsNextFrame) {
    // A configuration loaded by an earlier test of this process must not count.
    Config::resetForTests();
    ASSERT_FALSE(Config::isReady());
    main->sendFlashLogs("early");
    EXPECT_EQ(reports().size(), 1u);
    EXPECT_TRUE(main->reportCooldown());
    // Without a configuration there is no cool-down length to wait for, so one ordinary frame of
    // 16 ms is enough to end it.
    frame(16);
    EXPECT_FALSE(main->reportCooldown());
    // The player's report needs reports switched on by the configuration.
    main->sendManualFlashLogs();
    // The count is still the one early report: the manual one was neither posted nor counted.
    EXPECT_EQ(reports().size(), 1u);
    EXPECT_EQ(main->manualReportCount(), 0);
}

TEST_F(MainReportTest, ManualReportsStopAtTheLimitAndReportsOffRefusesAll) {
    loadConfig(1, 0);
    EXPECT_TRUE(main->reportAllowed("manual"));
    main->sendManualFlashLogs();  // without a dialog the report goes at once
    EXPECT_EQ(main->manualReportCount(), 1);
    // Lets the cool-down of 0 ms run out, so that it cannot be the cause of the refusal below: one
    // manual report out of a limit of one has been used.
    frame(16);
    EXPECT_FALSE(main->reportAllowed("manual"));
    EXPECT_TRUE(main->reportAllowed("other"));
    // The switch outranks the type: "other" was allowed a line earlier and is now refused too.
    Config::setValue("SEND_FLASH_LOGS", false);
    EXPECT_FALSE(main->reportAllowed("other"));
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_NE(reports()[0]->request.url.find("ext=manual_"), std::string::npos);
}

TEST_F(MainReportTest, AFailedUploadPassesTheErrorAndKeepsTheScreenshot) {
    auto stage = rt::Stage::create(80, 48);
    // The stage is handed over at construction, so Main has to be built anew. The old one goes
    // first, because make_unique would otherwise construct the second while the first is still
    // alive.
    main.reset();
    MainSettings settings;
    settings.stage = stage;
    main = std::make_unique<Main>(settings);
    loadConfig();
    Config::setValue("SEND_APP_SCREENSHOT", true);
    Config::setValue("SITE_URL", "http://svc.test/api/");
    Config::setValue("SEND_IMAGE_SERVICE", "SITE_URLpreview/upload?name=P_NAME&ext=EXTENSION");

    rt::Value got;
    main->sendFlashLogs(
        "x", [&](const rt::Value& v) { got = v; }, true);
    // The screenshot asked for by the last argument is already held while the report is under way.
    ASSERT_NE(main->heldScreenshot(), nullptr);
    http.replyHttp("sendFlashLogs", R"({"error":"down","errorCode":503})");
    ASSERT_TRUE(got.isObject());
    // The errorCode in the reply's body reaches the caller as "code", in an object that also has
    // "msg".
    EXPECT_EQ(got["code"].toNumber(), 503);
    EXPECT_TRUE(got.has("msg"));
    // The picture waits for a report that arrives; none goes up without one.
    EXPECT_NE(main->heldScreenshot(), nullptr);
    frame(16);
    EXPECT_LT(http.findRequest("preview/upload"), 0);

    // A report that arrives takes its picture with it, named after the report.
    frame(60000);
    // The first report began a cool-down of 60000 ms. Without the long frame above, this one would
    // be refused and there would be nothing to answer.
    main->sendFlashLogs("y", {}, true);
    http.replyHttp("sendFlashLogs", R"({"id":12})");
    EXPECT_EQ(main->heldScreenshot(), nullptr);
    frame(16);
    // The id 12 from the reply becomes the picture's name, flashError12, so the upload can only be
    // addressed once the report has been answered.
    EXPECT_GE(http.findRequest("preview/upload?name=flashError12&ext="), 0);
}

}  // namespace
}  // namespace velto
