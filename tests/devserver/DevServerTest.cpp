/*
 * Runs the development server on a loopback port and talks to it as the game client would: form
 * posts, JSON calls, binary remoting envelopes and file requests. The control endpoint changes the
 * server's state, and the tests read the effect back through /getConfig or directly from that
 * state. Most of them use a server inside the test process. The last one starts the real program
 * and checks its first output line, its descriptor limit and its exit.
 */
#include "DevServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "devserver/DevServerTestSupport.h"
#include "platform/amf/RemotingEnvelope.h"
#include "services/CampaignArea.h"

using devserver::JsonReply;
using devserver::JsonRequest;
using rt::Value;
using rt::amf::RemotingEnvelope;

namespace {

class DevServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The endpoint is added before the server starts. The final true makes it require a
        // session, which is why the handler can read userId without checking it: a call without a
        // known key is refused earlier.
        running.server->jsonService().add(
            "test/whoami",
            [](const JsonRequest& req) {
                return JsonReply::ok(Value::object({{"uid", *req.userId}}));
            },
            true);
        ASSERT_TRUE(running.start());
        running.server->state().addSession("key-7", 7);
    }

    // Turns a reply into a value. Its checks are not fatal, because a function that returns a
    // value cannot use ASSERT, so a failed call gives an empty value and the test goes on.
    Value json(const httplib::Result& r) {
        EXPECT_TRUE(r) << "no reply";
        if (!r) {
            return {};
        }
        auto v = Value::parseJson(r->body);
        EXPECT_TRUE(v.has_value()) << r->body;
        return v ? *v : Value();
    }

    Value postConfig(httplib::Client& c) {
        httplib::Params form{{"locale", "fr_FR"},
                             {"provider", "guest"},
                             {"platform", "android"},
                             {"version", "1.0.0"}};
        return json(c.Post("/getConfig", form));
    }

    // Sends one envelope through the gateway as real HTTP, so encoding, content type and decoding
    // are all covered on the way. A failure at any step is recorded and gives an empty envelope,
    // in which replyTo() may find nothing.
    RemotingEnvelope call(const RemotingEnvelope& request) {
        auto bytes = request.encode();
        auto c = running.client();
        auto r = c.Post(std::string(devserver::RemotingGateway::PATH),
                        std::string(bytes.begin(), bytes.end()),
                        std::string(RemotingEnvelope::CONTENT_TYPE));
        EXPECT_TRUE(r);
        if (!r) {
            return {};
        }
        EXPECT_EQ(r->get_header_value("Content-Type"), RemotingEnvelope::CONTENT_TYPE);
        auto reply = RemotingEnvelope::decode(reinterpret_cast<const std::uint8_t*>(r->body.data()),
                                              r->body.size());
        EXPECT_TRUE(reply.ok()) << reply.error();
        return reply.ok() ? reply.value() : RemotingEnvelope();
    }

    // GoogleTest builds a new fixture for each test, so maintenance mode, sessions and overrides
    // set in one test do not reach the next.
    devtest::RunningServer running;
};

}  // namespace

TEST_F(DevServerTest, GetConfigPointsEveryAddressAtThisServer) {
    auto c = running.client();
    Value config = postConfig(c);
    // The base address ends in a slash, so the other addresses are made by appending to it without
    // one.
    std::string base = running.server->baseUrl();
    EXPECT_EQ(config["SITE_URL"].asString(), base);
    EXPECT_EQ(config["STATIC_URL"].asString(), base + "static/");
    EXPECT_EQ(std::string(config["AMFPHP_HOST"].asString()) +
                  std::string(config["AMFPHP_GATEWAY"].asString()),
              base + "gateway");
    // The $LANG mark is sent as it stands and not filled in here. The language comes separately,
    // cut from "fr_FR" to "fr".
    EXPECT_EQ(config["TEXTS_FILES_LOCATION"].asString(), "data/texts/$LANG/");
    EXPECT_EQ(config["LANG"].asString(), "fr");
    EXPECT_FALSE(config["MAINTENANCE"].toBoolean());

    // A Host that names another machine is not echoed into the addresses.
    httplib::Headers forged{{"Host", "evil.example:80"}};
    auto r = c.Post("/getConfig", forged, httplib::Params{{"locale", "en"}});
    EXPECT_EQ(json(r)["SITE_URL"].asString(), base);
    // The loopback's other name with the right port is accepted, and the addresses then use the
    // name that the client itself used.
    httplib::Headers localhost{{"Host", "localhost:" + std::to_string(running.server->port())}};
    r = c.Post("/getConfig", localhost, httplib::Params{{"locale", "en"}});
    EXPECT_EQ(json(r)["SITE_URL"].asString(),
              "http://localhost:" + std::to_string(running.server->port()) + "/");
}

