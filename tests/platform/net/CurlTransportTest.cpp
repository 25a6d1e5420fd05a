/*
 * Runs CurlTransport against HTTP servers on the loopback interface and checks what reaches them
 * and what comes back. The fixture starts two servers, so a redirect can stay on one origin or go
 * to another; handlers run on server threads and share flags and records with the test under one
 * mutex. A request goes in through send, and its reply or failure arrives through the callback
 * during pump, which fetch repeats until it has an answer. A self-signed TLS server, a few URL
 * checks and streaming tests complete it.
 */
#include "platform/net/CurlTransport.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/net/Url.h"
#include "support/LoopbackHttpServer.h"

namespace rt {
namespace {

using testsupport::LoopbackHttpServer;

class CurlTransportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Routes are set before the servers start, so no handler table changes while requests are
        // served.
        auto& s = server.server;
        s.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_header("X-Reply", "yes");
            // 201 rather than 200 shows that the status comes from the reply and is not filled in.
            res.status = 201;
            res.set_content(
                "key=" + req.get_header_value("X-Key") + " q=" + req.get_param_value("q"),
                "text/plain");
        });
        s.Post("/form", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Content-Type") + "|" + req.get_param_value("a") +
                                "|" + req.get_param_value("b"),
                            "text/plain");
        });
        s.Post("/raw", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.body, req.get_header_value("Content-Type").c_str());
        });
        s.Get("/bytes", [](const httplib::Request&, httplib::Response& res) {
            std::string all;
            for (int i = 0; i < 256; ++i) {
                all.push_back(static_cast<char>(i));
            }
            res.set_content(all, "application/octet-stream");
        });
        s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(5000, 'x'), "text/plain");
        });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("nothing here", "text/plain");
        });
        s.Get("/silent", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock<std::mutex> lock(mutex);
            // Holds the server's thread until TearDown sets release, so a client sees a connection
            // that accepts the request and says nothing.
            released.wait(lock, [this] { return release; });
            res.set_content("late", "text/plain");
        });
        s.Get("/to-same", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(server.url("/echo?q=moved"), 302);
        });
        s.Get("/to-other", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(other.url("/echo?q=moved"), 302);
        });
        s.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/passwd", 302);
        });
        // Four pieces of 1000 bytes; each waits until the test lets it go.
        s.Get("/pieces", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(
                4000, "application/octet-stream",
                [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    std::unique_lock<std::mutex> lock(mutex);
                    // With allowed at 1 the piece at offset 0 passes (0 < 1), while offset 1000
                    // waits (1 < 1 fails) until the test raises the count. Setting release opens
                    // the gate for good, which is how TearDown ends a transfer left half done.
                    // Pieces are filled with a, b, c and d in turn.
                    released.wait(lock, [&] { return release || offset / 1000 < allowed; });
                    std::string piece(1000, static_cast<char>('a' + offset / 1000));
                    return sink.write(piece.data(), piece.size());
                });
        });
        s.Post("/post-away", [this](const httplib::Request& req, httplib::Response& res) {
            res.set_redirect(other.url("/sink"), std::stoi(req.get_param_value("status")));
        });
        other.server.Post("/sink", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            sunk.push_back("POST " + req.get_header_value("X-Key") + " " + req.body);
            res.set_content("taken", "text/plain");
        });
        other.server.Get("/sink", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            // Records method, key and body as one line; with neither header nor body it is GET
            // followed by two spaces.
            sunk.push_back("GET " + req.get_header_value("X-Key") + " " + req.body);
            res.set_content("taken", "text/plain");
        });
        other.server.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(
                "key=" + req.get_header_value("X-Key") + " q=" + req.get_param_value("q"),
                "text/plain");
        });
        s.Get("/arrive", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                // Noted before the reply is built, so a test can learn that the request arrived
                // without pumping the transport.
                arrived.push_back(req.get_header_value("Accept-Encoding"));
            }
            released.notify_all();
            res.set_content(std::string(100000, 'w'), "application/json");
        });
        server.start();
        other.start();
    }

    void TearDown() override {
        {
            // The flag changes under the mutex: set without it, the change could fall between a
            // handler's check and its wait, and the wake-up would be lost.
            std::lock_guard<std::mutex> lock(mutex);
            release = true;
        }
        released.notify_all();
    }

    // Pumps until the reply arrives; the deadline only guards against a hang.
    HttpResponse fetch(HttpRequest request) {
        std::optional<HttpResponse> reply;
        transport.send(std::move(request), [&](const HttpResponse& r) { reply = r; });
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Replies are delivered from pump on this thread, so the captured local needs no lock.
        while (!reply && std::chrono::steady_clock::now() < deadline) {
            transport.pump(50);
        }
        EXPECT_TRUE(reply.has_value()) << "no reply for " << request.url;
        // ASSERT cannot be used in a function that returns a value, so a missing reply records a
        // failure and yields an empty response for the caller's checks.
        return reply.value_or(HttpResponse{});
    }

    static HttpRequest get(std::string url) {
        HttpRequest r;
        r.url = std::move(url);
        return r;
    }

    LoopbackHttpServer server;
    LoopbackHttpServer other;
    CurlTransport transport;
    // Guards release, allowed, sunk and arrived, which the test and the server threads share.
    std::mutex mutex;
    // Serves three conditions: release being set, allowed growing and a request reaching /arrive.
    // Waiters test their own predicate, so notify_all is used.
    std::condition_variable released;
    bool release = false;
    std::size_t allowed = 1;
    // What reached the other origin's "/sink", one line per request.
    std::vector<std::string> sunk;
    // The Accept-Encoding of each request that reached "/arrive".
    std::vector<std::string> arrived;
};

