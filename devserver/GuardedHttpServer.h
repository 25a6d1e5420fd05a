#pragma once

#include <httplib.h>

#include <functional>

namespace devserver {

// The development server's HTTP server: cpp-httplib with a deadline on reading each request,
// an idle limit between requests and more workers, so that a handful of slow or silent local
// peers cannot hold every worker and starve the others.
class GuardedHttpServer : public httplib::Server {
  public:
    static constexpr int WORKERS = 64;
    // How long a connection may wait for its next request to begin.
    static constexpr double IDLE_MS = 5000;
    // How long a request may take to arrive whole, from its first byte.
    static constexpr double REQUEST_MS = 10000;
    static constexpr double WRITE_MS = 5000;

    GuardedHttpServer();

    // Before start: the clock of the limits (ms; tests drive it) and the limits themselves.
    void setClock(std::function<double()> clock) { clock_ = std::move(clock); }
    void setLimits(double idleMs, double requestMs) {
        idleMs_ = idleMs;
        requestMs_ = requestMs;
    }
    double now() const;
    bool stopping() const { return svr_sock_ == INVALID_SOCKET; }

  private:
    bool process_and_close_socket(socket_t sock) override;

    std::function<double()> clock_;
    double idleMs_ = IDLE_MS;
    double requestMs_ = REQUEST_MS;
};

}  // namespace devserver
