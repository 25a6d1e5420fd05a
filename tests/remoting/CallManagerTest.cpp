/*
 * Drives the static call manager through a transport that only records requests, so each test
 * decides when and how a reply arrives. Tests answer by index into the recorded requests and read
 * what the callbacks delivered from an Outcome. Time is manual: timeouts, the 1 ms queue check and
 * the 4 s retry wait pass only when a test advances the clock and runs the timers. Manager,
 * timers, transport and storage are process-wide, so the fixture sets them up afresh for each
 * test. The size cap test uses curl and a loopback server instead.
 */
#include "remoting/CallManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/core/Clock.h"
#include "platform/core/FramePumps.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/HttpTransport.h"
#include "platform/net/WallTimers.h"
#include "platform/store/PersistentStore.h"
#include "remoting/CallManagerConfigChannel.h"
#include "support/LoopbackHttpServer.h"
#include "utils/Asset.h"
#include "utils/Config.h"
#include "utils/LocalStorage.h"

namespace velto {
namespace {

// Records requests and answers them when the test says so.
class FakeTransport : public rt::HttpTransport {
  public:
    // Entries stay in the list after they end, so index i keeps meaning the i-th request sent. The
    // done flag covers both answered and cancelled requests.
    struct Sent {
        Handle handle;
        rt::HttpRequest request;
        Callback callback;
        bool done = false;
    };

    // Nothing is answered here; the callback waits until the test calls reply, failWith or
    // deliver. Handles count from 1 while the indexes used by the tests count from 0.
    Handle send(rt::HttpRequest request, Callback callback) override {
        sent.push_back({next, std::move(request), std::move(callback)});
        return next++;
    }
    // Ends the request without running its callback, and a later deliver to it fails the test. A
    // handle that is already done is left alone and not counted.
    void cancel(Handle handle) override {
        for (auto& s : sent) {
            if (s.handle == handle && !s.done) {
                s.done = true;
                ++cancelled;
            }
        }
    }

    // Any HTTP status counts as a delivered response here, even 500. Failures below HTTP, which
    // carry an error id and text, go through failWith.
    void reply(std::size_t i, const std::string& body, int status = 200, double connectMs = 0) {
        rt::HttpResponse r;
        r.status = status;
        r.body = body;
        r.connectMs = connectMs;
        deliver(i, r);
    }
    void failWith(std::size_t i, int errorId, const std::string& text) {
        rt::HttpResponse r;
        r.errorId = errorId;
        r.error = text;
        deliver(i, r);
    }
    // The entry is marked done and its callback copied before the call, because the callback may
    // start new requests. Those append to the vector and can move its elements, so running
    // sent[i].callback in place could use freed memory. The asserts leave only this helper; the
    // test itself carries on after a failure.
    void deliver(std::size_t i, const rt::HttpResponse& r) {
        ASSERT_LT(i, sent.size());
        ASSERT_FALSE(sent[i].done) << "request " << i << " is no longer open";
        sent[i].done = true;
        auto cb = sent[i].callback;
        cb(r);
    }
    std::size_t open() const {
        std::size_t n = 0;
        for (const auto& s : sent) {
            n += s.done ? 0 : 1;
        }
        return n;
    }
    // Names must match exactly, including case, and the first match wins. An empty optional means
    // the header was not sent at all, which differs from an empty value.
    std::optional<std::string> header(std::size_t i, const std::string& name) const {
        for (const auto& [n, v] : sent.at(i).request.headers) {
            if (n == name) {
                return v;
            }
        }
        return std::nullopt;
    }

    std::vector<Sent> sent;
    int cancelled = 0;
    Handle next = 1;
};

// Each finished call adds one entry to either results or errors, and one to both stats and params.
// The latter two are therefore indexed by order of completion, successes and failures together.
// The callbacks capture this object by pointer, so it must stay in place for as long as a call may
// still end.
struct Outcome {
    std::vector<rt::Value> results;
    std::vector<CallError> errors;
    std::vector<CallStats> stats;
    std::vector<rt::Array> params;

    CallManager::OnComplete ok() {
        return [this](const rt::Value& v, const CallStats& s, const rt::Array& p) {
            results.push_back(v);
            stats.push_back(s);
            params.push_back(p);
        };
    }
    CallManager::OnError err() {
        return [this](const CallError& e, const CallStats& s, const rt::Array& p) {
            errors.push_back(e);
            stats.push_back(s);
            params.push_back(p);
        };
    }
    // Zero means that neither callback has run yet, which is how the tests show that a call is
    // still pending.
    std::size_t count() const { return results.size() + errors.size(); }
};

const std::string BASE = "http://svc.test/api/";

class CallManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        rt::FramePumps::clear();
        rt::WallTimers::reset();
        CallManager::reset();
        rt::HttpTransport::install(&http);
        // The test's name is part of the path, so tests do not share stored options such as the
        // session key.
        dir = std::filesystem::temp_directory_path() /
              ("callmanager-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        // Storage is closed before the data folder changes and opened again after it, so that what
        // a test stores goes into its own folder.
        LocalStorage::close();
        rt::PersistentStore::setDataFolder(dir.string());
        LocalStorage::setup("VELTO");
        // Many numbers in the tests come from here: two general loaders, a call timeout of 10000
        // ms, log lines collected in logs, and at most 20 waiting calls.
        CallManager::setup(
            BASE, 2, 10000, [this](const std::string& l) { logs.push_back(l); }, {}, 20);
    }
    void TearDown() override {
        // The manager is reset while the fake transport is still installed. The transport is then
        // uninstalled before the fixture's members are destroyed, so no pointer to http is left
        // behind.
        CallManager::reset();
        rt::WallTimers::reset();
        rt::HttpTransport::install(nullptr);
        LocalStorage::close();
        rt::PersistentStore::setDataFolder("");
        std::filesystem::remove_all(dir);
    }