TEST_F(CurlTransportTest, GetCarriesHeadersAndQueryAndReturnsStatusAndReplyHeaders) {
    // An unencoded & would end q early and start a parameter named c.
    HttpRequest r = get(server.url("/echo?q=" + Url::encodeComponent("a b&c")));
    r.headers = {{"X-Key", "k1"}};
    HttpResponse res = fetch(r);
    ASSERT_TRUE(res.ok()) << res.error;
    EXPECT_EQ(res.status, 201);
    EXPECT_EQ(res.body, "key=k1 q=a b&c");
    EXPECT_EQ(res.header("x-reply").value_or(""), "yes");
    EXPECT_GE(res.connectMs, 0);
    EXPECT_GE(res.totalMs, res.connectMs);
    EXPECT_EQ(transport.pending(), 0u);
}

// A request on an open connection leaves as it is made, not at the next frame's pump, and its
// reply is asked in an encoding a server packs at once: brotli took the development server
// longer to pack a start-up file than sending it whole.
TEST_F(CurlTransportTest, ARequestLeavesBeforeThePumpAndItsReplyComesQuicklyPacked) {
    // The first fetch opens the connection that the second request can then use at once.
    HttpResponse warm = fetch(get(server.url("/arrive")));
    ASSERT_TRUE(warm.ok()) << warm.error;
    EXPECT_EQ(warm.body, std::string(100000, 'w'));
    // The body above is whole although it travelled as gzip, so it is unpacked before delivery
    // while the header still tells how it was sent.
    EXPECT_EQ(warm.header("Content-Encoding").value_or(""), "gzip");

    std::optional<HttpResponse> reply;
    transport.send(get(server.url("/arrive")), [&](const HttpResponse& r) { reply = r; });
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The test does not pump during this wait, so the second entry, the first being the
        // warm-up's, shows that the request left without it.
        EXPECT_TRUE(released.wait_for(lock, std::chrono::seconds(10), [this] {
            return arrived.size() == 2;
        })) << "the request waited for a pump";
        for (const std::string& accepted : arrived) {
            EXPECT_EQ(accepted.find("br"), std::string::npos) << accepted;
        }
    }
    EXPECT_FALSE(reply) << "a reply comes by a pump only";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!reply && std::chrono::steady_clock::now() < deadline) {
        transport.pump(50);
    }
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body.size(), 100000u);
}

TEST_F(CurlTransportTest, PostSendsFormVariablesAndRawBodies) {
    HttpRequest form = get(server.url("/form"));
    form.method = HttpRequest::Method::POST;
    form.body = Url::formEncode({{"a", "1"}, {"b", "x y=z"}});
    // No contentType was set, so a POST body defaults to form encoding; the space and = inside b
    // survive because formEncode escapes them.
    EXPECT_EQ(fetch(form).body, "application/x-www-form-urlencoded|1|x y=z");

    HttpRequest raw = get(server.url("/raw"));
    raw.method = HttpRequest::Method::POST;
    // The length is explicit since the string starts with a zero byte: 3 single bytes and the 6
    // characters of {json} make 9.
    raw.body = std::string("\0\x01\xff{json}", 9);
    raw.contentType = "application/x-custom";
    HttpResponse res = fetch(raw);
    EXPECT_EQ(res.body, raw.body);
    EXPECT_EQ(res.header("Content-Type").value_or(""), "application/x-custom");
}

