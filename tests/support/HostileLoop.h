#pragma once

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace testsupport {

// A bounded hostile load on the development server from one local peer: sockets on the game
// port that never say a word, and HTTP requests that never end (a byte now and then), each
// opened again when the server closes it. Loopback only; it stops at `stop`, at destruction,
// or by itself once its time or its number of sockets is spent.
class HostileLoop {
  public:
    struct Limits {
        // As many as the game server has places: every player needs one of them given back.
        int idleSockets = 256;
        int slowRequests = 32;
        int maxOpened = 4000;
        std::chrono::seconds maxTime{120};
    };

    HostileLoop(int httpPort, int gamePort, Limits limits);
    ~HostileLoop();
    HostileLoop(const HostileLoop&) = delete;
    HostileLoop& operator=(const HostileLoop&) = delete;

    void start();
    void stop();
    // Sockets opened so far, and those the server closed.
    int opened() const { return opened_; }
    int closedByServer() const { return closedByServer_; }

  private:
    struct Peer {
        int fd = -1;
        bool slow = false;
    };

    void run();
    bool open(Peer& peer);

    int httpPort_;
    int gamePort_;
    Limits limits_;
    std::vector<Peer> peers_;
    std::atomic<bool> running_{false};
    std::atomic<int> opened_{0};
    std::atomic<int> closedByServer_{0};
    std::thread thread_;
};

}  // namespace testsupport
