/*
 * Exercises the remoting call queue from admission to outcome: headers, concurrency limit,
 * time-outs, retries, session-key renewal, failure reports and simulated lag. A fake transport
 * decodes and holds each request until the test answers it by queue position, and a manual clock
 * moves in frames that drive the Updater. Results and failures both land in one list, while a
 * small shell counts renewals and records reports. ServiceManager is static, so it is reset around
 * each test and has to be initialised before a call can run.
 */
#include "remoting/ServiceManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/amf/RemotingEnvelope.h"
#include "platform/core/Clock.h"
#include "platform/net/HttpTransport.h"
#include "platform/store/PersistentStore.h"
#include "remoting/CallManager.h"
#include "remoting/ISessionRenewal.h"
#include "utils/Config.h"
#include "utils/IReports.h"
#include "utils/LocalStorage.h"
#include "utils/Updater.h"

namespace velto {
namespace {

// Keeps every request until the test answers it.
class FakeTransport : public rt::HttpTransport {
  public:
    // The envelope is decoded once at send time, so tests can inspect the target, arguments and
    // headers of a request that is still unanswered.
    struct Sent {
        Handle handle;
        rt::HttpRequest request;
        Callback callback;
        rt::amf::RemotingEnvelope envelope;
    };

    Handle send(rt::HttpRequest request, Callback callback) override {
        // Decoding reads the body in place, so it has to come before the request is moved into the
        // queue. A body that can't be decoded marks the test as failed but is still queued with an
        // empty envelope, which keeps its callback available.
        auto decoded = rt::amf::RemotingEnvelope::decode(
            reinterpret_cast<const std::uint8_t*>(request.body.data()), request.body.size());
        EXPECT_TRUE(decoded.ok()) << decoded.error();
        pending.push_back({next, std::move(request), std::move(callback),
                           decoded.ok() ? decoded.value() : rt::amf::RemotingEnvelope{}});
        ++sentCount;
        return next++;
    }
    // Removes the request from the queue but leaves sentCount alone, so that counter covers every
    // attempt sent, whether answered, cancelled or still open.
    void cancel(Handle handle) override {
        std::erase_if(pending, [handle](const Sent& s) { return s.handle == handle; });
    }

    // The index is a position in the queue, not a handle. After request 0 is answered the next one
    // moves to position 0, which is why tests often answer 0 repeatedly. A bad index throws.
    const rt::amf::RemotingMessage& message(std::size_t i) const {
        return pending.at(i).envelope.messages.at(0);
    }
    std::string target(std::size_t i) const { return message(i).targetUri; }
    std::string header(std::size_t i, const std::string& name) const {
        const auto* h = pending.at(i).envelope.header(name);
        // An absent header reads as an empty string. A test that has to tell absent from empty
        // looks at the header pointer in the envelope instead.
        return h ? h->value.toString() : "";
    }

    // Answers request i with a result or a fault and forgets it.
    void reply(std::size_t i, const rt::Value& value, bool fault = false) {
        // The entry is taken out of the queue before its callback runs, because the callback may
        // start a waiting call and add to the same vector. The local copy keeps the callback alive
        // meanwhile.
        Sent s = std::move(pending.at(i));
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
        auto env =
            rt::amf::RemotingEnvelope::reply(s.envelope.messages.at(0).responseUri, value, fault);
        auto bytes = env.encode();
        rt::HttpResponse r;
        r.status = 200;
        r.body.assign(bytes.begin(), bytes.end());
        s.callback(r);
    }
    void fault(std::size_t i, const rt::Value& record) { reply(i, record, true); }
    void httpStatus(std::size_t i, int status) {
        Sent s = std::move(pending.at(i));
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
        rt::HttpResponse r;
        r.status = status;
        // The body is deliberately not an AMF envelope, as with an error page from a broken
        // gateway.
        r.body = "<html>oops</html>";
        s.callback(r);
    }