TEST_F(CurlTransportTest, BinaryRepliesKeepEveryByte) {
    HttpResponse res = fetch(get(server.url("/bytes")));
    ASSERT_EQ(res.body.size(), 256u);
    for (int i = 0; i < 256; ++i) {
        // char may be signed, in which case byte 200 would read as -56 without the cast.
        EXPECT_EQ(static_cast<unsigned char>(res.body[i]), i);
    }
}

TEST_F(CurlTransportTest, HeadGetsStatusAndHeadersWithoutBody) {
    HttpRequest r = get(server.url("/echo"));
    r.method = HttpRequest::Method::HEAD;
    HttpResponse res = fetch(r);
    ASSERT_TRUE(res.ok()) << res.error;
    EXPECT_EQ(res.status, 201);
    EXPECT_TRUE(res.body.empty());
    EXPECT_EQ(res.header("X-Reply").value_or(""), "yes");
}

TEST_F(CurlTransportTest, ErrorStatusIsAReplyNotAFailure) {
    HttpResponse res = fetch(get(server.url("/missing")));
    // ok speaks for the transfer alone: an answer was received, even though its status is an
    // error.
    EXPECT_TRUE(res.ok());
    EXPECT_EQ(res.status, 404);
    EXPECT_EQ(res.body, "nothing here");
}

TEST_F(CurlTransportTest, SilentPeerTimesOut) {
    HttpRequest r = get(server.url("/silent"));
    // Far below fetch's 20 seconds, so the transport's own timeout has to end the wait.
    r.timeoutMs = 200;
    HttpResponse res = fetch(r);
    EXPECT_EQ(res.errorId, ERROR_TIMED_OUT) << res.error;
    EXPECT_FALSE(res.error.empty());
}

TEST_F(CurlTransportTest, RefusedPortFails) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port was left at 0, so the system picks a free one and getsockname reads it back; it is
    // in network byte order, hence ntohs below.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);  // bound but never listening: nobody answers on this port
    HttpResponse res = fetch(get("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/"));
    EXPECT_EQ(res.errorId, ERROR_CONNECT_FAILED) << res.error;
    EXPECT_FALSE(res.securityError);
}

TEST_F(CurlTransportTest, OnlyHttpAndHttpsAreSentAndTheFailureComesOnThePump) {
    for (std::string url : {"ftp://127.0.0.1/x", "file:///etc/passwd", "", "data/local.json",
                            "gopher://127.0.0.1:70/", "http://"}) {
        std::optional<HttpResponse> reply;
        transport.send(get(url), [&](const HttpResponse& r) { reply = r; });
        // Even a URL that can be refused at once must not call back from inside send, so callers
        // can rely on send returning first.
        EXPECT_FALSE(reply) << url;
        transport.pump(0);
        ASSERT_TRUE(reply) << url;
        EXPECT_EQ(reply->errorId, ERROR_UNSUPPORTED_URL) << url;
    }
}

TEST_F(CurlTransportTest, HeadersThatWouldSplitTheRequestAreRefused) {
    HttpRequest r = get(server.url("/echo"));
    // The line break in the value would end X-Key and begin a second header.
    r.headers = {{"X-Key", "a\r\nX-Injected: 1"}};
    EXPECT_EQ(fetch(r).errorId, ERROR_IO);
}

TEST_F(CurlTransportTest, CancelledRequestNeverCallsBack) {
    int calls = 0;
    auto slow = transport.send(get(server.url("/silent")), [&](const HttpResponse&) { ++calls; });
    // Gets the first request under way, so the cancels cover one in flight as well as one waiting
    // for delivery.
    transport.pump(10);
    auto bad = transport.send(get("ftp://x/"), [&](const HttpResponse&) { ++calls; });
    transport.cancel(slow);
    transport.cancel(bad);  // already failed, not yet delivered
    transport.cancel(12345);
    EXPECT_EQ(transport.pending(), 0u);
    for (int i = 0; i < 3; ++i) {
        transport.pump(0);
    }
    EXPECT_EQ(calls, 0);
}

