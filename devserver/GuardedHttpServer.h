#pragma once

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace devserver {

// The development server's HTTP server: cpp-httplib's routing behind an event loop of our own.
// The loop holds every connection, reads each request whole within its deadlines and only then
// hands it to a worker, so that idle, silent or slow peers, however many, hold no worker from
// the others. A peer has a cap on its connections; one over it is refused with a 503.
class GuardedHttpServer : public httplib::Server {
  public:
    static constexpr int WORKERS = 64;
    // How long a connection may wait for its next request to begin.
    static constexpr double IDLE_MS = 5000;
    // How long a request's headers may take to arrive, from its first byte.
    static constexpr double HEADER_MS = 10000;
    // How long its body may take to arrive, from the end of its headers.
    static constexpr double BODY_MS = 10000;
    static constexpr double WRITE_MS = 5000;
    static constexpr std::size_t MAX_HEADER_BYTES = 64 * 1024;
    static constexpr std::size_t MAX_CONNECTIONS_PER_PEER = 4096;
    static constexpr std::size_t MAX_CONNECTIONS = 16384;
    // Request bytes held at once by the loop and the workers, over every connection.
    static constexpr std::size_t MAX_HELD_BYTES = std::size_t{256} << 20;

    GuardedHttpServer();
    ~GuardedHttpServer() override;
    GuardedHttpServer(const GuardedHttpServer&) = delete;
    GuardedHttpServer& operator=(const GuardedHttpServer&) = delete;

    // Before serve: the clock of the deadlines (ms; tests drive it), the deadlines and the cap.
    void setClock(std::function<double()> clock) { clock_ = std::move(clock); }
    void setLimits(double idleMs, double headerMs, double bodyMs) {
        idleMs_ = idleMs;
        headerMs_ = headerMs;
        bodyMs_ = bodyMs;
    }
    void setMaxConnectionsPerPeer(std::size_t count) { maxPerPeer_ = count; }
    double now() const;

    // Binds 127.0.0.1:port (0 picks a free one) and serves on threads of its own: the port, or
    // 0 when it cannot bind.
    int serve(int port);
    // Stops serving and closes every connection; a response being written stops at its next
    // piece.
    void halt();
    bool halting() const { return halting_; }

  private:
    enum class Phase { IDLE, READING, WORKING, DRAINING };
    struct Connection {
        int fd = -1;
        std::string peer;
        std::string in;
        Phase phase = Phase::IDLE;
        double deadline = 0;
        bool headersDone = false;
        bool continueSent = false;
        bool peerClosed = false;
        bool watched = false;
        std::size_t served = 0;
        std::size_t held = 0;  // request bytes counted in heldBytes_
    };
    struct Job {
        int fd = -1;
        std::string request;
        bool last = false;
    };
    struct Done {
        int fd = -1;
        bool keep = false;
    };

    void loop();
    void work();
    void acceptAll();
    void refuse(int fd);
    void readFrom(Connection& c);
    // Hands the connection's request over when it is whole; answers or closes it otherwise.
    void advance(Connection& c);
    void finish(const Done& done);
    void expire(double at);
    void watch(Connection& c, bool on);
    void answerAndDrain(Connection& c, const char* status);
    void drop(int fd);
    void hold(Connection& c, std::size_t bytes);

    std::function<double()> clock_;
    double idleMs_ = IDLE_MS;
    double headerMs_ = HEADER_MS;
    double bodyMs_ = BODY_MS;
    std::size_t maxPerPeer_ = MAX_CONNECTIONS_PER_PEER;
    std::size_t maxConnections_ = MAX_CONNECTIONS;

    std::atomic<bool> halting_ = false;
    int epoll_ = -1;
    int wake_ = -1;
    int spare_ = -1;  // a descriptor given back to accept and refuse one when none are left
    bool acceptPaused_ = false;
    std::thread loop_;
    std::vector<std::thread> workers_;

    // The loop's own.
    std::map<int, Connection> conns_;
    std::map<std::string, std::size_t> perPeer_;
    std::size_t heldBytes_ = 0;
    double lastScan_ = 0;

    std::mutex mutex_;
    std::condition_variable jobReady_;
    std::deque<Job> jobs_;
    std::vector<Done> done_;
};

}  // namespace devserver
