#include "DevServer.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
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
        running.server->jsonService().add(
            "test/whoami",
            [](const JsonRequest& req) {
                return JsonReply::ok(Value::object({{"uid", *req.userId}}));
            },
            true);
        ASSERT_TRUE(running.start());
        running.server->state().addSession("key-7", 7);
    }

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

    devtest::RunningServer running;
};

}  // namespace

TEST_F(DevServerTest, GetConfigPointsEveryAddressAtThisServer) {
    auto c = running.client();
    Value config = postConfig(c);
    std::string base = running.server->baseUrl();
    EXPECT_EQ(config["SITE_URL"].asString(), base);
    EXPECT_EQ(config["STATIC_URL"].asString(), base + "static/");
    EXPECT_EQ(std::string(config["AMFPHP_HOST"].asString()) +
                  std::string(config["AMFPHP_GATEWAY"].asString()),
              base + "gateway");
    EXPECT_EQ(config["TEXTS_FILES_LOCATION"].asString(), "data/texts/$LANG/");
    EXPECT_EQ(config["LANG"].asString(), "fr");
    EXPECT_FALSE(config["MAINTENANCE"].toBoolean());

    // A Host that names another machine is not echoed into the addresses.
    httplib::Headers forged{{"Host", "evil.example:80"}};
    auto r = c.Post("/getConfig", forged, httplib::Params{{"locale", "en"}});
    EXPECT_EQ(json(r)["SITE_URL"].asString(), base);
    httplib::Headers localhost{{"Host", "localhost:" + std::to_string(running.server->port())}};
    r = c.Post("/getConfig", localhost, httplib::Params{{"locale", "en"}});
    EXPECT_EQ(json(r)["SITE_URL"].asString(),
              "http://localhost:" + std::to_string(running.server->port()) + "/");
}

// Any web page in the developer's browser may post plain text or a form to the loopback, or
// JSON with its own Origin; only JSON without a foreign Origin steers the server.
TEST_F(DevServerTest, ControlEndpointsTakeOnlySameOriginJson) {
    const std::string own = "http://127.0.0.1:" + std::to_string(running.server->port());
    struct Case {
        std::string contentType;
        std::string origin;  // "" sends none
        int status;
    };
    const Case cases[] = {
        {"text/plain", "", 415},
        {"application/x-www-form-urlencoded", "", 415},
        {"application/json", "http://evil.test", 403},
        {"application/json", "null", 403},
        {"application/json", "http://localhost:1", 403},
        {"text/plain", own, 415},
        {"application/json", own, 200},
        {"Application/JSON; charset=utf-8", "", 200},
    };
    auto c = running.client();
    const std::pair<std::string, std::string> endpoints[] = {
        {"/__control", R"({"maintenance":true})"},
        {devserver::CampaignArea::CONTROL_PATH, "null"},
    };
    for (const auto& [path, body] : endpoints) {
        for (const Case& k : cases) {
            SCOPED_TRACE(path + " " + k.contentType + " " + k.origin);
            httplib::Headers headers;
            if (!k.origin.empty()) {
                headers.emplace("Origin", k.origin);
            }
            auto r = c.Post(path, headers, body, k.contentType.c_str());
            ASSERT_TRUE(r);
            EXPECT_EQ(r->status, k.status);
            if (k.status != 200) {
                EXPECT_FALSE(postConfig(c)["MAINTENANCE"].toBoolean());
            }
        }
        ASSERT_EQ(c.Post("/__control", R"({"maintenance":false})", "application/json")->status,
                  200);
    }
}