TEST_F(CurlTransportTest, ReplyOverTheCapFails) {
    HttpRequest r = get(server.url("/big"));
    r.maxReplyBytes = 1000;
    EXPECT_EQ(fetch(r).errorId, ERROR_REPLY_TOO_LARGE);
    // The cap is inclusive: a reply of exactly 5000 bytes passes.
    r.maxReplyBytes = 5000;
    EXPECT_EQ(fetch(r).body.size(), 5000u);
}

TEST_F(CurlTransportTest, RedirectsKeepHeadersOnlyWithinTheOrigin) {
    HttpRequest same = get(server.url("/to-same"));
    same.headers = {{"X-Key", "secret"}};
    HttpResponse res = fetch(same);
    EXPECT_EQ(res.body, "key=secret q=moved");
    EXPECT_EQ(res.url, server.url("/echo?q=moved"));

    HttpRequest away = get(server.url("/to-other"));
    away.headers = {{"X-Key", "secret"}};
    // The header is dropped on the way to the other server, so the key comes back empty.
    EXPECT_EQ(fetch(away).body, "key= q=moved");

    // A redirect target has to pass the same scheme rule as a first URL.
    EXPECT_EQ(fetch(get(server.url("/to-file"))).errorId, ERROR_UNSUPPORTED_URL);
}

// The hostile redirect: the service's origin sends a POST that holds a secret in its body and
// in a header on to another origin. The method-keeping redirects must fail without a byte of
// the request reaching it; the others become a bare GET.
TEST_F(CurlTransportTest, PostIsNeverSentAgainToAnotherOrigin) {
    struct Case {
        int status;
        bool fails;
        // The line expected in sunk, or null when nothing may arrive.
        const char* sunk;
    };
    const Case cases[] = {
        {307, true, nullptr},  {308, true, nullptr},  {301, false, "GET  "},
        {302, false, "GET  "}, {303, false, "GET  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        {
            std::lock_guard<std::mutex> lock(mutex);
            sunk.clear();
        }
        HttpRequest r;
        r.method = HttpRequest::Method::POST;
        r.url = server.url("/post-away?status=" + std::to_string(c.status));
        r.headers = {{"X-Key", "secret"}};
        r.body = "authKey=secret";
        HttpResponse res = fetch(r);
        // Taken after fetch returns: the /sink handlers need the same mutex, so holding it during
        // the request would block them and the reply.
        std::lock_guard<std::mutex> lock(mutex);
        if (c.fails) {
            EXPECT_EQ(res.errorId, ERROR_SECURITY);
            EXPECT_TRUE(res.securityError);
            EXPECT_TRUE(sunk.empty());
        } else {
            EXPECT_TRUE(res.ok()) << res.error;
            EXPECT_EQ(res.body, "taken");
            ASSERT_EQ(sunk.size(), 1u);
            EXPECT_EQ(sunk[0], c.sunk);
        }
    }
}

// A TLS peer whose certificate nobody vouches for (a self-signed one for 127.0.0.1).
TEST_F(CurlTransportTest, UntrustedCertificateIsASecurityError) {
    const char* source = std::getenv("VELTO_SOURCE_DIR");
    const std::string dir =
        std::string(source ? source : VELTO_DATA_DIR "/..") + "/tests/platform/net/";
    httplib::SSLServer tls((dir + "loopback-cert.pem").c_str(), (dir + "loopback-key.pem").c_str());
    ASSERT_TRUE(tls.is_valid());
    tls.Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("should not be read", "text/plain");
    });
    int port = tls.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    // Created after the last ASSERT, because returning early with a joinable thread would end the
    // whole program through std::terminate.
    std::thread serving([&] { tls.listen_after_bind(); });
    while (!tls.is_running()) {
        std::this_thread::yield();
    }
    HttpResponse res = fetch(get("https://127.0.0.1:" + std::to_string(port) + "/"));
    tls.stop();
    // The thread uses tls by reference, so it has to finish before tls is destroyed at the end of
    // the scope.
    serving.join();
    EXPECT_EQ(res.errorId, ERROR_SECURITY) << res.error;
    EXPECT_TRUE(res.securityError);
    EXPECT_TRUE(res.body.empty());
}