// Any web page in the developer's browser may post plain text or a form to the loopback, or
// JSON with its own Origin; only JSON without a foreign Origin steers the server, however many
// Origin headers the request carries.
TEST_F(DevServerTest, ControlEndpointsTakeOnlySameOriginJson) {
    const std::string own = "http://127.0.0.1:" + std::to_string(running.server->port());
    struct Case {
        std::string contentType;
        std::vector<std::string> origins;
        int status;
    };
    // A wrong content type gives 415 and a foreign origin 403. Another port on localhost counts as
    // foreign, and so does "null". The mixed pairs come in both orders because a check of only the
    // first or only the last Origin would let one of them through. The accepted cases must stay at
    // the end: they turn maintenance on, and a refused case after them would fail its check that
    // it is off.
    const Case cases[] = {
        {"text/plain", {}, 415},
        {"application/x-www-form-urlencoded", {}, 415},
        {"application/json", {"http://evil.test"}, 403},
        {"application/json", {"null"}, 403},
        {"application/json", {"http://localhost:1"}, 403},
        {"application/json", {own, "http://evil.test"}, 403},
        {"application/json", {"http://evil.test", own}, 403},
        {"text/plain", {own}, 415},
        {"application/json", {own}, 200},
        {"application/json", {own, own}, 200},
        {"Application/JSON; charset=utf-8", {}, 200},
    };
    auto c = running.client();
    const std::pair<std::string, std::string> endpoints[] = {
        {"/__control", R"({"maintenance":true})"},
        {devserver::CampaignArea::CONTROL_PATH, "null"},
    };
    for (const auto& [path, body] : endpoints) {
        for (const Case& k : cases) {
            std::string trace = path + " " + k.contentType;
            httplib::Headers headers;
            for (const auto& origin : k.origins) {
                // The headers are a multimap, so a second Origin is sent beside the first and does
                // not replace it.
                headers.emplace("Origin", origin);
                trace += " " + origin;
            }
            SCOPED_TRACE(trace);
            auto r = c.Post(path, headers, body, k.contentType.c_str());
            ASSERT_TRUE(r);
            EXPECT_EQ(r->status, k.status);
            if (k.status != 200) {
                // The status alone would not show that the command was left undone, so the
                // configuration is read back too.
                EXPECT_FALSE(postConfig(c)["MAINTENANCE"].toBoolean());
            }
        }
        // The accepted cases have left maintenance on, and the next endpoint's refused cases need
        // it off.
        ASSERT_EQ(c.Post("/__control", R"({"maintenance":false})", "application/json")->status,
                  200);
    }
}

// Each value of the control has its range; one outside it refuses the whole command, naming the
// value, instead of being clamped or wrapped around.
TEST_F(DevServerTest, ControlRefusesValuesOutOfTheirRange) {
    auto c = running.client();
    // The values lie below zero, above the limit, between whole numbers or are of the wrong type.
    // 4294967296 is 2 to the power of 32, which would become 0 if it were cut to 32 bits, and
    // 10001 is one more than the longest delay allowed.
    const struct {
        const char* values;
        const char* named;
    } cases[] = {
        {R"("slowMs": 1e12)", "slowMs"},
        {R"("slowMs": -1)", "slowMs"},
        {R"("slowMs": 2.5)", "slowMs"},
        {R"("slowMs": "5")", "slowMs"},
        {R"("extractDelayMs": -5)", "extractDelayMs"},
        {R"("extractDelayMs": 10001)", "extractDelayMs"},
        {R"("failGetConfig": 1e12)", "failGetConfig"},
        {R"("failGetConfig": -3)", "failGetConfig"},
        {R"("gameSteps": 4294967296)", "gameSteps"},
        {R"("wallet": {"userId": 7, "coins": 1e12})", "coins"},
        {R"("wallet": {"userId": -7, "coins": 5})", "userId"},
        {R"("wallet": {"userId": 7, "tokens": -1})", "tokens"},
        {R"("credits": {"tokens": 3, "coins": -2})", "coins"},
        {R"("credits": {"tokens": 1e10})", "tokens"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.values);
        // Puts a valid command in front of the bad value, for example {"maintenance": true,
        // "slowMs": -1}. If the server applied values while still checking them, maintenance would
        // be on afterwards.
        auto r = c.Post("/__control", std::string(R"({"maintenance": true, )") + k.values + "}",
                        "application/json");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 400);
        auto reply = rt::Value::parseJson(r->body);
        ASSERT_TRUE(reply);
        EXPECT_THAT((*reply)["error"].toString(), testing::HasSubstr(k.named));
        EXPECT_FALSE(postConfig(c)["MAINTENANCE"].toBoolean()) << "applied in part";
    }
    EXPECT_EQ(running.server->state().slowMs(), 0);
    EXPECT_EQ(running.server->state().extractDelayMs(), 0);

    // The ends of the ranges are themselves allowed: 0 for slowMs and failGetConfig, and 10000 for
    // extractDelayMs.
    auto r = c.Post("/__control", R"({"slowMs": 0, "extractDelayMs": 10000, "failGetConfig": 0})",
                    "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << r->body;
    EXPECT_EQ(running.server->state().extractDelayMs(), 10000);
}