    // The clock moves first, so the timers run against the new time. Tests that call clock.advance
    // directly let time pass for the statistics without running any timer.
    void advance(double ms) {
        clock.advance(ms);
        rt::WallTimers::run();
    }
    // The reference points into the list of sent requests, so it holds only until another request
    // is recorded.
    const rt::HttpRequest& request(std::size_t i) { return http.sent.at(i).request; }
    bool logged(const std::string& line) const {
        return std::find(logs.begin(), logs.end(), line) != logs.end();
    }

    rt::ScopedManualClock clock;
    FakeTransport http;
    std::vector<std::string> logs;
    std::filesystem::path dir;
};

TEST_F(CallManagerTest, SetupGrowsPoolsAndNeverShrinksThem) {
    // Drops the pool and address made by the fixture, so the ids below are counted from an empty
    // manager.
    CallManager::reset();
    // Asking for zero loaders still leaves one, with the id "0".
    CallManager::setup(std::nullopt, 0);
    EXPECT_EQ(CallManager::loaderIds(), (std::vector<std::string>{"0"}));
    CallManager::setup(std::nullopt, 3);
    EXPECT_EQ(CallManager::loaderIds(), (std::vector<std::string>{"0", "1", "2"}));
    CallManager::setup(std::nullopt, 2);
    EXPECT_EQ(CallManager::loaderIds().size(), 3u);
    EXPECT_FALSE(CallManager::baseUrl());

    CallManager::addDedicatedLoader("trafficBooster", 2);
    CallManager::addDedicatedLoader("tracker");
    // Naming an existing pool again with a count of 0 neither removes its loader nor adds another.
    // Loaders in a dedicated pool all carry the pool's name as id, while general ones are
    // numbered.
    CallManager::addDedicatedLoader("tracker", 0);
    EXPECT_EQ(CallManager::loaderIds("trafficBooster"),
              (std::vector<std::string>{"trafficBooster", "trafficBooster"}));
    EXPECT_EQ(CallManager::loaderIds("tracker").size(), 1u);
}

TEST_F(CallManagerTest, BaseAddressAndCompleteUrls) {
    CallManager::setBaseUrl("http://svc.test/api");
    EXPECT_EQ(*CallManager::baseUrl(), BASE);
    // Ten loaders let all six calls below start at once. With the fixture's two, the third would
    // wait in the queue and not show up as the last running call.
    CallManager::setup(std::nullopt, 10);
    EXPECT_EQ(*CallManager::baseUrl(), BASE) << "setup without an address keeps the old one";

    // The base ends in a slash, so a leading slash on the given path is dropped. Paths starting
    // with "./" and full http or https addresses stay unchanged. An empty string gives the base
    // itself, whereas a missing url is an error.
    struct Case {
        std::string given, complete;
    } cases[] = {
        {"go/setLanguage", BASE + "go/setLanguage"},
        {"/go/setLanguage", BASE + "go/setLanguage"},
        {"./data/sounds.json", "./data/sounds.json"},
        {"http://cdn.test/x.json", "http://cdn.test/x.json"},
        {"https://cdn.test/y", "https://cdn.test/y"},
        {"", BASE},
    };
    for (const auto& c : cases) {
        CallManager::httpGet(c.given);
        EXPECT_EQ(CallManager::runningCalls().back()->url, c.complete) << c.given;
    }
}

TEST_F(CallManagerTest, MissingUrlIsRefusedWithoutTrace) {
    Outcome o;
    // The error callback runs inside httpGet, before it returns false, so the refusal can be
    // checked without advancing time.
    EXPECT_FALSE(CallManager::httpGet(std::nullopt, {}, o.ok(), o.err(),
                                      rt::Value::object({{"info", true}})));
    ASSERT_EQ(o.errors.size(), 1u);
    EXPECT_EQ(o.errors[0].code, 10005);
    EXPECT_EQ(o.errors[0].msg.value_or(""), "url is empty");
    // Even with info asked for, a call that was never sent reports only a total time of 0, without
    // opening or receipt times.
    EXPECT_EQ(o.stats[0].toValue().toJson(), R"({"totalTime":0})");
    EXPECT_TRUE(logged("[CallManager::error] url is empty (10005)"));
    EXPECT_TRUE(http.sent.empty());

    logs.clear();
    EXPECT_FALSE(CallManager::httpGet(std::nullopt));
    EXPECT_TRUE(logs.empty()) << "no error callback, no trace";
}

TEST_F(CallManagerTest, FullQueueRefusesAllButImportantCalls) {
    // 22 calls fill everything exactly: 2 are loading and 20 wait, which is the limit set by the
    // fixture.
    for (int i = 0; i < 22; ++i) {
        CallManager::httpGet("c" + std::to_string(i));
    }
    EXPECT_EQ(http.sent.size(), 2u);
    EXPECT_EQ(CallManager::queueLength(), 20u);

    Outcome o;
    EXPECT_FALSE(
        CallManager::httpGet("late", {}, o.ok(), o.err(),
                             rt::Value::object({{"parameters", rt::Value::array({"a", 2})}})));
    ASSERT_EQ(o.errors.size(), 1u);
    EXPECT_EQ(o.errors[0].code, 10006);
    EXPECT_EQ(o.errors[0].msg.value_or(""), "queue is full (20/20)");
    // The caller's parameters reach the error callback even when the call is refused.
    EXPECT_EQ(o.params[0].size(), 2u);
    EXPECT_FALSE(o.stats[0].received);

    // Important calls go past the limit, so the queue grows from 20 to 22 and the error count
    // stays at the one refusal above.
    CallManager::httpGet("vip", {}, o.ok(), o.err(), rt::Value::object({{"important", true}}));
    CallManager::httpGet("vip2", {}, o.ok(), o.err(), rt::Value::object({{"important", true}}));
    EXPECT_EQ(CallManager::queueLength(), 22u);
    EXPECT_EQ(o.errors.size(), 1u);
}

TEST_F(CallManagerTest, PriorityCallsRunNewestFirstAheadOfWaitingCalls) {
    // The first two calls take both loaders at once, so only the calls from "c" onwards wait and
    // have an order.
    CallManager::httpGet("a");
    CallManager::httpGet("b");
    CallManager::httpGet("c");
    CallManager::httpGet("p1", {}, {}, {}, rt::Value::object({{"priority", true}}));
    CallManager::httpGet("p2", {}, {}, {}, rt::Value::object({{"priority", true}}));
    std::vector<std::string> order;
    for (auto& c : CallManager::queuedCalls()) {
        order.push_back(c->url.substr(BASE.size()));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"p2", "p1", "c"}));

    http.reply(0, "1");
    EXPECT_EQ(http.sent.size(), 2u) << "the queue is checked 1 ms after a call ends";
    advance(1);
    ASSERT_EQ(http.sent.size(), 3u);
    EXPECT_EQ(request(2).url, BASE + "p2");
    // Indexes follow the order of sending: 1 is "b" and 2 is "p2". Each reply frees a loader for
    // the next call in line.
    http.reply(1, "1");
    advance(1);
    EXPECT_EQ(request(3).url, BASE + "p1");
    http.reply(2, "1");
    advance(1);
    EXPECT_EQ(request(4).url, BASE + "c");
}