TEST(UrlTest, OriginsAndQueries) {
    // Scheme and host fall to lower case and the default port is written out, so equal origins
    // compare equal as strings.
    EXPECT_EQ(Url::origin("HTTP://Example.com/a?b"), "http://example.com:80");
    EXPECT_EQ(Url::origin("https://example.com:8443/"), "https://example.com:8443");
    EXPECT_EQ(Url::origin("https://example.com"), "https://example.com:443");
    EXPECT_EQ(Url::origin("ftp://example.com/"), "");
    EXPECT_EQ(Url::origin("./data/x.json"), "");
    EXPECT_NE(Url::origin("http://example.com.evil.net/"), Url::origin("http://example.com/"));
    EXPECT_EQ(Url::appendQuery("http://h/p", "a=1"), "http://h/p?a=1");
    // The new pair goes before the fragment, joined with & since a query is there; the bare ? in
    // the next case needs none.
    EXPECT_EQ(Url::appendQuery("http://h/p?x=2#f", "a=1"), "http://h/p?x=2&a=1#f");
    EXPECT_EQ(Url::appendQuery("http://h/p?", "a=1"), "http://h/p?a=1");
    // é is two bytes in UTF-8, C3 A9, each escaped by itself, and a space becomes %20 rather than
    // +.
    EXPECT_EQ(Url::formEncode({{"k y", "é&="}}), "k%20y=%C3%A9%26%3D");
}

}  // namespace
}  // namespace rt

namespace rt {
namespace {

TEST_F(CurlTransportTest, StreamedRepliesArriveInPiecesBeforeTheReply) {
    std::string got;
    std::vector<HttpProgress> progress;
    std::optional<HttpResponse> reply;
    HttpRequest r = get(server.url("/pieces"));
    r.onData = [&](std::string_view piece, const HttpProgress& p) {
        got.append(piece);
        progress.push_back(p);
    };
    transport.send(std::move(r), [&](const HttpResponse& res) { reply = res; });
    // The server holds piece n + 1 until allowed grows at the end of round n, so the size must be
    // exactly n * 1000 when the inner loop ends; after round 2 that is 2000 bytes, the last of
    // them the letter b.
    for (std::size_t piece = 1; piece <= 4; ++piece) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (got.size() < piece * 1000 && std::chrono::steady_clock::now() < deadline) {
            transport.pump(50);
        }
        ASSERT_EQ(got.size(), piece * 1000);
        EXPECT_EQ(got.back(), static_cast<char>('a' + piece - 1));
        EXPECT_EQ(progress.back().status, 200);
        EXPECT_EQ(progress.back().received, piece * 1000);
        EXPECT_EQ(progress.back().total.value_or(0), 4000u);
        // After the fourth piece the same pump may already have delivered the reply, so the check
        // stops at the third.
        if (piece < 4) {
            EXPECT_FALSE(reply.has_value()) << "the reply came before its body";
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++allowed;
        }
        released.notify_all();
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!reply && std::chrono::steady_clock::now() < deadline) {
        transport.pump(50);
    }
    ASSERT_TRUE(reply.has_value());
    EXPECT_TRUE(reply->ok());
    EXPECT_EQ(reply->status, 200);
    // The bytes went to onData and are not kept a second time.
    EXPECT_EQ(reply->body, "");
}

TEST_F(CurlTransportTest, OnlyASuccessfulReplyIsStreamed) {
    for (const char* path : {"/missing", "/to-same"}) {
        std::string got;
        HttpRequest r = get(server.url(path));
        r.onData = [&](std::string_view piece, const HttpProgress& p) {
            got.append(piece);
            // Dividing by 100 admits the 201 that /echo sends as well as 200.
            EXPECT_EQ(p.status / 100, 2) << path;
        };
        HttpResponse res = fetch(r);
        if (std::string(path) == "/missing") {
            EXPECT_EQ(got, "") << "an error page is not the content";
            EXPECT_EQ(res.status, 404);
            EXPECT_EQ(res.body, "nothing here");
        } else {
            EXPECT_EQ(got, "key= q=moved") << "only the last hop is the content";
            EXPECT_EQ(res.body, "");
        }
    }
}

}  // namespace
}  // namespace rt