    std::vector<Sent> pending;
    int sentCount = 0;
    Handle next = 1;
};

rt::Value expiredKey() {
    return rt::Value::object({{"faultCode", "40002"}, {"faultString", "AUTH_KEY_EXPIRED"}});
}

class ServiceManagerTest : public ::testing::Test {
  protected:
    // The report upload and the re-login, counted.
    struct Shell : IReports, ISessionRenewal {
        // A plain reference to the fixture, valid because tear-down uninstalls the shell before
        // the fixture is destroyed.
        ServiceManagerTest& t;
        explicit Shell(ServiceManagerTest& t) : t(t) {}
        void send(const std::string& type, Done done) override {
            t.reports.push_back(type);
            if (done) {
                // Completes at once, so a report never leaves work pending in a test.
                done(rt::Value());
            }
        }
        // Only counts the request and accepts it. No key is stored and no renewal is announced; a
        // test that needs either does it by hand through LocalStorage and
        // ServiceManager::sessionRenewed.
        bool renew() override {
            ++t.resyncs;
            return true;
        }
    };

    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("velto-sm-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                  "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        rt::PersistentStore::setDataFolder(folder.string());
        LocalStorage::close();
        LocalStorage::setup("VELTO_TEST");
        LocalStorage::reset();
        rt::HttpTransport::install(&http);
        Updater::reset();
        Updater::init({}, false);
        Config::reset();
        ServiceManager::reset();
        ServiceManager::setDebugOutput({});
        ServiceManager::setErrorOutput({});
        auto shell = std::make_shared<Shell>(*this);
        Reports::install(shell);
        SessionRenewal::install(shell);
    }
    void TearDown() override {
        // The shell refers back to this fixture, so both of its registrations are dropped before
        // anything else is taken down.
        Reports::reset();
        SessionRenewal::reset();
        ServiceManager::reset();
        // The installed pointer refers to a member, so it must be cleared before the fixture goes
        // away.
        rt::HttpTransport::install(nullptr);
        Updater::reset();
        Config::reset();
        LocalStorage::close();
        rt::PersistentStore::setDataFolder("");
        std::filesystem::remove_all(folder);
    }

    void advance(double ms) {
        // In 10 ms frames, as the frame loop would.
        for (double t = 0; t < ms; t += 10) {
            // The last step is shortened to what remains, so the total is exact: advance(15) moves
            // 10 ms and then 5. Tests rely on this to check both sides of a deadline, as with 1990
            // and then 10.
            clock.advance(std::min(10.0, ms - t));
            Updater::update();
        }
    }

    // Success and failure callbacks feed the same list. One entry therefore proves that exactly
    // one of them ran, and the event type tells which.
    void call(const std::string& service, rt::Array args = {}, rt::Value options = {}) {
        ServiceManager::call(
            service, std::move(args), [this](const RemoteEvent& e) { outcomes.push_back(e); },
            [this](const RemoteEvent& e) { outcomes.push_back(e); }, std::move(options));
    }

    rt::ScopedManualClock clock;
    FakeTransport http;
    std::filesystem::path folder;
    std::vector<std::string> reports;
    int resyncs = 0;
    std::vector<RemoteEvent> outcomes;
};

TEST_F(ServiceManagerTest, CallCarriesUserIdFirstAndTheSessionKeyAsAHeader) {
    LocalStorage::setGlobalOption("authKey", "KEY-1");
    // After the address come the time-out in milliseconds, the number of retries and the limit on
    // calls running at once, where 0 means no limit. A call's own options can override the first
    // two, as maxRetry does in later tests.
    ServiceManager::init("http://127.0.0.1:9/gateway.php", 5000, 0, 0);
    std::vector<std::string> signals;
    ServiceManager::onExecute().add([&](const auto&) { signals.push_back("execute"); });
    ServiceManager::onResult().add([&](const RemoteEvent&) { signals.push_back("result"); });

    rt::Value options = rt::Value::object({{"origin", "home"}});
    call("QBELL_SVC.getInfo", {42, "fr"}, options);

    ASSERT_EQ(http.pending.size(), 1u);
    EXPECT_EQ(http.pending[0].request.url, "http://127.0.0.1:9/gateway.php");
    EXPECT_EQ(http.pending[0].request.contentType, "application/x-amf");
    EXPECT_EQ(http.target(0), "QBELL_SVC.getInfo");
    const rt::Value& args = http.message(0).body;
    // The key travels as a header and is not added to the arguments, so the two passed in are
    // still the only ones.
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[0].toNumber(), 42);
    EXPECT_EQ(args[1].toString(), "fr");
    EXPECT_EQ(http.header(0, "authKey"), "KEY-1");
    EXPECT_FALSE(http.pending[0].envelope.header("authKey")->mustUnderstand);

