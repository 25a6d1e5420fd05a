#include "GuardedHttpServer.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "devserver/DevServerTestSupport.h"

namespace {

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
    // Everything the server sends until it closes the connection (the wait is a hang guard
    // only); `closed` tells whether it did.
    std::string readToClose(bool& closed) {
        std::string got;
        char buf[4096];
        closed = false;
        while (true) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0) {
                return got;
            }
            ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                closed = true;
                return got;
            }
            got.append(buf, static_cast<std::size_t>(n));
        }
    }
    bool closedByServer() {
        bool closed = false;
        readToClose(closed);
        return closed;
    }
    // Reads until `text` has come (or the hang guard ends): what came.
    std::string readUntil(const std::string& text) {
        char buf[4096];
        while (received_.find(text) == std::string::npos) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0) {
                break;
            }
            ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                break;
            }
            received_.append(buf, static_cast<std::size_t>(n));
        }
        return received_;
    }
    // Nothing has come from the server and it has not closed the connection.
    bool quiet() const {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 0) == 0;
    }

  private:
    int fd_ = -1;
    bool connected_ = false;
    std::string received_;
};

// One request on a connection of its own, answered and closed: the whole reply.
std::string requestAlone(int port, const std::string& request) {
    SlowPeer peer(port);
    peer.send(request);
    bool closed = false;
    std::string reply = peer.readToClose(closed);
    EXPECT_TRUE(closed) << "no end to the reply to " << request.substr(0, 40);
    return reply;
}