TEST_F(CallManagerTest, BusyDedicatedPoolAtTheHeadHoldsBackGeneralCalls) {
    CallManager::addDedicatedLoader("tracker", 1);
    const rt::Value tracker = rt::Value::object({{"loaderId", "tracker"}});
    EXPECT_TRUE(CallManager::httpPost("stats/1", {}, {}, {}, tracker));
    // False here means that the call did not start at once, not that it was refused: it waits for
    // the only tracker loader. The queue is served strictly from its head, so the general call
    // behind it waits too, although both general loaders are free.
    EXPECT_FALSE(CallManager::httpPost("stats/2", {}, {}, {}, tracker));
    EXPECT_FALSE(CallManager::httpGet("general"));
    EXPECT_EQ(CallManager::freeLoaders(), 2u);
    EXPECT_EQ(http.sent.size(), 1u);

    http.reply(0, "ok");
    advance(1);
    ASSERT_EQ(http.sent.size(), 2u);
    EXPECT_EQ(request(1).url, BASE + "stats/2");
    http.reply(1, "ok");
    advance(1);
    ASSERT_EQ(http.sent.size(), 3u);
    EXPECT_EQ(request(2).url, BASE + "general");

    Outcome o;
    // A pool name that does not exist ends the call with an error right away instead of leaving it
    // in the queue, where it would block the calls behind it.
    EXPECT_FALSE(CallManager::httpGet("x", {}, o.ok(), o.err(),
                                      rt::Value::object({{"loaderId", "nosuchpool"}})));
    ASSERT_EQ(o.errors.size(), 1u);
    EXPECT_EQ(o.errors[0].code, CallError::UNKNOWN_LOADER);
}

