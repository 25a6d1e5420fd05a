#pragma once

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>

#include "platform/realtime/TcpSocket.h"

namespace rt {

// The HTTP fallback of the real-time connection: every message is a form POST to the server's
// tunnel address, and answers come back to polls. One data request is in flight at a time so
// that messages reach the server in order; polls run in their own lane.
class HttpTunnel {
  public:
    struct Listener {
        std::function<void()> opened;
        std::function<void(const std::string& error)> openFailed;
        std::function<void(std::string_view message)> message;
        std::function<void(const std::string& error)> lost;
    };

    explicit HttpTunnel(Listener listener) : listener_(std::move(listener)) {}

    void open(const std::string& host, int port);
    // Ends the session: the server is told in a request whose answer nobody waits for.
    void close();
    // Queues one protocol message (without its zero terminator).
    void send(std::string_view payload);
    void update();

    bool isOpen() const { return !sessionId_.empty(); }
    bool isActive() const { return active_; }
    const std::string& sessionId() const { return sessionId_; }

    // Milliseconds between a non-empty answer and the next poll: 0 to 10000, 750 by default.
    void setPollSpeed(double ms);
    double pollSpeed() const { return pollSpeed_; }
    // A request without a complete answer after this long fails (a held poll must fit in it).
    void setRequestTimeout(double ms) { requestTimeout_ = ms; }
    void setMaxResponseSize(std::size_t bytes) { maxResponse_ = bytes; }

    static constexpr int SESSION_ID_LENGTH = 32;
    static constexpr const char* PATH = "/BlueBox/HttpBox.do";

    static std::string urlEncode(std::string_view text);

  private:
    struct Exchange {
        enum class Kind { Connect, Data, Poll, Bye };
        Kind kind;
        std::string body;
        TcpSocket socket;
        std::string response;
        double startedAt = 0;
        bool sent = false;
    };

    void start(Exchange::Kind kind, std::string payload);
    void startNextData();
    // Advances one exchange; true when it is finished (answered or failed).
    bool advance(Exchange& e);
    void finished(Exchange::Kind kind, bool ok, const std::string& bodyOrError);
    void handleData(const std::string& body);
    void fail(const std::string& error);

    Listener listener_;
    std::string host_;
    int port_ = 0;
    std::string sessionId_;
    bool active_ = false;
    std::list<std::unique_ptr<Exchange>> exchanges_;
    std::list<std::string> dataQueue_;
    bool dataInFlight_ = false;
    bool pollInFlight_ = false;
    double pollDueAt_ = -1;
    double pollSpeed_ = 750;
    double requestTimeout_ = 60000;
    std::size_t maxResponse_ = 4 * 1024 * 1024;
    std::uint64_t generation_ = 0;
};

}  // namespace rt