    http.reply(0, "<xml/>");
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].type(), RemoteEvent::RESULT);
    EXPECT_EQ(outcomes[0].data().toString(), "<xml/>");
    EXPECT_FALSE(outcomes[0].error().has_value());
    // The caller's own keys come back with the defaults written in.
    EXPECT_EQ(outcomes[0].call()->options["origin"].toString(), "home");
    // The caller gave no time-out, so the 5000 from init is filled in.
    EXPECT_EQ(outcomes[0].call()->options["timeout"].toNumber(), 5000);
    EXPECT_EQ(signals, (std::vector<std::string>{"execute", "result"}));
    EXPECT_TRUE(ServiceManager::currentCalls().empty());
    EXPECT_TRUE(reports.empty());

    // A key renewed by the login is carried by the next call.
    LocalStorage::setGlobalOption("authKey", "KEY-2");
    call("QBELL_SVC.getNews", {42});
    // The first request was answered and removed, so the new call sits at position 0. Its key is
    // read when the call goes out, not remembered from init.
    EXPECT_EQ(http.header(0, "authKey"), "KEY-2");
}

TEST_F(ServiceManagerTest, AdmissionHonoursTheLimitInOrder) {
    ServiceManager::init("http://127.0.0.1:9/gw", 0, 0, 1);
    call("QBELL_SVC.a");
    call("QBELL_SVC.b");
    call("QBELL_SVC.c");
    ASSERT_EQ(http.pending.size(), 1u);
    EXPECT_EQ(http.target(0), "QBELL_SVC.a");
    EXPECT_EQ(ServiceManager::waitingCalls().size(), 2u);

    // The listeners are attached after the first call has started, so the recorded order opens
    // with the end of that call.
    std::vector<std::string> order;
    ServiceManager::onResult().add(
        [&](const RemoteEvent& e) { order.push_back("end " + e.call()->serviceName); });
    ServiceManager::onExecute().add(
        [&](const std::shared_ptr<PendingCall>& c) { order.push_back("start " + c->serviceName); });
    // The next call is admitted while the reply is being handled, without a frame in between. The
    // result is signalled before the free slot is given away, which gives each "end" its place
    // ahead of the following "start".
    http.reply(0, 1);
    ASSERT_EQ(http.pending.size(), 1u);
    EXPECT_EQ(http.target(0), "QBELL_SVC.b");
    http.reply(0, 2);
    http.reply(0, 3);
    EXPECT_EQ(order,
              (std::vector<std::string>{"end QBELL_SVC.a", "start QBELL_SVC.b", "end QBELL_SVC.b",
                                        "start QBELL_SVC.c", "end QBELL_SVC.c"}));

    // A new init replaces the limit; with 0, all three calls go out together.
    ServiceManager::init("http://127.0.0.1:9/gw", 0, 0, 0);
    call("QBELL_SVC.a");
    call("QBELL_SVC.b");
    call("QBELL_SVC.c");
    EXPECT_EQ(http.pending.size(), 3u);
}

TEST_F(ServiceManagerTest, TimedOutAttemptsRetryThenEndInTimeout) {
    ServiceManager::init("http://127.0.0.1:9/gw", 1000, 0, 0);
    // maxRetry on the call overrides the 0 given to init. Attempts leave at 0, 3000 and 6000 ms:
    // each runs 1000 ms into its time-out and then waits 2000 ms.
    call("QBELL_SVC.getInfo", {7}, rt::Value::object({{"maxRetry", 2}}));
    EXPECT_EQ(http.sentCount, 1);
    advance(1000);  // time-out
    EXPECT_EQ(http.sentCount, 1);
    advance(1990);
    EXPECT_EQ(http.sentCount, 1);
    advance(10);  // 2000 ms after the time-out
    EXPECT_EQ(http.sentCount, 2);
    advance(3000);
    EXPECT_EQ(http.sentCount, 3);
    // Failed attempts stay silent while a retry is left; the caller hears only of the last one, at
    // 7000 ms.
    EXPECT_TRUE(outcomes.empty());
    advance(1000);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].type(), RemoteEvent::TIMEOUT);
    EXPECT_EQ(outcomes[0].error()->value().toJson(), R"({"code":"timeout"})");
    // One report for the whole call, not one per attempt, tagged with the method name and without
    // the service name.
    EXPECT_EQ(reports, (std::vector<std::string>{"AMF-getInfo-timeout"}));
    advance(10000);
    EXPECT_EQ(http.sentCount, 3);
}