TEST_F(CallManagerTest, UniqueCallsAreRefusedWhileTheSameUrlIsLoadingQueuedOrRetrying) {
    const rt::Value unique = rt::Value::object({{"unique", true}});
    Outcome o;
    EXPECT_TRUE(CallManager::httpGet("u", {}, o.ok(), o.err(), unique));
    // The comparison is made on the completed url: "u" and "/u" both become the base followed by
    // "u".
    EXPECT_FALSE(CallManager::httpGet("/u", {}, o.ok(), o.err(), unique));
    ASSERT_EQ(o.errors.size(), 1u);
    EXPECT_EQ(o.errors[0].code, 10007);
    EXPECT_EQ(o.errors[0].msg.value_or(""), "already called (unique)");
    EXPECT_TRUE(CallManager::httpGet("u")) << "only the unique call itself is checked";

    CallManager::httpGet("q");  // waits: both loaders are busy
    EXPECT_FALSE(CallManager::httpGet("q", {}, o.ok(), o.err(), unique));
    EXPECT_EQ(o.errors.size(), 2u);

    http.reply(0, R"({"error":"expired","errorCode":40002})");
    EXPECT_FALSE(CallManager::httpGet("u", {}, o.ok(), o.err(), unique)) << "waiting to retry";
    EXPECT_EQ(o.errors.size(), 3u);
    http.reply(1, "1");
    advance(4000);
}

TEST_F(CallManagerTest, SessionKeyGoesToTheServiceOnly) {
    LocalStorage::setGlobalOption("authKey", "K1");
    // Eight loaders let all seven calls go out at once, so that each can be looked up by its
    // index.
    CallManager::setup(std::nullopt, 8);
    CallManager::httpGet("me", rt::Value::object({{"a", 1}}));
    // Switching the header off affects only the header; the key still goes into the query of this
    // GET.
    CallManager::httpGet("me", {}, {}, {}, rt::Value::object({{"header", false}}));
    rt::Value form = rt::Value::object({{"b", "x y"}});
    CallManager::httpPost("save", form);
    CallManager::httpGet("http://svc.test/api/abs");
    CallManager::httpGet("http://cdn.other/pic.png", rt::Value::object({{"a", 1}}));
    CallManager::httpGet("https://svc.test/api/tls");
    CallManager::httpGet("http://svc.test.evil/x");
    ASSERT_EQ(http.sent.size(), 7u);

    EXPECT_EQ(http.header(0, "authKey").value_or(""), "K1");
    EXPECT_EQ(request(0).url, BASE + "me?a=1&authKey=K1");
    EXPECT_FALSE(http.header(1, "authKey"));
    EXPECT_EQ(request(1).url, BASE + "me?authKey=K1");
    EXPECT_EQ(http.header(2, "authKey").value_or(""), "K1");
    // A POST carries the key in its header alone, so neither the form body nor the url contains
    // it.
    EXPECT_EQ(request(2).body, "b=x%20y");
    EXPECT_EQ(request(2).url, BASE + "save");
    EXPECT_FALSE(form.has("authKey")) << "the caller's parameters are not changed";
    EXPECT_EQ(http.header(3, "authKey").value_or(""), "K1");
    // These are another host, the service's host over https, and a longer host name that merely
    // begins with the service's. Comparing only the start of the host name would let the last one
    // receive the key.
    for (std::size_t i : {4u, 5u, 6u}) {
        EXPECT_FALSE(http.header(i, "authKey")) << request(i).url;
        EXPECT_EQ(request(i).url.find("K1"), std::string::npos) << request(i).url;
    }
    ASSERT_TRUE(CallManager::headers());
    // The url of request 0 does contain the key, so the url written to the log has to leave it
    // out.
    for (const auto& l : logs) {
        EXPECT_EQ(l.find("K1"), std::string::npos) << l;
    }
}

TEST_F(CallManagerTest, NoKeyNoAuthKey) {
    CallManager::httpGet("me");
    EXPECT_EQ(request(0).url, BASE + "me");
    EXPECT_FALSE(CallManager::headers());
}