TEST_F(DevServerTest, ControlEndpointSteersGetConfig) {
    auto c = running.client();
    auto post = [&](const char* body) { return c.Post("/__control", body, "application/json"); };

    ASSERT_EQ(post(R"({"maintenance":true})")->status, 200);
    EXPECT_TRUE(postConfig(c)["MAINTENANCE"].toBoolean());

    // failGetConfig is a count that runs down: with 2, the next two requests get a 503, and the
    // third is answered normally and shows that maintenance was switched off by the same command.
    ASSERT_EQ(post(R"({"maintenance":false,"failGetConfig":2})")->status, 200);
    for (int i = 0; i < 2; ++i) {
        auto r = c.Post("/getConfig", httplib::Params{});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 503);
        EXPECT_EQ(json(r)["errorCode"].asNumber(), 503);
    }
    EXPECT_FALSE(postConfig(c)["MAINTENANCE"].toBoolean());

    // A value in "config" overrides the served one, and null takes the key out altogether, which
    // is not the same as serving it empty.
    ASSERT_EQ(post(R"({"config":{"DEBUG":true,"MAX_BUDDIES":null}})")->status, 200);
    Value config = postConfig(c);
    EXPECT_TRUE(config["DEBUG"].toBoolean());
    EXPECT_FALSE(config.has("MAX_BUDDIES"));
    // A debug client's session key comes with debug mode only.
    EXPECT_EQ(config["DEBUG_AUTH_KEY"].toString().size(), 32u);
    // Undoes both kinds of change: the removed key is back, and the session key goes away together
    // with the DEBUG override.
    ASSERT_EQ(post(R"({"resetConfig":true})")->status, 200);
    EXPECT_TRUE(postConfig(c).has("MAX_BUDDIES"));
    EXPECT_FALSE(postConfig(c).has("DEBUG_AUTH_KEY"));

    // One example for each way to be refused: text that is not JSON, JSON that is not an object,
    // an unknown command, and a known command without the fields it needs.
    for (const char* bad : {"not json", "[1]", R"({"reboot":true})", R"({"addSession":{}})"}) {
        auto r = post(bad);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 400) << bad;
        EXPECT_TRUE(json(r).has("error")) << bad;
    }
}

// The time is taken from a posted form or from the query, and comes back as a bare JSON number,
// without an object around it.
TEST_F(DevServerTest, PingEchoesTheTime) {
    auto c = running.client();
    EXPECT_EQ(json(c.Post("/ping", httplib::Params{{"time", "1234567"}})).asNumber(), 1234567);
    EXPECT_EQ(json(c.Get("/ping?time=99")).asNumber(), 99);
}

TEST_F(DevServerTest, CallsThatNeedASessionRefuseAnUnknownKey) {
    auto c = running.client();
    // The body is empty plain text, so the key can only come from the header. An unknown key and a
    // missing one get the same code, 40002, which the client treats as an expired session.
    Value refused =
        json(c.Post("/test/whoami", httplib::Headers{{"authKey", "nope"}}, "", "text/plain"));
    EXPECT_EQ(refused["errorCode"].asNumber(), 40002);
    EXPECT_TRUE(refused["error"].toBoolean());
    EXPECT_EQ(json(c.Post("/test/whoami", httplib::Params{}))["errorCode"].asNumber(), 40002);

    EXPECT_EQ(json(c.Post("/test/whoami", httplib::Headers{{"authKey", "key-7"}}, "",
                          "text/plain"))["uid"]
                  .asNumber(),
              7);
    // A GET may carry the key as a query parameter too.
    EXPECT_EQ(json(c.Get("/test/whoami?authKey=key-7"))["uid"].asNumber(), 7);

    // A session can also be added while the server runs, and the key is valid from the next
    // request on.
    ASSERT_EQ(c.Post("/__control", R"({"addSession":{"key":"fresh","uid":12}})", "application/json")
                  ->status,
              200);
    EXPECT_EQ(json(c.Get("/test/whoami?authKey=fresh"))["uid"].asNumber(), 12);
}