TEST_F(ServiceManagerTest, ARetryIsScheduledOncePerFailure) {
    ServiceManager::init("http://127.0.0.1:9/gw", 1000, 0, 0);
    call("QBELL_SVC.getInfo", {7}, rt::Value::object({{"maxRetry", 1}}));
    advance(1000);  // the first attempt times out: one retry waits
    // The given-up attempt's server now fails too, and the gateway breaks: neither may add a
    // second retry nor spend the last one.
    http.fault(0, rt::Value::object({{"faultString", "LATE"}}));
    EXPECT_TRUE(outcomes.empty());
    advance(2000);
    // The retry still leaves 2000 ms after the time-out; the late fault neither moved it nor added
    // another.
    EXPECT_EQ(http.sentCount, 2);
    ASSERT_EQ(http.pending.size(), 1u);
    // The retry's own failure is then final: one retry allowed, one spent.
    http.fault(0, rt::Value::object({{"faultString", "NO_USER"}}));
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].type(), RemoteEvent::ERROR);
    // The fault's text becomes the error code handed to the caller.
    EXPECT_EQ(outcomes[0].error()->value().toJson(), R"({"code":"NO_USER"})");
    advance(10000);
    EXPECT_EQ(http.sentCount, 2);
}

TEST_F(ServiceManagerTest, LateReplyCompletesTheCallAndCancelsItsRetry) {
    ServiceManager::init("http://127.0.0.1:9/gw", 1000, 0, 0);
    call("QBELL_SVC.getInfo", {7}, rt::Value::object({{"maxRetry", 2}}));
    // At 1500 ms the first attempt has timed out and its retry is waiting for 3000 ms. The request
    // is still open, so its reply can complete the call.
    advance(1500);
    http.reply(0, "late");
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].type(), RemoteEvent::RESULT);
    // Runs well past the moment when the retry was due, to show that it was cancelled.
    advance(5000);
    EXPECT_EQ(http.sentCount, 1);
}

TEST_F(ServiceManagerTest, ExpiredKeyReloginsAndGrantsTwoExtraRetriesOnce) {
    // No retry is configured, so the two resends below come solely from the allowance for an
    // expired key. They leave 4000 ms after each fault, not after the 2000 ms of an ordinary
    // retry.
    ServiceManager::init("http://127.0.0.1:9/gw", 0, 0, 0);
    call("QBELL_SVC.getInfo", {7});
    http.fault(0, expiredKey());
    EXPECT_EQ(resyncs, 1);
    advance(3990);
    EXPECT_EQ(http.sentCount, 1);
    advance(10);
    EXPECT_EQ(http.sentCount, 2);
    http.fault(0, expiredKey());
    EXPECT_EQ(resyncs, 2);
    advance(4000);
    EXPECT_EQ(http.sentCount, 3);
    // The third expiry is final: the allowance is granted once per call, so the second expiry
    // didn't top it up. Only now are the caller and the report informed.
    http.fault(0, expiredKey());
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].type(), RemoteEvent::ERROR);
    EXPECT_EQ(reports, (std::vector<std::string>{"AMF-getInfo-AUTH_KEY_EXPIRED"}));
    advance(10000);
    EXPECT_EQ(http.sentCount, 3);
}

TEST_F(ServiceManagerTest, OneReloginServesEveryCallWaitingOnTheSameKey) {
    LocalStorage::setGlobalOption("authKey", "OLD");
    ServiceManager::init("http://127.0.0.1:9/gw", 0, 0, 0);
    call("QBELL_SVC.a");
    call("QBELL_SVC.b");
    call("QBELL_SVC.c");
    // Each fault answers the front of the queue, so this one belongs to the first call, the next
    // to the second, and the third call is still open. The second fault finds a renewal already
    // under way and doesn't ask for another.
    http.fault(0, expiredKey());
    http.fault(0, rt::Value::object({{"faultCode", 40002}}));  // numeric code, same meaning
    EXPECT_EQ(resyncs, 1);
    EXPECT_TRUE(ServiceManager::renewalPending());

    // The login stores a fresh key; a fault of an attempt sent with the old key is stale.
    LocalStorage::setGlobalOption("authKey", "NEW");
    ServiceManager::sessionRenewed();
    http.fault(0, expiredKey());
    // The third call failed with OLD while NEW is already stored, so it only needs a resend and
    // not another login.
    EXPECT_EQ(resyncs, 1);

    advance(4000);
    ASSERT_EQ(http.pending.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(http.header(i, "authKey"), "NEW");
    }
    // The new key expiring is a new renewal.
    http.fault(0, expiredKey());
    EXPECT_EQ(resyncs, 2);
}