TEST_F(CallManagerTest, RepliesBecomeResultsOrErrors) {
    // A reply fails when its "error" is neither 0 nor empty. The code may be a number or numeric
    // text, and is 0 when absent. A 404 text fails even under status 200, with no message, which
    // the table writes as "null". Binary calls skip these checks, and their bytes are compared
    // with the body instead of the expected column. Text that is not JSON arrives as a plain
    // string. On status 500 a readable failure reply takes precedence over the general I/O error.
    struct Case {
        const char* name;
        std::string body;
        int status;
        rt::Value options;
        bool success;
        std::string expected;  // result as JSON, or the error's msg
        int code;
    } cases[] = {
        {"404 text", "404 page not found", 200, {}, false, "null", 404},
        {"404 binary", "404", 200, rt::Value::object({{"format", "binary"}}), true, "", 0},
        {"failure reply",
         R"({"error":"UNKNOWN_NSID","errorCode":12})",
         200,
         {},
         false,
         "UNKNOWN_NSID",
         12},
        {"numeric text code", R"({"error":"E","errorCode":"77"})", 200, {}, false, "E", 77},
        {"no code", R"({"error":"E"})", 200, {}, false, "E", 0},
        {"error 0", R"({"error":0,"a":1})", 200, {}, true, R"({"error":0,"a":1})", 0},
        {"error empty", R"({"error":""})", 200, {}, true, R"({"error":""})", 0},
        {"not json", "hello there", 200, {}, true, R"("hello there")", 0},
        {"crlf removed", "{\"a\":\r\n1}", 200, {}, true, R"({"a":1})", 0},
        {"null", "null", 200, {}, true, "null", 0},
        {"array", "[1,2]", 200, {}, true, "[1,2]", 0},
        {"unparsed", R"({"a":1})", 200, rt::Value::object({{"parse", false}}), true,
         R"("{\"a\":1}")", 0},
        {"error page",
         "<html>oops</html>",
         500,
         {},
         false,
         "Error #9006: stream error (HTTP status 500)",
         rt::ERROR_IO},
        {"failure reply on 500", R"({"error":"E","errorCode":5})", 500, {}, false, "E", 5},
    };
    CallManager::setup(std::nullopt, 20);
    for (const auto& c : cases) {
        Outcome o;
        // Emptying the record makes the request of each case index 0 again.
        http.sent.clear();
        CallManager::httpGet("r", {}, o.ok(), o.err(), c.options);
        http.reply(0, c.body, c.status);
        ASSERT_EQ(o.count(), 1u) << c.name;
        if (c.success) {
            ASSERT_EQ(o.results.size(), 1u) << c.name;
            if (o.results[0].isBytes()) {
                EXPECT_EQ(o.results[0].asBytes(), rt::ByteArray(c.body.begin(), c.body.end()));
            } else {
                EXPECT_EQ(o.results[0].toJson(), c.expected) << c.name;
            }
        } else {
            ASSERT_EQ(o.errors.size(), 1u) << c.name;
            EXPECT_EQ(o.errors[0].msg.value_or("null"), c.expected) << c.name;
            EXPECT_EQ(o.errors[0].code, c.code) << c.name;
        }
        EXPECT_EQ(CallManager::runningCalls().size(), 0u) << c.name;
    }
}

TEST_F(CallManagerTest, TransportFailureCarriesTheRuntimeErrorIdAndText) {
    Outcome o;
    CallManager::httpGet("x", {}, o.ok(), o.err());
    http.failWith(0, rt::ERROR_CONNECT_FAILED, "Error #9002: connection failed");
    ASSERT_EQ(o.errors.size(), 1u);
    EXPECT_EQ(o.errors[0].code, rt::ERROR_CONNECT_FAILED);
    EXPECT_EQ(o.errors[0].msg.value_or(""), "Error #9002: connection failed");
    // The loader is free as soon as the failure has been delivered, without waiting for the 1 ms
    // queue check.
    EXPECT_EQ(CallManager::freeLoaders(), 2u);
}

TEST_F(CallManagerTest, ExpiredKeyIsRetriedTwiceThenFails) {
    LocalStorage::setGlobalOption("authKey", "old");
    int expired = 0;
    CallManager::authKeyExpired().add([&] { ++expired; });
    Outcome o;
    // The code is text here and a number in other tests; both forms start a retry.
    const std::string reply = R"({"error":"expired","errorCode":"40002"})";
    CallManager::httpPost("me", {}, o.ok(), o.err());
    http.reply(0, reply);
    EXPECT_EQ(expired, 1);
    // The expired reply is kept from the caller, who hears only of the final outcome.
    EXPECT_EQ(o.count(), 0u);
    advance(3999);
    EXPECT_EQ(http.sent.size(), 1u);
    // The key is replaced during the wait, and the resent request carries the new one, so headers
    // are built again for each attempt.
    LocalStorage::setGlobalOption("authKey", "new");
    advance(1);
    ASSERT_EQ(http.sent.size(), 2u);
    EXPECT_EQ(http.header(1, "authKey").value_or(""), "new");
    http.reply(1, reply);
    advance(4000);
    ASSERT_EQ(http.sent.size(), 3u);
    http.reply(2, reply);
    // The signal is raised only for the first expired reply of a call, not again for its retries.
    EXPECT_EQ(expired, 1);
    EXPECT_EQ(o.count(), 0u);
    // Requests went out at 0, 4000 and 8000 ms, and the failure comes after one more wait, at
    // 12000 ms. That is beyond the 10000 ms call timeout, so the timeout does not run across the
    // retries as a whole.
    advance(4000);
    EXPECT_EQ(http.sent.size(), 3u);
    ASSERT_EQ(o.errors.size(), 1u);
    EXPECT_EQ(o.errors[0].msg.value_or(""), "failed after 2 retries");
    EXPECT_EQ(o.errors[0].code, 0);
    EXPECT_EQ(CallManager::freeLoaders(), 2u);
    EXPECT_TRUE(CallManager::runningCalls().empty());
    EXPECT_TRUE(logged("[Call::retry] #0"));
    EXPECT_TRUE(logged("[Call::retry] #1"));
}

TEST_F(CallManagerTest, RetryingCallsLeaveTheLoadersToTheReLogin) {
    const std::string expiredReply = R"({"error":"expired","errorCode":40002})";
    Outcome a, b, login;
    // The handler starts a call while an expired reply is still being handled. The waiting call
    // must have given up its loader by then, or the login would queue behind the calls that depend
    // on it.
    CallManager::authKeyExpired().add(
        [&] { CallManager::httpPost("go/setPlayerAsync", {}, login.ok(), login.err()); });
    CallManager::httpPost("one", {}, a.ok(), a.err());
    CallManager::httpPost("two", {}, b.ok(), b.err());
    http.reply(0, expiredReply);
    http.reply(1, expiredReply);
    // Two first sends plus one login for each expired call make four, since the signal is raised
    // per call.
    ASSERT_EQ(http.sent.size(), 4u) << "both re-logins went out while the calls wait";
    EXPECT_EQ(request(2).url, BASE + "go/setPlayerAsync");
    EXPECT_EQ(request(3).url, BASE + "go/setPlayerAsync");
    http.reply(2, R"({"ok":1})");
    http.reply(3, R"({"ok":1})");
    EXPECT_EQ(login.results.size(), 2u);
    // Both logins have ended by now, so both loaders are free when the two waits run out, and the
    // retries become requests 4 and 5.
    advance(4000);
    ASSERT_EQ(http.sent.size(), 6u);
    http.reply(4, "1");
    http.reply(5, "2");
    EXPECT_EQ(a.results.size(), 1u);
    EXPECT_EQ(b.results.size(), 1u);
}

TEST_F(CallManagerTest, TimeOutEndsTheCallAndIsNeverRetried) {
    Outcome o;
    CallManager::httpGet("slow", {}, o.ok(), o.err());
    advance(9999);
    EXPECT_EQ(o.count(), 0u);
    // Exactly 10000 ms after the start; at 9999 the call was still open.
    advance(1);
    ASSERT_EQ(o.errors.size(), 1u);
    EXPECT_EQ(o.errors[0].msg.value_or(""), "call timeout (10000ms)");
    EXPECT_EQ(o.errors[0].code, 0);
    // The manager also cancels the request in the transport, so a late reply cannot reach the
    // ended call.
    EXPECT_EQ(http.cancelled, 1);
    EXPECT_EQ(CallManager::freeLoaders(), 2u);
    // A minute is far more than the 4000 ms retry wait, so a resend would have shown up.
    advance(60000);
    EXPECT_EQ(http.sent.size(), 1u);

    Outcome patient;
    // A timeout of 0 means no limit: after 1000000 ms the call is still open and takes its reply
    // normally.
    CallManager::httpGet("slow", {}, patient.ok(), patient.err(),
                         rt::Value::object({{"timeout", 0}}));
    advance(1e6);
    EXPECT_EQ(patient.count(), 0u);
    http.reply(1, "late");
    EXPECT_EQ(patient.results.size(), 1u);
}

TEST_F(CallManagerTest, ThrowingCallbacksLeakNeitherCallNorLoader) {
    CallManager::httpGet("a", {}, [](const rt::Value&) { throw std::runtime_error("bad"); });
    // An int is thrown on purpose: a handler that caught only std::exception would let it escape.
    // The first callback covers the ordinary exception on the success path.
    CallManager::httpGet("b", {}, {}, [](const CallError&) { throw 42; });
    CallManager::httpGet("c");
    http.reply(0, "1");
    http.failWith(1, rt::ERROR_IO, "io");
    EXPECT_TRUE(CallManager::runningCalls().empty());
    EXPECT_EQ(CallManager::freeLoaders(), 2u);
    advance(1);
    EXPECT_EQ(http.sent.size(), 3u) << "the queue goes on";
}

TEST_F(CallManagerTest, InfoPassesStatsAndParametersComeLast) {
    Outcome o;
    CallManager::httpGet(
        "x", {}, o.ok(), o.err(),
        rt::Value::object({{"info", true}, {"parameters", rt::Value::array({"a", "b"})}}));
    // Only the clock moves, no timers run. Of the 100 ms in total, 30 are reported as connecting,
    // which leaves 70 for receipt.
    clock.advance(100);
    http.reply(0, "{}", 200, 30);
    ASSERT_EQ(o.results.size(), 1u);
    EXPECT_TRUE(o.stats[0].received);
    EXPECT_EQ(o.stats[0].totalTime, 100);
    EXPECT_EQ(o.stats[0].openingTime, 30);
    EXPECT_EQ(o.stats[0].receiptTime, 70);
    EXPECT_EQ(o.params[0].size(), 2u);
    EXPECT_EQ(o.params[0][1].toString(), "b");

    CallManager::httpGet("y", {}, o.ok(), o.err(), rt::Value::object({{"parameters", "one"}}));
    http.reply(1, "{}");
    EXPECT_FALSE(o.stats[1].received) << "no stats without info";
    // A single value that is not an array is passed on as a list with one entry.
    ASSERT_EQ(o.params[1].size(), 1u);
    EXPECT_EQ(o.params[1][0].toString(), "one");

    CallStats seen;
    CallManager::httpGet(
        "z", {}, [&](const rt::Value&, const CallStats& s) { seen = s; }, {},
        rt::Value::object({{"info", true}}));
    http.reply(2, "{}");
    EXPECT_TRUE(seen.received);
}

TEST_F(CallManagerTest, LogLinesFollowTheDebugOption) {
    CallManager::httpGet("x");
    clock.advance(5);
    http.reply(0, "1");
    EXPECT_TRUE(logged("[Call::load] [Call id=1 url=\"" + BASE + "x\"] (0)"));
    // The reply's connect time is 0, so all 5 ms count as receipt time.
    EXPECT_TRUE(logged("[Call::complete] [Call id=1 url=\"" + BASE +
                       "x\"] (totalTime=5ms openingTime=0 receiptTime=5)"));
    CallManager::httpGet("y");
    http.reply(1, R"({"error":"E","errorCode":3})");
    EXPECT_TRUE(logged("[Call::error] [Call id=2 url=\"" + BASE +
                       "y\"] : E (3) (totalTime=0ms openingTime=0 receiptTime=0)"));

    logs.clear();
    rt::Value quiet = rt::Value::object({{"debug", false}});
    CallManager::httpGet("z", {}, {}, {}, quiet);
    http.reply(2, "1");
    EXPECT_TRUE(logs.empty());
    EXPECT_EQ(quiet.size(), 1u) << "the caller's options are not changed";
}

TEST_F(CallManagerTest, BodiesAndQueries) {
    // Eight loaders let the six calls go out at once, so the indexes below follow the order of the
    // calls.
    CallManager::setup(std::nullopt, 8);
    CallManager::httpPost("form", rt::Value::object({{"a", 1}, {"b", "x y&z"}}));
    CallManager::postData("raw", "{\"j\":1}", "application/json");
    CallManager::postData("bin", rt::Value::bytes({0, 1, 255}), "application/octet-stream");
    // An object given to postData without a content type is form-encoded, just as httpPost does
    // it.
    CallManager::postData("plain", rt::Value::object({{"k", "v"}}));
    CallManager::httpHead("head", rt::Value::object({{"q", 1}}));
    CallManager::httpGet("text", "a=1&b=2");
    ASSERT_EQ(http.sent.size(), 6u);
    EXPECT_EQ(request(0).method, rt::HttpRequest::Method::POST);
    // The "&" inside the value becomes %26; left as it is, it would start a new pair.
    EXPECT_EQ(request(0).body, "a=1&b=x%20y%26z");
    EXPECT_EQ(request(0).contentType, "");
    EXPECT_EQ(request(1).body, "{\"j\":1}");
    EXPECT_EQ(request(1).contentType, "application/json");
    // The length is given because the data begins with a zero byte, at which a plain C string
    // would end.
    EXPECT_EQ(request(2).body, std::string("\0\1\xff", 3));
    EXPECT_EQ(request(3).body, "k=v");
    EXPECT_EQ(request(3).contentType, "");
    EXPECT_EQ(request(4).method, rt::HttpRequest::Method::HEAD);
    EXPECT_EQ(request(4).url, BASE + "head?q=1");
    // Parameters given as text are attached to the url as they stand.
    EXPECT_EQ(request(5).url, BASE + "text?a=1&b=2");
}

TEST_F(CallManagerTest, DefaultOptionsApplyUnderTheCallersOwn) {
    CallManager::reset();
    CallManager::setup(
        BASE, 2, 500, [this](const std::string& l) { logs.push_back(l); }, {}, 0,
        rt::Value::object({{"debug", false}, {"format", "binary"}}));
    Outcome o;
    // The caller's format replaces the default "binary", so "[1]" is parsed into an array. The
    // default debug setting still applies, and nothing is logged.
    CallManager::httpGet("a", {}, o.ok(), o.err(), rt::Value::object({{"format", "text"}}));
    http.reply(0, "[1]");
    ASSERT_EQ(o.results.size(), 1u);
    EXPECT_TRUE(o.results[0].isArray());
    EXPECT_TRUE(logs.empty());
    CallManager::httpGet("b", {}, o.ok(), o.err());
    // This call sets no timeout of its own, so the 500 ms given to setup apply.
    advance(500);
    ASSERT_EQ(o.errors.size(), 1u);
    EXPECT_EQ(o.errors[0].msg.value_or(""), "call timeout (500ms)");
}

TEST_F(CallManagerTest, CustomParseFunction) {
    CallManager::setParseFunction([](const std::string& t) -> std::optional<rt::Value> {
        if (t == "boom") {
            throw std::runtime_error("parse");
        }
        return rt::Value("parsed:" + t);
    });
    Outcome o;
    CallManager::httpGet("a", {}, o.ok(), o.err());
    CallManager::httpGet("b", {}, o.ok(), o.err());
    http.reply(0, "x");
    http.reply(1, "boom");
    ASSERT_EQ(o.results.size(), 2u);
    EXPECT_EQ(o.results[0].toString(), "parsed:x");
    // When the parse function throws, the call still succeeds and delivers the unparsed text.
    EXPECT_EQ(o.results[1].toString(), "boom");
}

TEST_F(CallManagerTest, LocalFilesAreReadFromTheApplicationFolderOnly) {
    const std::string oldFolder = Asset::applicationFolder();
    Asset::setApplicationFolder(dir.string());
    std::filesystem::create_directories(dir / "data");
    std::ofstream(dir / "data" / "sounds.json") << R"({"sounds":[1]})";
    Outcome o;
    CallManager::httpGet("./data/sounds.json", {}, o.ok(), o.err());
    // A path that leads out of the application folder ends in a security error.
    CallManager::httpGet("./../secret.json", {}, o.ok(), o.err());
    EXPECT_EQ(o.count(), 0u) << "files arrive later, like any reply";
    advance(0);
    advance(1);
    // The folder is a global setting, so it is restored before the first ASSERT, which could leave
    // the test early.
    Asset::setApplicationFolder(oldFolder);
    ASSERT_EQ(o.results.size(), 1u);
    EXPECT_EQ(o.results[0]["sounds"].size(), 1u);
    ASSERT_EQ(o.errors.size(), 1u);
    EXPECT_EQ(o.errors[0].code, rt::ERROR_SECURITY);
    EXPECT_TRUE(http.sent.empty());
}

TEST_F(CallManagerTest, ConfigurationIsFetchedThroughTheChannel) {
    Config::reset();
    // This channel fetches the configuration through the call manager, so its request appears in
    // the fake transport like any other.
    ConfigChannel::install(std::make_shared<CallManagerConfigChannel>());
    int completed = 0;
    std::string failure;
    Config::loadFromUrl(
        BASE, rt::Value::object({{"uid", 7}, {"locale", "fr_FR"}}), [&] { ++completed; },
        [&](const std::string& m) { failure = m; });
    ASSERT_EQ(http.sent.size(), 1u);
    EXPECT_EQ(request(0).method, rt::HttpRequest::Method::POST);
    EXPECT_EQ(request(0).url, BASE + "getConfig");
    EXPECT_EQ(request(0).body, "uid=7&locale=fr_FR");
    http.reply(0, R"({"SITE_URL":"http://site.test/","CALL_TIMEOUT":5000})");
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(Config::getStr("SITE_URL").value_or(""), "http://site.test/");

    Config::loadFromUrl(
        BASE, rt::Value::object(), [&] { ++completed; },
        [&](const std::string& m) { failure = m; });
    http.failWith(1, rt::ERROR_CONNECT_FAILED, "Error #9002: connection failed");
    EXPECT_EQ(failure, "Error #9002: connection failed");
    // The fixture does not reset the configuration or its channel, so the test does it here to
    // keep them from later tests.
    Config::reset();
    ConfigChannel::reset();
}

}  // namespace
}  // namespace velto