TEST_F(DevServerTest, RemotingRoundTripChecksTheSessionKey) {
    // The false in the header means that the receiver may ignore it if it does not know it. The
    // arguments come back in the reply, which shows that they survived encoding and decoding in
    // both directions.
    auto reply = call(RemotingEnvelope::request("QBELL_SVC.ping", "/1", {7, "x"},
                                                {{"authKey", false, Value("key-7")}}));
    const auto* result = reply.replyTo("/1");
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->isResult());
    EXPECT_EQ(result->responseUri, "null");
    EXPECT_TRUE(result->body["pong"].toBoolean());
    EXPECT_EQ(result->body["userId"].asNumber(), 7);
    EXPECT_EQ(result->body["args"][1].asString(), "x");

    auto expired = call(RemotingEnvelope::request("QBELL_SVC.ping", "/2", {7},
                                                  {{"authKey", false, Value("stale")}}));
    ASSERT_NE(expired.replyTo("/2"), nullptr);
    EXPECT_TRUE(expired.replyTo("/2")->isStatus());
    // Over remoting the code is the string "40002", while the JSON endpoints send it as a number.
    // A client has to accept both.
    EXPECT_EQ(expired.replyTo("/2")->body["faultCode"].asString(), "40002");
    auto noKey = call(RemotingEnvelope::request("QBELL_SVC.ping", "/3", {7}));
    EXPECT_EQ(noKey.replyTo("/3")->body["faultCode"].asString(), "40002");
}

TEST_F(DevServerTest, GatewayFaultsOnUnknownMethodsAndHeadersAndAnswersEveryMessage) {
    // The first message names an unknown method, the second an unknown service, and only the third
    // can be answered. It must still get its result, so one fault may not end the batch. Replies
    // are found by the number each request carried, such as "/3".
    RemotingEnvelope batch;
    batch.headers.push_back({"authKey", false, Value("key-7")});
    batch.messages.push_back({"QBELL_SVC.nothing", "/1", Value::array()});
    batch.messages.push_back({"Other.ping", "/2", Value::array()});
    batch.messages.push_back({"QBELL_SVC.getServerTime", "/3", Value::array()});
    auto reply = call(batch);
    ASSERT_EQ(reply.messages.size(), 3u);
    EXPECT_EQ(reply.replyTo("/1")->body["faultCode"].asString(), "AMFPHP_INEXISTANT_METHOD");
    EXPECT_TRUE(reply.replyTo("/2")->isStatus());
    EXPECT_TRUE(reply.replyTo("/3")->body.isDate());

    // The true marks the header as one that the receiver must understand. The gateway does not
    // know "Secret", so it has to refuse even a method that it could otherwise answer.
    auto required = call(RemotingEnvelope::request("QBELL_SVC.getServerTime", "/4", {},
                                                   {{"Secret", true, Value("x")}}));
    EXPECT_TRUE(required.replyTo("/4")->isStatus());

    auto c = running.client();
    // A body that is no envelope has no message to address a fault to, so the refusal is a plain
    // HTTP 400.
    auto junk = c.Post(std::string(devserver::RemotingGateway::PATH), "<html>",
                       std::string(RemotingEnvelope::CONTENT_TYPE));
    ASSERT_TRUE(junk);
    EXPECT_EQ(junk->status, 400);
}