// A relaunch logs in again while its pages already ask for their data: a call that would carry
// the key the login retires waits for the new one instead of failing with the old; a login
// that brings none frees the calls after its window, with the key stored.
TEST_F(ServiceManagerTest, ACallMadeDuringALoginGoesOnceWithTheKeyItBrings) {
    LocalStorage::setGlobalOption("authKey", "OLD");
    ServiceManager::init("http://127.0.0.1:9/gw", 0, 0, 0);
    // Announces a login begun elsewhere. From here on, calls are held back although a key is
    // stored.
    ServiceManager::renewalStarted();
    call("QBELL_SVC.getInfo", {7});
    EXPECT_EQ(http.sentCount, 0) << "sent with the key the login retires";
    LocalStorage::setGlobalOption("authKey", "NEW");
    ServiceManager::sessionRenewed();
    // The held call goes out inside sessionRenewed, with no time passing. It is sent once, so no
    // retry is spent on the old key.
    ASSERT_EQ(http.pending.size(), 1u);
    EXPECT_EQ(http.header(0, "authKey"), "NEW");
    http.reply(0, "profile");
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].type(), RemoteEvent::RESULT);
    // The login was announced from outside, so the manager had no reason to ask the shell for one.
    EXPECT_EQ(resyncs, 0);

    ServiceManager::renewalStarted();
    call("QBELL_SVC.getTokens", {7});
    advance(3990);
    EXPECT_EQ(http.sentCount, 1);
    // No key arrives this time. After 4000 ms the window closes, the waiting call leaves with the
    // stored key and the renewal no longer counts as pending.
    advance(10);
    ASSERT_EQ(http.pending.size(), 1u);
    EXPECT_EQ(http.header(0, "authKey"), "NEW");
    EXPECT_FALSE(ServiceManager::renewalPending());
}

TEST_F(ServiceManagerTest, FailureReportTags) {
    struct Case {
        const char* service;
        rt::Value fault;
        rt::Value options;
        std::vector<std::string> reports;
    };
    // The tag takes the method name with underscores turned into hyphens, then the fault text or,
    // failing that, its "code" field. With an empty faultString the faultCode isn't used: the tag
    // ends in the text form of the whole record. The noFlashError option suppresses the report but
    // not the error event.
    const std::vector<Case> cases = {
        {"QBELL_SVC.get_info",
         rt::Value::object({{"faultString", "NO_USER"}}),
         {},
         {"AMF-get-info-NO_USER"}},
        {"QBELL_SVC.getInfo",
         rt::Value::object({{"faultCode", "AMFPHP_RUNTIME_ERROR"}, {"faultString", ""}}),
         {},
         {"AMF-getInfo-[object Object]"}},
        {"QBELL_SVC.getInfo", rt::Value::object({{"code", "E1"}}), {}, {"AMF-getInfo-E1"}},
        {"QBELL_SVC.getInfo",
         rt::Value::object({{"faultString", "X"}}),
         rt::Value::object({{"noFlashError", true}}),
         {}},
    };
    ServiceManager::init("http://127.0.0.1:9/gw", 0, 0, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.service);
        reports.clear();
        outcomes.clear();
        call(c.service, {}, c.options);
        http.fault(0, c.fault);
        EXPECT_EQ(reports, c.reports);
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].type(), RemoteEvent::ERROR);
    }
}

TEST_F(ServiceManagerTest, BrokenGatewayFailsAsCallFailedAfterItsRetry) {
    // Here the single retry comes from init and not from the call's options.
    ServiceManager::init("http://127.0.0.1:9/gw", 0, 1, 0);
    call("QBELL_SVC.getInfo");
    http.httpStatus(0, 500);
    advance(2000);
    ASSERT_EQ(http.pending.size(), 1u);
    http.httpStatus(0, 502);
    ASSERT_EQ(outcomes.size(), 1u);
    // An HTTP error status carries no fault record, so the caller gets this fixed code whether the
    // status was 500 or 502.
    EXPECT_EQ(outcomes[0].error()->value()["code"].toString(), "NetConnection.Call.Failed");
    EXPECT_EQ(reports, (std::vector<std::string>{"AMF-getInfo-NetConnection.Call.Failed"}));
}

