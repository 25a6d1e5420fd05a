#pragma once

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <string>
#include <thread>

namespace testsupport {

// A cpp-httplib server on 127.0.0.1 and a port of the system's choosing, serving on its own
// thread for the lifetime of the object. Register handlers on `server` before `start`.
class LoopbackHttpServer {
  public:
    static constexpr int LISTEN_BACKLOG = 128;
    httplib::Server server;

    // Binds (the socket listens from here on) and starts serving; returns the port.
    int start() {
        // Without it the reply's header and body segments wait on delayed acknowledgements.
        server.set_tcp_nodelay(true);
        socket_t listening = INVALID_SOCKET;
        server.set_socket_options([&listening](socket_t sock) {
            httplib::default_socket_options(sock);
            listening = sock;
        });
        port_ = server.bind_to_any_port("127.0.0.1");
        server.set_socket_options(httplib::default_socket_options);
        // cpp-httplib listens with a backlog of 5: a burst of concurrent connections would
        // wait a second for SYN retries. Listening again raises it.
        if (port_ > 0 && listening != INVALID_SOCKET) {
            ::listen(listening, LISTEN_BACKLOG);
        }
        thread_ = std::thread([this] {
            server.listen_after_bind();
            finished_ = true;
        });
        // stop() is ignored until the server runs, so wait for that (a few microseconds).
        while (!server.is_running() && !finished_) {
            std::this_thread::yield();
        }
        return port_;
    }
    void stop() {
        server.stop();
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    ~LoopbackHttpServer() { stop(); }

    int port() const { return port_; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    int port_ = -1;
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

}  // namespace testsupport