TEST_F(DevServerTest, ControlEndpointSteersGetConfig) {
    auto c = running.client();
    auto post = [&](const char* body) { return c.Post("/__control", body, "application/json"); };

    ASSERT_EQ(post(R"({"maintenance":true})")->status, 200);
    EXPECT_TRUE(postConfig(c)["MAINTENANCE"].toBoolean());

    ASSERT_EQ(post(R"({"maintenance":false,"failGetConfig":2})")->status, 200);
    for (int i = 0; i < 2; ++i) {
        auto r = c.Post("/getConfig", httplib::Params{});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 503);
        EXPECT_EQ(json(r)["errorCode"].asNumber(), 503);
    }
    EXPECT_FALSE(postConfig(c)["MAINTENANCE"].toBoolean());

    ASSERT_EQ(post(R"({"config":{"DEBUG":true,"MAX_BUDDIES":null}})")->status, 200);
    Value config = postConfig(c);
    EXPECT_TRUE(config["DEBUG"].toBoolean());
    EXPECT_FALSE(config.has("MAX_BUDDIES"));
    // A debug client's session key comes with debug mode only.
    EXPECT_EQ(config["DEBUG_AUTH_KEY"].toString().size(), 32u);
    ASSERT_EQ(post(R"({"resetConfig":true})")->status, 200);
    EXPECT_TRUE(postConfig(c).has("MAX_BUDDIES"));
    EXPECT_FALSE(postConfig(c).has("DEBUG_AUTH_KEY"));

    for (const char* bad : {"not json", "[1]", R"({"reboot":true})", R"({"addSession":{}})"}) {
        auto r = post(bad);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 400) << bad;
        EXPECT_TRUE(json(r).has("error")) << bad;
    }
}

TEST_F(DevServerTest, PingEchoesTheTime) {
    auto c = running.client();
    EXPECT_EQ(json(c.Post("/ping", httplib::Params{{"time", "1234567"}})).asNumber(), 1234567);
    EXPECT_EQ(json(c.Get("/ping?time=99")).asNumber(), 99);
}

TEST_F(DevServerTest, CallsThatNeedASessionRefuseAnUnknownKey) {
    auto c = running.client();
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

    ASSERT_EQ(c.Post("/__control", R"({"addSession":{"key":"fresh","uid":12}})", "application/json")
                  ->status,
              200);
    EXPECT_EQ(json(c.Get("/test/whoami?authKey=fresh"))["uid"].asNumber(), 12);
}

TEST_F(DevServerTest, RemotingRoundTripChecksTheSessionKey) {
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
    EXPECT_EQ(expired.replyTo("/2")->body["faultCode"].asString(), "40002");
    auto noKey = call(RemotingEnvelope::request("QBELL_SVC.ping", "/3", {7}));
    EXPECT_EQ(noKey.replyTo("/3")->body["faultCode"].asString(), "40002");
}

TEST_F(DevServerTest, GatewayFaultsOnUnknownMethodsAndHeadersAndAnswersEveryMessage) {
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

    auto required = call(RemotingEnvelope::request("QBELL_SVC.getServerTime", "/4", {},
                                                   {{"Secret", true, Value("x")}}));
    EXPECT_TRUE(required.replyTo("/4")->isStatus());

    auto c = running.client();
    auto junk = c.Post(std::string(devserver::RemotingGateway::PATH), "<html>",
                       std::string(RemotingEnvelope::CONTENT_TYPE));
    ASSERT_TRUE(junk);
    EXPECT_EQ(junk->status, 400);
}

TEST_F(DevServerTest, ServesTheDataFolderAndRefusesPathsOutOfIt) {
    running.dir.write(running.dir.data() / "texts/fr/main.xml", "<datas/>");
    running.dir.write(running.dir.outside() / "secret.txt", "secret");
    auto c = running.client();
    for (const char* path : {"/data/texts/fr/main.xml", "/static/swf/data/texts/fr/main.xml"}) {
        auto r = c.Get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 200) << path;
        EXPECT_EQ(r->body, "<datas/>") << path;
        EXPECT_EQ(r->get_header_value("Content-Type"), "application/xml") << path;
    }
    EXPECT_EQ(c.Get("/data/texts/fr/missing.xml")->status, 404);
    for (const char* path :
         {"/data/../secret.txt", "/data/%2e%2e/secret.txt", "/data/texts/../../secret.txt",
          "/static/swf/data/../secret.txt", "/data//etc/passwd"}) {
        auto r = c.Get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_NE(r->status, 200) << path;
        EXPECT_EQ(r->body.find("secret"), std::string::npos) << path;
    }
    // The text files the client will ask for are the ones present.
    EXPECT_EQ(postConfig(c)["TEXTS_FILES"].asString(), "main.xml");
}