TEST_F(ServiceManagerTest, CallBeforeInitNeverRuns) {
    // The call is dropped silently: neither callback runs, so a caller can't wait for an outcome
    // before init.
    call("QBELL_SVC.getInfo");
    advance(10000);
    EXPECT_EQ(http.sentCount, 0);
    EXPECT_TRUE(outcomes.empty());
}

TEST_F(ServiceManagerTest, DebugLagDelaysTheSendWhileTheTimeOutRuns) {
    Config::setDEBUG(true);
    Config::setValue("SIMULATED_AMF_LAG", "100-300");
    // Fixes the random draw at the middle of the range: 100 + 0.5 * (300 - 100) gives a lag of 200
    // ms, checked below at 190 and 200.
    ServiceManager::setRandom([] { return 0.5; });
    ServiceManager::init("http://127.0.0.1:9/gw", 1000, 0, 0);
    call("QBELL_SVC.getInfo");
    advance(190);
    EXPECT_EQ(http.sentCount, 0);
    advance(10);
    EXPECT_EQ(http.sentCount, 1);
    // The time-out counted from the attempt, lag included.
    advance(790);
    EXPECT_TRUE(outcomes.empty());
    advance(10);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].type(), RemoteEvent::TIMEOUT);

    // A lag of zero sends inside the call itself, without waiting for a frame.
    Config::setValue("SIMULATED_AMF_LAG", "0-0");
    call("QBELL_SVC.getInfo");
    EXPECT_EQ(http.sentCount, 2);
    // A single number is a fixed lag with no random part, so the call leaves after 50 ms.
    Config::setValue("SIMULATED_AMF_LAG", "50");
    call("QBELL_SVC.getInfo");
    EXPECT_EQ(http.sentCount, 2);
    advance(50);
    EXPECT_EQ(http.sentCount, 3);
    // Out of debug mode there is no lag.
    Config::setDEBUG(false);
    call("QBELL_SVC.getInfo");
    EXPECT_EQ(http.sentCount, 4);
}

// A connection pointed at an address the configuration never named (here by hand, as a stale
// or forged gateway would) must not hand it the session key, neither the one each call adds
// nor the credential set at start-up.
TEST_F(ServiceManagerTest, SessionKeyGoesOnlyToTheConfiguredGatewayAndService) {
    struct Case {
        const char* address;
        bool carriesKey;
    };
    // Scheme, host and port have to match either the gateway or the service; the path is free. So
    // /other/gateway.php keeps the key, while port 10 in place of 9, or https in place of http,
    // loses it.
    const Case cases[] = {
        {"http://127.0.0.1:9/gateway.php", true},
        {"http://127.0.0.1:9/other/gateway.php", true},
        {"http://svc.test/amf", true},
        {"http://127.0.0.1:10/gateway.php", false},
        {"https://127.0.0.1:9/gateway.php", false},
        {"http://evil.test/gateway.php", false},
    };
    // Makes svc.test the second accepted origin. Its path here is /api, while the case in the
    // table uses /amf.
    CallManager::setBaseUrl("http://svc.test/api");
    LocalStorage::setGlobalOption("authKey", "KEY-1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // Repeated for each case because the connect below moves the connection away from the
        // configured address.
        ServiceManager::init("http://127.0.0.1:9/gateway.php", 5000, 0, 0);
        ServiceManager::setRemoteCredentials(rt::Value::object({{"authKey", "KEY-1"}}));
        // Comes after the credentials are set, so the check also covers a header that was attached
        // while the address was still the configured one.
        ServiceManager::connection()->connect(c.address);
        call("QBELL_SVC.getInfo", {42});
        ASSERT_EQ(http.pending.size(), 1u);
        EXPECT_EQ(http.pending[0].request.url, c.address);
        // The request is sent to the address in either case; only the header is withheld. The
        // pointer is tested because the header helper can't tell a missing header from an empty
        // one.
        EXPECT_EQ(http.pending[0].envelope.header("authKey") != nullptr, c.carriesKey);
        http.reply(0, "ok");
    }
    // The fixture's tear-down doesn't reset CallManager, so the base address set above is undone
    // here.
    CallManager::reset();
}

}  // namespace
}  // namespace velto