namespace velto {
namespace {

// A text reply is held whole and parsed, so past its cap the call fails clearly; a binary
// download of the same size still arrives.
TEST_F(CallManagerTest, TextRepliesOverHttpHaveASizeCapOfTheirOwn) {
    const std::size_t cap = rt::HttpRequest::MAX_TEXT_REPLY_BYTES;
    testsupport::LoopbackHttpServer server;
    // The size is captured by value because the handlers run later, after this lambda has
    // returned.
    auto serve = [&server](const std::string& path, std::size_t size) {
        // Served as they are: a text type would have the server compress megabytes (brotli at
        // its best) on its thread first, for seconds on a busy machine, past the guard below.
        auto body = [size](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(size, 'a'), "application/octet-stream");
        };
        server.server.Get(path, body);
        server.server.Post(path, body);
    };
    // One reply is exactly at the cap and the other a single byte over, which shows that the cap
    // itself is still allowed.
    serve("/fits", cap);
    serve("/big", cap + 1);
    server.start();
    rt::CurlTransport curl;
    rt::HttpTransport::install(&curl);
    Outcome fits, big, binary;
    CallManager::httpGet(server.url("/fits"), {}, fits.ok(), fits.err());
    CallManager::httpGet(server.url("/big"), {}, big.ok(), big.err());
    CallManager::httpGet(server.url("/big"), {}, binary.ok(), binary.err(),
                         rt::Value::object({{"format", "binary"}}));
    // The deadline only guards against a hang.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The deadline uses real time, while the manager's clock moves 1 ms per round however long the
    // pump takes. The 10000 ms call timeout would therefore need about 10000 rounds. With two
    // loaders, the binary call waits until one of the others ends.
    while (fits.count() + big.count() + binary.count() < 3 &&
           std::chrono::steady_clock::now() < deadline) {
        curl.pump(50);
        // The next queued call starts on a 1 ms check.
        advance(1);
    }
    // The fake goes back in before the asserts, which may return early, and before the local curl
    // transport is destroyed.
    rt::HttpTransport::install(&http);
    ASSERT_EQ(fits.results.size(), 1u);
    EXPECT_EQ(fits.results[0].asString().size(), cap);
    ASSERT_EQ(big.errors.size(), 1u);
    EXPECT_EQ(big.errors[0].code, rt::ERROR_REPLY_TOO_LARGE);
    EXPECT_NE(big.errors[0].msg.value_or("").find("reply too large"), std::string::npos)
        << big.errors[0].msg.value_or("");
    ASSERT_EQ(binary.results.size(), 1u);
    EXPECT_EQ(binary.results[0].asBytes().size(), cap + 1);
}

}  // namespace
}  // namespace velto