std::string ping(int port, int time) {
    return requestAlone(port, "GET /ping?time=" + std::to_string(time) +
                                  " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

int countOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// The hostile peers of the HTTP side: connections that never send a request, and requests that
// never end, some of them trickling a byte at a time. getConfig is answered while they hang on,
// and on the server's clock each one is cut at its limit.
TEST(GuardedHttpServerTest, SlowAndSilentConnectionsNeitherStarveGetConfigNorStay) {
    std::atomic<double> clock{0};
    devtest::RunningServer running;
    running.server->http().setClock([&clock] { return clock.load(); });
    ASSERT_TRUE(running.start());
    const int port = running.server->port();
    std::vector<std::unique_ptr<SlowPeer>> silent, unfinished, bodiless;
    for (int i = 0; i < 24; ++i) {
        silent.push_back(std::make_unique<SlowPeer>(port));
        unfinished.push_back(std::make_unique<SlowPeer>(port));
        unfinished.back()->send("POST /getConfig HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Len");
        bodiless.push_back(std::make_unique<SlowPeer>(port));
        bodiless.back()->send(
            "POST /getConfig HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\nlocale=");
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
    EXPECT_TRUE(trickler.closedByServer());
    for (auto& p : silent) {
        EXPECT_TRUE(p->closedByServer()) << "a connection that never sent a request";
    }
    clock = clock + devserver::GuardedHttpServer::HEADER_MS;
    for (auto& p : unfinished) {
        EXPECT_TRUE(p->closedByServer()) << "a request whose headers never ended";
    }
    clock = clock + devserver::GuardedHttpServer::BODY_MS;
    for (auto& p : bodiless) {
        bool closed = false;
        EXPECT_EQ(p->readToClose(closed).rfind("HTTP/1.1 408", 0), 0u);
        EXPECT_TRUE(closed) << "a body that never came whole";
    }
}

// Thousands of connections that send nothing, and hundreds that drip their requests a byte at
// a time, hold no worker: each ping between their drips is answered, and none of them is
// dropped for it (the server's clock stands still, so no deadline ends them).
TEST(GuardedHttpServerTest, ThousandsOfIdleAndDrippingConnectionsLeavePingAnswered) {
    constexpr int IDLE = 2000;
    constexpr int DRIPPING = 300;
    // Both ends of every connection are in this process.
    rlimit files{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    ASSERT_GE(files.rlim_cur, rlim_t{2 * (IDLE + DRIPPING) + 512}) << "too few descriptors";

    std::atomic<double> clock{0};
    devtest::RunningServer running;
    running.server->http().setClock([&clock] { return clock.load(); });
    ASSERT_TRUE(running.start());
    const int port = running.server->port();
    std::vector<std::unique_ptr<SlowPeer>> idle, dripping;
    for (int i = 0; i < IDLE; ++i) {
        idle.push_back(std::make_unique<SlowPeer>(port));
        ASSERT_TRUE(idle.back()->connected());
    }
    const std::string request =
        "POST /getConfig HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 4096\r\n\r\n";
    for (int i = 0; i < DRIPPING; ++i) {
        dripping.push_back(std::make_unique<SlowPeer>(port));
        ASSERT_TRUE(dripping.back()->connected());
    }
    for (std::size_t at = 0; at < request.size() + 8; ++at) {
        for (auto& p : dripping) {
            p->send(at < request.size() ? request.substr(at, 1) : "x");
        }
        if (at % 16 == 0) {
            std::string reply = ping(port, static_cast<int>(at));
            ASSERT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << "byte " << at << ": " << reply;
            EXPECT_NE(reply.find("\r\n\r\n" + std::to_string(at)), std::string::npos);
        }
    }
    int held = 0;
    for (auto& p : idle) {
        held += p->quiet();
    }
    for (auto& p : dripping) {
        held += p->quiet();
    }
    EXPECT_EQ(held, IDLE + DRIPPING) << "connections dropped or answered before their time";
}

// A peer over its cap of connections is refused at once with a 503, its connections already
// open are still served, and once they go a newcomer is served again.
TEST(GuardedHttpServerTest, APeerOverItsCapIsRefusedCleanly) {
    std::atomic<double> clock{0};
    devtest::RunningServer running;
    running.server->http().setClock([&clock] { return clock.load(); });
    running.server->http().setMaxConnectionsPerPeer(4);
    ASSERT_TRUE(running.start());
    const int port = running.server->port();
    std::vector<std::unique_ptr<SlowPeer>> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(std::make_unique<SlowPeer>(port));
    }
    EXPECT_EQ(ping(port, 1).rfind("HTTP/1.1 503", 0), 0u);

    held[0]->send("GET /ping?time=2 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    bool closed = false;
    EXPECT_NE(held[0]->readToClose(closed).find("\r\n\r\n2"), std::string::npos);
    EXPECT_TRUE(closed);

    // The others go at the idle limit; the server counts each out as it closes it.
    clock = clock + devserver::GuardedHttpServer::IDLE_MS;
    for (std::size_t i = 1; i < held.size(); ++i) {
        EXPECT_TRUE(held[i]->closedByServer()) << "connection " << i;
    }
    EXPECT_EQ(ping(port, 3).rfind("HTTP/1.1 200", 0), 0u);
}

// Requests reach the handlers whole however they arrive: pipelined, a byte at a time, chunked,
// after a "100 Continue"; a body over the limit is refused before it is sent.
TEST(GuardedHttpServerTest, RequestsAreServedWholeHoweverTheyArrive) {
    devtest::RunningServer running;
    ASSERT_TRUE(running.start());
    const int port = running.server->port();
    const std::string get = "GET /ping?time=11 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const std::string closing =
        "GET /ping?time=12 HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n";

    std::string two = requestAlone(port, get + closing);
    EXPECT_EQ(countOf(two, "HTTP/1.1 200"), 2) << two;
    EXPECT_LT(two.find("\r\n\r\n11"), two.find("\r\n\r\n12"));

    {
        SlowPeer peer(port);
        for (char c : closing) {
            peer.send(std::string(1, c));
        }
        bool closed = false;
        EXPECT_NE(peer.readToClose(closed).find("\r\n\r\n12"), std::string::npos);
    }

    std::string chunked = requestAlone(port,
                                       "POST /ping HTTP/1.1\r\nHost: h\r\nConnection: close\r\n"
                                       "Content-Type: application/x-www-form-urlencoded\r\n"
                                       "Transfer-Encoding: chunked\r\n\r\n"
                                       "5\r\ntime=\r\n2\r\n13\r\n0\r\n\r\n");
    EXPECT_NE(chunked.find("\r\n\r\n13"), std::string::npos) << chunked;

    {
        SlowPeer peer(port);
        peer.send(
            "POST /ping HTTP/1.1\r\nHost: h\r\nConnection: close\r\nExpect: 100-continue\r\n"
            "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 7\r\n\r\n");
        EXPECT_EQ(peer.readUntil("\r\n\r\n").rfind("HTTP/1.1 100 Continue\r\n\r\n", 0), 0u);
        peer.send("time=14");
        bool closed = false;
        std::string reply = peer.readToClose(closed);
        EXPECT_EQ(countOf(reply, "100 Continue"), 0) << reply;
        EXPECT_NE(reply.find("\r\n\r\n14"), std::string::npos) << reply;
    }

    std::string tooLarge = requestAlone(
        port, "POST /ping HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\nContent-Length: " +
                  std::to_string(devserver::DevServer::MAX_BODY_BYTES + 1) + "\r\n\r\n");
    EXPECT_EQ(tooLarge.rfind("HTTP/1.1 413", 0), 0u) << tooLarge;
    EXPECT_EQ(
        requestAlone(port, "GET /ping HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n")
            .rfind("HTTP/1.1 400", 0),
        0u);
}

}  // namespace