TEST(DevServerProgramTest, PrintsItsPortFirstAndServes) {
    const char* bin = std::getenv("VELTO_BINARY_DIR");
    ASSERT_NE(bin, nullptr);
    std::string exe = std::string(bin) + "/devserver/velto-devserver";
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {exe.data(), const_cast<char*>("--port"), const_cast<char*>("0"), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);

    FILE* stream = fdopen(out[0], "r");
    char line[128] = {};
    ASSERT_NE(fgets(line, sizeof line, stream), nullptr);
    std::string text = line;
    const std::string prefix = "velto-devserver listening on 127.0.0.1:";
    ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
    int port = std::atoi(text.c_str() + prefix.size());
    EXPECT_GT(port, 0);

    httplib::Client c("127.0.0.1", port);
    auto r = c.Get("/ping?time=5");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "5");

    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    fclose(stream);
}

// A loopback peer that opens a connection and sends what it is told, as slowly as it likes.
class SlowPeer {
  public:
    explicit SlowPeer(int port) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~SlowPeer() { ::close(fd_); }
    SlowPeer(const SlowPeer&) = delete;
    SlowPeer& operator=(const SlowPeer&) = delete;
    bool connected() const { return connected_; }
    void send(const std::string& bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // True once the server has closed the connection (the wait is a safety bound only).
    bool closedByServer() {
        char buf[256];
        while (true) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0) {
                return false;
            }
            ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                return true;
            }
        }
    }

  private:
    int fd_ = -1;
    bool connected_ = false;
};

// The hostile peers of the HTTP side: connections that never send a request, and requests that
// never end, some of them trickling a byte at a time. getConfig is answered while they hang on,
// and on the server's clock each one is cut at its limit.
TEST(DevServerSlowPeers, SlowAndSilentConnectionsNeitherStarveGetConfigNorStay) {
    std::atomic<double> clock{0};
    devtest::RunningServer running;
    running.server->http().setClock([&clock] { return clock.load(); });
    ASSERT_TRUE(running.start());
    const int port = running.server->port();
    std::vector<std::unique_ptr<SlowPeer>> silent, unfinished;
    for (int i = 0; i < 24; ++i) {
        silent.push_back(std::make_unique<SlowPeer>(port));
        unfinished.push_back(std::make_unique<SlowPeer>(port));
        unfinished.back()->send("POST /getConfig HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Len");
    }
    SlowPeer trickler(port);
    trickler.send("P");

    auto c = running.client();
    c.set_connection_timeout(5, 0);
    c.set_read_timeout(5, 0);
    auto r = c.Post("/getConfig", httplib::Params{{"locale", "en"}});
    ASSERT_TRUE(r) << "getConfig starved by " << silent.size() + unfinished.size() << " peers";
    EXPECT_EQ(r->status, 200);

    // A byte every three seconds is never idle for the idle limit, yet the request never ends.
    for (const char* part :
         {"OST /getConfig", " HTTP/1.1\r\n", "Host: 127.0.0.1\r\n", "X: 1\r\n"}) {
        clock = clock + 3000;
        trickler.send(part);
    }
    clock = clock + devserver::GuardedHttpServer::REQUEST_MS;
    EXPECT_TRUE(trickler.closedByServer());
    for (auto& p : silent) {
        EXPECT_TRUE(p->closedByServer()) << "a connection that never sent a request";
    }
    for (auto& p : unfinished) {
        EXPECT_TRUE(p->closedByServer()) << "a request that never ended";
    }
}