TEST_F(DevServerTest, ServesTheDataFolderAndRefusesPathsOutOfIt) {
    running.dir.write(running.dir.data() / "texts/fr/main.xml", "<datas/>");
    // A real file outside the data folder, so that a path which got out would find something to
    // return and the check below would notice it.
    running.dir.write(running.dir.outside() / "secret.txt", "secret");
    auto c = running.client();
    // Both prefixes lead to the same file, because the client may ask for it under the static
    // address as well.
    for (const char* path : {"/data/texts/fr/main.xml", "/static/swf/data/texts/fr/main.xml"}) {
        auto r = c.Get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 200) << path;
        EXPECT_EQ(r->body, "<datas/>") << path;
        EXPECT_EQ(r->get_header_value("Content-Type"), "application/xml") << path;
    }
    EXPECT_EQ(c.Get("/data/texts/fr/missing.xml")->status, 404);
    // The paths climb out directly, with encoded dots, from inside a subfolder and through the
    // static prefix. The last has a double slash, so what remains after "/data/" is the absolute
    // path /etc/passwd, which would replace the folder if the two were simply joined.
    for (const char* path :
         {"/data/../secret.txt", "/data/%2e%2e/secret.txt", "/data/texts/../../secret.txt",
          "/static/swf/data/../secret.txt", "/data//etc/passwd"}) {
        auto r = c.Get(path);
        ASSERT_TRUE(r) << path;
        // Which error is returned is left open. What counts is that the request does not succeed
        // and that the body does not show the file's text.
        EXPECT_NE(r->status, 200) << path;
        EXPECT_EQ(r->body.find("secret"), std::string::npos) << path;
    }
    // The text files the client will ask for are the ones present.
    EXPECT_EQ(postConfig(c)["TEXTS_FILES"].asString(), "main.xml");
}

// Starts the built program as a child process with its output on a pipe. Port 0 asks the system
// for any free port, so the printed line is the only way to learn which one to connect to.
TEST(DevServerProgramTest, PrintsItsPortFirstAndServes) {
    const char* bin = std::getenv("VELTO_BINARY_DIR");
    ASSERT_NE(bin, nullptr);
    std::string exe = std::string(bin) + "/devserver/velto-devserver";
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child the pipe's write end becomes standard output, and the read end is closed, since
    // only the test reads from it.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // A state folder of its own: the default one belongs to the developer.
    devtest::TempDataDir dir;
    std::string state = dir.outside().string();
    // posix_spawn wants pointers to non-const characters and a null at the end. The strings behind
    // exe and state must outlive the call.
    char* argv[] = {exe.data(),
                    const_cast<char*>("--port"),
                    const_cast<char*>("0"),
                    const_cast<char*>("--state"),
                    state.data(),
                    nullptr};
    // Started with a low soft limit on descriptors, it raises its own to the hard limit.
    rlimit files{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    rlimit low = files;
    // The child inherits its limits from this process, so they are lowered here for the moment of
    // the spawn. The minimum keeps the soft limit from exceeding a hard limit below 256, which
    // setrlimit would refuse.
    low.rlim_cur = std::min<rlim_t>(files.rlim_max, 256);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ);
    // The old limit is restored before the result of the spawn is checked, so a failure there does
    // not leave the later tests with 256 descriptors.
    setrlimit(RLIMIT_NOFILE, &files);
    ASSERT_EQ(spawned, 0);
    posix_spawn_file_actions_destroy(&actions);
    // As long as the test held the write end too, the pipe would never report its end, and the
    // read below would hang if the child exited without printing.
    close(out[1]);

    FILE* stream = fdopen(out[0], "r");
    char line[128] = {};
    ASSERT_NE(fgets(line, sizeof line, stream), nullptr);
    std::string text = line;
    const std::string prefix = "velto-devserver listening on 127.0.0.1:";
    // Searching backwards from position 0 can only match at the start, so this checks that the
    // line begins with the prefix. The port number follows directly after it.
    ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
    int port = std::atoi(text.c_str() + prefix.size());
    EXPECT_GT(port, 0);

    httplib::Client c("127.0.0.1", port);
    // The request follows the printed line without any wait, so the program may print it only when
    // connections can already be made.
    auto r = c.Get("/ping?time=5");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "5");

    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    std::string row;
    // Reads on to the row for open files. The loop needs no body, as the condition does the
    // reading.
    while (std::getline(limits, row) && row.rfind("Max open files", 0) != 0) {
    }
    std::istringstream fields(row.substr(std::string("Max open files").size()));
    std::string soft, hard;
    fields >> soft >> hard;
    EXPECT_FALSE(soft.empty());
    // With no hard limit there is no number to compare with, so it is enough that the soft limit
    // is no longer the lowered one. Otherwise the two columns must be equal.
    if (hard == "unlimited") {
        EXPECT_NE(soft, std::to_string(low.rlim_cur)) << row;
    } else {
        EXPECT_EQ(soft, hard) << row;
    }

    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    // WIFEXITED is false for a process killed by a signal, so the program has to catch SIGTERM and
    // end by itself with status 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Also closes the pipe's read end, which the stream took over from fdopen.
    fclose(stream);
}
